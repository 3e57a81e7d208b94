// The attribute pool's subpools: one copy of each distinct value (by Equivalent) with the
// number of its users. An item's index is its handle in archives; removing an item closes
// the gap. qvGfxSubpoolWithEnv first has a new value reconciled by its environment's
// driver and keeps the device's version.
//
// Record: [type id 17440 when flags bit 0] | version 0 (u) | count n (u) |
//         n item records (flags 0), each written with its identifier set to its index.
// Reading empties the subpool and gives each item read one user and its index as
// identifier; n is checked against the record before anything is allocated.
#pragma once

#include <cstdint>
#include <memory>

#include "lib/core/collection.h"
#include "lib/core/ptr_array.h"
#include "lib/core/qvexception.h"
#include "lib/core/qvobj.h"
#include "lib/graphics/driver.h"
#include "lib/graphics/env.h"
#include "lib/graphics/gfx_ids.h"
#include "lib/platform/stream_file.h"

template <class T>
class qvGfxSubpool : public qvArchObj {
 public:
  qvGfxSubpool() : counts_(0u), items_(nullptr) {}
  qvGfxSubpool(const qvGfxSubpool&) = delete;
  qvGfxSubpool& operator=(const qvGfxSubpool&) = delete;
  ~qvGfxSubpool() override { Clear(); }

  qvObj* NewInstance() const override { return new (std::nothrow) qvGfxSubpool<T>(); }
  uint16_t Type() const override { return qvGfxType::kSubpool; }

  // The pooled item equivalent to value with one more user, or a new copy with one.
  virtual T* Add(const T& value) {
    if (T* found = FindEquivalent(value)) return found;
    return Append(new T(value));
  }

  uint32_t Count() const { return items_.Count(); }
  T* Item(uint32_t i) const { return items_[i]; }
  unsigned Users(uint32_t i) const { return counts_[i]; }
  // The index of that very object, or -1.
  int64_t IndexOf(const T* p) const {
    for (uint32_t i = 0; i < items_.Count(); ++i)
      if (items_[i] == p) return i;
    return -1;
  }
  // One more user of the item at index; 17729 past the items.
  T* AddRef(uint32_t index) {
    if (index >= items_.Count()) QvExThrow(qvGfxMsg::kPoolNoItem);
    ++counts_[index];
    return items_[index];
  }
  void AddRefAt(uint32_t index) { ++counts_[index]; }
  // Appends an item of the caller's making, with one user; the subpool owns it.
  T* Adopt(std::unique_ptr<T> item) { return Append(item.release()); }
  // One user less of that very object (17729 when not pooled, 17730 at no users); the
  // item goes at none.
  void Remove(const T* p) {
    const int64_t at = IndexOf(p);
    if (at < 0) QvExThrow(qvGfxMsg::kPoolNoItem);
    const uint32_t i = static_cast<uint32_t>(at);
    if (counts_[i] == 0) QvExThrow(qvGfxMsg::kPoolNoUsers);
    if (--counts_[i] == 0) {
      T* item = items_[i];
      items_.RemoveAt(i);
      counts_.RemoveAt(i);
      delete item;
    }
  }
  void Clear() {
    for (uint32_t i = 0; i < items_.Count(); ++i) delete items_[i];
    items_.SetCount(0);
    counts_.SetCount(0);
  }

  void Serialize(qvStreamFile* f, unsigned long flags) const override {
    f->BeginSerialize();
    qvArchObj::Serialize(f, flags);
    RecordVersion(f, 0);
    f->WriteNum(items_.Count());
    for (uint32_t i = 0; i < items_.Count(); ++i) {
      items_[i]->Id(i);
      items_[i]->Serialize(f, 0);
    }
    f->EndSerialize();
  }
  void Deserialize(qvStreamFile* f) override {
    f->BeginDeserialize();
    Clear();
    CheckVersion(f, 0);
    uint32_t n = 0;
    f->ReadNum(&n);
    // Each item is a record of its own: its length takes a byte at least.
    f->CheckRecordCount(n, 1);
    for (uint32_t i = 0; i < n; ++i) {
      auto item = std::make_unique<T>();
      item->Deserialize(f);
      item->Id(i);
      Append(item.release());
    }
    f->EndDeserialize();
  }

 protected:
  T* FindEquivalent(const T& value) {
    for (uint32_t i = 0; i < items_.Count(); ++i) {
      if (items_[i]->Equivalent(value)) {
        ++counts_[i];
        return items_[i];
      }
    }
    return nullptr;
  }
  T* Append(T* item) {
    items_.Append(item);
    counts_.Append(1u);
    return item;
  }

 private:
  qvArray<unsigned> counts_;
  qvPtrArray<T*> items_;
};

template <class T>
class qvGfxSubpoolWithEnv : public qvGfxSubpool<T> {
 public:
  qvGfxEnv* Env() const { return env_; }
  void Env(qvGfxEnv* env) { env_ = env; }

  T* Add(const T& value) override {
    if (T* found = this->FindEquivalent(value)) return found;
    if (!env_) return this->Append(new T(value));
    qvGfxDriver* driver = env_->DriverAttach();
    std::unique_ptr<T> reconciled;
    try {
      reconciled.reset(driver->Reconcile(&value));
    } catch (...) {
      env_->DriverDetach();
      throw;
    }
    env_->DriverDetach();
    // A driver that realises nothing leaves the value as given.
    if (!reconciled) reconciled = std::make_unique<T>(value);
    if (T* found = this->FindEquivalent(*reconciled)) return found;
    return this->Append(reconciled.release());
  }

 private:
  qvGfxEnv* env_ = nullptr;
};
