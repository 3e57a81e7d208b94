#include "lib/core/string_block.h"

#include <pthread.h>
#include <sched.h>

#include <atomic>
#include <cstdlib>
#include <cstring>

#include "lib/core/qvexception.h"

namespace {

// Up to kStepUnits * kStepClasses units the classes go up by kStepUnits, each a heap chunk
// 16 bytes larger than the one below (a 20-unit text takes an 80-byte chunk, not the
// 96-byte one of the 32-unit class); above, each doubles the one below it.
constexpr uint32_t kStepUnits = 8;
constexpr int kStepClasses = 8;
constexpr uint32_t kLargestStepped = kStepUnits * kStepClasses;
constexpr int kClasses = kStepClasses + 25;  // 64 * 2^25 = 2^31 units is the largest block

// Plain data, so that it stays usable after the unload step below has run: strings that
// die later than this library's statics free their blocks instead of caching them.
//
// The lock is taken for every block a string gives up, so it is a lock word of the cache's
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

int ClassIndex(uint32_t capacity) {
  if (capacity <= kLargestStepped) return static_cast<int>((capacity + kStepUnits - 1) / kStepUnits) - 1;
  int k = kStepClasses - 1;
  for (uint32_t c = kLargestStepped; c < capacity; c <<= 1) ++k;
  return k;
}

// At unload: every cached block is freed, caching ends.
struct CacheUnload {
  ~CacheUnload() {
    FreeLists();
    g_cache.caching = false;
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
  if (n <= kLargestStepped) return n == 0 ? kStepUnits : (n + kStepUnits - 1) / kStepUnits * kStepUnits;
  uint64_t c = kLargestStepped;
  while (c < n) c <<= 1;
  if (c > (uint64_t{kLargestStepped} << (kClasses - kStepClasses))) throw qvExMemory();
  return static_cast<uint32_t>(c);
}

qvStringBlock* Take(uint32_t capacity, const qvStringCacheLock* held) {
  qvStringCacheLock lock(held);
  qvStringBlock*& head = g_cache.freeLists[ClassIndex(capacity)];
  qvStringBlock* b = head;
  if (b) {
    head = *reinterpret_cast<qvStringBlock**>(b);
  } else {
    // Header, then room for capacity + 3 units (the terminator and slack).
    b = static_cast<qvStringBlock*>(std::malloc(sizeof(qvStringBlock) + 2 * (size_t{capacity} + 3)));
    if (!b) throw qvExMemory();
  }
  b->cached = nullptr;
  b->count = 0;
  return b;
}

void GiveBack(qvStringBlock* b, uint32_t capacity, const qvStringCacheLock* held) {
  qvStringCacheLock lock(held);
  if (!g_cache.caching) {
    std::free(b);
    return;
  }
  qvStringBlock*& head = g_cache.freeLists[ClassIndex(capacity)];
  *reinterpret_cast<qvStringBlock**>(b) = head;
  head = b;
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
