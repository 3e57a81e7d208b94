// The built-in functions: Shift-JIS and JIS arithmetic and the double-byte replacement.
// symset_iconv_test.cpp holds every code of both directions against the C library.
#include "runtime/symset_translation.h"
#include "runtime/tests/symset_testing.h"

namespace {

using SymSetShiftJISTest = SymSetTest;

// One Shift-JIS lead byte covers two JIS rows of 94 codes. Trail bytes 0x40 to 0x9E without 0x7F
// make the first, so 0x817E and 0x8180 are neighbours (0x215F, 0x2160) and 0x819F opens row 0x22.
// Unassigned codes inside a handled range, such as 0x81AD, become 0x2176.
TEST_F(SymSetShiftJISTest, Codes) {
  struct Case {
    uint16_t sjis;
    uint16_t jis;
  } toJIS[] = {
      {0x8140, 0x2121}, {0x817E, 0x215F}, {0x8180, 0x2160}, {0x819F, 0x2221}, {0x81AC, 0x222E},
      {0x81AD, 0x2176}, {0x81B7, 0x2176}, {0x81B8, 0x223A}, {0x82A0, 0x2422}, {0x8740, 0x2D21},
      {0x889F, 0x3021}, {0x9872, 0x4F53}, {0x9873, 0x2176}, {0x989F, 0x5021}, {0xEAA4, 0x7426},
      {0xEAA5, 0x2176}, {0xFA49, 0x2176}, {0xFA4A, 0x2D35}, {0xFA53, 0x2D3E}, {0xFA54, 0x224C},
      {0xFA55, 0x2176}, {0xFA57, 0x2176}, {0xFA58, 0x2D6A}, {0xFA59, 0x2D62}, {0xFA5A, 0x2D64},
      {0xFA5B, 0x2268}, {0xFA5C, 0xFA5C}, {0x0041, 0x0041},  // in no range: unchanged
  };
  for (std::size_t i = 0; i < std::size(toJIS); ++i)
    EXPECT_EQ(SymSetShiftJISCodeToJIS(toJIS[i].sjis), toJIS[i].jis) << "case " << i << std::hex << " " << toJIS[i].sjis;
  // The columns keep their order, so here the second is the input. The replacement 0x8196 is the
  // Shift-JIS form of 0x2176.
  Case toShiftJIS[] = {
      {0x8140, 0x2121}, {0x81AC, 0x222E}, {0x8196, 0x222F}, {0x8196, 0x2239}, {0x81B8, 0x223A},
      {0x82A0, 0x2422}, {0x8740, 0x2D21}, {0x879C, 0x2D7C}, {0x8196, 0x2D7D}, {0x889F, 0x3021},
      {0xEAA4, 0x7426}, {0x8196, 0x7427}, {0x8196, 0x2A21}, {0x0041, 0x0041},
  };
  for (std::size_t i = 0; i < std::size(toShiftJIS); ++i)
    EXPECT_EQ(SymSetJISCodeToShiftJIS(toShiftJIS[i].jis), toShiftJIS[i].sjis) << "case " << i;
}

TEST_F(SymSetShiftJISTest, Texts) {
  Init("");
  // The way back need not restore the input: FA4A becomes 2D35, which returns as 8754. In the last
  // two cases A153 replaces double-byte codes the target lacks, while A140 and B0A1 stay.
  struct Case {
    SymSetId from, to;
    std::string in, out;
  } cases[] = {
      {10, 13, Hex("FA4A 41 82A0"), Hex("2D35 41 2422")},  // single bytes pass: lengths stay equal
      {10, 13, Hex("41 81"), Hex("41 81")},                // a lead byte at the end passes
      {13, 10, Hex("2D35 2422 21"), Hex("8754 82A0 21")},
      {36, 35, Hex("8140 B0A1 41 A0FE"), Hex("A153 B0A1 41 A153")},
      {37, 30, Hex("A140 8840"), Hex("A140 A153")},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(ToHex(Convert(cases[i].from, cases[i].to, cases[i].in)), ToHex(cases[i].out)) << "case " << i;
    // The length asked for on its own must agree with what the conversion wrote, a cut-off last
    // byte included.
    EXPECT_EQ(SymSetConvertedLength(cases[i].from, cases[i].to, cases[i].in.data(), cases[i].in.size()),
              cases[i].out.size())
        << "case " << i;
  }
}

}  // namespace
