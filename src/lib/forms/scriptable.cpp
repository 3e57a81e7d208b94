// The script behaviour every forms object falls back on: only "className" can be read;
// everything else is refused with the class name and the name asked for.
#include "lib/core/qvexception.h"
#include "lib/core/qvformat.h"
#include "lib/forms/kivoarg.h"
#include "lib/forms/kivoobject.h"
#include "lib/forms/message_ids.h"

namespace {

// Throws on both paths, and [[noreturn]] tells the compiler so, which lets callers that return a
// KivoArg end with this call and no return statement. An empty name selects emptyId, whose message
// gets the class name alone; otherwise the name follows as a second argument.
[[noreturn]] void refuseScriptName(uint16_t namedId, uint16_t emptyId, const qvString& className, const qvString& name) {
  if (name.IsEmpty()) throw qvExFull(qvFormatPos(emptyId, className));
  throw qvExFull(qvFormatPos(namedId, className) << name);
}

}  // namespace

KivoArg KivoObjectImpl::getScriptProperty(const qvString& name) {
  static const qvThreadSafeString kClassName(u"className");
  // An empty name never matches, so it falls through to the refusal and its empty-name message.
  if (name.CompareCase(kClassName) == 0 && !name.IsEmpty()) {
    KivoArg result;
    result.setString(getClassName());
    return result;
  }
  refuseScriptName(KivoMsg::kNoSuchProperty, KivoMsg::kNoEmptyProperty, getClassName(), name);
}

// The value is ignored: even "className", which can be read, is refused here.
void KivoObjectImpl::setScriptProperty(const qvString& name, const KivoArg&) {
  refuseScriptName(KivoMsg::kPropertyNotWritable, KivoMsg::kEmptyPropertyNotWritable, getClassName(), name);
}

KivoArg KivoObjectImpl::invokeFunction(const qvString& name, const KivoArg*, unsigned) {
  refuseScriptName(KivoMsg::kNoSuchFunction, KivoMsg::kNoEmptyFunction, getClassName(), name);
}

// A null wrapper leaves this handle as default-built; an object of another kind throws before the
// assignment, so impl() is never reached through a wrongly typed object.
KivoObject::KivoObject(const qvObjWrap& object) {
  if (object.isNull()) return;
  if (!object.IsDerivedFrom(KivoObjectImpl::kTypeId)) QvExThrow(KivoMsg::kWrongObjectKind);
  qvObjWrap::operator=(object);
}

KivoArg KivoObject::getScriptProperty(const qvString& name) { return impl()->getScriptProperty(name); }

void KivoObject::setScriptProperty(const qvString& name, const KivoArg& value) { impl()->setScriptProperty(name, value); }

KivoArg KivoObject::invokeFunction(const qvString& name, const KivoArg* arguments, unsigned count) {
  return impl()->invokeFunction(name, arguments, count);
}

// Ignores both arguments; KivoSchema::newInstance hands its caller whatever getInstance returns.
KivoObject KivoObject::getInstance(KivoModelImpl*, qvDomNode&) { return KivoObject(); }
