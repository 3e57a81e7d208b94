#include "lib/core/string_block.h"

#include <cstdlib>
#include <cstring>

#include "lib/core/qvexception.h"
#include "lib/platform/environment.h"
#include "lib/platform/mutex.h"

namespace {

constexpr int kClasses = 29;  // 8 * 2^28 = 2^31 units is the largest block

// Plain data, so that it stays usable after the unload step below has run: strings that
// die later than this library's statics free their blocks instead of caching them.
struct StringCache {
  qvStringBlock* freeLists[kClasses];
  bool multiThreading;
  bool caching;
  qvMutex* mutex;
};
constinit StringCache g_cache = {{}, true, true, nullptr};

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
  int k = 0;
  for (uint32_t c = 8; c < capacity; c <<= 1) ++k;
  return k;
}

// At unload: every cached block is freed, caching ends, the mutex goes.
struct CacheUnload {
  ~CacheUnload() {
    FreeLists();
    g_cache.caching = false;
    delete g_cache.mutex;
    g_cache.mutex = nullptr;
  }
} g_cacheUnload;

}  // namespace

qvStringCacheLock::qvStringCacheLock(const qvStringCacheLock* held) {
  if (!held && g_cache.multiThreading && g_cache.mutex) {
    taken_ = g_cache.mutex;
    taken_->Acquire();
  }
}

qvStringCacheLock::~qvStringCacheLock() {
  if (taken_) taken_->Release();
}

namespace qv_string_cache {

uint32_t ClassCapacity(uint32_t n) {
  uint64_t c = 8;
  while (c < n) c <<= 1;
  if (c > (uint64_t{8} << (kClasses - 1))) throw qvExMemory();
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

// Through the environment's own factory when one is installed.
void qvString::EstablishEnvironment() {
  if (qvEnvironment* env = qvEnvironment::Default()) env->StaticMutex(g_cache.mutex);
  else qvMutex::StaticMutex(g_cache.mutex);
}

void qvString::SetMultiThreading(int on) { g_cache.multiThreading = on != 0; }

void qvString::SetCaching(int on) {
  if (!on) EmptyCache();
  qvStringCacheLock lock(nullptr);
  g_cache.caching = on != 0;
}
