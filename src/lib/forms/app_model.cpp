// The application model: factories in recognition order, the context of path expressions,
// new documents and the loading of a document's top element.
#include "lib/forms/app_model.h"

#include <vector>

#include "lib/core/qvexception.h"
#include "lib/core/qvformat.h"
#include "lib/forms/forms_ns.h"
#include "lib/forms/kivo.h"
#include "lib/forms/kivoarg.h"
#include "lib/forms/message_ids.h"
#include "lib/forms/node_message_ids.h"
#include "lib/forms/node_names.h"
#include "lib/forms/som_proto_ids.h"

// Holds the models of one forms document and turns top-level elements into them. loadChildren, add
// and newDOM all settle which DOM element to read and then hand its child elements, or a lone
// model element, to loadNode. Path expressions go through one parser that starts from the current
// context, and the script functions at the end map names onto these same methods. The constructor
// starts without a DOM peer, so one of the loading calls has to supply it.
KivoAppModelImpl::KivoAppModelImpl() : KivoModelImpl(nullptr, qvDomNode(), Kivo::kivoTag(), Kivo::kivoTag(), qvString()) {}

// Lets go of the parser, the context node and the factories in this order, before the base class
// destructor runs.
KivoAppModelImpl::~KivoAppModelImpl() {
  parser_.reset();
  context_ = KivoNode();
  factories_.Free();
}

// Decides by local name and namespace. A missing namespace is accepted; otherwise the URI only has
// to begin with the schema prefix, compared without regard to case, so whatever follows the
// prefix, such as a version part, does not matter.
int KivoAppModelImpl::isKivoNode(const qvDomNode& node) {
  if (node.isNull() || node.getNodeType() != qvDomNode::ELEMENT_NODE) return 0;
  if (!KivoSameName(node.getLocalName(), Kivo::kivoTag())) return 0;
  const qvString uri = node.getNameSpaceURI();
  if (uri.IsEmpty()) return 1;
  const qvString& prefix = KivoNS::schemaPrefix();
  // Keeps Substring from being asked for more characters than the URI has.
  if (uri.Length() < prefix.Length()) return 0;
  return uri.Substring(0, prefix.Length()).CompareNoCase(prefix) == 0;
}

void KivoAppModelImpl::preSave() { QvExThrow(KivoMsg::kNotSupported); }

void KivoAppModelImpl::setContext(const KivoNode& node) {
  // The model itself is stored as a null handle, because a handle to itself would be a reference
  // that keeps it from ever being released. getContext turns the null back into this model.
  if (node.getObjPtr() == this) context_ = KivoNode();
  else context_ = node;
}

KivoNode KivoAppModelImpl::getContext() {
  if (!context_.isNull()) return context_;
  return KivoNode(this);
}

// Creates the parser on first use and keeps it for later calls. Relative expressions start at
// getContext(), while the model itself is passed along separately.
KivoNodeList KivoAppModelImpl::resolveAll(const qvString& expression) {
  if (!parser_) parser_ = std::make_unique<KivoSOMParser>();
  KivoModel self(this);
  KivoNodeList result;
  parser_->resolve(getContext(), expression, &self, result);
  return result;
}

// No match gives a null node and several matches raise kSomAmbiguous, so a caller that expects
// more than one must use resolveAll.
KivoNode KivoAppModelImpl::resolve(const qvString& expression) {
  KivoNodeList found = resolveAll(expression);
  if (found.length() == 0) return KivoNode();
  if (found.length() > 1) QvExThrow(KivoMsg::kSomAmbiguous);
  return found.item(1);
}

void KivoAppModelImpl::addFactory(const KivoModelFactory& factory) {
  if (factory.isNull()) QvExThrow(KivoMsg::kNullHandle);
  const qvString root = factory.rootName();
  // Since each registration removes its predecessor, at most one entry can match and the loop may
  // stop there. Registering A, B and then A again leaves B, A, which is also the order in which
  // newDOM calls them.
  for (uint32_t i = 0; i < factories_.Count(); ++i) {
    if (KivoSameName(factories_[i].rootName(), root)) {
      factories_.RemoveAt(i);
      break;
    }
  }
  factories_.Append(factory);
}

void KivoAppModelImpl::loadTopChildren(qvDomNode& top, const qvString& generator) {
  // Loading may move or drop DOM nodes: the list of children is taken first.
  std::vector<qvDomNode> kids;
  // Text and comments between the models are skipped; only elements can become models.
  for (qvDomNode c = top.getFirstChild(); !c.isNull(); c = c.getNextSibling())
    if (c.getNodeType() == qvDomNode::ELEMENT_NODE) kids.push_back(c);
  for (qvDomNode& c : kids) loadNode(this, c, generator);
}

// Drops the present models from the last to the first, then builds a new document. The factories
// must place their roots before loadTopChildren runs, because the models are made from those
// elements.
KivoNode KivoAppModelImpl::newDOM() {
  while (childNodes().size() > 0) KivoNode(childNodes().get(childNodes().size() - 1)).nodeImpl()->remove();
  qvDomDocument doc = qvDomDocument::createDocument();
  qvDomNode top = doc.createElementNS(qvString(), Kivo::kivoTag());
  doc.appendChild(top);
  for (uint32_t i = 0; i < factories_.Count(); ++i) factories_[i].createDOM(top);
  setDomPeer(top);
  loadTopChildren(top, qvString());
  return KivoNode(this);
}

namespace {

// A document stands for its top element.
qvDomNode topElementOf(const qvDomNode& node) {
  // An empty document yields a null node here, which the callers report as kNullHandle.
  if (!node.isNull() && node.getNodeType() == qvDomNode::DOCUMENT_NODE) return qvDomDocument(node).getDocumentElement();
  return node;
}

}  // namespace

// Makes the given forms element the peer of this model and loads what is below it, or wraps a
// single model element.
void KivoAppModelImpl::loadChildren(qvDomNode& given, const qvString& generator) {
  qvDomNode node = topElementOf(given);
  if (node.isNull()) QvExThrow(KivoMsg::kNullHandle);
  if (isKivoNode(node)) {
    setDomPeer(node);
    loadTopChildren(node, generator);
    return;
  }
  // A lone model document: the application model gets a top element of its own, outside
  // the document, and the document stays as it is.
  qvDomNode top = node.getOwnerDocument().createElementNS(qvString(), Kivo::kivoTag());
  setDomPeer(top);
  // A node that is not an element still leaves the new top element as peer, but no model is
  // loaded.
  if (node.getNodeType() == qvDomNode::ELEMENT_NODE) loadNode(this, node, generator);
}

// Loads further models beside the present ones. Unlike loadChildren it leaves the DOM peer as it
// is.
void KivoAppModelImpl::add(qvDomNode& given, const qvString& generator) {
  qvDomNode node = topElementOf(given);
  if (node.isNull()) QvExThrow(KivoMsg::kNullHandle);
  const qvDomNode& peer = getDomPeer();
  if (!peer.isNull() && !node.getParentNode().isNull() && peer.getOwnerDocument() == node.getOwnerDocument())
    node.getOwnerDocument().removeChild(node);
  if (isKivoNode(node)) loadTopChildren(node, generator);
  else if (node.getNodeType() == qvDomNode::ELEMENT_NODE) loadNode(this, node, generator);
}

namespace {

int isAppName(const qvString& name, const char16_t* text) { return KivoSameName(name, qvString(text)); }

// Has to run before arguments[0] is read, since the array may hold fewer entries than the function
// needs.
void needAppArguments(const qvString& name, unsigned count, unsigned wanted) {
  if (count != wanted) throw qvExFull(qvFormatPos(KivoMsg::kWrongArgumentCount, name));
}

}  // namespace

KivoArg KivoAppModelImpl::getScriptProperty(const qvString& name) {
  KivoArg result;
  if (isAppName(name, u"context")) {
    result.setObject(getContext());
    return result;
  }
  if (isAppName(name, u"appModelName")) {
    result.setString(Kivo::kivoTag());
    return result;
  }
  // A name such as "data" is looked up as the shortcut "$data". A model found this way hides a
  // base class property of the same name.
  KivoNode model = lookupShortCut(*this, qvString(u"$") + name);
  if (!model.isNull()) {
    result.setObject(model);
    return result;
  }
  return KivoModelImpl::getScriptProperty(name);
}

void KivoAppModelImpl::setScriptProperty(const qvString& name, const KivoArg& value) {
  if (isAppName(name, u"context")) {
    // getObject raises when the value is not an object, so the old context then stays in place.
    setContext(KivoNode(value.getObject()));
    return;
  }
  KivoModelImpl::setScriptProperty(name, value);
}

KivoArg KivoAppModelImpl::invokeFunction(const qvString& name, const KivoArg* arguments, unsigned count) {
  KivoArg result;
  if (isAppName(name, u"resolve")) {
    needAppArguments(name, count, 1);
    result.setObject(resolve(arguments[0].getString()));
  } else if (isAppName(name, u"resolveAll")) {
    needAppArguments(name, count, 1);
    result.setObject(resolveAll(arguments[0].getString()));
  } else if (isAppName(name, u"newDOM")) {
    needAppArguments(name, count, 0);
    result.setObject(newDOM());
  } else if (isAppName(name, u"addFactory")) {
    needAppArguments(name, count, 1);
    addFactory(KivoModelFactory(qvObjWrap(arguments[0].getObject())));
  } else {
    return KivoModelImpl::invokeFunction(name, arguments, count);
  }
  return result;
}

KivoAppModel::KivoAppModel() : KivoModel(new KivoAppModelImpl()) {}

KivoAppModel::KivoAppModel(const qvObjWrap& object) {
  if (object.isNull()) return;
  // Checked before the assignment because appImpl() casts without a check of its own.
  if (!object.IsDerivedFrom(KivoAppModelImpl::kTypeId)) QvExThrow(KivoMsg::kWrongObjectKind);
  qvObjWrap::operator=(object);
}
