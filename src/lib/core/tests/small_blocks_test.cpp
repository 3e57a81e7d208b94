// Small blocks kept for reuse: per size class, per thread, large blocks never kept.
#include "lib/core/small_blocks.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <thread>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#define QV_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QV_TEST_ASAN 1
#endif
#endif
#ifdef QV_TEST_ASAN
#include <sanitizer/asan_interface.h>
#endif

namespace {

namespace sb = qv_small_blocks;

// A block given back serves the next one of its size class, and only of that class; a block
// above the largest class is the heap's. The classes step by 8 bytes from 24 when the blocks
// are carved from slabs, by heap chunks (16k - 8 bytes) under the address sanitizer.
TEST(SmallBlocks, ReusedWithinTheirSizeClass) {
  const struct Case {
    std::size_t given, taken, slabClass, chunkClass;
  } cases[] = {
      {.given = 40, .taken = 40, .slabClass = 40, .chunkClass = 40},
      {.given = 41, .taken = 48, .slabClass = 48, .chunkClass = 56},
      {.given = 56, .taken = 49, .slabClass = 56, .chunkClass = 56},
      {.given = 24, .taken = 9, .slabClass = 24, .chunkClass = 24},
      {.given = 8, .taken = 1, .slabClass = 24, .chunkClass = 8},
      {.given = 104, .taken = 100, .slabClass = 104, .chunkClass = 104},
      {.given = 104, .taken = 112, .slabClass = 104, .chunkClass = 104},
      {.given = 256, .taken = 249, .slabClass = 256, .chunkClass = 264},
      {.given = 24, .taken = 25, .slabClass = 24, .chunkClass = 24},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
#ifdef QV_TEST_ASAN
    const std::size_t expected = c.chunkClass;
#else
    const std::size_t expected = c.slabClass;
#endif
    EXPECT_EQ(sb::ClassBytes(c.given), expected) << "case " << i;
    void* p = sb::Take(c.given);
    std::memset(p, 0xA5, sb::ClassBytes(c.given));  // the whole class is usable
    sb::Give(p, c.given);
    void* q = sb::Take(c.taken);
    EXPECT_EQ(p == q, sb::ClassBytes(c.taken) == expected) << "case " << i;
    std::memset(q, 0x5A, c.taken);
    sb::Give(q, c.taken);
  }
  // Large blocks and a null block pass straight through.
  void* large = sb::Take(sb::kLargest + 1);
  std::memset(large, 1, sb::kLargest + 1);
  sb::Give(large, sb::kLargest + 1);
  sb::Give(nullptr, 40);
}

// Many blocks at once come back in any order, each usable, and a class keeps at most its
// share: the blocks given back beyond it go to the heap (the leak checker sees none left
// when the thread that kept them ends).
TEST(SmallBlocks, ManyBlocksOnAThreadOfTheirOwn) {
  std::thread worker([] {
    constexpr std::size_t kSize = 64;
    const std::size_t many = 2 * sb::kKeptBytes / kSize;
    for (int round = 0; round < 2; ++round) {
      std::vector<unsigned char*> blocks;
      for (std::size_t i = 0; i < many; ++i) {
        auto* p = static_cast<unsigned char*>(sb::Take(kSize));
        std::memset(p, static_cast<int>(i & 0xFF), kSize);
        blocks.push_back(p);
      }
      for (std::size_t i = 0; i < many; ++i) ASSERT_EQ(blocks[i][kSize - 1], static_cast<unsigned char>(i & 0xFF));
      for (auto* p : blocks) sb::Give(p, kSize);
    }
  });
  worker.join();
}

// Blocks taken on one thread and freed on another, both ways at once: each stays intact
// while in use and none is handed out twice (the sanitizer's build checks every block).
TEST(SmallBlocks, FreedOnAnotherThread) {
  constexpr int kBlocks = 20000;
  std::vector<unsigned char*> made[2];
  std::thread makers[2];
  for (int t = 0; t < 2; ++t)
    makers[t] = std::thread([&made, t] {
      for (int n = 0; n < kBlocks; ++n) {
        auto* p = static_cast<unsigned char*>(sb::Take(104));
        std::memset(p, 0x30 + t, 104);
        made[t].push_back(p);
      }
    });
  for (auto& m : makers) m.join();
  std::set<unsigned char*> all(made[0].begin(), made[0].end());
  all.insert(made[1].begin(), made[1].end());
  EXPECT_EQ(all.size(), 2u * kBlocks);
  // Each thread frees the other's blocks, then takes as many again, reused or carved.
  std::vector<unsigned char*> again[2];
  for (int t = 0; t < 2; ++t)
    makers[t] = std::thread([&made, &again, t] {
      for (unsigned char* p : made[1 - t]) {
        EXPECT_TRUE(p[0] == 0x30 + 1 - t && p[103] == 0x30 + 1 - t);
        sb::Give(p, 104);
      }
      for (int n = 0; n < kBlocks; ++n) {
        auto* p = static_cast<unsigned char*>(sb::Take(104));
        std::memset(p, 0x40 + t, 104);
        again[t].push_back(p);
      }
      for (unsigned char* p : again[t]) {
        EXPECT_TRUE(p[0] == 0x40 + t && p[103] == 0x40 + t);
        sb::Give(p, 104);
      }
    });
  for (auto& m : makers) m.join();
}

// A thread that ends with blocks on its lists leaves them to the next: outside the
// sanitizer's build they are the blocks the next thread takes, under it they are freed.
// A block given back by a thread-local destructor after the thread's pool has closed, and
// one taken there, pass through as well. (232 bytes: a class no other test's objects or
// strings take, so that the next thread finds these blocks alone.)
TEST(SmallBlocks, AnEndedThreadsBlocksServeOthers) {
  constexpr std::size_t kSize = 232;
  struct LateBlock {
    ~LateBlock() {
      sb::Give(block, kSize);
      sb::Give(sb::Take(kSize), kSize);
    }
    void* block = nullptr;
  };
  std::set<void*> freed;
  std::thread([&freed] {
    static thread_local LateBlock late;
    LateBlock& made = late;  // made before the pool's close is registered, destroyed after it
    made.block = sb::Take(kSize);
    freed.insert(made.block);
    std::vector<void*> blocks;
    for (int n = 0; n < 300; ++n) blocks.push_back(sb::Take(kSize));
    for (void* p : blocks) sb::Give(p, kSize);
    freed.insert(blocks.begin(), blocks.end());
  }).join();
  std::set<void*> taken;
  std::thread([&taken] {
    std::vector<void*> blocks;
    for (int n = 0; n < 301; ++n) blocks.push_back(sb::Take(kSize));
    for (void* p : blocks) std::memset(p, 0x77, kSize);
    taken.insert(blocks.begin(), blocks.end());
    for (void* p : blocks) sb::Give(p, kSize);
  }).join();
  EXPECT_EQ(taken.size(), 301u);
#ifndef QV_TEST_ASAN
  EXPECT_EQ(taken, freed);
#endif
}

#ifdef QV_TEST_ASAN
// A kept block is poisoned until it is taken again.
TEST(SmallBlocks, KeptBlocksArePoisoned) {
  void* p = sb::Take(32);
  sb::Give(p, 32);
  EXPECT_TRUE(__asan_address_is_poisoned(static_cast<char*>(p) + 8));
  void* q = sb::Take(32);
  EXPECT_EQ(p, q);
  EXPECT_FALSE(__asan_address_is_poisoned(static_cast<char*>(q) + 8));
  sb::Give(q, 32);
}
#endif

}  // namespace
