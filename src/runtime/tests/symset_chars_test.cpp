// Character lengths, walking, spaces, wide characters and the line-breaking lists.
#include "runtime/tests/symset_testing.h"

namespace {

using SymSetCharsTest = SymSetTest;

TEST_F(SymSetCharsTest, CharLen) {
  struct Case {
    SymSetId set;
    unsigned char byte;
    int want;
  } cases[] = {
      {10, 0x81, 2},  {10, 0xA1, 1},  {10, 0xE0, 2},  {10, 0xFC, 2}, {10, 0xFD, 1}, {10, 0x41, 1},
      {35, 0x81, 2},  {35, 0x41, 1},  {30, 0x81, 1},  {30, 0xA1, 2}, {20, 0xFE, 2}, {20, 0xFF, 1},
      {108, 0x41, 1}, {108, 0xC3, 2}, {108, 0xE3, 3}, {108, 0xF0, 4}, {108, 0xF8, 5}, {108, 0xFC, 6},
      {108, 0x80, 1}, {108, 0xFE, 1}, {102, 0x00, 2}, {118, 0x41, 2}, {107, 0x2B, 1}, {5, 0x81, 1},
      {999, 0x81, 1}, {-1, 0xC3, 1},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(SymSetCharLen(cases[i].set, cases[i].byte), cases[i].want) << "case " << i;
    EXPECT_EQ(SymSetIsLeadByte(cases[i].set, cases[i].byte), cases[i].want == 2) << "case " << i;
  }
}

TEST_F(SymSetCharsTest, Walking) {
  struct Case {
    SymSetId set;
    std::string text;
    std::size_t first;
    std::size_t count;
  } cases[] = {
      {10, Hex("82A0 41 B1 8140"), 2, 4},
      {10, Hex("81"), 1, 1},                 // a lead byte at the end is one character
      {108, Hex("E38182 41 F09F9880"), 3, 3},
      {108, Hex("E381"), 2, 1},              // never past the end
      {102, Hex("0041 0042 00"), 2, 3},
      {5, "abc", 1, 3},
      {5, "", 0, 0},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(SymSetNextChar(cases[i].text, cases[i].set), cases[i].first) << "case " << i;
    EXPECT_EQ(SymSetCharCount(cases[i].text, cases[i].set), cases[i].count) << "case " << i;
  }
}

TEST_F(SymSetCharsTest, Spaces) {
  struct Case {
    SymSetId set;
    std::string text;
    std::size_t length;
  } cases[] = {
      {10, Hex("8140 41"), 2},  // the ideographic space
      {10, " ", 1},
      {10, "\t", 0},            // a double-byte set takes only the blank as single-byte space
      {10, Hex("8141"), 0},
      {10, Hex("81"), 0},       // a lone lead byte
      {20, Hex("A1A1"), 2},
      {37, Hex("A140"), 2},
      {5, "\t", 1},
      {5, "\v", 1},
      {5, "x", 0},
      {108, "\n", 1},
      {102, Hex("0020"), 0},    // two-byte sets have no space characters
      {5, "", 0},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(SymSetSpaceCharLen(cases[i].set, cases[i].text), cases[i].length) << "case " << i;
    EXPECT_EQ(SymSetIsSpaceChar(cases[i].set, cases[i].text), cases[i].length != 0) << "case " << i;
  }
  for (int b = 0; b < 256; ++b)
    EXPECT_EQ(IsSpaceChar(static_cast<unsigned char>(b)), b == ' ' || (b >= 9 && b <= 13)) << b;
}

TEST_F(SymSetCharsTest, WideChars) {
  Init(ShippedKeyFile());
  struct Case {
    SymSetId set;
    std::string text;
    bool wide;
  } cases[] = {
      {108, "\xE3\x81\x82", true},   // U+3042 hiragana
      {108, "\xEA\xB0\x80", true},   // U+AC00 hangul
      {108, "\xEF\xBC\xA1", false},  // U+FF21 full-width A lies below U+FF65
      {108, "\xEF\xBD\xB1", true},   // U+FF71 half-width katakana
      {108, "\xE2\xBA\x80", true},   // U+2E80, the first
      {108, "\xEA\x93\x90", false},  // U+A4D0, just past the first range
      {108, "A", false},
      {10, Hex("82A0"), true},       // Shift-JIS, through the shipped table
      {10, Hex("B1"), true},         // half-width katakana
      {102, Hex("4E00"), true},
      {5, "\xE9", false},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(SymSetIsWideChar(cases[i].text, cases[i].set), cases[i].wide) << "case " << i;
}

TEST_F(SymSetCharsTest, LineBreaking) {
  struct Case {
    int codePage;
    std::string text;
    bool cannotStart;
    bool cannotEnd;
  } cases[] = {
      {932, Hex("A3"), true, false},     // half-width closing bracket
      {932, Hex("A2"), false, true},     // half-width opening bracket
      {932, Hex("8141"), true, false},   // ideographic comma
      {932, Hex("814B"), true, false},
      {932, Hex("814C"), false, false},
      {932, Hex("8169"), false, true},
      {932, "$", false, true},
      {932, "%", true, false},
      {932, Hex("82A0"), false, false},
      {936, Hex("A1A2"), true, false},
      {936, Hex("A3B5"), false, true},
      {936, "%", false, false},          // the simplified Chinese list has no '%'
      {950, Hex("A15D"), false, true},   // odd codes open
      {950, Hex("A15E"), true, false},   // even codes close
      {950, Hex("A141"), true, false},
      {949, Hex("A1A2"), true, false},
      {949, "\\", false, true},
      {1252, ".", true, false},
      {1252, ">", true, false},
      {1252, "<", false, true},
      {1252, "a", false, false},
      {1252, Hex("A3"), false, false},   // not katakana outside 932
      {1252, "", false, false},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(CharCannotStartLine(cases[i].text, cases[i].codePage), cases[i].cannotStart) << "case " << i;
    EXPECT_EQ(CharCannotEndLine(cases[i].text, cases[i].codePage), cases[i].cannotEnd) << "case " << i;
  }
  const uint16_t list[] = {0x8140, 'x'};
  EXPECT_TRUE(CharInCodeList(Hex("8140"), 932, list));
  EXPECT_TRUE(CharInCodeList("x", 932, list));
  EXPECT_FALSE(CharInCodeList(Hex("81"), 932, list));  // a lone lead byte is its byte
}

}  // namespace
