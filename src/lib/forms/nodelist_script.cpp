// What scripts can ask of node lists and string lists: the length and the list functions.
// Names are compared case-sensitively; a wrong number of arguments raises 29193.
#include "lib/core/qvexception.h"
#include "lib/core/qvformat.h"
#include "lib/forms/kivoarg.h"
#include "lib/forms/kivonodelist.h"
#include "lib/forms/node_message_ids.h"
#include "lib/forms/node_names.h"

namespace {

int isName(const qvString& name, const char16_t* text) { return KivoSameName(name, qvString(text)); }

int isLengthName(const qvString& name) { return isName(name, u"Count") || isName(name, u"length"); }

// An empty name counts as the item function, so a call that names no function fetches an entry.
int isItemName(const qvString& name) { return name.IsEmpty() || isName(name, u"Item") || isName(name, u"item"); }

// Must run before arguments is indexed: the callers read arguments[0] and arguments[1] on the
// strength of this check.
void needArguments(const qvString& name, unsigned count, unsigned wanted) {
  if (count != wanted) throw qvExFull(qvFormatPos(KivoMsg::kWrongArgumentCount, name));
}

KivoArg integerArg(unsigned n) {
  KivoArg a;
  a.setInteger(static_cast<int>(n));
  return a;
}

KivoArg objectArg(const KivoObject& o) {
  KivoArg a;
  a.setObject(o);
  return a;
}

// A list index from a script: 1 and up; anything below is out of range.
unsigned indexArg(const KivoArg& a) {
  // Below 1 the result is 0, which KivoNodeList::item refuses: a script asking for entry -3 gets
  // kIndexOutOfRange.
  const int i = a.getInteger();
  return i < 1 ? 0u : static_cast<unsigned>(i);
}

}  // namespace

// A list without an array has length 0; names other than the two spellings of the length go to the
// base class.
KivoArg KivoNodeListImpl::getScriptProperty(const qvString& name) {
  if (isLengthName(name)) return integerArg(nodes_.isNull() ? 0 : nodes_.size());
  return KivoObjectImpl::getScriptProperty(name);
}

// The work goes through a handle on this list, so scripts meet the same range, parent and class
// checks as C++ callers. On a list with an owner, append, remove and insert therefore change the
// forms tree itself.
KivoArg KivoNodeListImpl::invokeFunction(const qvString& name, const KivoArg* arguments, unsigned count) {
  KivoNodeList self(static_cast<const qvObjWrap&>(qvObjWrap(this)));
  if (isItemName(name)) {
    needArguments(name, count, 1);
    return objectArg(self.item(indexArg(arguments[0])));
  }
  if (isName(name, u"clone")) {
    needArguments(name, count, 0);
    // The script gets a list without owner, which it can append to or remove from while the tree
    // stays as it is.
    return objectArg(self.clone());
  }
  if (isName(name, u"namedItem")) {
    needArguments(name, count, 1);
    // When no node has the name, the script receives the null node and no error is raised.
    return objectArg(self.getNamedItem(arguments[0].getString()));
  }
  if (isName(name, u"append")) {
    needArguments(name, count, 1);
    self.append(KivoNode(arguments[0].getObject()));
    return KivoArg();
  }
  if (isName(name, u"remove")) {
    needArguments(name, count, 1);
    self.remove(KivoNode(arguments[0].getObject()));
    return KivoArg();
  }
  if (isName(name, u"insert")) {
    needArguments(name, count, 2);
    // The new node is the first argument, the child it goes in front of the second.
    self.insert(KivoNode(arguments[0].getObject()), KivoNode(arguments[1].getObject()));
    return KivoArg();
  }
  // Collecting takes a filter object, which scripts cannot make.
  if (isName(name, u"filterNodes")) throw qvExFull(qvFormatPos(KivoMsg::kWrongArgumentCount, name));
  return KivoObjectImpl::invokeFunction(name, arguments, count);
}

KivoArg KivoStringListImpl::getScriptProperty(const qvString& name) {
  if (isLengthName(name)) return integerArg(items_.isNull() ? 0 : items_.size());
  return KivoObjectImpl::getScriptProperty(name);
}

// Only the item function and clone are answered here; other names, append and remove among them,
// go to the base class.
KivoArg KivoStringListImpl::invokeFunction(const qvString& name, const KivoArg* arguments, unsigned count) {
  KivoStringList self(static_cast<const qvObjWrap&>(qvObjWrap(this)));
  if (isItemName(name)) {
    needArguments(name, count, 1);
    KivoArg a;
    a.setString(self.item(indexArg(arguments[0])));
    return a;
  }
  if (isName(name, u"clone")) {
    needArguments(name, count, 0);
    return objectArg(self.clone());
  }
  return KivoObjectImpl::invokeFunction(name, arguments, count);
}
