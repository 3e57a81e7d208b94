// A counted list of handles (qvObjArrayList over qvObjArrayListImpl) and iterators over it.
// The list handle makes its implementation on the first change; copies of the handle share
// one list.
#pragma once

#include <cstdint>

#include "lib/core/qvobjimpl.h"
#include "lib/core/small_blocks.h"
#include "lib/core/storage.h"

class qvAbstractObjIter {
 public:
  virtual ~qvAbstractObjIter() = default;
  virtual int hasNext() = 0;
  virtual qvObjWrap next() = 0;
  virtual void remove() = 0;
};

// Shares one iterator among its copies; the last copy deletes it.
class qvObjIter {
 public:
  explicit qvObjIter(qvAbstractObjIter* it);
  qvObjIter(const qvObjIter& o);
  qvObjIter& operator=(const qvObjIter&) = delete;
  ~qvObjIter();
  int hasNext() { return it_->hasNext(); }
  qvObjWrap next() { return it_->next(); }
  void remove() { it_->remove(); }

 private:
  qvAbstractObjIter* it_;
  int* count_;
};

class qvArrayObjIter : public qvAbstractObjIter {
 public:
  // `generation` is the list's change count: a removal through the iterator moves it on.
  qvArrayObjIter(qvStorage<qvObjWrap>& s, uint64_t* generation) : storage_(&s), generation_(generation) {}
  qvArrayObjIter(const qvArrayObjIter&) = default;
  int hasNext() override;
  qvObjWrap next() override;
  // Removes the element last returned; the next next() gives the one that moved into its
  // place.
  void remove() override;

 private:
  uint32_t index_ = 0;
  int started_ = 0;
  qvStorage<qvObjWrap>* storage_;
  uint64_t* generation_;
};

class qvAbstractObjList : public qvObjImpl {
 public:
  virtual int add(const qvObjWrap& w) = 0;
  virtual void add(uint32_t index, const qvObjWrap& w) = 0;
  virtual qvObjWrap get(uint32_t index) = 0;
  virtual qvObjIter iterator() = 0;
  virtual uint32_t remove(uint32_t index) = 0;
};

class qvObjArrayListImpl : public qvAbstractObjList {
 public:
  static constexpr uint16_t kTypeId = 16696;
  qvObjArrayListImpl() = default;
  explicit qvObjArrayListImpl(uint32_t capacity) { list_.Reserve(capacity); }

  // One for every node of a model, leaves included.
  QV_SMALL_BLOCK_ALLOCATION;

  qvObj* NewInstance() const override { return new qvObjArrayListImpl(); }
  uint16_t Type() const override { return kTypeId; }
  int IsDerivedFrom(uint16_t t) const override { return t == kTypeId || qvObjImpl::IsDerivedFrom(t); }

  int add(const qvObjWrap& w) override;
  // An index past the end appends.
  void add(uint32_t index, const qvObjWrap& w) override;
  qvObjWrap get(uint32_t index) override;
  qvObjIter iterator() override;
  // The count after removal (unchanged for an index past the end); the vacated slot lets
  // go of its handle.
  uint32_t remove(uint32_t index) override;

  // The mutable storage counts as a change; reads go through the const one.
  qvStorage<qvObjWrap>& Storage() {
    ++generation_;
    return list_;
  }
  const qvStorage<qvObjWrap>& Storage() const { return list_; }
  // Moves on with every change of the list (and every handing out of its mutable storage),
  // so that a reader can tell whether what it derived from the list still holds.
  uint64_t Generation() const { return generation_; }

 private:
  qvStorage<qvObjWrap> list_{4};
  uint64_t generation_ = 0;
};

class qvObjArrayList : public qvObjWrap {
 public:
  qvObjArrayList() = default;
  qvObjArrayList(const qvNullObj*) {}  // NOLINT
  qvObjArrayList(const qvObjArrayList& o) = default;
  explicit qvObjArrayList(uint32_t capacity);
  // Null for a null handle; 16985 for a handle on anything but a list.
  explicit qvObjArrayList(const qvObjWrap& w);
  qvObjArrayList& operator=(const qvObjArrayList& o) = default;
  qvObjArrayList& operator=(const qvNullObj*) {
    setNull();
    return *this;
  }

  // Inline, as are size() and at(): a model's loader appends every node to its parent's
  // list and its walks read them back.
  int add(const qvObjWrap& w) {
    implicitConstructImpl().Storage().Append(w);
    return 1;
  }
  void add(uint32_t index, const qvObjWrap& w);
  // 16984 when index >= size(); otherwise the handle that was there.
  qvObjWrap set(uint32_t index, const qvObjWrap& w);
  void clear();
  void ensureCapacity(uint32_t n);
  void extendSize(uint32_t n);

  uint32_t size() const { return impl() ? constImpl()->Storage().Count() : 0; }
  // The list's change count (qvObjArrayListImpl::Generation); 0 for a null handle.
  uint64_t generation() const { return impl() ? constImpl()->Generation() : 0; }
  qvObjWrap get(uint32_t index) const;
  // What get(index) holds, without making a handle on it: for walks that only look at the
  // objects of a list that keeps them (16984 as get).
  qvObjImpl* at(uint32_t index) const {
    if (!impl() || index >= constImpl()->Storage().Count()) ThrowOutOfRange();
    return constImpl()->Storage()[index].getObjPtr();
  }
  int isEmpty() const;
  qvObjIter iterator() const;
  int contains(const qvObjWrap& w) const { return indexOf(w) >= 0; }
  int32_t indexOf(const qvObjWrap& w) const;
  qvObjWrap remove(uint32_t index);
  int remove(const qvObjWrap& w);
  int removeAll(const qvObjArrayList& other);
  qvObjArrayList clone() const;

 private:
  explicit qvObjArrayList(const qvObjArrayListImpl* p) : qvObjWrap(p) {}
  qvObjArrayListImpl* impl() const { return static_cast<qvObjArrayListImpl*>(getObjPtr()); }
  const qvObjArrayListImpl* constImpl() const { return impl(); }
  qvObjArrayListImpl& implicitConstructImpl() {
    if (!impl()) MakeImpl();
    return *impl();
  }
  void MakeImpl();
  [[noreturn]] static void ThrowOutOfRange();
  // 16986 for a null handle.
  qvObjArrayListImpl& existing() const;
};
