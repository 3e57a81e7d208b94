// Pointer collections: a typed face over one qvArray<void*>, so that every pointer list of
// every library shares one compiled body. A pointer array never deletes what it points to.
#pragma once

#include <type_traits>

#include "lib/core/collection.h"

// The typed interface that code can use without knowing the concrete collection. Items go in and
// come out as P, while Collection() opens the untyped store beneath.
template <class P>
class qvPtrCollection {
  static_assert(std::is_pointer_v<P>, "pointer collections hold pointers");

 public:
  virtual ~qvPtrCollection() = default;
  virtual P Append(P item) = 0;
  virtual P InsertAfter(uint32_t index, P item) = 0;
  virtual P InsertBefore(uint32_t index, P item) = 0;
  virtual void SetNullItem(P item) = 0;
  virtual P NullItem() = 0;
  virtual P First() = 0;
  // The result tells an empty collection from one whose first item is a null pointer, which
  // First() alone cannot.
  virtual int First(P& out) = 0;
  virtual void SetGrowBy(uint32_t n) = 0;
  virtual uint32_t GrowBy() const = 0;
  virtual P Prepend(P item) = 0;
  virtual P Last() = 0;
  virtual int Last(P& out) = 0;
  // Gives the slot itself, so assigning to the result replaces the stored pointer; the const form
  // gives a copy.
  virtual P& operator[](uint32_t index) = 0;
  virtual P operator[](uint32_t index) const = 0;
  virtual void RemoveAt(uint32_t index) = 0;
  virtual void RemoveFirst() = 0;
  virtual void RemoveLast() = 0;
  virtual uint32_t Count() const = 0;
  virtual void SetCount(uint32_t n) = 0;
  // Iterators over a pointer collection attach to this.
  virtual qvCollection<void*>& Collection() = 0;
};

// Forwards each call to array_, turning P into void* on the way in and back on the way out. It
// holds no state besides that array.
template <class P>
class qvPtrArray : public qvPtrCollection<P> {
 public:
  explicit qvPtrArray(P nullItem = nullptr) : array_(Untyped(nullItem)) {}

  P Append(P item) override { return Typed(array_.Append(Untyped(item))); }
  P InsertAfter(uint32_t index, P item) override { return Typed(array_.InsertAfter(index, Untyped(item))); }
  P InsertBefore(uint32_t index, P item) override { return Typed(array_.InsertBefore(index, Untyped(item))); }
  void SetNullItem(P item) override { array_.SetNullItem(Untyped(item)); }
  P NullItem() override { return Typed(array_.NullItem()); }
  P First() override { return Typed(array_.First()); }
  int First(P& out) override {
    // out is overwritten even when the array is empty, so callers must go by the result and not by
    // out.
    out = First();
    return array_.Count() != 0;
  }
  void SetGrowBy(uint32_t n) override { array_.SetGrowBy(n); }
  uint32_t GrowBy() const override { return array_.GrowBy(); }
  P Prepend(P item) override { return Typed(array_.Prepend(Untyped(item))); }
  P Last() override { return Typed(array_.Last()); }
  int Last(P& out) override {
    out = Last();
    return array_.Count() != 0;
  }
  // Through void*: a collection of pointers to const may hand out its slots too.
  P& operator[](uint32_t index) override { return *static_cast<P*>(static_cast<void*>(&array_[index])); }
  P operator[](uint32_t index) const override { return Typed(array_[index]); }
  void RemoveAt(uint32_t index) override { array_.RemoveAt(index); }
  void RemoveFirst() override { array_.RemoveFirst(); }
  void RemoveLast() override { array_.RemoveLast(); }
  uint32_t Count() const override { return array_.Count(); }
  void SetCount(uint32_t n) override { array_.SetCount(n); }
  // Hands out the store without its type: whatever is put in through it must have come from a P,
  // since Typed() casts back unchecked.
  qvCollection<void*>& Collection() override { return array_; }

 private:
  // Takes two casts because P may point to const: static_cast can add const on the way to const
  // void* but not drop it, and const_cast then does. For a const char* the steps are const void*,
  // then void*.
  static void* Untyped(P p) { return const_cast<void*>(static_cast<const void*>(p)); }
  // Valid only for pointers that went in as the same P; the cast also restores the const that
  // Untyped() took off.
  static P Typed(void* p) { return static_cast<P>(p); }

  qvArray<void*> array_;
};
