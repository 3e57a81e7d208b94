/*
 * Links objects so that a change in one reaches the others, through chains of counted nodes whose
 * object pointers are not counted. The handle classes pass calls on to the implementation objects,
 * and a null list handle stands for the empty list. Every link is recorded twice, in the source's
 * peers_ and in the target's notifiers_, and both records change together, because a dying object
 * finds the pointers to itself through them. Notification works from a snapshot of peers_ and
 * checks each entry against the live links before using it.
 */
#include "lib/platform/peer.h"

#include <memory>
#include <vector>

#include "lib/core/qvexception.h"

// ---- qvPeer

qvPeer::qvPeer(const qvObjWrap& w) {
  if (w.isNull()) return;
  if (!w.IsDerivedFrom(qvPeerImpl::kTypeId)) QvExThrow(16985);
  qvObjWrap::operator=(w);
}

// The cast is unchecked and relies on the constructors, which admit only a peer or null.
qvPeerImpl* qvPeer::peerImpl() const { return static_cast<qvPeerImpl*>(const_cast<qvObjImpl*>(getObj())); }

void qvPeer::addPeer(qvPeer peer) { peerImpl()->addPeer(peer); }
void qvPeer::removePeer(qvPeer peer) { peerImpl()->removePeer(peer); }
qvPeerList qvPeer::getPeerList() const { return peerImpl()->getPeerList(); }
int qvPeer::hasPeers() const { return peerImpl()->hasPeers(); }

void qvPeer::updateFromPeer(qvObjWrap source, eEventType type, const qvString& name, qvObjWrap object) {
  peerImpl()->updateFromPeer(source, type, name, object);
}

// ---- qvPeerList

qvPeerList::qvPeerList(qvPeerListImpl* p) : qvObjWrap(p) {}

qvPeerList::qvPeerList(const qvObjWrap& w) {
  if (w.isNull()) return;
  if (!w.IsDerivedFrom(qvPeerListImpl::kTypeId)) QvExThrow(16985);
  qvObjWrap::operator=(w);
}

qvPeerListImpl* qvPeerList::node() const { return static_cast<qvPeerListImpl*>(const_cast<qvObjImpl*>(getObj())); }

unsigned qvPeerList::add(qvPeer& peer) {
  // An empty list has no node to call, so the handle makes the first node and binds itself to it.
  if (isNull()) {
    *this = qvPeerList(new qvPeerListImpl(peer));
    return 0;
  }
  return node()->add(peer);
}

unsigned qvPeerList::addObject(qvPeerImpl* p) {
  if (isNull()) {
    *this = qvPeerList(new qvPeerListImpl(p));
    return 0;
  }
  return node()->addObject(p);
}

int qvPeerList::remove(qvPeer& peer) { return isNull() ? 0 : removeObject(peer.isNull() ? nullptr : peer.peerImpl()); }

int qvPeerList::removeObject(const qvPeerImpl* p) {
  if (isNull() || !p) return 0;
  if (node()->peer_ == p) {
    // A first node has no predecessor to unlink it, so the handle moves on instead. The copy holds
    // the second node while the assignment lets go of the first, whose next_ may be its only other
    // owner.
    qvPeerList rest = node()->next_;
    *this = rest;
    return 1;
  }
  return node()->unlinkAfter(p);
}

int qvPeerList::remove(unsigned index) {
  if (isNull()) return 0;
  if (index == 0) {
    qvPeerList rest = node()->next_;
    *this = rest;
    return 1;
  }
  return node()->remove(index);
}

int qvPeerList::holds(const qvPeerImpl* p) const {
  for (const qvPeerListImpl* n = isNull() ? nullptr : node(); n; n = n->next_.isNull() ? nullptr : n->next_.node())
    if (n->peer_ == p) return 1;
  return 0;
}

qvPeer qvPeerList::item(unsigned index) const { return isNull() ? qvPeer() : node()->item(index); }
unsigned qvPeerList::getLength() const { return isNull() ? 0 : node()->getLength(); }
qvPeerList qvPeerList::getNext() const { return node()->getNext(); }

// ---- qvPeerListImpl

qvPeerListImpl::qvPeerListImpl(const qvPeerListImpl& other, int deep) : qvObjImpl(other), peer_(other.peer_) {
  // A shallow copy is a list of one; a deep one recurses once per following node. Either way the
  // copies name the same peer objects.
  if (deep && !other.next_.isNull()) next_ = qvPeerList(other.next_.node()->cloneNode(1));
}

unsigned qvPeerListImpl::add(qvPeer& peer) { return peer.isNull() ? 0 : addObject(peer.peerImpl()); }

unsigned qvPeerListImpl::addObject(qvPeerImpl* p) {
  unsigned at = 0;
  // Search and append share one walk: with A, B in the chain, adding B returns 1, and adding C
  // reaches the end at B with at == 1 and returns 2.
  for (qvPeerListImpl* n = this;; n = n->next_.node(), ++at) {
    if (n->peer_ == p) return at;
    if (n->next_.isNull()) {
      n->next_ = qvPeerList(new qvPeerListImpl(p));
      return at + 1;
    }
  }
}

// Looks only behind this node and never at its own peer_; removeObject on the handle deals with
// the first node before calling here.
int qvPeerListImpl::unlinkAfter(const qvPeerImpl* p) {
  for (qvPeerListImpl* n = this; !n->next_.isNull(); n = n->next_.node()) {
    qvPeerListImpl* next = n->next_.node();
    if (next->peer_ == p) {
      qvPeerList gone = n->next_;  // keeps the node until it is unlinked
      n->next_ = next->next_;
      // Cuts the removed node off, so that a handle still held on it no longer leads into this
      // list.
      next->next_ = qvPeerList();
      return 1;
    }
  }
  return 0;
}

int qvPeerListImpl::remove(qvPeer& peer) { return peer.isNull() ? 0 : unlinkAfter(peer.peerImpl()); }

int qvPeerListImpl::remove(unsigned index) {
  qvPeerListImpl* n = this;
  // Stops at the node before the wanted one. In A, B, C, index 2 moves n to B and removes C; index
  // 3 ends on C, which has no successor, and returns 0.
  for (unsigned i = 1; i < index && !n->next_.isNull(); ++i) n = n->next_.node();
  if (n->next_.isNull()) return 0;
  qvPeerListImpl* next = n->next_.node();
  qvPeerList gone = n->next_;
  n->next_ = next->next_;
  next->next_ = qvPeerList();
  return 1;
}

qvPeer qvPeerListImpl::item(unsigned index) const {
  const qvPeerListImpl* n = this;
  for (unsigned i = 0; i < index; ++i) {
    if (n->next_.isNull()) return qvPeer();
    n = n->next_.node();
  }
  return qvPeer(n->peer_);
}

unsigned qvPeerListImpl::getLength() const {
  unsigned count = 1;
  for (const qvPeerListImpl* n = this; !n->next_.isNull(); n = n->next_.node()) ++count;
  return count;
}

// ---- qvPeerImpl

void qvPeerImpl::linkAdd(Links& links, qvPeerImpl* p) {
  if (links == 0) {
    links = reinterpret_cast<Links>(p);
    return;
  }
  qvPeerList* list = linkList(links);
  if (!list) {
    auto* one = reinterpret_cast<qvPeerImpl*>(links);
    // Adding the same object again changes nothing, so a list is only made for two different
    // objects.
    if (one == p) return;
    // Owned here until both members are in: if an allocation throws, links still holds the single
    // address.
    auto made = std::make_unique<qvPeerList>();
    made->addObject(one);
    made->addObject(p);
    // Alignment leaves the low bit of the address free for the mark: a list at 0x5000 is stored as
    // 0x5001, and linkList masks it back.
    links = reinterpret_cast<Links>(made.release()) | 1u;
    return;
  }
  list->addObject(p);
}

int qvPeerImpl::linkRemove(Links& links, const qvPeerImpl* p) {
  if (links == 0 || !p) return 0;
  qvPeerList* list = linkList(links);
  if (!list) {
    if (reinterpret_cast<qvPeerImpl*>(links) != p) return 0;
    links = 0;
    return 1;
  }
  const int removed = list->removeObject(p);
  // A list that shrinks to one member stays a list; only an empty one is deleted and becomes 0. So
  // a nonzero word always has a first member, which linkFirst and hasPeers rely on.
  if (list->isNull()) {
    delete list;
    links = 0;
  }
  return removed;
}

void qvPeerImpl::linkRemoveFirst(Links& links) {
  qvPeerList* list = linkList(links);
  if (!list) {
    links = 0;
    return;
  }
  list->remove(0u);
  if (list->isNull()) {
    delete list;
    links = 0;
  }
}

int qvPeerImpl::linkHolds(Links links, const qvPeerImpl* p) {
  if (links == 0) return 0;
  qvPeerList* list = linkList(links);
  return list ? list->holds(p) : reinterpret_cast<const qvPeerImpl*>(links) == p;
}

qvPeerImpl* qvPeerImpl::linkFirst(Links links) {
  qvPeerList* list = linkList(links);
  if (!list) return reinterpret_cast<qvPeerImpl*>(links);
  return list->node()->peer_;
}

void qvPeerImpl::linkSnapshot(Links links, std::vector<qvPeerImpl*>& out) {
  qvPeerList* list = linkList(links);
  if (!list) {
    if (links != 0) out.push_back(reinterpret_cast<qvPeerImpl*>(links));
    return;
  }
  for (qvPeerList at = *list; !at.isNull(); at = at.getNext()) out.push_back(at.node()->peer_);
}

void qvPeerImpl::unlinkAll() {
  // Raw pointers only: taking handles on the other objects could end them here.
  while (notifiers_ != 0) {
    // The partner's record of this object goes first, then the head entry here, whatever it holds,
    // so each pass shortens the chain and the loop ends.
    qvPeerImpl* x = linkFirst(notifiers_);
    if (x) linkRemove(x->peers_, this);
    linkRemoveFirst(notifiers_);
  }
  while (peers_ != 0) {
    qvPeerImpl* y = linkFirst(peers_);
    if (y) linkRemove(y->notifiers_, this);
    linkRemoveFirst(peers_);
  }
}

void qvPeerImpl::updateFromPeer(qvObjWrap, qvPeer::eEventType, const qvString&, qvObjWrap) {}

qvPeerList qvPeerImpl::getPeerList() const {
  std::vector<qvPeerImpl*> members;
  linkSnapshot(peers_, members);
  qvPeerList copy;
  // Each addObject walks the copy from its start, so the cost grows with the square of the number
  // of peers.
  for (qvPeerImpl* p : members) copy.addObject(p);
  return copy;
}

qvPeer qvPeerImpl::firstPeer() const { return peers_ == 0 ? qvPeer() : qvPeer(linkFirst(peers_)); }

void qvPeerImpl::addPeer(qvPeer& peer) { addPeerObject(peer.isNull() ? nullptr : peer.peerImpl()); }

void qvPeerImpl::removePeer(const qvPeer& peer) { removePeerObject(peer.isNull() ? nullptr : peer.peerImpl()); }

void qvPeerImpl::linkObject(qvPeerImpl* p) {
  if (!p) return;
  // linkAdd ignores duplicates on both sides, so one removal undoes any number of repeated adds.
  linkAdd(p->notifiers_, this);
  linkAdd(peers_, p);
}

void qvPeerImpl::unlinkObject(qvPeerImpl* p) {
  if (!p) return;
  linkRemove(p->notifiers_, this);
  linkRemove(peers_, p);
}

void qvPeerImpl::notifyPeer(qvPeer::eEventType type, qvString name, qvObjWrap object) {
  std::vector<qvPeerImpl*> snapshot;
  linkSnapshot(peers_, snapshot);
  // This handle keeps the sender alive while the peers' code runs, even if they drop their own
  // handles on it.
  qvObjWrap source(this);
  for (qvPeerImpl* p : snapshot) {
    // An earlier peer's update may have unlinked or ended p, so its address is only compared until
    // peers_ is seen to hold it. With B and C linked, C is skipped if B's update removes it; a
    // peer added meanwhile is not in the snapshot and is not told.
    if (!p || !linkHolds(peers_, p)) continue;
    qvPeer(p).updateFromPeer(source, type, name, object);
  }
}
