// A sorted map: a pointer array of map items, ascending by key. Several items may share a
// key; a lookup gives the first of a run of equal keys, a new item with a key already
// present goes right after the first of them, and a miss gives the default item. The map
// owns its items, not what their values point to.
#pragma once

#include "lib/core/ptr_array.h"

template <class K, class V>
struct qvMapItem {
  qvMapItem() = default;
  qvMapItem(const K& k, const V& v) : key(k), value(v) {}
  K key{};
  V value{};
};

template <class K, class V>
class qvLookupMap : public qvPtrArray<qvMapItem<K, V>*> {
  using Base = qvPtrArray<qvMapItem<K, V>*>;

 public:
  using Item = qvMapItem<K, V>;

  qvLookupMap() : Base(nullptr) { this->SetNullItem(&default_); }
  explicit qvLookupMap(const V& defaultValue) : qvLookupMap() { default_.value = defaultValue; }
  qvLookupMap(const qvLookupMap&) = delete;
  qvLookupMap& operator=(const qvLookupMap&) = delete;
  ~qvLookupMap() override { Clear(); }

  // Deletes every item.
  void Clear() {
    for (uint32_t i = 0; i < this->Count(); ++i) delete (*this)[i];
    this->SetCount(0);
  }

  Item* Insert(const K& key, const V& value) {
    bool found = false;
    uint32_t at = LowerBound(key, found);
    Item* item = new Item(key, value);
    if (found) this->InsertAfter(at, item);
    else this->InsertBefore(at, item);
    return item;
  }
  // The first item of key, or the default item.
  Item* Lookup(const K& key) const {
    bool found = false;
    uint32_t at = LowerBound(key, found);
    return found ? (*this)[at] : const_cast<Item*>(&default_);
  }
  Item& DefaultItem() { return default_; }

 private:
  // The first index whose key is not below key; found when that key equals it.
  uint32_t LowerBound(const K& key, bool& found) const {
    uint32_t lo = 0, hi = this->Count();
    while (lo < hi) {
      uint32_t mid = lo + (hi - lo) / 2;
      if ((*this)[mid]->key < key) lo = mid + 1;
      else hi = mid;
    }
    found = lo < this->Count() && !(key < (*this)[lo]->key);
    return lo;
  }

  Item default_;
};
