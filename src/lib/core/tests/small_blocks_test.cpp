// Small blocks kept for reuse: per size class, per thread, large blocks never kept.
#include "lib/core/small_blocks.h"

#include <gtest/gtest.h>

#include <cstring>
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
// above the largest class is the heap's.
TEST(SmallBlocks, ReusedWithinTheirSizeClass) {
  const struct Case {
    std::size_t given, taken;
    bool same;
  } cases[] = {
      // Classes of 16k - 8 bytes: 8, 24, 40, 56 ... 264.
      {40, 40, true},  {41, 56, true},   {56, 41, true}, {24, 9, true},  {8, 1, true},
      {40, 56, false}, {256, 249, true}, {24, 25, false}, {8, 9, false},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    void* p = sb::Take(cases[i].given);
    std::memset(p, 0xA5, cases[i].given);  // the whole block is usable
    sb::Give(p, cases[i].given);
    void* q = sb::Take(cases[i].taken);
    EXPECT_EQ(p == q, cases[i].same) << "case " << i;
    std::memset(q, 0x5A, cases[i].taken);
    sb::Give(q, cases[i].taken);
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
