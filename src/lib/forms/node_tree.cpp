// Tree operations that keep the forms tree and the DOM in step: insert, append, remove,
// node IDs, and placing a node's element above existing ones.
//
// A node whose element belongs to another document is rebound, with its whole subtree, to
// the imported copy (the two subtrees are walked in step), so that the forms tree and the
// document it saves stay one: left on the old document, later edits would be lost on save.
#include <atomic>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "lib/core/qvexception.h"
#include "lib/core/qvformat.h"
#include "lib/forms/kivonode.h"
#include "lib/forms/message_ids.h"
#include "lib/forms/node_arrays.h"
#include "lib/forms/node_message_ids.h"

namespace {

qvDomDocument ownerOf(const qvDomNode& n) {
  if (n.getNodeType() == qvDomNode::DOCUMENT_NODE) return qvDomDocument(n);
  return n.getOwnerDocument();
}

// Maps every node of `from`'s subtree (attributes included) to its counterpart in `to`,
// which was imported from it.
void mapInStep(const qvDomNode& from, const qvDomNode& to, std::unordered_map<const void*, qvDomNode>& map) {
  std::vector<std::pair<qvDomNode, qvDomNode>> work{{from, to}};
  while (!work.empty()) {
    auto [a, b] = work.back();
    work.pop_back();
    map.emplace(a.getImpl(), b);
    if (a.getNodeType() == qvDomNode::ELEMENT_NODE) {
      qvDomNamedNodeMap aa = a.getAttributes(), ba = b.getAttributes();
      for (unsigned i = 0, n = aa.getLength(); i < n && i < ba.getLength(); ++i) map.emplace(aa.item(i).getImpl(), ba.item(i));
    }
    qvDomNode ca = a.getFirstChild(), cb = b.getFirstChild();
    while (!ca.isNull() && !cb.isNull()) {
      work.emplace_back(ca, cb);
      ca = ca.getNextSibling();
      cb = cb.getNextSibling();
    }
  }
}

}  // namespace

// A copy of `node`'s element imported into `doc`; `node` and every node below it are bound
// to the copy's nodes. Nodes whose element stands outside that subtree (made-up defaults)
// bring their own copies.
static qvDomNode rebindIntoDocument(KivoNode& node, qvDomDocument& doc) {
  std::unordered_map<const void*, qvDomNode> map;
  qvDomNode top = doc.importNode(node.nodeImpl()->getDomPeer(), 1);
  mapInStep(node.nodeImpl()->getDomPeer(), top, map);
  std::vector<KivoNodeImpl*> todo{node.nodeImpl()};
  while (!todo.empty()) {
    KivoNodeImpl* n = todo.back();
    todo.pop_back();
    const qvDomNode& old = n->getDomPeer();
    if (!old.isNull() && ownerOf(old) != doc) {
      auto it = map.find(old.getImpl());
      if (it == map.end()) {
        qvDomNode copy = doc.importNode(old, 1);
        mapInStep(old, copy, map);
        it = map.find(old.getImpl());
      }
      n->setDomPeer(it->second);
    }
    qvObjArrayList& kids = n->childNodes();
    if (kids.isNull()) continue;
    for (uint32_t i = kids.size(); i-- > 0;) todo.push_back(static_cast<KivoNodeImpl*>(kids.get(i).getObjPtr()));
  }
  return top;
}

void KivoNodeImpl::adoptIntoModel(KivoNode& node) {
  KivoNodeImpl* n = node.nodeImpl();
  n->invalidateNodeIDs();
  // A node moved into another model's tree belongs to that model: it answers schema
  // questions there and does not keep the address of a model that may go away.
  KivoModelImpl* mine = getModelImpl();
  KivoModelImpl* theirs = n->model_;
  if (mine && theirs && mine != theirs && !n->IsDerivedFrom(0x7067)) n->moveToModel(theirs, mine);
}

void KivoNodeImpl::rebindAsPeer(KivoNode& node) {
  qvDomNode peer = node.nodeImpl()->getDomPeer();
  if (peer.isNull()) return;
  peer.removePeer(node);
  peer.addPeer(node);
  node.nodeImpl()->unbound_ = 0;
}

void KivoNodeImpl::appendDomPeer(KivoNode& node) {
  qvDomNode peer = node.nodeImpl()->getDomPeer();
  if (peer.isNull()) return;
  qvDomElement element(peer_);
  if (peer.getNodeType() == qvDomNode::ATTRIBUTE_NODE) {
    element.setAttributeNS(qvString(), peer.getNodeName(), peer.getNodeValue());
    return;
  }
  qvDomDocument doc = ownerOf(peer_);
  if (ownerOf(peer) != doc) peer = rebindIntoDocument(node, doc);
  peer_.appendChild(peer);
}

static void refuseInsideItself(KivoNodeImpl* into, KivoNode& node) {
  // The node itself or one of its ancestors: either would make the tree a cycle.
  for (KivoNodeImpl* at = into; at; at = at->getParentImpl())
    if (at == node.nodeImpl()) throw qvExFull(qvFormatPos(KivoMsg::kInsertIntoItself, node.getName()));
}

void KivoNodeImpl::appendNode(KivoNode& node, int validate) {
  if (validate && !isValidElement(node.getClassName()))
    throw qvExFull(qvFormatPos(KivoMsg::kAppendNotValid, getClassName()) << node.getClassName());
  refuseInsideItself(this, node);
  KivoNode self(this);
  KivoNode hold(node);
  if (node.nodeImpl()->parent_) node.nodeImpl()->remove();
  KivoAddGrowing(children_, node);
  node.nodeImpl()->parent_ = this;
  adoptIntoModel(node);
  try {
    appendDomPeer(node);
  } catch (...) {
    children_.remove(node);
    node.nodeImpl()->parent_ = nullptr;
    throw;
  }
  rebindAsPeer(node);
}

void KivoNodeImpl::insertNode(KivoNode& node, const KivoNode& before) {
  if (!isValidElement(node.getClassName()))
    throw qvExFull(qvFormatPos(KivoMsg::kInsertNotValid, getClassName()) << node.getClassName());
  refuseInsideItself(this, node);
  // Checked before anything moves: a failed insert leaves the tree and the DOM as they were.
  if (before.isNull() || children_.isNull() || children_.indexOf(before) < 0) QvExThrow(KivoMsg::kNotAChild);
  if (node == before) return;
  KivoNode self(this);
  KivoNode hold(node);
  if (node.nodeImpl()->parent_) node.nodeImpl()->remove();
  KivoNodeImpl* n = node.nodeImpl();
  n->parent_ = this;
  adoptIntoModel(node);
  try {
    qvDomNode peer = n->peer_;
    if (!peer.isNull() && peer.getNodeType() == qvDomNode::ATTRIBUTE_NODE) {
      qvDomElement(peer_).setAttributeNS(qvString(), peer.getNodeName(), peer.getNodeValue());
      KivoInsertGrowing(children_, 0, node);
      return;
    }
    if (!peer.isNull()) {
      qvDomDocument doc = ownerOf(peer_);
      if (ownerOf(peer) != doc) peer = rebindIntoDocument(node, doc);
    }
    const qvDomNode& beforePeer = before.nodeImpl()->peer_;
    int appended = 0;
    if (!peer.isNull()) {
      if (beforePeer.isNull() || beforePeer.getNodeType() != qvDomNode::ATTRIBUTE_NODE) {
        if (beforePeer.isNull() || beforePeer.getParentNode() != peer_) peer_.appendChild(peer);
        else peer_.insertBefore(peer, beforePeer);
      } else if (peer_.hasChildNodes()) {
        peer_.insertBefore(peer, peer_.getFirstChild());
      } else {
        peer_.appendChild(peer);
        appended = 1;
      }
    }
    rebindAsPeer(node);
    if (appended) KivoAddGrowing(children_, node);
    else KivoInsertGrowing(children_, static_cast<uint32_t>(children_.indexOf(before)), node);
  } catch (...) {
    n->parent_ = nullptr;
    throw;
  }
}

void KivoNodeImpl::remove() {
  if (!parent_) QvExThrow(KivoMsg::kNotAChild);
  KivoNode self(this);
  unbindPeer();
  if (!peer_.isNull()) {
    if (peer_.getNodeType() == qvDomNode::ATTRIBUTE_NODE) {
      qvDomElement(parent_->peer_).removeAttributeNode(qvDomAttr(peer_));
    } else {
      qvDomNode domParent = peer_.getParentNode();
      if (!domParent.isNull()) domParent.removeChild(peer_);
    }
  }
  try {
    parent_->removeChild(self);
  } catch (const qvExFull&) {
    // The node leaves its parent whatever the parent's list says.
  }
  parent_ = nullptr;
  invalidateNodeIDs();
}

void KivoNodeImpl::removeChild(const KivoNode& node) {
  const int32_t at = children_.isNull() ? -1 : children_.indexOf(node);
  if (at < 0) QvExThrow(KivoMsg::kNotAChild);
  KivoNode hold(node);
  children_.remove(static_cast<uint32_t>(at));
  node.nodeImpl()->parent_ = nullptr;
  invalidateNodeIDs();
}

KivoNode KivoNodeImpl::setChild(const KivoNode& oldChild, const KivoNode& newChild) {
  if (!oldChild.isNull()) removeChild(oldChild);
  KivoNode n(newChild);
  appendNode(n, 1);
  return n;
}

void KivoNodeImpl::connectPeerToDocument() {
  // The chain of first children whose elements are not placed yet, deepest last.
  std::vector<KivoNodeImpl*> chain{this};
  for (;;) {
    KivoNodeImpl* at = chain.back();
    if (at->children_.isNull() || at->children_.isEmpty()) break;
    auto* first = static_cast<KivoNodeImpl*>(at->children_.get(0).getObjPtr());
    if (!first->peer_.getParentNode().isNull()) break;
    chain.push_back(first);
  }
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    KivoNodeImpl* n = *it;
    qvDomNode target, place;
    if (!n->children_.isNull() && !n->children_.isEmpty()) {
      target = static_cast<KivoNodeImpl*>(n->children_.get(0).getObjPtr())->peer_;
      place = target.getParentNode();
    } else {
      place = n->getParentDomPeer();
    }
    if (place.isNull()) {
      // A first child whose element has no place either: this element goes nowhere yet.
    } else if (place.IsDerivedFrom(qvDomDocument::kAcceptedType)) {
      if (!target.isNull()) place.removeChild(target);
      place.appendChild(n->peer_);
    } else if (target.isNull()) {
      place.appendChild(n->peer_);
    } else {
      place.replaceChild(n->peer_, target);
    }
    if (!target.isNull()) n->peer_.appendChild(target);
  }
}

namespace {

// Moves anywhere make every cached ID path stale at once: a node compares the generation
// its path was computed in. This keeps a move O(1) however big the moved subtree is.
std::atomic<uint64_t> g_treeGeneration{1};

// The path a node computed last and the generation it holds for, kept beside the nodes
// that were asked (KivoNodeImpl::hasNodeID_). Made once and never destroyed: nodes may go
// after the library's statics.
struct IdPath {
  KivoNodeID path{4};
  uint64_t generation = 0;
};
std::mutex g_idPathsLock;
std::unordered_map<const KivoNodeImpl*, IdPath>& IdPaths() {
  static auto* paths = new std::unordered_map<const KivoNodeImpl*, IdPath>();
  return *paths;
}

}  // namespace

const KivoNodeID& KivoNodeImpl::getNodeID() {
  const uint64_t now = g_treeGeneration.load(std::memory_order_relaxed);
  IdPath* cached = nullptr;
  {
    std::lock_guard<std::mutex> lock(g_idPathsLock);
    cached = &IdPaths()[this];
    if (!hasNodeID_) *cached = IdPath{};
  }
  hasNodeID_ = 1;
  KivoNodeID& ids = cached->path;
  if (ids.Count() == 0 || cached->generation != now) {
    std::vector<intptr_t> path;
    for (KivoNodeImpl* at = this; at; at = at->parent_) path.push_back(at->hashcode());
    ids.Free();
    ids.Reserve(static_cast<uint32_t>(path.size()));
    for (auto it = path.rbegin(); it != path.rend(); ++it) ids.Append(*it);
    cached->generation = now;
  }
  return ids;
}

void KivoNodeImpl::forgetNodeID() {
  if (!hasNodeID_) return;
  std::lock_guard<std::mutex> lock(g_idPathsLock);
  IdPaths().erase(this);
  hasNodeID_ = 0;
}

void KivoNodeImpl::invalidateNodeIDs() { g_treeGeneration.fetch_add(1, std::memory_order_relaxed); }
