// KivoBool and KivoInt. Every boolean shares one of the two statics, made when the library
// loads; integers hold int32_t whatever the platform's long.
#include "lib/core/qvexception.h"
#include "lib/core/qvformat.h"
#include "lib/forms/kivo.h"
#include "lib/forms/kivoattributeimpl.h"
#include "lib/forms/kivoproperty.h"
#include "lib/forms/message_ids.h"

// A static handle releases its implementation once: the handle is null after its first
// destruction, so the unload code running twice finds nothing left to release.
const KivoBool KivoBool::True(Shared{}, 1);
const KivoBool KivoBool::False(Shared{}, 0);

KivoBool::KivoBool(Shared, int value) : KivoAttribute(new KivoBoolImpl(value)) {}

KivoBool::KivoBool(int b) : KivoAttribute(b ? True : False) {}

KivoBool::KivoBool(const qvString& text) : KivoAttribute(False) {
  if (text.IsEmpty() || text.Equals(u"0")) return;
  if (text.Equals(u"1")) {
    KivoAttribute::operator=(True);
    return;
  }
  QvExThrow(qvFormat(KivoMsg::kBadWord, text) << Kivo::booleanTag());
}

KivoBool::KivoBool(const KivoProperty& property) { takeTyped(property, KivoBoolImpl::kTypeId, 1); }

int KivoBool::getValue() const { return static_cast<const KivoBoolImpl*>(attributeImpl())->value(); }

qvString KivoBoolImpl::toString() const { return value_ ? qvString(u"1") : qvString(u"0"); }

KivoAttribute KivoBoolImpl::newAttribute(const qvString& text) const { return KivoBool(text); }

KivoInt::KivoInt(int32_t value) : KivoAttribute(new KivoIntImpl(value)) {}

namespace {

int32_t intFromText(const qvString& text) {
  if (text.IsNull()) return 0;
  int32_t value = 0;
  if (!text.Number(&value, 10)) QvExThrow(KivoMsg::kNotANumberOrKind);
  return value;
}

}  // namespace

KivoInt::KivoInt(const qvString& text) : KivoAttribute(new KivoIntImpl(intFromText(text))) {}

KivoInt::KivoInt(const KivoProperty& property) { takeTyped(property, KivoIntImpl::kTypeId, 1); }

int32_t KivoInt::getValue() const { return static_cast<const KivoIntImpl*>(attributeImpl())->value(); }

qvString KivoIntImpl::toString() const {
  qvString text;
  text.Number(value_);
  return text;
}

KivoAttribute KivoIntImpl::newAttribute(const qvString& text) const { return KivoInt(text); }
