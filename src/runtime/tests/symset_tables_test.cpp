// What the symbol-set module keeps once it has worked it out: the characters converted per
// pair, the pair tables read as one table of codes, a text converted in one run, and the
// character lengths per set. Each must give what working it out again gives.
#include <string>

#include "runtime/symset_buffers.h"
#include "runtime/tests/symset_testing.h"

namespace {

using SymSetTablesTest = SymSetTest;

std::string AllBytes() {
  std::string text;
  for (int b = 0; b < 256; ++b) text += static_cast<char>(b);
  return text;
}

// The character as SymSetConvertChar gives it, all three bytes.
std::string Char(SymSetId from, SymSetId to, std::string_view text) {
  char buffer[kSymSetCharBuffer];
  return std::string(SymSetConvertChar(from, to, text, buffer), kSymSetCharBuffer);
}

// The conversion of text into a destination of exactly kSymSetCharBuffer bytes, zeros
// where nothing was written: the work SymSetConvertChar remembers.
std::string Direct(SymSetId from, SymSetId to, std::string_view text) {
  char buffer[kSymSetCharBuffer] = {};
  SymSetConvert(from, to, text.data(), text.size(), buffer, sizeof buffer);
  return std::string(buffer, sizeof buffer);
}

// Each character of a single-byte set, converted the first time, remembered the second,
// and converted in one run with the others.
void CheckAllBytes(SymSetId from, SymSetId to) {
  std::string joined;
  for (int b = 0; b < 256; ++b) {
    const std::string ch(1, static_cast<char>(b));
    const std::string want = Direct(from, to, ch);
    EXPECT_EQ(ToHex(Char(from, to, ch)), ToHex(want)) << from << " to " << to << " byte " << b;
    EXPECT_EQ(ToHex(Char(from, to, ch)), ToHex(want)) << from << " to " << to << " byte " << b << ", again";
    std::string one = Convert(from, to, ch);
    if (to == kSymSetUnicodeBEBOM && b > 0) one.erase(0, 2);  // the mark starts the text only
    joined += one;
  }
  const std::string all = AllBytes();
  EXPECT_EQ(ToHex(Convert(from, to, all)), ToHex(joined)) << from << " to " << to;
  EXPECT_EQ(SymSetConvertedLength(from, to, all.data(), all.size()), joined.size()) << from << " to " << to;
}

// Byte tables, widening tables, the way through UTF-16, a missing pair, the Unicode forms
// and a user translation's overrides.
TEST_F(SymSetTablesTest, CharactersAndRunsOverAllBytes) {
  Init(ShippedKeyFile());
  const SymSetId pairs[][2] = {{5, 0}, {2, 108}, {5, 10}, {0, 5}, {2, 5}, {5, 999}, {40, 108}, {5, 117}, {6, 102}};
  for (const auto& p : pairs) CheckAllBytes(p[0], p[1]);
  Init(KeyFile("[Translate 5 to 0]\n0x41-0x5A=+32\n0x41=0x2A\n[Translate 5 to 6]\n0x80-0xFF=0x3F\n", "keys.ini"));
  CheckAllBytes(5, 0);
  CheckAllBytes(5, 6);
  EXPECT_EQ(Convert(5, 0, "ABZ"), "*bz");  // byte tables take the overrides in turn
}

// Multi-byte characters are remembered by their bytes; the copy option is part of what a
// remembered character stands for.
TEST_F(SymSetTablesTest, RememberedCharactersFollowTheirKey) {
  Init(ShippedKeyFile());
  const std::string texts[] = {Hex("E38182"), Hex("C3A9"), "A", Hex("E3"), Hex("EFBDB1 41")};
  for (int round = 0; round < 2; ++round)
    for (const std::string& t : texts) EXPECT_EQ(ToHex(Char(108, 10, t)), ToHex(Direct(108, 10, t.substr(0, 3)))) << ToHex(t);
  EXPECT_EQ(ToHex(Char(5, 999, "a")), "61 00 00");  // no translation: copied
  SymSetSetOptions(3, 0, 0);
  EXPECT_EQ(ToHex(Char(5, 999, "a")), "20 20 20");  // blanked, the whole destination
  SymSetSetOptions(3, 1, 0);
  EXPECT_EQ(ToHex(Char(5, 999, "a")), "61 00 00");
  EXPECT_EQ(SymSetMessagesOf(50).size(), 1u);
}

// A remembered character still needs the scratch buffers its conversion would take.
TEST_F(SymSetTablesTest, RememberedCharactersWithoutScratchBuffers) {
  Init(ShippedKeyFile());
  EXPECT_EQ(ToHex(Char(5, 108, "\xE9")), "C3 A9 00");
  std::vector<int> held;
  for (int e = SymSetBufGet(10); e >= 0; e = SymSetBufGet(10)) held.push_back(e);
  EXPECT_EQ(ToHex(Char(5, 108, "\xE9")), "00 00 00");
  EXPECT_EQ(ToHex(Char(5, 0, "\xE9")), "C5 00 00");  // a byte table needs none
  for (int e : held) SymSetBufRelease(e);
  EXPECT_EQ(ToHex(Char(5, 108, "\xE9")), "C3 A9 00");
}

// A user translation's table file and overrides are read once; the first override that
// holds a code decides it, the pairs come next, the default last.
TEST_F(SymSetTablesTest, UserPairTableLoadedOnce) {
  Init(KeyFile("[Translate 10 to 5]\nTablefile=sj.tbl\nDefaultChar=0x3F\n"
               "0x8140=0x5F\n0x8140-0x8141=0x2D\n0x41-0x43=+1\n0x42=0x7A\n",
               "keys.ini"));
  Write("sj.tbl", "Items:4\n8140 0020 8141 0021 0042 0062 0045 0065 \n");
  for (int round = 0; round < 3; ++round)
    EXPECT_EQ(ToHex(Convert(10, 5, Hex("8140 8141 41 42 44 45 8142"))), ToHex("_-BC?e?")) << round;
  int loads = 0;
  for (const auto& m : SymSetMessagesOf(100)) loads += m.text1 == "VORLKEYS: Loading 10 to 5 overrides.";
  EXPECT_EQ(loads, 1);
}

// A conversion that writes nothing counts as missing, and the same text then converts as a
// missing pair does: copied.
TEST_F(SymSetTablesTest, ConversionThatWritesNothing) {
  Init(KeyFile("[SymbolSet 200]\nDescription=Quad\nBytesPerCharacter=4\n[Translate 5 to 200]\n0x41=0x42\n", "keys.ini"));
  EXPECT_EQ(Convert(5, 200, "abc"), "abc");
  EXPECT_EQ(Convert(5, 200, "abc"), "abc");
  EXPECT_EQ(SymSetMessagesOf(50).size(), 1u);
}

// Character lengths are read from a table per set, made again for a new key file, where a
// user-defined set may appear.
TEST_F(SymSetTablesTest, CharacterLengthsFollowTheKeyFile) {
  Init(KeyFile("[Preferences]\n", "none.ini"));
  EXPECT_EQ(SymSetCharLen(200, 0x81), 1);
  EXPECT_EQ(SymSetCharLen(10, 0x81), 2);
  SymSetSetKeysFile(KeyFile("[SymbolSet 200]\nDescription=House\nBytesPerCharacter=12\nLeadByteRanges=0x81,0x9F\n", "user.ini"));
  EXPECT_EQ(SymSetCharLen(200, 0x81), 2);
  EXPECT_EQ(SymSetCharLen(200, 0x41), 1);
  EXPECT_EQ(SymSetNextChar(Hex("8141"), 200), 2u);
}

}  // namespace
