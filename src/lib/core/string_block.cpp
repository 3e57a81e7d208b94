#include "lib/core/string_block.h"

#include <pthread.h>
#include <sched.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <unordered_map>

#include "lib/core/qvexception.h"
#include "lib/core/small_blocks.h"

namespace {

// Up to kLargestStepped units the classes go up by kStepUnits from kFirstClass, each a small
// block 8 bytes larger than the one below (the small blocks' step: header and capacity + 3
// units take 2 bytes less than it, so a 20-unit text takes a 56-byte block); above, each
// doubles the one below it from kFirstDoubled.
constexpr uint32_t kFirstClass = 4;
constexpr uint32_t kStepUnits = 4;
constexpr int kStepClasses = 16;
constexpr uint32_t kLargestStepped = kFirstClass + kStepUnits * (kStepClasses - 1);
constexpr uint32_t kFirstDoubled = 128;
constexpr int kClasses = kStepClasses + 25;  // 128 * 2^24 = 2^31 units is the largest block

// Plain data, so that it stays usable after the unload step below has run: strings that
// die later than this library's statics free their blocks instead of caching them.
//
// Blocks of more than kPooledUnits units live here; shorter ones are the thread's small
// blocks (small_blocks.h), which need no lock.
//
// The lock is taken for every such block a string gives up, so it is a lock word of the cache's
// own rather than a system mutex: a free word is taken with one exchange and given back
// with one store. It is re-entrant for the thread that holds it (an 8-bit conversion made
// under it may release strings of its own), and a thread that finds it taken spins a
// little, then yields. It locks from the first installed environment on (locking).
struct StringCache {
  qvStringBlock* freeLists[kClasses];
  bool multiThreading;
  bool caching;
  std::atomic<bool> locking;
  std::atomic<bool> busy;
  std::atomic<pthread_t> owner;
  unsigned depth;
};
constinit StringCache g_cache = {{}, true, true, false, false, pthread_t{}, 0};

void TakeLockWord() {
  const pthread_t self = pthread_self();
  // Only the holder ever finds its own id here.
  if (pthread_equal(g_cache.owner.load(std::memory_order_relaxed), self)) {
    ++g_cache.depth;
    return;
  }
  for (unsigned spins = 0; g_cache.busy.exchange(true, std::memory_order_acquire);) {
    while (g_cache.busy.load(std::memory_order_relaxed))
      if (++spins > 64) sched_yield();
  }
  g_cache.owner.store(self, std::memory_order_relaxed);
  g_cache.depth = 1;
}

void GiveLockWord() {
  if (--g_cache.depth != 0) return;
  g_cache.owner.store(pthread_t{}, std::memory_order_relaxed);
  g_cache.busy.store(false, std::memory_order_release);
}

void FreeLists() {
  for (auto& head : g_cache.freeLists) {
    while (head) {
      qvStringBlock* next = *reinterpret_cast<qvStringBlock**>(head);
      std::free(head);
      head = next;
    }
  }
}

// Blocks of up to this many units (at most 142 bytes with their header) are the thread's small
// blocks, taken and given back without the lock: most strings are short.
constexpr uint32_t kPooledUnits = 64;
static_assert(kLargestStepped <= kPooledUnits, "the stepped classes are the small blocks' size classes");

// Header, then room for capacity + 3 units (the terminator and slack).
size_t BlockBytes(uint32_t capacity) { return sizeof(qvStringBlock) + 2 * (size_t{capacity} + 3); }

int ClassIndex(uint32_t capacity) {
  if (capacity <= kLargestStepped) return static_cast<int>((capacity - kFirstClass) / kStepUnits);
  int k = kStepClasses;
  for (uint32_t c = kFirstDoubled; c < capacity; c <<= 1) ++k;
  return k;
}

// The blocks' cached 8-bit forms. Made on first use; freed at unload when empty (a string
// that gives its block up later finds none and keeps none).
constinit std::mutex g_formsLock;
std::unordered_map<const qvStringBlock*, char*>* g_forms = nullptr;

// At unload: every cached block is freed, caching ends.
struct CacheUnload {
  ~CacheUnload() {
    FreeLists();
    g_cache.caching = false;
    std::lock_guard<std::mutex> lock(g_formsLock);
    if (g_forms && g_forms->empty()) {
      delete g_forms;
      g_forms = nullptr;
    }
  }
} g_cacheUnload;

}  // namespace

qvStringCacheLock::qvStringCacheLock(const qvStringCacheLock* held) {
  if (!held && g_cache.multiThreading && g_cache.locking.load(std::memory_order_relaxed)) {
    taken_ = true;
    TakeLockWord();
  }
}

qvStringCacheLock::~qvStringCacheLock() {
  if (taken_) GiveLockWord();
}

namespace qv_string_cache {

uint32_t ClassCapacity(uint32_t n) {
  if (n <= kFirstClass) return kFirstClass;
  if (n <= kLargestStepped) return (n - kFirstClass + kStepUnits - 1) / kStepUnits * kStepUnits + kFirstClass;
  uint64_t c = kFirstDoubled;
  while (c < n) c <<= 1;
  if (c > (uint64_t{kFirstDoubled} << (kClasses - kStepClasses - 1))) throw qvExMemory();
  return static_cast<uint32_t>(c);
}

qvStringBlock* Take(uint32_t capacity, const qvStringCacheLock* held) {
  qvStringBlock* b = nullptr;
  if (capacity <= kPooledUnits) {
    try {
      b = static_cast<qvStringBlock*>(qv_small_blocks::Take(BlockBytes(capacity)));
    } catch (const std::bad_alloc&) {
      throw qvExMemory();
    }
  } else {
    qvStringCacheLock lock(held);
    qvStringBlock*& head = g_cache.freeLists[ClassIndex(capacity)];
    b = head;
    if (b) {
      head = *reinterpret_cast<qvStringBlock**>(b);
    } else {
      b = static_cast<qvStringBlock*>(std::malloc(BlockBytes(capacity)));
      if (!b) throw qvExMemory();
    }
  }
  b->count = 0;
  b->hasCached = 0;
  return b;
}

void GiveBack(qvStringBlock* b, uint32_t capacity, const qvStringCacheLock* held) {
  if (capacity <= kPooledUnits) {
    qv_small_blocks::Give(b, BlockBytes(capacity));
    return;
  }
  qvStringCacheLock lock(held);
  if (!g_cache.caching) {
    std::free(b);
    return;
  }
  qvStringBlock*& head = g_cache.freeLists[ClassIndex(capacity)];
  *reinterpret_cast<qvStringBlock**>(b) = head;
  head = b;
}

char* CachedForm(const qvStringBlock* b) {
  if (!b->hasCached) return nullptr;
  std::lock_guard<std::mutex> lock(g_formsLock);
  if (!g_forms) return nullptr;
  const auto it = g_forms->find(b);
  return it == g_forms->end() ? nullptr : it->second;
}

void KeepForm(qvStringBlock* b, char* form) {
  std::lock_guard<std::mutex> lock(g_formsLock);
  try {
    if (!g_forms) g_forms = new std::unordered_map<const qvStringBlock*, char*>;
    g_forms->emplace(b, form);
  } catch (const std::bad_alloc&) {
    delete[] form;
    throw qvExMemory();
  }
  b->hasCached = 1;
}

void DropForm(qvStringBlock* b) {
  if (!b->hasCached) return;
  b->hasCached = 0;
  std::lock_guard<std::mutex> lock(g_formsLock);
  if (!g_forms) return;
  const auto it = g_forms->find(b);
  if (it == g_forms->end()) return;
  delete[] it->second;
  g_forms->erase(it);
}

}  // namespace qv_string_cache

void qvString::EmptyCache() {
  qvStringCacheLock lock(nullptr);
  FreeLists();
}

void qvString::EstablishEnvironment() { g_cache.locking.store(true, std::memory_order_release); }

void qvString::SetMultiThreading(int on) { g_cache.multiThreading = on != 0; }

void qvString::SetCaching(int on) {
  if (!on) EmptyCache();
  qvStringCacheLock lock(nullptr);
  g_cache.caching = on != 0;
}
