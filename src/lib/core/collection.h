// The generic containers every class library instantiates for itself.
//
// qvCollection<T> is the interface; qvArray<T> implements it over one growable block.
// Iterators attach themselves to a collection, which keeps the index of every attached
// iterator right across insertions and removals and resets them when it dies, so an
// iterator never points into a dead collection. Reads outside the elements never fail:
// they give the collection's null item.
#pragma once

#include <algorithm>
#include <cstdint>
#include <new>
#include <type_traits>

// Keeps elements in one block that grows in steps, and corrects the positions of attached
// iterators whenever an insertion or removal shifts elements. The iterators form a doubly linked
// list whose head lives in the collection; attaching links one in, detaching or the collection's
// destruction takes it out. An iterator's moves go through Attached() to a virtual method of the
// collection, which writes the new position back with SetPosition. In qvArray the insert methods
// end in InsertAt, which gets its room from SetCount, and the remove methods end in
// RemoveAt(index). Nothing here locks, so callers must serialise access to a collection and its
// iterators.
[[noreturn]] void QvIteratorUndefinedException();
[[noreturn]] void QvIteratorUnattachedException();

template <class T>
class qvCollection;

// A position in a collection. On no element the index is -1.
template <class T>
class qvCollectionIter {
 public:
  qvCollectionIter() = default;
  explicit qvCollectionIter(qvCollection<T>* c) { Attach(c); }
  // A copy would carry the prev_ and next_ links of a list whose neighbours do not point back to
  // it, so copying is ruled out.
  qvCollectionIter(const qvCollectionIter&) = delete;
  qvCollectionIter& operator=(const qvCollectionIter&) = delete;
  ~qvCollectionIter() { Detach(); }

  // Detaching first keeps an iterator in one list at most. Attaching again, even to the same
  // collection, loses the position; attaching to null just leaves it detached.
  void Attach(qvCollection<T>* c) {
    Detach();
    if (c) c->LinkIterator(this);
  }
  void Detach() {
    if (collection_) collection_->UnlinkIterator(this);
  }
  void SetPosition(int onElement, int32_t index, void* node) {
    onElement_ = onElement;
    index_ = index;
    node_ = node;
  }
  void Reset() { SetPosition(0, -1, nullptr); }

  int IsAttached() const { return collection_ != nullptr; }
  int OnElement() const { return onElement_; }
  int32_t Index() const { return index_; }
  void* Node() const { return node_; }
  qvCollection<T>* Collection() const { return collection_; }

  T& First() { return Attached().First(*this); }
  T& Last() { return Attached().Last(*this); }
  T& Current() {
    qvCollection<T>& c = Attached();
    return onElement_ ? c.At(*this) : c.NullItem();
  }
  T& Next() {
    qvCollection<T>& c = Attached();
    return onElement_ ? c.Next(*this) : c.NullItem();
  }
  T& Prev() {
    qvCollection<T>& c = Attached();
    return onElement_ ? c.Prev(*this) : c.NullItem();
  }
  // In a qvArray the iterator ends up on the element that followed the removed one, or on none if
  // that was the last. A loop that removes must therefore not call Next() after Remove(), or it
  // skips an element.
  void Remove() {
    qvCollection<T>& c = Attached();
    if (!onElement_) QvIteratorUndefinedException();
    c.RemoveAt(*this);
  }

 private:
  friend class qvCollection<T>;
  qvCollection<T>& Attached() const {
    if (!collection_) QvIteratorUnattachedException();
    return *collection_;
  }

  qvCollectionIter* prev_ = nullptr;
  qvCollectionIter* next_ = nullptr;
  qvCollection<T>* collection_ = nullptr;
  int onElement_ = 0;
  int32_t index_ = -1;
  void* node_ = nullptr;
};

template <class T>
class qvCollection {
 public:
  using Iter = qvCollectionIter<T>;

  qvCollection() = default;
  // Attached iterators point back at one collection, so a copy that took over the list head would
  // claim iterators that are not its own.
  qvCollection(const qvCollection&) = delete;
  qvCollection& operator=(const qvCollection&) = delete;
  // UnlinkIterator moves the head on, which ends the loop. ~qvArray has already freed the block by
  // now, so unlinking may touch only the iterators and the list, never an element.
  virtual ~qvCollection() {
    while (iterators_) UnlinkIterator(iterators_);
  }

  virtual T& Append(const T& item) = 0;
  virtual T& InsertAfter(uint32_t index, const T& item) = 0;
  virtual T& InsertBefore(uint32_t index, const T& item) = 0;
  virtual void SetNullItem(const T& item) = 0;
  virtual T& NullItem() = 0;
  virtual T& First() = 0;
  virtual int First(T& out) = 0;
  virtual void SetGrowBy(uint32_t n) = 0;
  virtual uint32_t GrowBy() const = 0;
  virtual T& Prepend(const T& item) = 0;
  virtual T& Last() = 0;
  virtual int Last(T& out) = 0;
  virtual T& operator[](uint32_t index) = 0;
  virtual const T& operator[](uint32_t index) const = 0;
  virtual void RemoveAt(uint32_t index) = 0;
  virtual void RemoveFirst() = 0;
  virtual void RemoveLast() = 0;
  virtual uint32_t Count() const = 0;
  virtual void SetCount(uint32_t n) = 0;
  virtual T& InsertAfter(Iter& it, const T& item) = 0;
  virtual T& At(Iter& it) = 0;
  virtual void SetAt(Iter& it, const T& item) = 0;
  virtual void CopyPosition(Iter& to, const Iter& from) = 0;
  virtual T& First(Iter& it) = 0;
  virtual T& InsertBefore(Iter& it, const T& item) = 0;
  virtual T& Last(Iter& it) = 0;
  virtual T& Next(Iter& it) = 0;
  virtual T& Prev(Iter& it) = 0;
  virtual void RemoveAt(Iter& it) = 0;

  // Puts the iterator at the head of the list, on no element. It must not be in a list already,
  // since its old links are overwritten; Attach sees to that.
  void LinkIterator(Iter* it) {
    it->next_ = iterators_;
    it->prev_ = nullptr;
    if (iterators_) iterators_->prev_ = it;
    iterators_ = it;
    it->collection_ = this;
    it->Reset();
  }
  void UnlinkIterator(Iter* it) {
    it->Reset();
    // An iterator without a predecessor is the head, so the head itself has to move on.
    if (it->prev_) it->prev_->next_ = it->next_;
    else iterators_ = it->next_;
    if (it->next_) it->next_->prev_ = it->prev_;
    it->prev_ = it->next_ = nullptr;
    it->collection_ = nullptr;
  }

 protected:
  // Every attached iterator, for the index fix-ups of insertion and removal.
  template <class F>
  void ForEachIterator(F f) {
    // The successor is read after f returns, so f may change positions but must not unlink the
    // iterator: that would clear next_ and end the walk early.
    for (Iter* it = iterators_; it; it = it->next_) f(*it);
  }
  // The iterator befriends qvCollection only, and friendship is not inherited, so qvArray changes
  // an index through this. The on-element flag stays as it was.
  static void SetIterIndex(Iter& it, int32_t index) { it.index_ = index; }

 private:
  Iter* iterators_ = nullptr;
};

// The collection over one growable block. Every slot of the block is a constructed T.
template <class T>
class qvArray : public qvCollection<T> {
 public:
  using Iter = qvCollectionIter<T>;

  explicit qvArray(const T& nullItem = T()) : null_(nullItem) {}
  ~qvArray() override { delete[] block_; }

  T& Append(const T& item) override { return InsertAt(count_, item); }
  T& InsertAfter(uint32_t index, const T& item) override {
    // The test for 0 comes first because count_ - 1 would wrap on an empty array. An index past
    // the end appends.
    if (count_ == 0 || index >= count_ - 1) return InsertAt(count_, item);
    return InsertAt(index + 1, item);
  }
  T& InsertBefore(uint32_t index, const T& item) override { return InsertAt(index > count_ ? count_ : index, item); }
  void SetNullItem(const T& item) override { null_ = item; }
  // This is the array's own item, not a copy: writing through the reference changes what later
  // reads outside the elements return.
  T& NullItem() override { return null_; }
  T& First() override { return count_ ? block_[0] : null_; }
  int First(T& out) override {
    out = First();
    return count_ != 0;
  }
  // A step of 0 would make every growth divide by it: it means the default, 4.
  void SetGrowBy(uint32_t n) override { growBy_ = n ? n : 4; }
  uint32_t GrowBy() const override { return growBy_; }
  T& Prepend(const T& item) override { return InsertAt(0, item); }
  T& Last() override { return count_ ? block_[count_ - 1] : null_; }
  int Last(T& out) override {
    out = Last();
    return count_ != 0;
  }
  T& operator[](uint32_t index) override { return index < count_ ? block_[index] : null_; }
  const T& operator[](uint32_t index) const override { return index < count_ ? block_[index] : null_; }
  void RemoveAt(uint32_t index) override {
    if (index >= count_) return;
    // Runs before count_ drops and before the elements move, because Next must still see the old
    // count to tell whether the removed element was the last.
    this->ForEachIterator([&](Iter& it) {
      if (static_cast<uint32_t>(it.Index()) < index) return;
      // With 3 elements and index 1 removed, an iterator on 1 steps to 2 and is then lowered to 1,
      // where the following element lands. An iterator on a removed last element is taken off by
      // Next, so the next line leaves it at -1.
      if (it.OnElement() && static_cast<uint32_t>(it.Index()) == index) Next(it);
      if (it.OnElement()) this->SetIterIndex(it, it.Index() - 1);
    });
    std::move(block_ + index + 1, block_ + count_, block_ + index);
    --count_;
  }
  void RemoveFirst() override {
    if (count_) RemoveAt(0u);
  }
  void RemoveLast() override {
    if (count_) RemoveAt(count_ - 1);
  }
  uint32_t Count() const override { return count_; }
  void SetCount(uint32_t n) override {
    // The block and its capacity stay, so filling the array again needs no new allocation up to
    // the old capacity.
    if (n == 0) {
      count_ = 0;
      return;
    }
    // Rounds up to a multiple of the step: with a step of 4, n = 3 gives 4, n = 5 gives 8 and n =
    // 8 stays 8. The block is never made smaller.
    uint32_t want = n < growBy_ ? growBy_ : (n % growBy_ == 0 ? n : (n / growBy_ + 1) * growBy_);
    if (want < n) throw std::bad_alloc();  // the multiple of the step does not fit 32 bits
    if (capacity_ < want) {
      T* block = new T[want];
      for (uint32_t i = 0; i < count_; ++i) block[i] = block_[i];
      delete[] block_;
      block_ = block;
      capacity_ = want;
    }
    // Slots gained by growing get the null item, even where an earlier, larger count left old
    // values behind.
    for (uint32_t i = count_; i < n; ++i) block_[i] = null_;
    count_ = n;
  }
  T& InsertAfter(Iter& it, const T& item) override {
    // Worked out before InsertAt, which shifts iterators. Off an element the item is appended;
    // either way the iterator finishes on the new item.
    uint32_t at = it.OnElement() ? static_cast<uint32_t>(it.Index()) + 1 : count_;
    T& stored = InsertAt(at, item);
    it.SetPosition(1, static_cast<int32_t>(at), nullptr);
    return stored;
  }
  // An index of -1 turns into the largest unsigned value, which operator[] answers with the null
  // item.
  T& At(Iter& it) override { return (*this)[static_cast<uint32_t>(it.Index())]; }
  void SetAt(Iter& it, const T& item) override {
    uint32_t i = static_cast<uint32_t>(it.Index());
    if (i < count_) block_[i] = item;
  }
  void CopyPosition(Iter& to, const Iter& from) override { to.SetPosition(from.OnElement(), from.Index(), nullptr); }
  T& First(Iter& it) override {
    if (!count_) {
      it.SetPosition(0, 0, nullptr);
      return null_;
    }
    it.SetPosition(1, 0, nullptr);
    return block_[0];
  }
  T& InsertBefore(Iter& it, const T& item) override {
    // Off an element the item goes to the front. InsertAt moves this iterator along with its old
    // element, so SetPosition brings it back to the new one.
    uint32_t at = it.OnElement() ? static_cast<uint32_t>(it.Index()) : 0;
    T& stored = InsertAt(at, item);
    it.SetPosition(1, static_cast<int32_t>(at), nullptr);
    return stored;
  }
  T& Last(Iter& it) override {
    if (!count_) {
      it.SetPosition(0, 0, nullptr);
      return null_;
    }
    it.SetPosition(1, static_cast<int32_t>(count_ - 1), nullptr);
    return block_[count_ - 1];
  }
  T& Next(Iter& it) override {
    if (!count_) return null_;
    // An index of -1 wraps to 0 here, so calling this on a reset iterator lands on the first
    // element. The iterator's own Next() gives the null item instead when it is on none.
    if (static_cast<uint32_t>(it.Index()) + 1 >= count_) {
      it.SetPosition(0, -1, nullptr);
      return null_;
    }
    it.SetPosition(1, it.Index() + 1, nullptr);
    return block_[it.Index()];
  }
  T& Prev(Iter& it) override {
    if (!count_) return null_;
    if (it.Index() <= 0) {
      it.SetPosition(0, -1, nullptr);
      return null_;
    }
    it.SetPosition(1, it.Index() - 1, nullptr);
    return block_[it.Index()];
  }
  void RemoveAt(Iter& it) override { RemoveAt(static_cast<uint32_t>(it.Index())); }

  uint32_t Capacity() const { return capacity_; }

 private:
  // Inserts at p (at most count); iterators at or behind p keep their element.
  T& InsertAt(uint32_t p, const T& item) {
    T copy = item;  // item may live in the block that SetCount replaces
    SetCount(count_ + 1);
    // Moves from the back so that no element is overwritten before it is copied: inserting at 1 in
    // a, b, c first puts c in slot 3, then b in slot 2. The returned reference holds until the
    // block is next replaced.
    std::move_backward(block_ + p, block_ + count_ - 1, block_ + count_);
    block_[p] = copy;
    this->ForEachIterator([&](Iter& it) {
      if (static_cast<uint32_t>(it.Index()) >= p) this->SetIterIndex(it, it.Index() + 1);
    });
    return block_[p];
  }

  T null_;
  uint32_t count_ = 0;
  uint32_t growBy_ = 4;
  T* block_ = nullptr;
  uint32_t capacity_ = 0;
};
