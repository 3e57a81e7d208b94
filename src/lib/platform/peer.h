// Peers: counted implementation objects of different libraries linked so that one tells the
// others about its changes. A link is weak both ways: it never keeps an object alive, and an
// object that dies takes itself out of every list that names it.
//
//   A.peer list     the objects A notifies (B stands here  <=>  A stands in B's notifier list)
//   A.notifier list the objects whose peer list holds A
//
// A list is a chain of counted nodes; a handle on the first node is the list.
#pragma once

#include <cstdint>
#include <vector>

#include "lib/core/qvobjimpl.h"
#include "lib/core/small_blocks.h"
#include "lib/core/qvstring.h"

class qvPeerImpl;
class qvPeerListImpl;

class qvPeer : public qvObjWrap {
 public:
  // The kind of change a notification carries; the senders give the values.
  enum eEventType : int32_t {
    kNormalized = 0,
    kAttributeChanged = 1,
    kChildAdded = 2,
    kChildRemoved = 3,
    kDataChanged = 4,
    kOther = 5,
    kAboutToSave = 6
  };

  qvPeer() = default;
  qvPeer(const qvPeer&) = default;
  qvPeer& operator=(const qvPeer&) = default;
  // Null for a null handle; 16985 for a handle on anything but a peer.
  explicit qvPeer(const qvObjWrap& w);
  ~qvPeer() override = default;

  void addPeer(qvPeer peer);
  void removePeer(qvPeer peer);
  class qvPeerList getPeerList() const;
  // Whether this object notifies anyone (without making a list).
  int hasPeers() const;
  void updateFromPeer(qvObjWrap source, eEventType type, const qvString& name, qvObjWrap object);

 protected:
  // Inline (below): every forms node makes handles on itself this way.
  explicit qvPeer(qvPeerImpl* p);
  qvPeerImpl* peerImpl() const;

  friend class qvPeerImpl;
  friend class qvPeerList;
  friend class qvPeerImpl;
  friend class qvPeerListImpl;
};

class qvPeerList : public qvObjWrap {
 public:
  qvPeerList() = default;
  qvPeerList(const qvPeerList&) = default;
  qvPeerList& operator=(const qvPeerList&) = default;
  // Null for a null handle; 16985 for a handle on anything but a list node.
  explicit qvPeerList(const qvObjWrap& w);
  ~qvPeerList() override = default;

  // The peer's position; a peer stands at most once in a list.
  unsigned add(qvPeer& peer);
  int remove(qvPeer& peer);
  int remove(unsigned index);
  qvPeer item(unsigned index) const;
  unsigned getLength() const;
  // The list from the second member on; 16986 on the empty list.
  qvPeerList getNext() const;

 private:
  explicit qvPeerList(qvPeerListImpl* p);
  qvPeerListImpl* node() const;
  // By object identity, without taking a reference on the object.
  unsigned addObject(qvPeerImpl* p);
  int removeObject(const qvPeerImpl* p);
  int holds(const qvPeerImpl* p) const;

  friend class qvPeerImpl;
  friend class qvPeerListImpl;
};

class qvPeerListImpl : public qvObjImpl {
 public:
  static constexpr uint16_t kTypeId = 16699;
  qvPeerListImpl() = default;
  explicit qvPeerListImpl(qvPeer& peer) : peer_(peer.isNull() ? nullptr : peer.peerImpl()) {}
  qvPeerListImpl* cloneNode(int deep) const { return new qvPeerListImpl(*this, deep); }

  uint16_t Type() const override { return kTypeId; }
  int IsDerivedFrom(uint16_t t) const override { return t == kTypeId || qvObj::IsDerivedFrom(t); }

  // Every bound node costs two list nodes.
  QV_SMALL_BLOCK_ALLOCATION;

  unsigned add(qvPeer& peer);
  int remove(qvPeer& peer);
  int remove(unsigned index);
  qvPeer item(unsigned index) const;
  unsigned getLength() const;
  qvPeerList getNext() const { return next_; }

 protected:
  qvPeerListImpl(const qvPeerListImpl& other, int deep);

 private:
  explicit qvPeerListImpl(qvPeerImpl* p) : peer_(p) {}
  unsigned addObject(qvPeerImpl* p);
  int unlinkAfter(const qvPeerImpl* p);

  qvPeerImpl* peer_ = nullptr;  // not counted
  qvPeerList next_;

  friend class qvPeerList;
  friend class qvPeerImpl;
};

class qvPeerImpl : public qvObjImpl {
 public:
  static constexpr uint16_t kTypeId = 16698;
  qvPeerImpl() = default;
  // A copy or an assigned object is linked with nobody: sharing the other's lists would
  // leave links that only one side knows of.
  qvPeerImpl(const qvPeerImpl& o) : qvObjImpl(o) {}
  qvPeerImpl& operator=(const qvPeerImpl&) { return *this; }
  // Inline, with the lists looked at first: nearly every object ends with both lists
  // empty (its partner went first and unlinked it), so most ends cost no call.
  ~qvPeerImpl() override {
    setGuard();
    if (peers_ != 0 || notifiers_ != 0) unlinkAll();
  }

  uint16_t Type() const override { return kTypeId; }
  int IsDerivedFrom(uint16_t t) const override { return t == kTypeId || qvObj::IsDerivedFrom(t); }
  virtual void updateFromPeer(qvObjWrap source, qvPeer::eEventType type, const qvString& name, qvObjWrap object);

  void addPeer(qvPeer& peer);
  void removePeer(const qvPeer& peer);
  // The same by object identity, for an object that links itself to another while it is
  // being made or ended: no handle on either object is made, so neither count changes.
  // Null does nothing.
  // Inline for the one link each way that nearly every forms node has with its DOM node,
  // made where there was none and undone where it is the only one; else the general code.
  void addPeerObject(qvPeerImpl* peer) {
    if (peer && peers_ == 0 && peer->notifiers_ == 0) {
      peer->notifiers_ = reinterpret_cast<Links>(this);
      peers_ = reinterpret_cast<Links>(peer);
      return;
    }
    linkObject(peer);
  }
  void removePeerObject(qvPeerImpl* peer) {
    if (peer && peers_ == reinterpret_cast<Links>(peer) && peer->notifiers_ == reinterpret_cast<Links>(this)) {
      peer->notifiers_ = 0;
      peers_ = 0;
      return;
    }
    unlinkObject(peer);
  }
  // Tells every peer, in list order, each once; a peer taken out of the list meanwhile is
  // skipped.
  void notifyPeer(qvPeer::eEventType type, qvString name, qvObjWrap object);
  // The objects notified, in order, as a list of their own: changing it changes no link.
  qvPeerList getPeerList() const;
  // The first object notified (null for none), without making a list.
  qvPeer firstPeer() const;
  int hasPeers() const { return peers_ != 0; }

 protected:
  // Undoes every link of this object, both directions.
  void unlinkAll();

 private:
  // One side's links: 0 for none, the address of the one linked object, or, with the low
  // bit set, a list (qvPeerList on the heap) for two or more. Nearly every object of a
  // loaded document is linked with exactly one other, so most never need a list node.
  using Links = uintptr_t;
  // The general code of addPeerObject and removePeerObject.
  void linkObject(qvPeerImpl* p);
  void unlinkObject(qvPeerImpl* p);
  static void linkAdd(Links& links, qvPeerImpl* p);
  static int linkRemove(Links& links, const qvPeerImpl* p);
  static void linkRemoveFirst(Links& links);
  static int linkHolds(Links links, const qvPeerImpl* p);
  static qvPeerImpl* linkFirst(Links links);
  static void linkSnapshot(Links links, std::vector<qvPeerImpl*>& out);
  static qvPeerList* linkList(Links links) { return (links & 1u) ? reinterpret_cast<qvPeerList*>(links & ~Links{1}) : nullptr; }

  Links peers_ = 0;
  Links notifiers_ = 0;
};

inline qvPeer::qvPeer(qvPeerImpl* p) : qvObjWrap(p) {}
