// What scripts can ask of every model; other names go to the node.
#include "lib/core/qvexception.h"
#include "lib/core/qvformat.h"
#include "lib/forms/kivoarg.h"
#include "lib/forms/kivomodel.h"
#include "lib/forms/message_ids.h"
#include "lib/forms/node_message_ids.h"
#include "lib/forms/node_names.h"

namespace {

int isModelName(const qvString& name, const char16_t* text) { return KivoSameName(name, qvString(text)); }

// Both bounds are inclusive: 1 and 2 accept one or two arguments, 0 and 0 accept none.
// invokeFunction calls this before it reads the arguments array, so its indexes stay within count.
void needModelArguments(const qvString& name, unsigned count, unsigned least, unsigned most) {
  if (count < least || count > most) throw qvExFull(qvFormatPos(KivoMsg::kWrongArgumentCount, name));
}

}  // namespace

KivoArg KivoModelImpl::getScriptProperty(const qvString& name) {
  KivoArg result;
  // Raises for a model that does not replace getClassNames, since the base answer is an exception.
  if (isModelName(name, u"classNames")) {
    result.setObject(getClassNames());
  } else if (isModelName(name, u"errorList")) {
    // The errors are not scriptable objects: scripts see an empty value.
  } else if (isModelName(name, u"aliasNode")) {
    result.setObject(getAliasNode());
  } else if (isModelName(name, u"NS")) {
    result.setString(getNS());
  } else {
    return KivoNodeImpl::getScriptProperty(name);
  }
  return result;
}

void KivoModelImpl::setScriptProperty(const qvString& name, const KivoArg& value) {
  // Refused here, before the node's own setter sees the name: a script cannot rename a model by
  // this path.
  if (isModelName(name, u"name")) throw qvExFull(qvFormatPos(KivoMsg::kPropertyNotWritable, getClassName()) << name);
  if (isModelName(name, u"aliasNode")) {
    // An object that is not a node raises in the KivoNode conversion. A null object, or the model
    // itself, resets the alias to the model.
    setAliasNode(KivoNode(value.getObject()));
    return;
  }
  KivoNodeImpl::setScriptProperty(name, value);
}

KivoArg KivoModelImpl::invokeFunction(const qvString& name, const KivoArg* arguments, unsigned count) {
  KivoArg result;
  if (isModelName(name, u"createNode")) {
    needModelArguments(name, count, 1, 2);
    // The node name is optional: arguments[1] may be read only when count is 2, and a call with
    // one argument passes an empty name.
    const qvString nodeName = count == 2 ? arguments[1].getString() : qvString::EmptyString();
    result.setObject(createNode(arguments[0].getString(), nodeName));
  } else if (isModelName(name, u"clearErrorList")) {
    needModelArguments(name, count, 0, 0);
    clearErrorList();
  } else if (isModelName(name, u"addErrorList")) {
    // Scripts cannot make errors; the call is accepted and changes nothing.
    needModelArguments(name, count, 1, 1);
  } else if (isModelName(name, u"isCompatibleNS")) {
    needModelArguments(name, count, 1, 1);
    result.setBool(isCompatibleNS(arguments[0].getString()));
  } else {
    return KivoNodeImpl::invokeFunction(name, arguments, count);
  }
  return result;
}
