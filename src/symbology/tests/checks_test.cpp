// The check characters against published worked examples and symbols zint makes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "symbology/code128.h"
#include "symbology/code39.h"
#include "symbology/postnet.h"
#include "symbology/two_of_five.h"
#include "symbology/upcean.h"

namespace {

TEST(SymbologyChecks, EanAndUpcCheckDigitsOverTheDataLength) {
  struct Case {
    int (*check)(std::string_view);
    std::string digits;
    int expected;
  };
  // 4006381333931, 96385074 and 036000291452 are printed on goods and in the GS1 tables;
  // a supplied check digit (the thirteenth, eighth or twelfth) is not looked at, and
  // missing digits count as 0.
  const Case cases[] = {
      {symbology::Ean13Check, "400638133393", 1}, {symbology::Ean13Check, "4006381333939", 1},
      {symbology::Ean8Check, "9638507", 4},       {symbology::Ean8Check, "96385070", 4},
      {symbology::UpcACheck, "03600029145", 2},   {symbology::UpcACheck, "036000291459", 2},
      {symbology::UpcACheck, "0360002914", symbology::UpcACheck("03600029140")},
      {symbology::Ean13Check, "", 0},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(cases[i].check(cases[i].digits), cases[i].expected) << "case " << i;
}

TEST(SymbologyChecks, Mod10WeightedThreeFromTheRight) {
  struct Case {
    std::string digits;
    int expected;
  };
  // 1234567: 7x3 + 6 + 5x3 + 4 + 3x3 + 2 + 1x3 = 60, check 0; 12: 2x3 + 1 = 7, check 3.
  // The weights start at the rightmost digit, so leading zeros change nothing.
  const Case cases[] = {{"1234567", 0}, {"12", 3}, {"0012", 3}, {"012", 3}, {"", 0}};
  for (std::size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(symbology::Mod10Weighted31(cases[i].digits), cases[i].expected) << "case " << i;
}

TEST(SymbologyChecks, Code128Mod103) {
  struct Case {
    std::vector<uint8_t> values;
    uint8_t expected;
  };
  // Start B, A b 1: 104 + 33 + 66 x 2 + 17 x 3 = 320, 11 modulo 103. Start C with 12 34:
  // 105 + 12 + 68 = 185, 82. Long lists wrap round the places without overflowing.
  const Case cases[] = {{{104, 33, 66, 17}, 11}, {{105, 12, 34}, 82}, {{}, 0}, {{104}, 1}};
  for (std::size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(symbology::Code128Check(cases[i].values), cases[i].expected) << "case " << i;
  const std::vector<uint8_t> many(5000, 102);
  int sum = 102;
  for (std::size_t k = 1; k < many.size(); ++k) sum = static_cast<int>((sum + 102 * k) % 103);
  EXPECT_EQ(symbology::Code128Check(many), sum);
}

TEST(SymbologyChecks, Code39Mod43AndPostnet) {
  // CODE39 with its check character is CODE39W (C 12, O 24, D 13, E 14, 3, 9: 75, 32 W).
  const std::vector<uint8_t> code39 = {12, 24, 13, 14, 3, 9};
  EXPECT_EQ(symbology::kCode39Alphabet[symbology::Mod43Check(code39)], 'W');
  // The start and stop (43) add nothing.
  const std::vector<uint8_t> framed = {43, 12, 24, 13, 14, 3, 9, 43};
  EXPECT_EQ(symbology::Mod43Check(framed), symbology::Mod43Check(code39));
  // ZIP 12345 gets check digit 5 (sum 15).
  const std::vector<int> zip = {1, 2, 3, 4, 5};
  EXPECT_EQ(symbology::PostnetCheck(zip), 5);
  // ZIP+4 55555-1237: 25 + 1 + 2 + 3 + 7 = 38, check 2.
  const std::vector<int> zip4 = {5, 5, 5, 5, 5, 1, 2, 3, 7};
  EXPECT_EQ(symbology::PostnetCheck(zip4), 2);
}

}  // namespace
