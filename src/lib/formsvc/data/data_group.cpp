// Data groups: name override, validity, the detached data root entering the document with
// its first child, and the pre-save marker of empty groups.
#include "lib/core/qvexception.h"
#include "lib/forms/kivo.h"
#include "lib/forms/node_names.h"
#include "lib/formsvc/data/data_ids.h"
#include "lib/formsvc/data/data_model.h"
#include "lib/formsvc/data/data_ns.h"

// Wraps a DOM element as a group node. Its name comes from an override or from the peer, and
// adding a child first brings a detached data root into the document. Peer events pass through
// updateFromPeer, which settles the empty-group marker before a save and then hands the event to
// the data window and the base class.
KivoDataGroupImpl::KivoDataGroupImpl(KivoNodeImpl* parent, const qvDomNode& node, KivoDataModelImpl* model)
    : KivoNodeImpl(parent, node, model) {}

const qvString& KivoDataGroupImpl::getClassName() const { return Kivo::dataGroup(); }

qvString KivoDataGroupImpl::getName() {
  // The loader sets the override on a root element spelled "Data", so that dataRootGroup finds it
  // under the Kivo::data() name.
  if (!override_.IsNull()) return override_;
  return getDomPeer().isNull() ? qvString() : getDomPeer().getLocalName();
}

void KivoDataGroupImpl::setName(const qvString& name) {
  // Cleared first, or getName would go on returning the override and hide the new element name.
  override_ = qvString();
  qvDomNode peer = getDomPeer();
  peer.setNodeName(name);
}

int KivoDataGroupImpl::isValidElement(const qvString& name) {
  return KivoSameName(name, Kivo::dataValue()) || KivoSameName(name, Kivo::dataGroup());
}

void KivoDataGroupImpl::connectDataRoot() {
  const qvDomNode& peer = getDomPeer();
  KivoModelImpl* model = getModelImpl();
  // Once the peer has a parent this returns at once, so calling it before each insertion is cheap.
  if (peer.isNull() || !peer.getParentNode().isNull() || !model) return;
  if (KivoSameName(getName(), Kivo::data()) && model->isCompatibleNS(peer.getNameSpaceURI())) connectPeerToDocument();
}

void KivoDataGroupImpl::insertNode(KivoNode& node, const KivoNode& before) {
  connectDataRoot();
  KivoNodeImpl::insertNode(node, before);
}

void KivoDataGroupImpl::appendNode(KivoNode& node, int validate) {
  connectDataRoot();
  KivoNodeImpl::appendNode(node, validate);
}

void KivoDataGroupImpl::updateFromPeer(qvObjWrap source, qvPeer::eEventType type, const qvString& name,
                                       qvObjWrap object) {
  if (type == qvPeer::kAboutToSave && !getDomPeer().isNull() &&
      getDomPeer().getNodeType() == qvDomNode::ELEMENT_NODE) {
    qvDomElement e(static_cast<const qvObjWrap&>(getDomPeer()));
    // An element with no children and no marker would load again as a value, since loadOne makes a
    // group only of one with child nodes. The attribute keeps an empty group a group.
    if (childNodes().size() == 0) {
      e.setAttributeNS(KivoDataNS::data(), qvString(u"kivo:dataNode"), Kivo::dataGroup());
    } else {
      qvDomNamedNodeMap map = e.getAttributes();
      for (unsigned i = 0; i < map.getLength(); ++i) {
        qvDomNode a = map.item(i);
        if (KivoSameName(a.getLocalName(), Kivo::dataNode()) && KivoDataNS::isDataNS(a.getNameSpaceURI())) {
          e.removeAttributeNS(a.getNameSpaceURI(), Kivo::dataNode());
          // Stops here because the removal may have changed the map being indexed.
          break;
        }
      }
    }
  }
  KivoModelImpl* model = getModelImpl();
  if (model && model->IsDerivedFrom(KivoDataModelImpl::kTypeId)) {
    KivoDataWindow window = static_cast<KivoDataModelImpl*>(model)->getDataWindow();
    window.windowImpl()->updateFromPeer(source, type, name, object);
  }
  KivoNodeImpl::updateFromPeer(source, type, name, object);
}

KivoDataGroup::KivoDataGroup(const qvObjWrap& object) {
  if (object.isNull()) return;
  if (!object.IsDerivedFrom(KivoDataGroupImpl::kTypeId)) QvExThrow(KivoDataMsg::kWrongObjectKind);
  qvObjWrap::operator=(object);
}

KivoObject KivoDataGroup::getInstance(KivoModelImpl* model, qvDomNode& node) {
  // A model of another kind becomes null instead of being cast to the wrong type.
  auto* data = model && model->IsDerivedFrom(KivoDataModelImpl::kTypeId) ? static_cast<KivoDataModelImpl*>(model) : nullptr;
  return KivoDataGroup(new KivoDataGroupImpl(nullptr, node, data));
}
