// The data model's identity, namespaces, node factory, script names and entry points, and
// the library's version record.
#include "lib/formsvc/data/data_model.h"

#include "lib/core/qvexception.h"
#include "lib/core/qvformat.h"
#include "lib/forms/app_model.h"
#include "lib/forms/kivo.h"
#include "lib/forms/kivoarg.h"
#include "lib/forms/node_names.h"
#include "lib/formsvc/data/data_factory.h"
#include "lib/formsvc/data/data_ids.h"
#include "lib/formsvc/data/data_ns.h"
#include "lib/formsvc/data/record_loader.h"
#include "lib/platform/startup.h"

// Gives the data model its identity and its ways in: namespace tests that steer the loader,
// creation of nodes by class name, script access to the window and save format, and lookup of the
// model under an application. dataRootGroup is what loading relies on to tell whether a data root
// exists yet. getDataModel searches first and, when asked to create, builds the DOM, loads it and
// searches again.
KivoDataModelImpl::KivoDataModelImpl(KivoNodeImpl* parent, const qvDomNode& node)
    : KivoModelImpl(parent, node, Kivo::dataModel(), qvString(u"datasets"), qvString(u"$data")) {}

KivoDataModelImpl::~KivoDataModelImpl() {
  // The loader holds a pointer to this model, so it goes first. The window got the same pointer in
  // setup and may still be held by a script through dataWindow, so it is told to forget it.
  loader_.reset();
  window_.windowImpl()->forgetModel();
}

qvString KivoDataModelImpl::getNS() { return KivoDataNS::data(); }

int KivoDataModelImpl::isCompatibleNS(const qvString& uri) const { return KivoDataNS::isDataNS(uri); }

int KivoDataModelImpl::isExcludedNS(const qvString& uri) const {
  // An element without a namespace is ordinary data. Counting it as excluded would make loadOne
  // treat it as transparent and load its children straight into the parent.
  if (uri.IsEmpty()) return 0;
  return KivoDataNS::isPackageNS(uri) || KivoDataNS::isListed(excludeNS_, uri);
}

const KivoSchema& KivoDataModelImpl::getSchema() const { return KivoDataSchema::getDataSchema(); }

const qvString& KivoDataModelImpl::getDefaultLeafClassName(int isLast, const qvString&) const {
  return isLast ? Kivo::dataValue() : Kivo::dataGroup();
}

KivoStringList KivoDataModelImpl::getClassNames() {
  qvObjArrayList list(4);
  list.add(qvStr(Kivo::dataModel()));
  list.add(qvStr(Kivo::dataValue()));
  list.add(qvStr(Kivo::dataGroup()));
  return KivoStringList(list);
}

KivoNode KivoDataModelImpl::createNode(const qvString& className, const qvString& name) {
  const int value = className.SharesImpl(Kivo::dataValue()) || KivoSameName(className, Kivo::dataValue());
  const int group = !value && (className.SharesImpl(Kivo::dataGroup()) || KivoSameName(className, Kivo::dataGroup()));
  // Thrown before any element is made, so an unknown class name leaves nothing behind.
  if (!value && !group) throw qvExFull(qvFormatPos(KivoDataMsg::kNoSuchClass, className));
  qvDomElement e = newElement(name);
  if (group) return KivoDataGroup(new KivoDataGroupImpl(nullptr, e, this));
  // A new value starts with an empty text node, registered through singleTextChild just as the
  // loader does for an element holding one text. The node has no parent yet; the caller places it.
  qvDomText text = newTextNode(qvString::EmptyString());
  e.appendChild(text);
  auto* v = new KivoDataValueImpl(nullptr, e, this);
  v->singleTextChild(text);
  return KivoDataValue(v);
}

KivoDataGroup KivoDataModelImpl::dataRootGroup() {
  qvObjArrayList& kids = childNodes();
  // The child list can be null, which counts as no children.
  const uint32_t n = kids.isNull() ? 0 : kids.size();
  for (uint32_t i = 0; i < n; ++i) {
    qvObjWrap w = kids.get(i);
    if (!w.IsDerivedFrom(KivoDataGroupImpl::kTypeId)) continue;
    auto* g = static_cast<KivoDataGroupImpl*>(w.getObjPtr());
    // Compares getName and not the element's own name, so a "Data" element with the override
    // matches too. The first match wins, and a null group means there is no data root, which makes
    // implicitDataRoot create one.
    if (KivoSameName(g->getName(), Kivo::data()) && !g->getDomPeer().isNull() &&
        isCompatibleNS(g->getDomPeer().getNameSpaceURI()))
      return KivoDataGroup(g);
  }
  return KivoDataGroup();
}

namespace {

int connectable(KivoDataModelImpl& model) {
  const qvDomNode& peer = model.getDomPeer();
  // The model's counterpart of the group's connectDataRoot test: a peer without a parent, named
  // datasets, in a data namespace. It turns false once the peer has a parent.
  return !peer.isNull() && peer.getParentNode().isNull() && KivoSameName(model.getName(), qvString(u"datasets")) &&
         model.isCompatibleNS(peer.getNameSpaceURI());
}

}  // namespace

void KivoDataModelImpl::appendNode(KivoNode& node, int validate) {
  if (connectable(*this)) connectPeerToDocument();
  KivoModelImpl::appendNode(node, validate);
}

void KivoDataModelImpl::insertNode(KivoNode& node, const KivoNode& before) {
  if (connectable(*this)) connectPeerToDocument();
  KivoModelImpl::insertNode(node, before);
}

KivoArg KivoDataModelImpl::getScriptProperty(const qvString& name) {
  KivoArg result;
  if (KivoSameName(name, qvString(u"dataWindow"))) result.setObject(window_);
  else if (KivoSameName(name, qvString(u"saveFormat"))) result.setInteger(static_cast<int>(saveFormat_));
  else return KivoModelImpl::getScriptProperty(name);
  return result;
}

void KivoDataModelImpl::setScriptProperty(const qvString& name, const KivoArg& value) {
  // Only saveFormat is handled here; setting dataWindow goes to the base class like any other
  // name.
  if (!KivoSameName(name, qvString(u"saveFormat"))) {
    KivoModelImpl::setScriptProperty(name, value);
    return;
  }
  const int format = value.getInteger();
  // Checked while still signed: -1 cast to uint32_t would become 4294967295. The message takes the
  // rejected text first, then the property name.
  if (format != 0 && format != 1) {
    qvString number;
    number.Number(static_cast<int32_t>(format));
    throw qvExFull(qvFormatPos(KivoDataMsg::kBadWord, number) << qvString(u"saveFormat"));
  }
  setSaveFormat(static_cast<uint32_t>(format));
}

KivoArg KivoDataModelImpl::invokeFunction(const qvString& name, const KivoArg* arguments, unsigned count) {
  if (!KivoSameName(name, qvString(u"getDataModel"))) return KivoModelImpl::invokeFunction(name, arguments, count);
  // The count is checked before arguments[0] is read.
  if (count != 1) throw qvExFull(qvFormatPos(KivoDataMsg::kWrongArgumentCount, name));
  KivoAppModel app(static_cast<const qvObjWrap&>(arguments[0].getObject()));
  KivoArg result;
  // Passing 0 means a script call never creates a model; without one the result holds a null
  // model.
  result.setObject(KivoDataModel::getDataModel(app, 0));
  return result;
}

KivoDataModel::KivoDataModel(const qvObjWrap& object) {
  if (object.isNull()) return;
  // A null object gives a null handle, but one of another type is refused before it is assigned.
  if (!object.IsDerivedFrom(KivoDataModelImpl::kTypeId)) QvExThrow(KivoDataMsg::kWrongObjectKind);
  qvObjWrap::operator=(object);
}

KivoObject KivoDataModel::getInstance(KivoModelImpl* model, qvDomNode& node) {
  return KivoDataModel(new KivoDataModelImpl(model, node));
}

const qvString& KivoDataModel::dataNS() { return KivoDataNS::data(); }

KivoDataModel KivoDataModel::getDataModel(const KivoAppModel& application, int create) {
  // This list counts from 1, so the loop runs up to and including length().
  KivoNodeList kids = application.getNodes();
  for (unsigned i = 1; i <= kids.length(); ++i) {
    KivoNode n = kids.item(i);
    // The type is tested as well as the class name, because the handle's constructor throws for
    // any other object.
    if (KivoSameName(n.getClassName(), Kivo::dataModel()) && n.getObjPtr()->IsDerivedFrom(KivoDataModelImpl::kTypeId))
      return KivoDataModel(static_cast<const qvObjWrap&>(n));
  }
  if (!create) return KivoDataModel();
  KivoDataModelFactory factory;
  qvDomNode top = application.nodeImpl()->getDomPeer();
  if (top.isNull()) {
    // An application model without a document yet gets an empty one of its own.
    qvDomDocument doc = qvDomDocument::createDocument();
    top = doc.createElementNS(qvString(), Kivo::kivoTag());
    doc.appendChild(top);
    application.nodeImpl()->setDomPeer(top);
  }
  // Needs top, so an application without a peer must have been given its document by now.
  qvDomNode datasets = factory.createDOM(top);
  auto* model = new KivoDataModelImpl(application.nodeImpl(), datasets);
  // When the element is an empty datasets, loadOne makes it the model's peer and adds an implicit
  // data root.
  model->loadChildren(datasets, qvString());
  // Looks the new model up among the application's nodes. With create at 0 this second call cannot
  // recurse further.
  return getDataModel(application, 0);
}

namespace {

qvVersionChecker g_kivodataVersion(kQvUtilityVersion, "kivodata");

}  // namespace
