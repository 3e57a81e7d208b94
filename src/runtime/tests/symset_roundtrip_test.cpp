// Round trips of one-byte characters answered from a pair's table against the two whole
// conversions they stand for: every byte of every pair of shipped single-byte sets (and of
// UTF-8 to each of them), user translations with overrides, and the pairs that must keep
// going through the conversion (no direct translation, multi-byte sets, a table file that
// cannot be loaded, a missing translation and its report).
#include <set>

#include "runtime/symset_internal.h"
#include "runtime/symset_roundtrip.h"
#include "runtime/tests/symset_testing.h"

namespace {

using SymSetRoundTripTest = SymSetTest;

// The answer of the two conversions, as SymSetCharRoundTrips gave it before it had tables.
bool ByConversion(SymSetId from, SymSetId to, std::string_view ch) {
  std::string there, back;
  if (SymSetConvertAlloc(from, to, ch.data(), ch.size(), there) != 0) there.clear();
  if (SymSetConvertAlloc(to, from, there.data(), there.size(), back) != 0) back.clear();
  return back == ch;
}

// Asks for every byte of the pair twice (the first question makes the table) and compares
// each answer with the conversions'; gives whether the pair got a table. With onlyTabled,
// a pair that gets none after its first question is left there.
bool CheckEveryByte(SymSetId from, SymSetId to, const std::string& label, bool onlyTabled = false) {
  if (onlyTabled) {
    EXPECT_EQ(SymSetCharRoundTrips("A", from, to), ByConversion(from, to, "A")) << label << " " << from << " to " << to;
    if (!SymSetRoundTripHasTable(from, to)) return false;
  }
  for (int pass = 0; pass < 2; ++pass)
    for (int b = 0; b < 256; ++b) {
      const std::string ch(1, static_cast<char>(b));
      const bool got = SymSetCharRoundTrips(ch, from, to);
      EXPECT_EQ(got, ByConversion(from, to, ch)) << label << " " << from << " to " << to << " byte " << b;
    }
  return SymSetRoundTripHasTable(from, to);
}

TEST_F(SymSetRoundTripTest, ShippedPairsMatchTheConversion) {
  std::vector<SymSetId> singles;
  for (const SymSetInfo& s : SymSetBuiltins())
    if (s.encodingClass == kSymSetClassSingle && s.number >= 0) singles.push_back(s.number);
  std::vector<SymSetId> sources = singles;
  sources.push_back(kSymSetUTF8);

  std::set<std::pair<SymSetId, SymSetId>> tabled;
  for (SymSetId from : sources) {
    // Started afresh for each source, as a module decides a bounded number of pairs.
    SymSetTerm();
    Init(ShippedKeyFile());
    for (SymSetId to : singles)
      if (from != to && CheckEveryByte(from, to, "shipped", true)) tabled.insert({from, to});
  }

  // The built-in byte tables both ways, and UTF-8 to the sets with shipped tables both ways,
  // must be answered from tables; a pair through UTF-16 must not.
  struct Expect {
    SymSetId from, to;
    bool table;
  } expects[] = {
      {.from = 5, .to = 0, .table = true},  {.from = 0, .to = 5, .table = true},
      {.from = 2, .to = 40, .table = true}, {.from = 108, .to = 2, .table = true},
      {.from = 108, .to = 5, .table = true}, {.from = 108, .to = 66, .table = true},
      {.from = 5, .to = 6, .table = false}, {.from = 6, .to = 66, .table = false},
  };
  for (std::size_t i = 0; i < std::size(expects); ++i)
    EXPECT_EQ(tabled.count({expects[i].from, expects[i].to}) == 1, expects[i].table) << "case " << i;
}

TEST_F(SymSetRoundTripTest, UserTranslationsAndTheirOverrides) {
  // 5 and 6 have no built-in table: the key file's byte tables decide, one of them with
  // overrides that send two letters elsewhere and a range that shifts the digits.
  Init(KeyFile("[Translate 5 to 6]\n0x41=0x42\n0x30-0x39=+1\n[Translate 6 to 5]\n0x43=0x41\n"));
  EXPECT_TRUE(CheckEveryByte(5, 6, "user"));
  EXPECT_TRUE(CheckEveryByte(6, 5, "user"));
  struct Case {
    std::string ch;
    SymSetId from, to;
    bool survives;
  } cases[] = {
      {.ch = "A", .from = 5, .to = 6, .survives = false},  // A to B, B back to B
      {.ch = "C", .from = 6, .to = 5, .survives = false},  // C to A, A back to B
      {.ch = "9", .from = 5, .to = 6, .survives = false},  // 9 to :, : back to :
      {.ch = "Z", .from = 5, .to = 6, .survives = true},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(SymSetCharRoundTrips(cases[i].ch, cases[i].from, cases[i].to), cases[i].survives) << "case " << i;
}

TEST_F(SymSetRoundTripTest, PairsTheConversionKeeps) {
  struct Case {
    const char* keys;  // the key file's text; nullptr for the shipped one
    SymSetId from, to;
    std::size_t reports;  // code 50 messages after all questions, as the conversions give
  } cases[] = {
      {.keys = nullptr, .from = 5, .to = 10, .reports = 0},   // a double-byte target
      {.keys = nullptr, .from = 10, .to = 5, .reports = 0},   // a double-byte source
      // A UTF-8 lead byte alone (a character cut short) converts to nothing, and nothing
      // is reported as a missing translation.
      {.keys = nullptr, .from = 108, .to = 10, .reports = 1},
      // No translation either way: each way is reported once, and the text copied.
      {.keys = "[Preferences]\n", .from = 5, .to = 6, .reports = 2},
      // A table file that cannot be loaded: the byte table copies, as before.
      {.keys = "[Translate 5 to 6]\nTablefile=none.tbl\n[Translate 6 to 5]\nDefaultChar=0x3F\n",
       .from = 5,
       .to = 6,
       .reports = 0},
      {.keys = nullptr, .from = 5, .to = 999, .reports = 2},  // an unknown set
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SymSetTerm();
    SymSetMessages().clear();
    Init(cases[i].keys ? KeyFile(cases[i].keys, "keys" + std::to_string(i) + ".ini") : ShippedKeyFile());
    EXPECT_FALSE(CheckEveryByte(cases[i].from, cases[i].to, "case " + std::to_string(i))) << "case " << i;
    EXPECT_EQ(SymSetMessagesOf(50).size(), cases[i].reports) << "case " << i;
  }
}

TEST_F(SymSetRoundTripTest, ForgottenWithTheKeyFile) {
  Init(KeyFile("[Translate 5 to 6]\n0x41=0x42\n[Translate 6 to 5]\nDefaultChar=0x3F\n", "first.ini"));
  EXPECT_FALSE(SymSetCharRoundTrips("A", 5, 6));
  EXPECT_TRUE(SymSetRoundTripHasTable(5, 6));
  // A new key file may bring other translations: the pair is decided again once asked for.
  SymSetSetKeysFile(KeyFile("[Preferences]\n", "second.ini"));
  EXPECT_FALSE(SymSetRoundTripHasTable(5, 6));
  SymSetTerm();
  EXPECT_FALSE(SymSetRoundTripHasTable(5, 6));
}

}  // namespace
