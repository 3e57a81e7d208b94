// String lists: texts handed to script callers, each entry a boxed string.
#include "lib/core/qvexception.h"
#include "lib/forms/kivonodelist.h"
#include "lib/forms/message_ids.h"
#include "lib/forms/node_message_ids.h"

// Wraps an object array of boxed strings as a list that counts from 1, with a null array read as
// an empty list.
const qvString& KivoStringListImpl::getClassName() const {
  static const qvThreadSafeString kName(u"stringList");
  return kName;
}

KivoStringList::KivoStringList(const qvObjArrayList& items) : KivoObject(new KivoStringListImpl(items)) {}

KivoStringList::KivoStringList(const qvObjWrap& object) {
  // A null object leaves this handle as default-built instead of raising; only a non-null object
  // of another kind raises.
  if (object.isNull()) return;
  if (!object.IsDerivedFrom(KivoStringListImpl::kTypeId)) QvExThrow(KivoMsg::kWrongObjectKind);
  qvObjWrap::operator=(object);
}

unsigned KivoStringList::length() const {
  const qvObjArrayList& items = listImpl()->items();
  return items.isNull() ? 0 : items.size();
}

qvString KivoStringList::item(unsigned i) const {
  // Valid indexes run from 1 to length(), so an empty list refuses every index; entry 1 is stored
  // at position 0.
  if (i == 0 || i > length()) QvExThrow(KivoMsg::kIndexOutOfRange);
  return qvStr(listImpl()->items().get(i - 1)).String();
}

KivoStringList KivoStringList::clone() const {
  const qvObjArrayList& items = listImpl()->items();
  return KivoStringList(items.isNull() ? qvObjArrayList(4) : items.clone());
}
