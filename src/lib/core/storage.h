// A plain growable array for use inside value types (exceptions, formats, handle lists).
// Appending grows the block by the grow step when full; inserting grows it to exactly one
// more; a copy holds exactly its count.
//
// Elements that can exchange what they hold (handles: swapHeld) are moved from slot to slot
// by exchange when the block grows or elements shift: a handle moved so keeps its object's
// count unchanged, where a copy would raise it and the old slot's release lower it again.
#pragma once

#include <cstdint>
#include <new>
#include <utility>

template <class T>
class qvStorage {
 public:
  explicit qvStorage(uint32_t growBy = 4) : growBy_(growBy ? growBy : 4) {}
  qvStorage(const qvStorage& o) : growBy_(o.growBy_) { CopyFrom(o); }
  qvStorage& operator=(const qvStorage& o) {
    if (this != &o) {
      qvStorage copy(o);
      Swap(copy);
    }
    return *this;
  }
  ~qvStorage() { delete[] block_; }

  uint32_t Count() const { return count_; }
  uint32_t Capacity() const { return capacity_; }
  uint32_t GrowBy() const { return growBy_; }
  void SetGrowBy(uint32_t n) { growBy_ = n ? n : 4; }
  T& operator[](uint32_t i) { return block_[i]; }
  const T& operator[](uint32_t i) const { return block_[i]; }

  void Append(const T& item) {
    if (count_ == capacity_) Grow(capacity_ + growBy_, &item);
    else block_[count_] = item;
    ++count_;
  }
  void InsertAt(uint32_t at, const T& item) {
    if (at > count_) at = count_;
    T copy = item;
    if (count_ == capacity_) Grow(count_ + 1, nullptr);
    for (uint32_t i = count_; i > at; --i) Shift(block_[i], block_[i - 1]);
    block_[at] = copy;
    ++count_;
  }
  // Removes one element; the slot it leaves at the end is given the default value, so
  // nothing it held stays alive there.
  void RemoveAt(uint32_t at) {
    if (at >= count_) return;
    for (uint32_t i = at; i + 1 < count_; ++i) Shift(block_[i], block_[i + 1]);
    --count_;
    block_[count_] = T();
  }
  void Reserve(uint32_t n) {
    if (n > capacity_) Grow(n, nullptr);
  }
  // Frees the block: count and capacity 0.
  void Free() {
    delete[] block_;
    block_ = nullptr;
    count_ = capacity_ = 0;
  }
  // Drops the elements but keeps the block.
  void Clear() {
    for (uint32_t i = 0; i < count_; ++i) block_[i] = T();
    count_ = 0;
  }

 private:
  // A new block of capacity n with the elements copied over; `tail`, when given, is stored
  // at index count (it may live in the old block).
  void Grow(uint32_t n, const T* tail) {
    if (n < count_ + 1) throw std::bad_alloc();  // the capacity would not fit 32 bits
    T* block = new T[n];
    if constexpr (kExchanges) {
      // Exchanges cannot fail: the tail (which may live in the old block) is copied first,
      // then every element leaves its old slot for its new one.
      try {
        if (tail) block[count_] = *tail;
      } catch (...) {
        delete[] block;
        throw;
      }
      for (uint32_t i = 0; i < count_; ++i) block[i].swapHeld(block_[i]);
    } else {
      try {
        for (uint32_t i = 0; i < count_; ++i) block[i] = block_[i];
        if (tail) block[count_] = *tail;
      } catch (...) {
        delete[] block;
        throw;
      }
    }
    delete[] block_;
    block_ = block;
    capacity_ = n;
  }
  static constexpr bool kExchanges = requires(T& a, T& b) {
    { a.swapHeld(b) } noexcept;
  };
  // `to` takes what `from` holds; `from` is left with a valid value that the caller
  // overwrites or clears (what `to` held, when the elements exchange).
  static void Shift(T& to, T& from) {
    if constexpr (kExchanges) to.swapHeld(from);
    else to = from;
  }
  void CopyFrom(const qvStorage& o) {
    if (o.count_ == 0) return;
    T* block = new T[o.count_];
    try {
      for (uint32_t i = 0; i < o.count_; ++i) block[i] = o.block_[i];
    } catch (...) {
      delete[] block;
      throw;
    }
    block_ = block;
    capacity_ = count_ = o.count_;
  }
  void Swap(qvStorage& o) noexcept {
    std::swap(count_, o.count_);
    std::swap(block_, o.block_);
    std::swap(capacity_, o.capacity_);
    std::swap(growBy_, o.growBy_);
  }

  uint32_t count_ = 0;
  T* block_ = nullptr;
  uint32_t capacity_ = 0;
  uint32_t growBy_;
};
