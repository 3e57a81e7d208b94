#include "printagent/render/char_font_cache.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The n-th of many distinct one- and two-byte characters.
std::string CharNumber(int n) {
  if (n < 256) return std::string(1, static_cast<char>(n));
  return std::string{static_cast<char>(0x81 + n / 256), static_cast<char>(n % 256)};
}

// The first 512 choices are kept and found, whatever their keys hash to; later ones are
// not kept; a key seen again keeps its first choice and still counts; clearing starts over.
TEST(CharFontCache, KeepsTheFirstChoicesUpToItsCapacity) {
  CharFontCache cache;
  for (int n = 0; n < 600; ++n) {
    ASSERT_FALSE(cache.Find(1, 108, CharNumber(n))) << n;
    cache.Remember(1, 108, CharNumber(n), n % 7);
    if (n == 100) cache.Remember(1, 108, CharNumber(n), 99);  // takes the place of choice 101
  }
  EXPECT_EQ(cache.size(), CharFontCache::kCapacity);
  for (int n = 0; n < 600; ++n) {
    const std::optional<int> found = cache.Find(1, 108, CharNumber(n));
    if (n < 511) {
      ASSERT_TRUE(found) << n;
      EXPECT_EQ(*found, n % 7) << n;
    } else {
      EXPECT_FALSE(found) << n;
    }
  }
  cache.Clear();
  EXPECT_EQ(cache.size(), 0u);
  EXPECT_FALSE(cache.Find(1, 108, CharNumber(0)));
  cache.Remember(1, 108, CharNumber(0), 3);
  EXPECT_EQ(cache.Find(1, 108, CharNumber(0)), 3);
}

// Every part of the key tells choices apart: the font, the data set, the bytes and their
// number (a character is keyed by its first four bytes).
TEST(CharFontCache, KeyParts) {
  CharFontCache cache;
  cache.Remember(1, 108, "A", 10);
  cache.Remember(2, 108, "A", 20);
  cache.Remember(1, 2, "A", 30);
  cache.Remember(1, 108, std::string("A\0", 2), 40);
  cache.Remember(1, 108, "\xE3\x81\x82", 50);
  cache.Remember(1, 108, "\xF0\x9F\x98\x80", 60);
  EXPECT_EQ(cache.Find(1, 108, "A"), 10);
  EXPECT_EQ(cache.Find(2, 108, "A"), 20);
  EXPECT_EQ(cache.Find(1, 2, "A"), 30);
  EXPECT_EQ(cache.Find(1, 108, std::string("A\0", 2)), 40);
  EXPECT_EQ(cache.Find(1, 108, "\xE3\x81\x82"), 50);
  EXPECT_FALSE(cache.Find(1, 108, "\xE3\x81"));
  EXPECT_EQ(cache.Find(1, 108, "\xF0\x9F\x98\x80\x80"), 60);
  EXPECT_FALSE(cache.Find(3, 108, "A"));
}

// The table grows from its first slots to its largest as choices are kept, and every
// choice kept before a growth is still found after it, with a clear in between keeping
// the size it grew to and starting the choices over.
TEST(CharFontCache, ChoicesSurviveTheTableGrowing) {
  CharFontCache cache;
  const std::size_t first = cache.slots();
  for (int round = 0; round < 2; ++round) {
    for (int n = 0; n < static_cast<int>(CharFontCache::kCapacity); ++n) {
      cache.Remember(n % 3, 108 + n % 2, CharNumber(n), n % 11);
      ASSERT_LE(2 * static_cast<std::size_t>(n + 1), cache.slots()) << round << " " << n;
      for (int k = 0; k <= n; k += 1 + n / 16) ASSERT_EQ(cache.Find(k % 3, 108 + k % 2, CharNumber(k)), k % 11) << round << " " << n << " " << k;
    }
    EXPECT_EQ(cache.slots(), 2 * CharFontCache::kCapacity) << round;
    EXPECT_GT(cache.slots(), first) << round;
    cache.Clear();
    EXPECT_FALSE(cache.Find(0, 108, CharNumber(0))) << round;
  }
}

}  // namespace
