// Small blocks carved from slabs, driven through a store and caches of the test's own (the
// pool uses them only outside the address sanitizer's builds; they are tested in all).
#include "lib/core/small_block_slabs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <deque>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

namespace {

namespace sb = qv_small_blocks;

constexpr std::size_t kSlab = std::size_t{64} << 10;

// A cache that hands its blocks to its store when it goes out of scope, as a thread's pool
// does at the thread's end.
struct ScopedCache {
  explicit ScopedCache(sb::SlabStore& s) : store(s) {}
  ~ScopedCache() { cache.Close(store); }
  void* Take(std::size_t size) { return cache.Take(store, sb::SlabClassOf(size)); }
  void Give(void* p, std::size_t size) { cache.Give(store, sb::SlabClassOf(size), p); }
  sb::SlabStore& store;
  sb::SlabCache cache = {};
};

// Sizes round up to 8-byte classes from 24 bytes; blocks of a class lie side by side in a
// slab (the 104-byte nodes of a document take 104 bytes each), none overlapping another,
// until the slab is used up.
TEST(SmallBlockSlabs, CarvesEightByteClassesSideBySide) {
  const struct Case {
    std::size_t size, classBytes;
  } cases[] = {
      {.size = 1, .classBytes = 24},   {.size = 24, .classBytes = 24},   {.size = 25, .classBytes = 32},
      {.size = 42, .classBytes = 48},  {.size = 104, .classBytes = 104}, {.size = 105, .classBytes = 112},
      {.size = 250, .classBytes = 256}, {.size = 256, .classBytes = 256},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    EXPECT_EQ(sb::SlabClassBytes(sb::SlabClassOf(c.size)), c.classBytes) << "case " << i;
    sb::SlabStore store(kSlab);
    ScopedCache cache(store);
    // A slab serves its size, less a 16-byte header, in blocks of the class.
    const std::size_t perSlab = (kSlab - 16) / c.classBytes;
    std::vector<char*> blocks;
    for (std::size_t n = 0; n < perSlab; ++n) {
      auto* p = static_cast<char*>(cache.Take(c.size));
      ASSERT_EQ(reinterpret_cast<std::uintptr_t>(p) % 8, 0u) << "case " << i;
      std::memset(p, static_cast<int>(n & 0xFF), c.classBytes);
      if (!blocks.empty()) {
        ASSERT_EQ(p - blocks.back(), static_cast<std::ptrdiff_t>(c.classBytes)) << "case " << i;
      }
      blocks.push_back(p);
    }
    EXPECT_EQ(store.Slabs(), 1u) << "case " << i;
    for (std::size_t n = 0; n < perSlab; ++n)
      ASSERT_EQ(static_cast<unsigned char>(blocks[n][c.classBytes - 1]), n & 0xFF) << "case " << i << " block " << n;
    void* next = cache.Take(c.size);
    EXPECT_EQ(store.Slabs(), 2u) << "case " << i;
    for (char* p : blocks) cache.Give(p, c.size);
    cache.Give(next, c.size);
  }
}

// A block given back serves the next one of its class, and only of its class; beyond two
// lists' worth a thread's blocks go to the store, where another thread finds them before
// it carves.
TEST(SmallBlockSlabs, GivenBlocksAreReusedBeforeNewOnesAreCarved) {
  sb::SlabStore store(kSlab);
  {
    ScopedCache cache(store);
    void* p = cache.Take(40);
    cache.Give(p, 40);
    EXPECT_EQ(cache.Take(33), p);  // same class
    void* q = cache.Take(48);      // the next class: carved
    EXPECT_NE(q, p);
    cache.Give(q, 48);
    EXPECT_NE(cache.Take(40), q);
  }
  const std::size_t k = sb::SlabClassOf(104);
  const std::uint32_t list = sb::ListBlocks(k);
  ScopedCache first(store), second(store);
  std::vector<void*> blocks;
  for (std::uint32_t n = 0; n < 2 * list + 1; ++n) blocks.push_back(first.Take(104));
  const std::size_t slabs = store.Slabs();
  for (std::size_t n = 0; n < 2 * list; ++n) first.Give(blocks[n], 104);
  EXPECT_FALSE(store.HasBatch(k)) << "two lists are kept";
  first.Give(blocks[2 * list], 104);
  EXPECT_TRUE(store.HasBatch(k)) << "one more hands the spare list over";
  // The second cache draws the batch: its blocks are the first ones given back.
  const std::set<void*> handed(blocks.begin(), blocks.begin() + list);
  for (std::uint32_t n = 0; n < list; ++n) {
    void* p = second.Take(104);
    ASSERT_TRUE(handed.count(p)) << "block " << n;
    second.Give(p, 104);
    ASSERT_EQ(second.Take(104), p) << "block " << n;
  }
  EXPECT_EQ(store.Slabs(), slabs);
}

// Two threads take blocks and pass them to each other to be freed, round after round: a
// block freed on the other thread joins that thread's lists, serves it next, and no block
// is ever handed out twice while in use (each carries its owner's mark until freed).
TEST(SmallBlockSlabs, ThreadsFreeEachOthersBlocks) {
  sb::SlabStore store(kSlab);
  constexpr std::size_t kSizes[] = {24, 42, 104, 112};
  constexpr int kRounds = 40, kPerRound = 3000;
  std::mutex lock;
  std::condition_variable changed;
  std::deque<unsigned char*> mail[2];  // blocks for thread i to check and free
  std::set<unsigned char*> live;
  bool fault = false;
  auto worker = [&](int self) {
    ScopedCache cache(store);
    for (int round = 0; round < kRounds; ++round) {
      std::vector<unsigned char*> mine;
      for (int n = 0; n < kPerRound; ++n) {
        const std::size_t size = kSizes[n % std::size(kSizes)];
        auto* p = static_cast<unsigned char*>(cache.Take(size));
        std::memset(p, 0x10 + self, size);
        mine.push_back(p);
      }
      {
        std::lock_guard<std::mutex> g(lock);
        for (auto* p : mine)
          if (!live.insert(p).second) fault = true;
        mail[1 - self].insert(mail[1 - self].end(), mine.begin(), mine.end());
      }
      changed.notify_all();
      std::deque<unsigned char*> letters;
      {
        std::unique_lock<std::mutex> g(lock);
        changed.wait(g, [&] { return mail[self].size() >= kPerRound || fault; });
        for (int n = 0; n < kPerRound; ++n) {
          letters.push_back(mail[self].front());
          mail[self].pop_front();
        }
      }
      for (int n = 0; n < kPerRound; ++n) {
        unsigned char* p = letters[n];
        const std::size_t size = kSizes[n % std::size(kSizes)];
        // Written whole by the other thread, untouched since.
        const bool intact = p[0] == 0x10 + (1 - self) && p[size - 1] == 0x10 + (1 - self);
        {
          std::lock_guard<std::mutex> g(lock);
          if (!intact || live.erase(p) != 1) fault = true;
        }
        cache.Give(p, size);
      }
    }
  };
  std::thread a(worker, 0), b(worker, 1);
  a.join();
  b.join();
  EXPECT_FALSE(fault);
  EXPECT_TRUE(live.empty());
  // Without reuse the 40 rounds would take 40 * 2 * 3000 blocks of 72 bytes on average,
  // 264 slabs; with it, at most two rounds of each thread are in use (13 slabs) and each
  // thread keeps up to two lists of 64 KiB per class (16 slabs).
  EXPECT_LT(store.Slabs(), 40u);
}

// A thread that ends with blocks on its lists and the rest of its slab hands them over;
// another thread then takes those blocks, and carves from that rest, before it takes a
// slab of its own.
TEST(SmallBlockSlabs, AnEndedThreadsBlocksServeTheNextThread) {
  sb::SlabStore store(kSlab);
  std::vector<void*> freed;
  std::thread([&] {
    ScopedCache cache(store);
    for (int n = 0; n < 500; ++n) freed.push_back(cache.Take(104));
    for (void* p : freed) cache.Give(p, 104);
  }).join();
  EXPECT_EQ(store.Slabs(), 1u);
  std::thread([&] {
    ScopedCache cache(store);
    std::set<void*> taken;
    for (std::size_t n = 0; n < freed.size(); ++n) taken.insert(cache.Take(104));
    EXPECT_EQ(taken, std::set<void*>(freed.begin(), freed.end()));
    // The first thread's slab has room left for more than 100 blocks.
    std::vector<void*> more;
    for (int n = 0; n < 100; ++n) more.push_back(cache.Take(104));
    EXPECT_EQ(store.Slabs(), 1u);
    for (void* p : taken) cache.Give(p, 104);
    for (void* p : more) cache.Give(p, 104);
  }).join();
}

// A thread whose cache has closed takes and gives blocks through the store, one at a time:
// given ones are taken again, then new ones are carved; none is lost or handed out twice.
TEST(SmallBlockSlabs, OneAtATimeThroughTheStore) {
  sb::SlabStore store(kSlab);
  const std::size_t k = sb::SlabClassOf(64);
  std::vector<void*> blocks;
  for (int n = 0; n < 3; ++n) blocks.push_back(store.TakeOne(k));
  EXPECT_EQ(std::set<void*>(blocks.begin(), blocks.end()).size(), 3u);
  {
    ScopedCache cache(store);  // a batch of two from a cache's close
    cache.Give(blocks[0], 64);
    cache.Give(blocks[1], 64);
  }
  store.Hand(k, new (blocks[2]) sb::WaitingBlock{nullptr, nullptr, 0}, 1);
  std::set<void*> again;
  for (int n = 0; n < 3; ++n) again.insert(store.TakeOne(k));
  EXPECT_EQ(again, std::set<void*>(blocks.begin(), blocks.end()));
  EXPECT_FALSE(store.HasBatch(k));
  void* fresh = store.TakeOne(k);
  EXPECT_FALSE(again.count(fresh));
}

}  // namespace
