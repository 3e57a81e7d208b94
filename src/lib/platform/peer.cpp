#include "lib/platform/peer.h"

#include <vector>

#include "lib/core/qvexception.h"

// ---- qvPeer

qvPeer::qvPeer(qvPeerImpl* p) : qvObjWrap(p) {}

qvPeer::qvPeer(const qvObjWrap& w) {
  if (w.isNull()) return;
  if (!w.IsDerivedFrom(qvPeerImpl::kTypeId)) QvExThrow(16985);
  qvObjWrap::operator=(w);
}

qvPeerImpl* qvPeer::peerImpl() const { return static_cast<qvPeerImpl*>(const_cast<qvObjImpl*>(getObj())); }

void qvPeer::addPeer(qvPeer peer) { peerImpl()->addPeer(peer); }
void qvPeer::removePeer(qvPeer peer) { peerImpl()->removePeer(peer); }
qvPeerList qvPeer::getPeerList() const { return peerImpl()->getPeerList(); }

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
  if (deep && !other.next_.isNull()) next_ = qvPeerList(other.next_.node()->cloneNode(1));
}

unsigned qvPeerListImpl::add(qvPeer& peer) { return peer.isNull() ? 0 : addObject(peer.peerImpl()); }

unsigned qvPeerListImpl::addObject(qvPeerImpl* p) {
  unsigned at = 0;
  for (qvPeerListImpl* n = this;; n = n->next_.node(), ++at) {
    if (n->peer_ == p) return at;
    if (n->next_.isNull()) {
      n->next_ = qvPeerList(new qvPeerListImpl(p));
      return at + 1;
    }
  }
}

int qvPeerListImpl::unlinkAfter(const qvPeerImpl* p) {
  for (qvPeerListImpl* n = this; !n->next_.isNull(); n = n->next_.node()) {
    qvPeerListImpl* next = n->next_.node();
    if (next->peer_ == p) {
      qvPeerList gone = n->next_;  // keeps the node until it is unlinked
      n->next_ = next->next_;
      next->next_ = qvPeerList();
      return 1;
    }
  }
  return 0;
}

int qvPeerListImpl::remove(qvPeer& peer) { return peer.isNull() ? 0 : unlinkAfter(peer.peerImpl()); }

int qvPeerListImpl::remove(unsigned index) {
  qvPeerListImpl* n = this;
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

qvPeerImpl::~qvPeerImpl() {
  setGuard();
  unlinkAll();
}

void qvPeerImpl::unlinkAll() {
  // Raw pointers only: taking handles on the other objects could end them here.
  while (!notifiers_.isNull()) {
    qvPeerImpl* x = notifiers_.node()->peer_;
    if (x) x->peers_.removeObject(this);
    notifiers_.remove(0u);
  }
  while (!peers_.isNull()) {
    qvPeerImpl* y = peers_.node()->peer_;
    if (y) y->notifiers_.removeObject(this);
    peers_.remove(0u);
  }
}

void qvPeerImpl::updateFromPeer(qvObjWrap, qvPeer::eEventType, const qvString&, qvObjWrap) {}

void qvPeerImpl::addPeer(qvPeer& peer) {
  if (peer.isNull()) return;
  peer.peerImpl()->notifiers_.addObject(this);
  peers_.addObject(peer.peerImpl());
}

void qvPeerImpl::removePeer(const qvPeer& peer) {
  if (peer.isNull()) return;
  qvPeerImpl* p = peer.peerImpl();
  p->notifiers_.removeObject(this);
  peers_.removeObject(p);
}

void qvPeerImpl::notifyPeer(qvPeer::eEventType type, qvString name, qvObjWrap object) {
  std::vector<qvPeerImpl*> snapshot;
  for (qvPeerList at = peers_; !at.isNull(); at = at.getNext()) snapshot.push_back(at.node()->peer_);
  qvObjWrap source(this);
  for (qvPeerImpl* p : snapshot) {
    if (!p || !peers_.holds(p)) continue;
    qvPeer(p).updateFromPeer(source, type, name, object);
  }
}
