// qvGfxDriver: the object cache, least recently used first, and the keys' links to their
// device objects.
#include "lib/graphics/devobj.h"
#include "lib/graphics/driver.h"
#include "lib/graphics/driver_stacks.h"

// Caches device resources under keys, with the array order itself recording use: CacheFind moves a
// hit to the end, CacheAdd appends there and evicts from the front. Adding a key links its device
// object to this driver, which lets the object call ReleaseObject when it changes or dies. Entries
// leave through CacheRemove, which deletes both key and value.
void qvGfxCacheItem::DriverConnect(qvGfxDriver* driver) const {
  if (obj_) obj_->DriverConnect(driver);
}

void qvGfxCacheItem::DriverDisconnect() const {
  if (obj_) obj_->DriverDisconnect();
}

void qvGfxDriver::CacheSize(unsigned n) {
  if (stacks_->cache.Count()) return;
  cacheSize_ = n;
  if (n > 0) stacks_->cache.SetGrowBy(n);
}

uint32_t qvGfxDriver::CacheCount() const { return stacks_->cache.Count(); }

const qvGfxCacheItem* qvGfxDriver::CacheKey(uint32_t index) const { return stacks_->cache[index].Key(); }

void qvGfxDriver::CacheAdd(qvGfxCacheItem* key, qvGfxCacheObj* value) {
  qvArray<qvGfxCacheEntry>& cache = stacks_->cache;
  // Connecting makes a different driver that still holds the object release its own entries first.
  key->DriverConnect(this);
  if (cacheSize_ != 0 && cache.Count() >= cacheSize_) {
    // The oldest entry goes; its object stays connected while a younger entry names it.
    int disconnect = 1;
    for (uint32_t i = 1; i < cache.Count(); ++i)
      if (cache[i].Key()->DevObj() == cache[0].Key()->DevObj()) disconnect = 0;
    CacheRemove(0, disconnect);
  }
  cache.Append(qvGfxCacheEntry(key, value));
}

qvGfxCacheObj* qvGfxDriver::CacheFind(const qvGfxCacheItem& key) {
  qvArray<qvGfxCacheEntry>& cache = stacks_->cache;
  for (uint32_t i = cache.Count(); i-- > 0;) {
    if (!cache[i].Key()->Compare(key)) continue;
    // The entry is copied before RemoveAt shifts its slot. With A, B, C cached, a hit on A leaves
    // B, C, A, so B is now the next to be evicted. The value returned still belongs to the cache
    // and may be deleted by a later CacheAdd.
    const qvGfxCacheEntry hit = cache[i];
    if (i + 1 != cache.Count()) {
      cache.RemoveAt(i);
      cache.Append(hit);
    }
    return hit.Value();
  }
  return nullptr;
}

void qvGfxDriver::CacheRemove(uint32_t index, int disconnect) {
  qvArray<qvGfxCacheEntry>& cache = stacks_->cache;
  if (index >= cache.Count()) return;
  const qvGfxCacheEntry entry = cache[index];
  // The entry leaves the array before anything is deleted, so the cache does not hold dead
  // pointers meanwhile; the disconnect must come before the key goes, as the key leads to the
  // object.
  cache.RemoveAt(index);
  if (disconnect) entry.Key()->DriverDisconnect();
  delete entry.Key();
  delete entry.Value();
}

void qvGfxDriver::CacheRemoveAllButType(uint16_t type) {
  qvArray<qvGfxCacheEntry>& cache = stacks_->cache;
  for (uint32_t i = cache.Count(); i-- > 0;) {
    const qvGfxDevObj* obj = cache[i].Key()->DevObj();
    if (!obj || obj->Type() != type) CacheRemove(i, 1);
  }
  // A set line attribute marks a drawing attach. Without this test a detached driver would be
  // given attributes again.
  if (lineAttr_) {
    LineAttr(nullptr);
    FillAttr(nullptr);
    TextAttr(nullptr);
    Font(nullptr);
  }
}
