// The configuration model's identity, namespace, node factory, script functions and entry
// point, and the model factory.
#include "lib/formsvc/configuration/config_model.h"

#include "lib/core/qvexception.h"
#include "lib/core/qvformat.h"
#include "lib/forms/app_model.h"
#include "lib/forms/forms_ns.h"
#include "lib/forms/kivo.h"
#include "lib/forms/kivoarg.h"
#include "lib/forms/kivomessaging.h"
#include "lib/forms/kivonodelist.h"
#include "lib/forms/node_names.h"
#include "lib/formsvc/configuration/config_ids.h"
#include "lib/formsvc/configuration/config_schema.h"

namespace {

// Connects "config" elements to the forms library. The factory, or getInstance() for a model
// without parent, binds a new model to a DOM node; the model then takes its schema, class names
// and new nodes from KivoConfigurationSchema. KivoConfigurationModel is the handle: it checks the
// type when wrapping an object, so its casts to the implementation hold. Script calls arrive by
// name in invokeFunction() and end in the same functions C++ callers use. Loading and merging work
// on this class from config_load.cpp and config_merge.cpp.
const qvString& configShortCut() {
  static const qvThreadSafeString text(u"$config");
  return text;
}

// In the DOM a document node has no owner document, so asking it for one would give null; it is
// returned as itself.
qvDomDocument documentOf(const qvDomNode& node) {
  if (node.getNodeType() == qvDomNode::DOCUMENT_NODE) return qvDomDocument(node);
  return node.getOwnerDocument();
}

}  // namespace

KivoConfigurationModelImpl::KivoConfigurationModelImpl(KivoNodeImpl* parent, const qvDomNode& node)
    : KivoModelImpl(parent, node, Kivo::configTag(), Kivo::configTag(), configShortCut()) {
  // No context until setContext() is called, which newModel() does right after construction.
  context_.SetNull(1);
}

KivoConfigurationModelImpl::KivoConfigurationModelImpl(KivoNodeImpl* parent, const qvDomNode& node,
                                                       const qvMessenger& messenger)
    : KivoModelImpl(parent, node, Kivo::configTag(), Kivo::configTag(), configShortCut(), messenger) {
  context_.SetNull(1);
}

// The host is read once, on the first call; a later change of it does not alter the namespace.
const qvString& KivoConfigurationModel::configurationNS() {
  static const qvThreadSafeString uri = KivoNS::currentHost() + qvString(u"/schema/kci/1.0/");
  return uri;
}

qvString KivoConfigurationModelImpl::getNS() { return KivoConfigurationModel::configurationNS(); }

const KivoSchema& KivoConfigurationModelImpl::getSchema() const { return KivoConfigurationSchema::getConfigurationSchema(); }

// Classes and elements share their names here, so the name asked for is the class. The result
// refers to the caller's string and lives no longer than it.
const qvString& KivoConfigurationModelImpl::getDefaultLeafClassName(int, const qvString& name) const { return name; }

KivoStringList KivoConfigurationModelImpl::getClassNames() {
  return KivoStringList(KivoConfigurationSchema::getConfigurationClassNames());
}

// The second argument is ignored. The final 1 gives the node an element of its own; the loader
// passes 0 because it binds the node to an element already in the document.
KivoNode KivoConfigurationModelImpl::createNode(const qvString& className, const qvString&) {
  return KivoConfigurationSchema::getInstance(className, KivoConfigurationModel(qvObjWrap(this)), 1);
}

qvObjArrayList KivoConfigurationModelImpl::getProtos() {
  qvObjArrayList protos(4);
  qvObjArrayList found = getChildrenByType(Kivo::protoTag());
  for (uint32_t i = 0; i < found.size(); ++i) protos.add(KivoProto(found.get(i)));
  return protos;
}

void KivoConfigurationModelImpl::updateFromPeer(qvObjWrap source, qvPeer::eEventType type, const qvString& name,
                                                qvObjWrap object) {
  const qvDomNode& peer = getDomPeer();
  // The model may be bound to something other than an element, which cannot carry the attribute.
  // The event goes on to the base class in either case.
  if (type == qvPeer::kAboutToSave && !peer.isNull() && peer.getNodeType() == qvDomNode::ELEMENT_NODE)
    qvDomElement(static_cast<const qvObjWrap&>(peer)).setAttributeNS(qvString(), Kivo::xmlns(), KivoConfigurationModel::configurationNS());
  KivoNodeImpl::updateFromPeer(source, type, name, object);
}

KivoArg KivoConfigurationModelImpl::getScriptProperty(const qvString& name) { return KivoModelImpl::getScriptProperty(name); }

void KivoConfigurationModelImpl::setScriptProperty(const qvString& name, const KivoArg& value) {
  KivoModelImpl::setScriptProperty(name, value);
}

// The argument count is checked before any argument is read, as the array holds just `count` of
// them. Names not handled here go to the base model.
KivoArg KivoConfigurationModelImpl::invokeFunction(const qvString& name, const KivoArg* arguments, unsigned count) {
  KivoArg result;
  if (KivoSameName(name, qvString(u"createNode"))) {
    if (count == 1) result.setObject(createNode(arguments[0].getString(), qvString::EmptyString()));
    else if (count == 2) result.setObject(createNode(arguments[0].getString(), arguments[1].getString()));
    else throw qvExFull(qvFormatPos(KivoConfigMsg::kWrongArgumentCount, name));
    return result;
  }
  if (KivoSameName(name, qvString(u"getConfigurationModel"))) {
    if (count != 1) throw qvExFull(qvFormatPos(KivoConfigMsg::kWrongArgumentCount, name));
    KivoAppModel app(static_cast<const qvObjWrap&>(arguments[0].getObject()));
    result.setObject(KivoConfigurationModel::getConfigurationModel(app));
    return result;
  }
  return KivoModelImpl::invokeFunction(name, arguments, count);
}

KivoConfigurationModel::KivoConfigurationModel(const qvObjWrap& object) {
  if (object.isNull()) return;
  if (!object.IsDerivedFrom(KivoConfigurationModelImpl::kTypeId)) QvExThrow(KivoConfigMsg::kWrongObjectKind);
  qvObjWrap::operator=(object);
}

KivoObject KivoConfigurationModel::getInstance(KivoModelImpl*, qvDomNode& node) {
  return KivoConfigurationModel(new KivoConfigurationModelImpl(nullptr, node));
}

KivoConfigurationModel KivoConfigurationModel::getConfigurationModel(KivoAppModel appModel) {
  KivoConfigurationModel found;
  if (appModel.isNull()) return found;
  KivoNodeList kids = appModel.getNodes();
  // item() counts from 1, hence the inclusive upper bound.
  for (unsigned i = 1; i <= kids.length(); ++i) {
    KivoNode n = kids.item(i);
    // The type test keeps the handle's constructor from raising 16985 on a namesake of another
    // type. The loop does not stop at a match: with models at positions 2 and 4, the one at 4 is
    // returned.
    if (KivoSameName(n.getClassName(), Kivo::configTag()) && n.IsDerivedFrom(KivoConfigurationModelImpl::kTypeId))
      found = KivoConfigurationModel(static_cast<const qvObjWrap&>(n));
  }
  return found;
}

// This handle must hold a model; only `other` may be null.
void KivoConfigurationModel::mergeModel(KivoConfigurationModel& other) const {
  configImpl()->mergeModel(other.isNull() ? nullptr : other.configImpl());
}

KivoConfigurationModelFactoryImpl::KivoConfigurationModelFactoryImpl()
    : KivoModelFactoryImpl(Kivo::configTag(), Kivo::configTag(), configShortCut()) {
  context_.SetNull(1);
}

KivoConfigurationModelFactoryImpl::KivoConfigurationModelFactoryImpl(const qvMessenger& messenger, const qvString& context)
    : KivoModelFactoryImpl(Kivo::configTag(), Kivo::configTag(), configShortCut(), messenger), context_(context) {}

KivoModelImpl* KivoConfigurationModelFactoryImpl::newModel(KivoNode& parent, qvDomNode& node) {
  auto* model = new KivoConfigurationModelImpl(parent.isNull() ? nullptr : parent.nodeImpl(), node, getMessenger());
  // Neither model constructor takes a context, so it is handed over here, before the caller sees
  // the model.
  model->setContext(context_);
  // The parent's child array (or the caller's handle) keeps the model from here on.
  return model;
}

qvDomNode KivoConfigurationModelFactoryImpl::createDOM(qvDomNode& node) {
  // The element has to come from the document that owns `node`, or the DOM would refuse to append
  // it. It starts without a namespace declaration; updateFromPeer() writes that before saving.
  qvDomElement config = documentOf(node).createElementNS(qvString(), Kivo::configTag());
  node.appendChild(config);
  return config;
}

KivoConfigurationModelFactory::KivoConfigurationModelFactory()
    : KivoModelFactory(new KivoConfigurationModelFactoryImpl()) {}

KivoConfigurationModelFactory::KivoConfigurationModelFactory(const qvMessenger& messenger, const qvString& context)
    : KivoModelFactory(new KivoConfigurationModelFactoryImpl(messenger, context)) {}
