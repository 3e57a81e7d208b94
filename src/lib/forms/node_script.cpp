// The script interface of forms nodes: properties by name (falling back to a child of that
// name), the node functions, and the operations they expose: XML text loaded into a node,
// a node saved as XML, a stylesheet applied to a node, the context and path texts, and
// values assigned through a path.
#include <string>
#include <vector>

#include "lib/core/qvexception.h"
#include "lib/core/qvformat.h"
#include "lib/dom/parse_handler.h"
#include "lib/dom/qvdom.h"
#include "lib/dom/xslt.h"
#include "lib/forms/kivoarg.h"
#include "lib/forms/kivomodel.h"
#include "lib/forms/kivonodelist.h"
#include "lib/forms/message_ids.h"
#include "lib/forms/node_message_ids.h"
#include "lib/forms/node_names.h"
#include "lib/forms/node_script_ids.h"
#include "lib/platform/memory_stream.h"

namespace {

int isScriptName(const qvString& name, const char16_t* text) { return KivoSameName(name, qvString(text)); }

// Both bounds are inclusive. Each function checks its count before it reads its arguments, so the
// indexes into the argument array stay within what was passed.
void needNodeArguments(const qvString& name, unsigned count, unsigned least, unsigned most) {
  if (count < least || count > most) throw qvExFull(qvFormatPos(KivoMsg::kWrongArgumentCount, name));
}

qvExFull propertyKindError(const qvString& function, const qvString& property) {
  return qvExFull(qvFormatPos(KivoMsg::kPropertyKind, qvString(u" ") + function + qvString(u"(") + property + qvString(u")")));
}

// Text through UTF-8 bytes, which the parser reads without a declaration.
std::string utf8Bytes(const qvString& text) {
  // The converter hands over an allocated array that is freed here once copied. A null result
  // becomes empty text.
  char* bytes = text.GetAllocdChar(qvDomParseHandler::gpoExpatConverter());
  std::string out(bytes ? bytes : "");
  delete[] bytes;
  return out;
}

qvString fromUtf8(const char* data, uint32_t length) {
  return qvString(data, length, qvDomParseHandler::gpoExpatConverter());
}

// In the DOM a document node has no owner document, so it must stand for itself.
qvDomDocument scriptDocumentOf(const qvDomNode& node) {
  if (node.getNodeType() == qvDomNode::DOCUMENT_NODE) return qvDomDocument(node);
  return node.getOwnerDocument();
}

}  // namespace

// The names listed here come first, then the properties of KivoObjectImpl, and a child of that
// name last. A child called "index" is therefore not reached this way: the node's own index is
// returned.
KivoArg KivoNodeImpl::getScriptProperty(const qvString& name) {
  KivoArg result;
  if (isScriptName(name, u"nodes")) result.setObject(getNodes());
  else if (isScriptName(name, u"name")) result.setString(getName());
  else if (isScriptName(name, u"parent")) result.setObject(getParent());
  else if (isScriptName(name, u"model")) result.setObject(getModel());
  else if (isScriptName(name, u"all")) result.setObject(getAll());
  else if (isScriptName(name, u"isContainer")) result.setBool(isContainer());
  else if (isScriptName(name, u"index")) result.setInteger(static_cast<int>(getIndex()));
  else if (isScriptName(name, u"oneOfChild")) result.setObject(getOneOfChild());
  else if (isScriptName(name, u"id")) result.setString(getID());
  else {
    try {
      return KivoObjectImpl::getScriptProperty(name);
    } catch (const qvExFull&) {
      KivoNode child;
      // The base's exception is rethrown when no child matches. The result of locateChildNode must
      // be tested, because it leaves the last child it tried in its output even on failure. An
      // empty name is refused first, as it would match the first child without a name.
      if (name.IsEmpty() || !locateChildNode(name, child)) throw;
      result.setObject(child);
    }
  }
  return result;
}

// Only name, oneOfChild and id are handled here; the other names that can be read, such as index
// or parent, go to KivoObjectImpl like any unknown name.
void KivoNodeImpl::setScriptProperty(const qvString& name, const KivoArg& value) {
  if (isScriptName(name, u"name")) {
    setName(value.getString());
  } else if (isScriptName(name, u"oneOfChild")) {
    setOneOfChild(KivoNode(static_cast<const qvObjWrap&>(value.getObject())));
  } else if (isScriptName(name, u"id")) {
    setID(value.getString());
  } else {
    try {
      KivoObjectImpl::setScriptProperty(name, value);
    } catch (const qvExFull&) {
      KivoNode child;
      if (name.IsEmpty() || !locateChildNode(name, child)) throw;
      // The value goes to the child itself, under the empty property name.
      child.setScriptProperty(qvString::EmptyString(), value);
    }
  }
}

// Runs the function of that name after checking its argument count; names not known here go to
// KivoObjectImpl. Functions that yield nothing, such as remove or loadXML, return the untouched
// result.
KivoArg KivoNodeImpl::invokeFunction(const qvString& name, const KivoArg* a, unsigned count) {
  KivoArg result;
  if (isScriptName(name, u"resolve")) {
    needNodeArguments(name, count, 1, 1);
    result.setObject(resolve(a[0].getString()));
  } else if (isScriptName(name, u"resolveAll")) {
    needNodeArguments(name, count, 1, 1);
    result.setObject(resolveAll(a[0].getString()));
  } else if (isScriptName(name, u"clone")) {
    needNodeArguments(name, count, 1, 1);
    result.setObject(clone(a[0].getBool()));
  } else if (isScriptName(name, u"insertNode")) {
    needNodeArguments(name, count, 2, 2);
    KivoNode node(static_cast<const qvObjWrap&>(a[0].getObject()));
    insertNode(node, KivoNode(static_cast<const qvObjWrap&>(a[1].getObject())));
  } else if (isScriptName(name, u"remove")) {
    needNodeArguments(name, count, 0, 0);
    remove();
  } else if (isScriptName(name, u"appendNode")) {
    needNodeArguments(name, count, 1, 1);
    KivoNode node(static_cast<const qvObjWrap&>(a[0].getObject()));
    appendNode(node, 1);
  } else if (isScriptName(name, u"isPropertySpecified")) {
    needNodeArguments(name, count, 1, 3);
    // Left-out arguments default to 1, so one argument asks about the first child of a class. An
    // explicit index of 0 for a child class raises the out-of-range error.
    const int inherit = count >= 2 ? a[1].getBool() : 1;
    const unsigned index = count == 3 ? static_cast<unsigned>(a[2].getInteger()) : 1;
    result.setBool(isPropertySpecified(a[0].getString(), inherit, index));
  } else if (isScriptName(name, u"getElement")) {
    needNodeArguments(name, count, 1, 2);
    const qvString property = a[0].getString();
    // A valid child that is missing is no error here: getProperty makes a default element and that
    // is returned. The kind error is for names that turn out to be attributes.
    KivoProperty p = getProperty(property, count == 2 ? static_cast<unsigned>(a[1].getInteger()) : 1);
    if (p.isNull() || !p.isElement()) throw propertyKindError(name, property);
    result.setObject(KivoNode(static_cast<const qvObjWrap&>(p)));
  } else if (isScriptName(name, u"getAttribute")) {
    needNodeArguments(name, count, 1, 2);
    const qvString property = a[0].getString();
    KivoProperty p = getProperty(property, count == 2 ? static_cast<unsigned>(a[1].getInteger()) : 1);
    // Without an index the property must be an attribute. With one given, whatever is neither null
    // nor an element passes.
    if (p.isNull() || p.isElement() || (count == 1 && !p.isAttribute())) throw propertyKindError(name, property);
    result.setString(KivoAttribute(static_cast<const qvObjWrap&>(p)).toString());
  } else if (isScriptName(name, u"setElement")) {
    needNodeArguments(name, count, 1, 2);
    KivoNode node(static_cast<const qvObjWrap&>(a[0].getObject()));
    // setProperty places a node by the node's own class, so the second argument does not choose
    // the child relation.
    setProperty(KivoProperty(node), count == 2 ? a[1].getString() : qvString::EmptyString());
  } else if (isScriptName(name, u"setAttribute")) {
    needNodeArguments(name, count, 1, 2);
    // The value comes first, the attribute's name second.
    const qvString property = count == 2 ? a[1].getString() : qvString::EmptyString();
    // newAttribute first turns the text into the schema's kind of value for that name; setProperty
    // then stores the text form of that value.
    setProperty(KivoProperty(newAttribute(property, a[0].getString())), property);
  } else if (isScriptName(name, u"loadXML")) {
    needNodeArguments(name, count, 1, 2);
    // The bytes are kept in a local declared before the stream, so they outlive the stream that
    // reads them.
    const std::string bytes = utf8Bytes(a[0].getString());
    qvFixedMemoryStreamFile in(bytes.data(), static_cast<uint32_t>(bytes.size()));
    loadXML(in, count == 2 ? a[1].getBool() : 1);
  } else if (isScriptName(name, u"saveXML")) {
    needNodeArguments(name, count, 0, 0);
    qvMemoryStreamFile out;
    // The converter is set before saving and is the one fromUtf8 decodes with, so both directions
    // agree on the encoding.
    out.CharConverter(qvDomParseHandler::gpoExpatConverter());
    saveXML(out);
    result.setString(fromUtf8(static_cast<const char*>(out), out.Length()));
  } else if (isScriptName(name, u"applyXSL")) {
    needNodeArguments(name, count, 1, 1);
    const std::string sheet = utf8Bytes(a[0].getString());
    qvFixedMemoryStreamFile in(sheet.data(), static_cast<uint32_t>(sheet.size()));
    qvMemoryStreamFile out;
    applyXSL(in, out);
    result.setString(fromUtf8(static_cast<const char*>(out), out.Length()));
  } else if (isScriptName(name, u"assignNode")) {
    needNodeArguments(name, count, 3, 3);
    result.setObject(assignNode(a[0].getString(), a[1].getString(), a[2].getInteger()));
  } else {
    return KivoObjectImpl::invokeFunction(name, a, count);
  }
  return result;
}

// Parses the stream, copies the result into this node's document, appends it to the element and
// has the model build nodes for it. With a non-zero flag only the children of the top element are
// taken: <a><b/><c/></a> adds b and c, and the attributes of a are dropped. With 0 it adds a
// itself. Text without a top element changes nothing.
void KivoNodeImpl::loadXML(qvStreamFile& stream, int flag) {
  KivoModelImpl* model = getModelImpl();
  if (!model || peer_.isNull()) QvExThrow(KivoMsg::kNullHandle);
  // An xml-stylesheet instruction is followed only under the document model's own rules.
  qvDomDocument parsed = qvDomDocument::load(stream, 1);
  qvDomElement top = parsed.getDocumentElement();
  if (top.isNull()) return;
  // A DOM node belongs to the document that made it and cannot be appended to another, so a deep
  // copy is made for this one first.
  qvDomNode imported = scriptDocumentOf(peer_).importNode(top, 1);
  std::vector<qvDomNode> moved;
  if (flag) {
    // The children are gathered before any is moved, because appendChild takes a node away from
    // its old siblings. Moving b during this walk would leave it with no next sibling, and c would
    // be lost.
    for (qvDomNode c = imported.getFirstChild(); !c.isNull(); c = c.getNextSibling()) moved.push_back(c);
  } else {
    moved.push_back(imported);
  }
  for (qvDomNode& n : moved) {
    peer_.appendChild(n);
    // The node is already in the tree when the model loads it, with this node as its parent.
    model->loadNode(this, n, qvString::EmptyString());
  }
}

void KivoNodeImpl::saveXML(qvStreamFile& stream) { scriptDocumentOf(peer_).saveAs(stream, peer_, qvDomDocument::kSimple); }

// The node is saved to memory and read back as the source document, so the stylesheet sees only
// this node's subtree as saveXML writes it.
void KivoNodeImpl::applyXSL(qvStreamFile& stylesheet, qvStreamFile& output) {
  qvMemoryStreamFile saved;
  saved.CharConverter(qvDomParseHandler::gpoExpatConverter());
  saveXML(saved);
  std::string bytes(static_cast<const char*>(saved), saved.Length());
  qvFixedMemoryStreamFile in(bytes.data(), static_cast<uint32_t>(bytes.size()));
  qvXSLTranslator translator(stylesheet, qvString());
  translator.process(in, output);
}

// Describes the path from the root to this node: each step has the class, the name in parentheses
// if there is one, and an index in brackets if the node is a container or its class may hold
// itself. A field named total in a container subform named page gives
// "subform(page)[1].field(total)" when the field is neither. The index comes from getIndex, which
// counts siblings of the same name from 1.
qvString KivoNodeImpl::getContext() {
  std::vector<KivoNodeImpl*> chain;
  // The walk climbs from this node to the root, so the chain is read backwards below.
  for (KivoNodeImpl* at = this; at; at = at->parent_) chain.push_back(at);
  qvString out;
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    KivoNodeImpl* n = *it;
    if (it != chain.rbegin()) out += qvString(u".");
    out += n->getClassName();
    const qvString name = n->getName();
    if (!name.IsEmpty()) out += qvString(u"(") + name + qvString(u")");
    if (n->isValidElement(n->getClassName()) || n->isContainer()) {
      qvString index;
      index.Number(static_cast<uint32_t>(n->getIndex()));
      out += qvString(u"[") + index + qvString(u"]");
    }
  }
  return out;
}

// Gives the class names alone from the root down, as in "subform.field". Without names or indexes,
// siblings of one class yield the same text.
qvString KivoNodeImpl::getSOMExpression() {
  std::vector<KivoNodeImpl*> chain;
  for (KivoNodeImpl* at = this; at; at = at->parent_) chain.push_back(at);
  qvString out;
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    if (!out.IsEmpty()) out += qvString(u".");
    out += (*it)->getClassName();
  }
  return out;
}

// Resolves the path and writes the value to the "value" property of the node found or made; the
// mode decides what happens when the node exists or is missing.
KivoNode KivoNodeImpl::assignNode(const qvString& expression, const qvString& value, int32_t mode) {
  KivoArg text;
  text.setString(value);
  auto setValueOf = [&text](KivoNode& node) { node.setScriptProperty(qvString(u"value"), text); };
  KivoNode node;
  switch (mode) {
    case KivoNode::kSet:
      node = resolve(expression, kFindOrCreate);
      if (node.isNull()) throw qvExFull(qvFormatPos(KivoMsg::kAssignNoNode, expression));
      setValueOf(node);
      return node;
    case KivoNode::kCreate:
      // An existing node is an error in this mode. Once it is known to be missing, the kSet branch
      // creates it and assigns the value.
      if (!resolve(expression).isNull()) throw qvExFull(qvFormatPos(KivoMsg::kAssignExists, expression));
      return assignNode(expression, value, KivoNode::kSet);
    case KivoNode::kCreateIfMissing:
      node = resolve(expression);
      // An existing node is returned with its value untouched; the new value is used only for a
      // node that has to be created.
      if (!node.isNull()) return node;
      return assignNode(expression, value, KivoNode::kSet);
    case KivoNode::kCreateNew:
      node = resolve(expression, kCreateLast);
      if (node.isNull()) throw qvExFull(qvFormatPos(KivoMsg::kAssignNoNode, expression));
      setValueOf(node);
      return node;
    default:
      // Scripts pass the mode as a bare integer, so an unknown one can arrive here; it changes
      // nothing and yields a null node without an error.
      return KivoNode();
  }
}

KivoNode KivoNode::assignNode(const qvString& expression, const qvString& value, KivoAssignNodeMode mode) const {
  return nodeImpl()->assignNode(expression, value, mode);
}
