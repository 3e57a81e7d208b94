#include "lib/core/small_blocks.h"

#include <pthread.h>

#include <atomic>
#include <new>

#include "lib/core/small_block_slabs.h"

namespace {

// A thread-local variable's address, found once per call: a compiler may otherwise look a
// thread-local variable of a shared library up again (a call) after every branch.
template <typename T>
inline T& Pinned(T& variable) {
  T* p = &variable;
  __asm__("" : "+r"(p));
  return *p;
}

}  // namespace

#if defined(__SANITIZE_ADDRESS__)
#define QV_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QV_ASAN 1
#endif
#endif
#ifdef QV_ASAN  // a heap chunk for each block

#include <sanitizer/asan_interface.h>
#include <sanitizer/lsan_interface.h>

namespace {

// The heap hands out chunks of 16-byte steps with 8 bytes of its own in each: a class of
// 16k - 8 bytes fills its chunk, so a block costs no more than a plain new of its size.
constexpr std::size_t kStep = 16;
constexpr std::size_t kHeapWord = 8;

// The class of a block of size bytes, and the bytes every block of it has.
constexpr std::size_t ClassOf(std::size_t size) { return (size + kHeapWord + kStep - 1) / kStep - 1; }
constexpr std::size_t ChunkBytes(std::size_t k) { return (k + 1) * kStep - kHeapWord; }
constexpr std::size_t kChunkClasses = ClassOf(qv_small_blocks::kLargest) + 1;
static_assert(ChunkBytes(ClassOf(qv_small_blocks::kLargest)) >= qv_small_blocks::kLargest);
static_assert(ChunkBytes(0) >= sizeof(void*));

void Poison(void* p, std::size_t n) {
  ASAN_POISON_MEMORY_REGION(p, n);
}

// The leak checker does not look into a loaded library's thread-local data, where a
// thread's waiting blocks start their chain: without being told, it reports every waiting
// block as lost whenever it checks before the thread ends (the fuzzers check after each
// input). The blocks stay chained through their first words, left unpoisoned for it.
void WatchPool(const void* pool, std::size_t n, bool watch) {
  if (watch)
    __lsan_register_root_region(pool, n);
  else
    __lsan_unregister_root_region(pool, n);
}

void Unpoison(void* p, std::size_t n) {
  ASAN_UNPOISON_MEMORY_REGION(p, n);
}

// The waiting blocks of a thread, chained through their first word. Plain data, so that it
// can still be read after the thread's pool has closed.
struct Pool {
  void* head[kChunkClasses];
  std::size_t count[kChunkClasses];
  bool closed;
  bool armed;
};
constinit thread_local Pool t_pool = {{}, {}, false, false};

// Frees the waiting blocks when the thread ends; armed by the thread's first kept block.
struct PoolClose {
  ~PoolClose() {
    Pool& pool = t_pool;
    pool.closed = true;
    if (pool.armed) WatchPool(&pool, sizeof pool, false);
    for (std::size_t k = 0; k < kChunkClasses; ++k) {
      while (void* p = pool.head[k]) {
        Unpoison(p, ChunkBytes(k));
        pool.head[k] = *static_cast<void**>(p);
        ::operator delete(p);
      }
      pool.count[k] = 0;
    }
  }
  bool armed = false;
};
thread_local PoolClose t_close;

inline Pool& ThisThreadsPool() { return Pinned(t_pool); }

// Whether a class keeps as many blocks as fit in kKeptBytes (one more would not), by a
// product rather than a division on every block given back.
bool ClassFull(const Pool& pool, std::size_t k) {
  return (pool.count[k] + 1) * ChunkBytes(k) > qv_small_blocks::kKeptBytes;
}

// The thread's first kept block: its close is registered and its pool watched. Apart, so
// that the common path of Give reaches the thread's pool once.
[[gnu::noinline]] void Arm(Pool& pool) {
  pool.armed = true;
  t_close.armed = true;  // registers the thread's close
  WatchPool(&pool, sizeof pool, true);
}

}  // namespace

namespace qv_small_blocks {

std::size_t ClassBytes(std::size_t size) { return ChunkBytes(ClassOf(size)); }

void* Take(std::size_t size) {
  if (size == 0 || size > kLargest) return ::operator new(size);
  const std::size_t k = ClassOf(size);
  Pool& pool = t_pool;
  if (void* p = pool.head[k]) {
    Unpoison(p, ChunkBytes(k));
    pool.head[k] = *static_cast<void**>(p);
    --pool.count[k];
    return p;
  }
  // Every block of a class has the class's size, so that any of them serves the next one.
  return ::operator new(ChunkBytes(k));
}

void Give(void* p, std::size_t size) noexcept {
  if (!p) return;
  if (size == 0 || size > kLargest) {
    ::operator delete(p);
    return;
  }
  const std::size_t k = ClassOf(size);
  Pool& pool = ThisThreadsPool();
  if (pool.closed || ClassFull(pool, k)) {
    ::operator delete(p);
    return;
  }
  if (!pool.armed) Arm(pool);
  *static_cast<void**>(p) = pool.head[k];
  pool.head[k] = p;
  ++pool.count[k];
  // All but the first word, which chains the block: the leak checker follows no pointer
  // through poisoned memory.
  Poison(static_cast<char*>(p) + sizeof(void*), ChunkBytes(k) - sizeof(void*));
}

}  // namespace qv_small_blocks

#else  // blocks carved from slabs

namespace {

using qv_small_blocks::SlabCache;
using qv_small_blocks::SlabStore;

// Slabs of 64 KiB: below the heap's threshold for a mapping of its own, so that they come
// from its arenas; the half-empty slab a thread leaves costs little.
constexpr std::size_t kSlabBytes = std::size_t{64} << 10;

// The store outlives every static destructor that may still give a block back: it is
// never destroyed.
union StoreHolder {
  constexpr StoreHolder() : store(kSlabBytes) {}
  ~StoreHolder() {}
  SlabStore store;
};
constinit StoreHolder g_slabs;

// A thread's cache, in plain data, so that it can still be read after the thread's pool has
// closed. Its state: 0 until the thread's first block (then its close is registered), 1 in
// use, 2 closed (its blocks handed to the store).
struct Pool {
  SlabCache cache;
  unsigned char state;
};
constinit thread_local Pool t_pool = {};

// The pool of the first thread to take a block, and that thread, so that its blocks (most
// of a job's: a job runs on one thread) are found without the thread-local lookup, a call
// in a library loaded at run time. Claimed once for the life of the process; the thread
// lets go of it at its end, before its thread-local data goes, so that a later thread given
// the same id never finds it.
std::atomic<Pool*> g_firstPool{nullptr};
std::atomic<pthread_t> g_firstThread{};
std::atomic<bool> g_firstClaimed{false};

struct PoolClose {
  ~PoolClose() {
    Pool& pool = t_pool;
    if (g_firstPool.load(std::memory_order_relaxed) == &pool) g_firstPool.store(nullptr, std::memory_order_release);
    pool.state = 2;
    pool.cache.Close(g_slabs.store);
  }
  bool armed = false;
};
thread_local PoolClose t_close;

// An id of the running thread, unique among the live ones, without a call where the thread
// pointer can be read directly: on x86-64 the first word of a thread's control block holds
// the block's own address.
inline pthread_t ThisThread() {
#if defined(__x86_64__) && defined(__GLIBC__)
  pthread_t self;
  __asm__("mov %%fs:0, %0" : "=r"(self));
  return self;
#else
  return pthread_self();
#endif
}

// The first thread's pool when the running thread is that one, else null.
inline Pool* FirstThreadsPool() {
  Pool* first = g_firstPool.load(std::memory_order_acquire);
  return first && g_firstThread.load(std::memory_order_relaxed) == ThisThread() ? first : nullptr;
}

// The thread's first block: its close is registered, and the first thread's pool claimed.
void Open(Pool& pool) {
  t_close.armed = true;
  pool.state = 1;
  if (!g_firstClaimed.exchange(true, std::memory_order_relaxed)) {
    g_firstThread.store(ThisThread(), std::memory_order_relaxed);
    g_firstPool.store(&pool, std::memory_order_release);
  }
}

// A closed pool's blocks are the store's.
[[gnu::noinline]] void* TakeSlow(Pool& pool, std::size_t k) {
  if (pool.state == 2) return g_slabs.store.TakeOne(k);
  if (pool.state == 0) Open(pool);
  return pool.cache.Refill(g_slabs.store, k);
}

// A block given back to a closed pool (the store's), to a pool not yet open, or to a
// full list (which spills).
[[gnu::noinline]] void GiveSlow(Pool& pool, std::size_t k, void* p) noexcept {
  if (pool.state == 2) {
    g_slabs.store.Hand(k, new (p) qv_small_blocks::WaitingBlock{nullptr, nullptr, 0}, 1);
    return;
  }
  if (pool.state == 0) Open(pool);
  pool.cache.Give(g_slabs.store, k, p);
}

}  // namespace

namespace qv_small_blocks {

static_assert(kSlabLargest == kLargest);

std::size_t ClassBytes(std::size_t size) { return SlabClassBytes(SlabClassOf(size)); }

// Take and Give on a given pool, and on the running thread's own one found through its
// thread-local variable, apart: the first thread's blocks are taken and given without a
// call that would make the common path save registers.
namespace {

inline void* TakeFrom(Pool& pool, std::size_t k) {
  SlabCache::List& list = pool.cache.lists[k];
  if (WaitingBlock* b = list.head) {
    list.head = b->next;
    --list.count;
    return b;
  }
  return TakeSlow(pool, k);
}

inline void GiveTo(Pool& pool, std::size_t k, void* p) noexcept {
  if (pool.state == 1 && pool.cache.GiveIfRoom(k, p)) [[likely]] return;
  GiveSlow(pool, k, p);
}

[[gnu::noinline]] void* TakeOnThisThread(std::size_t k) { return TakeFrom(Pinned(t_pool), k); }
[[gnu::noinline]] void GiveOnThisThread(std::size_t k, void* p) noexcept { GiveTo(Pinned(t_pool), k, p); }

}  // namespace

void* Take(std::size_t size) {
  if (size == 0 || size > kLargest) return ::operator new(size);
  const std::size_t k = SlabClassOf(size);
  if (Pool* first = FirstThreadsPool()) return TakeFrom(*first, k);
  return TakeOnThisThread(k);
}

void Give(void* p, std::size_t size) noexcept {
  if (!p) return;
  if (size == 0 || size > kLargest) {
    ::operator delete(p);
    return;
  }
  const std::size_t k = SlabClassOf(size);
  if (Pool* first = FirstThreadsPool()) {
    GiveTo(*first, k, p);
    return;
  }
  GiveOnThisThread(k, p);
}

}  // namespace qv_small_blocks

#endif
