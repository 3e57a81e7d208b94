// The node object: construction, binding to the DOM, what the DOM reports back, the
// default-property and transient flags, and the end of a node's life. Subtree walks here
// keep their own stack: a deep tree is never a deep recursion.
#include <algorithm>
#include <vector>

#include "lib/core/name_epoch.h"
#include "lib/core/qvexception.h"
#include "lib/forms/kivo.h"
#include "lib/forms/kivomodel.h"
#include "lib/forms/kivonode.h"
#include "lib/forms/kivonodelist.h"
#include "lib/forms/message_ids.h"
#include "lib/forms/node_arrays.h"
#include "lib/forms/node_message_ids.h"
#include "lib/forms/node_names.h"

namespace {

// Children of nodes being destroyed wait here instead of being released inside their
// parent's destructor, so that destroying a deep tree does not recurse.
thread_local std::vector<qvObjWrap>* t_releasePending = nullptr;

// The DOM node's object, for linking by identity: a node binding or unbinding itself makes
// no handle on itself (it may be half made, or ending) nor on the DOM node.
qvPeerImpl* DomPeerObject(const qvDomNode& peer) { return static_cast<qvPeerImpl*>(peer.getObjPtr()); }

}  // namespace

KivoNodeImpl::KivoNodeImpl(KivoNodeImpl* parent, const qvDomNode& peer, KivoModelImpl* model)
    : parent_(parent), model_(model) {
  // Handles on this node made while binding must not delete the half-built object.
  addRef(this);
  setDomPeer(peer);
  if (parent) KivoAddGrowing(parent->children_, KivoNode(this));
  removeRef(this, 0);
}

KivoNodeImpl::~KivoNodeImpl() {
  forgetNodeID();
  forgetLikeIndexes();
  // A node without children, as most are, has nothing to hand on.
  if (children_.size() == 0) return;
  std::vector<qvObjWrap> pending;
  const bool outermost = t_releasePending == nullptr;
  if (outermost) t_releasePending = &pending;
  const uint32_t n = children_.size();
  std::vector<qvObjWrap>& waiting = *t_releasePending;
  for (uint32_t i = 0; i < n; ++i) {
    auto* child = static_cast<KivoNodeImpl*>(children_.at(i));
    // The child may outlive this node through other handles; it no longer has a parent.
    if (child->parent_ == this) child->parent_ = nullptr;
    // A child without children ends with the list below, one level deep; only a child
    // with children of its own waits, so that its subtree does not recurse.
    if (child->children_.isNull() || child->children_.isEmpty()) continue;
    if (waiting.size() == waiting.capacity()) waiting.reserve(std::max<size_t>(16, 2 * waiting.capacity()));
    waiting.emplace_back(child);
  }
  children_.clear();
  if (outermost) {
    while (!pending.empty()) {
      qvObjWrap last = pending.back();
      pending.pop_back();
      last.setNull();
    }
    t_releasePending = nullptr;
  }
}

const qvString& KivoNodeImpl::getClassName() const { return Kivo::nodeTag(); }

void KivoNodeImpl::unbindPeer() {
  qvPeerImpl* dom = DomPeerObject(peer_);
  if (dom && dom->hasPeers()) dom->removePeerObject(this);
}

void KivoNodeImpl::unreferenced() {
  // A node without children, as most are, needs no list of its own. One its parent's walk
  // already unbound (a record's values, released after their group) is not looked up again.
  if (children_.isNull() || children_.size() == 0) {
    if (!unbound_) unbindPeer();
    unbound_ = 1;
    KivoObjectImpl::unreferenced();
    return;
  }
  std::vector<KivoNodeImpl*> todo{this};
  while (!todo.empty()) {
    KivoNodeImpl* n = todo.back();
    todo.pop_back();
    n->unbindPeer();
    n->unbound_ = 1;
    if (n->children_.isNull()) continue;
    for (uint32_t i = n->children_.size(); i-- > 0;) {
      auto* c = static_cast<KivoNodeImpl*>(n->children_.at(i));
      if (c->unbound_) continue;
      // A leaf (every value of a record) is unbound at once rather than queued: each
      // unbinding touches only its own DOM node's list, so the order does not matter.
      if (c->children_.isNull() || c->children_.size() == 0) {
        c->unbindPeer();
        c->unbound_ = 1;
        continue;
      }
      todo.push_back(c);
    }
  }
  KivoObjectImpl::unreferenced();
}

void KivoNodeImpl::moveToModel(KivoModelImpl* from, KivoModelImpl* to) {
  std::vector<KivoNodeImpl*> todo{this};
  while (!todo.empty()) {
    KivoNodeImpl* n = todo.back();
    todo.pop_back();
    if (n->model_ == from && n != static_cast<KivoNodeImpl*>(from)) n->model_ = to;
    if (n->children_.isNull()) continue;
    for (uint32_t i = 0; i < n->children_.size(); ++i)
      todo.push_back(static_cast<KivoNodeImpl*>(n->children_.at(i)));
  }
}

void KivoNodeImpl::setDomPeer(const qvDomNode& peer) {
  if (peer_ == peer) return;
  unbindPeer();
  peer_ = peer;
  qvNamesChanged();
  if (qvPeerImpl* dom = DomPeerObject(peer_)) {
    dom->addPeerObject(this);
    unbound_ = 0;
  }
}

void KivoNodeImpl::updateFromPeer(qvObjWrap, qvPeer::eEventType type, const qvString&, qvObjWrap) {
  // Saving is not a change: only edits make a made-up node part of the document.
  if (type == qvPeer::kOther || type == qvPeer::kAboutToSave) return;
  if (defaultProperty_ && !peer_.isNull() && peer_.getNodeType() == qvDomNode::ELEMENT_NODE) isDefaultProperty(0);
}

void KivoNodeImpl::isDefaultProperty(int flag) {
  flag = flag != 0;
  if (flag == defaultProperty_) return;
  defaultProperty_ = static_cast<int8_t>(flag);
  if (peer_.isNull()) return;
  if (flag) {
    qvDomNode domParent = peer_.getParentNode();
    if (!domParent.isNull()) domParent.removeChild(peer_);
  } else {
    qvDomNode place = getParentDomPeer();
    place.appendChild(peer_);
  }
}

int KivoNodeImpl::isTransient() const { return peer_.getTransientFlag(); }
void KivoNodeImpl::isTransient(int flag) { peer_.setTransientFlag(flag); }

int KivoNodeImpl::isTransientAttribute(const qvString& name) const {
  qvDomAttr attr = getAttributeNode(name);
  return attr.isNull() ? 0 : attr.getTransientFlag();
}

void KivoNodeImpl::isTransientAttribute(const qvString& name, int flag) {
  qvDomAttr attr = getAttributeNode(name);
  if (!attr.isNull()) attr.setTransientFlag(flag);
}

KivoNode KivoNodeImpl::getParent() const { return parent_ ? KivoNode(parent_) : KivoNode(); }

KivoModelImpl* KivoNodeImpl::getModelImpl() const {
  if (model_) return model_;
  if (IsDerivedFrom(KivoModelImpl::kTypeId)) return static_cast<KivoModelImpl*>(const_cast<KivoNodeImpl*>(this));
  return nullptr;
}

KivoModel KivoNodeImpl::getModel() const { return model_ ? KivoModel(model_) : KivoModel(); }

const qvDomNode& KivoNodeImpl::getParentDomPeer() const {
  if (!parent_) QvExThrow(KivoMsg::kNullHandle);
  return parent_->peer_;
}

KivoNode KivoNodeImpl::operator[](unsigned i) const {
  if (i == 0 || children_.isNull() || i > children_.size()) QvExThrow(KivoMsg::kIndexOutOfRange);
  return KivoNode(children_.get(i - 1));
}

KivoNodeList KivoNodeImpl::getNodes() { return KivoNodeList::ownedBy(this); }

void KivoNodeImpl::postEvent(KivoModelEvent& event) {
  if (!model_) QvExThrow(KivoMsg::kNullHandle);
  model_->postEvent(event);
}

KivoNode KivoNodeImpl::findProto(const qvString& className, const qvString& id) const {
  if (peer_.isNull()) return KivoNode();
  qvDomDocument doc = peer_.getNodeType() == qvDomNode::DOCUMENT_NODE ? qvDomDocument(peer_) : peer_.getOwnerDocument();
  if (doc.isNull()) return KivoNode();
  qvDomElement element = doc.getElementById(id);
  if (element.isNull()) return KivoNode();
  constexpr uint16_t kProtoableType = 0x7068;
  qvPeerList peers = element.getPeerList();
  for (unsigned i = 0, n = peers.getLength(); i < n; ++i) {
    qvPeer p = peers.item(i);
    if (p.isNull() || !p.IsDerivedFrom(kProtoableType)) continue;
    KivoNode candidate(p);
    if (KivoSameName(candidate.getClassName(), className)) return candidate;
  }
  return KivoNode();
}

KivoNode::KivoNode(const qvObjWrap& object) {
  if (object.isNull()) return;
  if (!object.IsDerivedFrom(KivoNodeImpl::kTypeId)) QvExThrow(KivoMsg::kWrongObjectKind);
  qvObjWrap::operator=(object);
}

KivoNodeList KivoNode::getNodes() const { return nodeImpl()->getNodes(); }
KivoNodeList KivoNode::getAll() const { return nodeImpl()->getAll(); }
KivoModel KivoNode::getModel() const { return nodeImpl()->getModel(); }
KivoModelImpl* KivoNode::getModelImpl(const KivoModel& model) { return model.modelImpl(); }
