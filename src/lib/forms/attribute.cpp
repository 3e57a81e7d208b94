// KivoAttribute: the handle base of every attribute value, with its type-checked
// construction from a wrapper.
#include "lib/core/qvexception.h"
#include "lib/forms/kivoattribute.h"
#include "lib/forms/message_ids.h"

// Checks the type of a wrapped object before it may serve as an attribute; null handles pass.
// Derived classes use takeTyped for their own type.
KivoAttribute::KivoAttribute(const qvObjWrap& object) : qvObjWrap(object) {
  if (!isNull() && !object.IsDerivedFrom(KivoAttributeImpl::kTypeId)) {
    setNull();
    QvExThrow(KivoMsg::kWrongObjectKind);
  }
}

KivoAttribute KivoAttribute::newAttribute(const qvString& text) const { return attributeImpl()->newAttribute(text); }

void KivoAttribute::takeTyped(const qvObjWrap& object, uint16_t typeId, int nullAllowed) {
  if (object.isNull()) {
    if (!nullAllowed) QvExThrow(KivoMsg::kNullHandle);
    setNull();
    return;
  }
  // Raised before the assignment, so a refused object leaves the handle's earlier value untouched.
  if (!object.IsDerivedFrom(typeId)) QvExThrow(KivoMsg::kWrongObjectKind);
  qvObjWrap::operator=(object);
}
