// Conversion between sets: the built-in tables, the key file's translations, tables and
// overrides, the way through UTF-16, the Unicode forms, missing translations, and the
// single-character operations. Expected bytes of the code pages are those of the C
// library's iconv (see symset_iconv_test.cpp, which checks every table against it).
#include <algorithm>
#include <optional>
#include <utility>

#include "runtime/symset_buffers.h"
#include "runtime/tests/symset_testing.h"

namespace {

using SymSetConvertTest = SymSetTest;

struct ConvertCase {
  SymSetId from;
  SymSetId to;
  std::string in;
  std::string out;
};

void RunCases(const std::vector<ConvertCase>& cases) {
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const ConvertCase& c = cases[i];
    EXPECT_EQ(ToHex(Convert(c.from, c.to, c.in)), ToHex(c.out)) << "case " << i << ": " << c.from << " to " << c.to;
    EXPECT_EQ(SymSetConvertedLength(c.from, c.to, c.in.data(), c.in.size()), c.out.size()) << "case " << i;
  }
}

TEST_F(SymSetConvertTest, BuiltinTables) {
  Init("");
  RunCases({
      {5, 0, "AZaz09\xE9", "AZaz09\xC5"},  // é: WinLatin1 E9, Roman-8 C5
      {5, 2, "\xE9", "\x82"},
      {0, 5, "\xC5", "\xE9"},
      {0, 2, "\xC5", "\x82"},
      {2, 0, "\x82", "\xC5"},
      {40, 2, "\xC1\xF1", "A1"},            // EBCDIC letters and digits
      {2, 40, "A1", "\xC1\xF1"},
      {41, 2, "\xC1\x4F", "A!"},            // EBCDIC 500 has '!' at 4F
      {40, 0, "\x51", "\xC5"},
      {8, 0, "\xE9", "\xC5"},
      {5, 0, "\x80", "\xFF"},               // the euro sign: Roman-8 has none, so its substitute
      {2, 5, "\xDB", "\x95"},               // a full block: WinLatin1 has none
      {5, 2, "\x80", "\xDB"},
      {0, 2, "\xFF", "\xFF"},               // Roman-8 FF is undefined
  });
}

TEST_F(SymSetConvertTest, Overrides) {
  Init(KeyFile("[Translate 5 to 0]\n"
               "0x41=0x61\n"
               "65-90=+32\n"
               "0x30-0x32=0x2A\n"
               "0x33=U+0041\n"
               "0x34-=0x2B\n"
               "DefaultChar=0x3F\n"
               "[Translate 0 to 5]\n"
               "Tablefile=r8.tbl\n"
               "0xC5=-1\n",
               "keys.ini"));
  Write("r8.tbl", "Items:1\n0041 005A \n");
  RunCases({
      {5, 0, "ABZ0123456\xE9", "abz***3456\xC5"},  // "0x34-" names no range
      {0, 5, "AB\xC5", "ZB\xC4"},  // the table file's pair; C5 shifted by -1
  });
  Convert(5, 0, "A");
  std::vector<std::string> loading;
  for (const auto& m : SymSetMessagesOf(100))
    if (m.text1.find("overrides") != std::string::npos) loading.push_back(m.text1);
  EXPECT_EQ(loading, (std::vector<std::string>{"VORLKEYS: Loading 5 to 0 overrides.",
                                               "VORLKEYS: Loading 0 to 5 overrides."}));
}

TEST_F(SymSetConvertTest, MissingTranslation) {
  Init("");
  for (int i = 0; i < 3; ++i) EXPECT_EQ(Convert(5, 20, "abc"), "abc") << i;
  ASSERT_EQ(SymSetMessagesOf(50).size(), 1u);
  EXPECT_EQ(SymSetMessagesOf(50)[0].text1, "WinLatin1");
  EXPECT_EQ(SymSetMessagesOf(50)[0].text2, "Hangeul");
  EXPECT_EQ(SymSetMessagesOf(50)[0].level, 2);
  EXPECT_FALSE(SymSetCanConvert(5, 20));

  // With the copy option off the whole destination is blanked.
  Init("", 0);
  char out[6] = {'x', 'x', 'x', 'x', 'x', 'x'};
  ASSERT_EQ(SymSetConvert(5, 20, "abc", 3, out, sizeof out), out);
  EXPECT_EQ(std::string(out, sizeof out), "      ");
  EXPECT_EQ(SymSetConvertedLength(5, 20, "abc", 3), 3u);

  // The known-missing list holds 512 pairs; beyond it a pair is reported every time.
  Init("");
  SymSetMessages().clear();
  for (int round = 0; round < 2; ++round)
    for (SymSetId to = 1000; to < 1600; ++to) Convert(5, to, "a");
  // 5 to 102 holds one entry (looked up for the way through UTF-16), 511 targets the rest;
  // the other 89 are reported by each of the two runs (length, conversion) of every call.
  EXPECT_EQ(SymSetMessagesOf(50).size(), 511u + 2 * 2 * 89u);
}

TEST_F(SymSetConvertTest, ThroughUnicode) {
  Init(ShippedKeyFile());
  RunCases({
      {5, 10, "A\xA7", "A\x81\x98"},  // § is 8198 in Shift-JIS
      {10, 5, "\x81\x98" "B", "\xA7" "B"},
      {2, 60, "\x82", "\xE9"},        // PC-850 to WinLatin2
      {5, 10, "\xE9", "?"},           // Shift-JIS has no é: the target's substitute
      {10, 108, Hex("82A0 41 B1"), Hex("E38182 41 EFBDB1")},
      {108, 10, Hex("E38182 41 EFBDB1"), Hex("82A0 41 B1")},
      {5, 108, "\xE9\x80", Hex("C3A9 E282AC")},
      {108, 5, Hex("C3A9 E282AC"), "\xE9\x80"},
      {13, 108, Hex("2422"), Hex("E38182")},
      {40, 5, "\xC1\x51", "A\xE9"},
  });
  EXPECT_TRUE(SymSetCanConvert(5, 10));
  EXPECT_TRUE(SymSetCanConvert(108, 20));
  EXPECT_TRUE(SymSetMessagesOf(50).empty());
  EXPECT_TRUE(SymSetMessagesOf(10).empty());
}

TEST_F(SymSetConvertTest, SymbolicNeverGoesThroughUnicode) {
  Init(KeyFile("[Translate 7 to 102]\nDefaultChar=0x41\n"
               "[Translate 6 to 102]\nDefaultChar=0x42\n"
               "[Translate 102 to 5]\nTablefile=to5.tbl\n"));
  Write("to5.tbl", "Items:2\n0041 0041 0042 0042 \n");
  EXPECT_EQ(Convert(6, 5, "x"), "B");
  EXPECT_EQ(Convert(7, 5, "x"), "x");
  EXPECT_TRUE(SymSetCanConvert(6, 5));
  EXPECT_FALSE(SymSetCanConvert(7, 5));
  ASSERT_EQ(SymSetMessagesOf(50).size(), 1u);
  EXPECT_EQ(SymSetMessagesOf(50)[0].text1, "Symbolic");
}

TEST_F(SymSetConvertTest, UnicodeForms) {
  Init("");
  RunCases({
      {108, 117, "AB", Hex("FEFF 0041 0042")},
      {108, 118, "AB", Hex("FFFE 4100 4200")},
      {118, 102, Hex("FFFE 4100 4200"), Hex("0041 0042")},
      {118, 102, Hex("4100"), Hex("0041")},           // no mark to drop
      {117, 118, Hex("FEFF 00E9"), Hex("FFFE E900")},
      {103, 108, Hex("4100 E900"), "A\xC3\xA9"},
      {102, 103, Hex("0041 00"), Hex("4100")},        // an odd last byte has no unit
      {102, 107, Hex("00E9 002B 0041"), "+AOk-+-A"},
      {107, 102, "+AOk-+-A", Hex("00E9 002B 0041")},
      {107, 102, "+AGF-", "+AGF-"},                   // does not decode: taken as it is
      {108, 102, Hex("41 F09F9880 42"), Hex("0041 0020 0042")},  // a four-byte sequence: one blank
      {108, 108, "\xFF\xFE", "\xFF\xFE"},
      {5, -2, Hex("01 02 03 FF"), "*%**"},
  });
}

TEST_F(SymSetConvertTest, Arguments) {
  Init("");
  char out[4] = {};
  EXPECT_EQ(SymSetConvert(5, 0, nullptr, 3, out, 4), nullptr);
  EXPECT_EQ(SymSetConvert(5, 0, "abc", 0, out, 4), nullptr);
  EXPECT_EQ(SymSetConvert(5, 0, "abc", 3, nullptr, 4), nullptr);
  EXPECT_EQ(SymSetConvert(5, 0, "abc", 3, out, 0), nullptr);
  std::string s = "left";
  EXPECT_EQ(SymSetConvertAlloc(5, 0, "", 0, s), 0);
  EXPECT_TRUE(s.empty());
  EXPECT_EQ(SymSetConvertAlloc(5, 0, nullptr, 3, s), -99);
  EXPECT_EQ(SymSetConvertedLength(5, 0, "abc", 0), 0u);

  // A destination that is too short cuts the text, never a character.
  Init(ShippedKeyFile());
  char cut[3] = {'x', 'x', 'x'};
  ASSERT_EQ(SymSetConvert(102, 10, Hex("3042 3044").data(), 4, cut, sizeof cut), cut);
  EXPECT_EQ(ToHex(std::string(cut, 3)), "82 A0 78");
  ASSERT_EQ(SymSetConvert(5, 5, "abc", 3, cut, 2), cut);
  EXPECT_EQ(std::string(cut, 2), "ab");
}

TEST_F(SymSetConvertTest, UserTranslations) {
  Init(KeyFile("[Translate 10 to 5]\nTablefile=sj.tbl\nDefaultChar=0x3F\n0x42=0x5A\n"
               "[Translate 5 to 10]\nTablefile=ls.tbl\nDefaultChar=0x8148\n"
               "[Translate 5 to 6]\n0xE9=0x82\n"
               "[Translate 20 to 5]\nTablefile=nothere.tbl\n"
               "[Translate 35 to 5]\nTablefile=bad.tbl\n"
               "[Translate 102 to 108]\nDefaultChar=0x41\n"
               "[Translate 6 to 102]\nTablefile=gone.tbl\n"
               "[Translate 102 to 20]\nTablefile=gone.tbl\n",
               "keys.ini"));
  Write("sj.tbl", "Items:3\n8140 0020 82A0 0061 0041 0041 \n");
  Write("ls.tbl", "Items:2\n0041 0041 00A7 8198 \n");
  Write("bad.tbl", "Items:2\n8140 0020 GGGG 0041 \n");
  RunCases({
      {10, 5, Hex("8140 82A0 41 42 43"), " aAZ?"},         // pairs, an override, the default
      {5, 10, "A\xA7x", Hex("41 8198 8148")},             // single-byte to double-byte
      {5, 6, "\xE9" "a", "\x82" "a"},                     // identity table with an override
      {20, 5, Hex("B0A1"), Hex("B0A1")},                  // its table file is missing: unchanged
      {35, 5, Hex("B0A1"), Hex("B0A1")},                  // its table file is refused: unchanged
      {102, 108, Hex("00E9"), "\xC3\xA9"},                // the forms pass through 102 regardless
      {6, 108, "A\x82", Hex("41 C282")},                  // a byte table not loaded widens each byte
      {108, 20, "\xC3\xA9", "\xC3\xA9"},                  // a pair table not loaded: the text as it came
  });
  auto opens = SymSetMessagesOf(10);
  ASSERT_EQ(opens.size(), 4u);
  EXPECT_EQ(opens[0].text1, "nothere.tbl");
  EXPECT_EQ(opens[1].text1, "bad.tbl");
  EXPECT_NE(opens[1].text2.find("pair 2 of 2"), std::string::npos) << opens[1].text2;
  EXPECT_EQ(opens[2].text1, "gone.tbl");
  // A translation that failed counts as missing from then on.
  EXPECT_FALSE(SymSetCanConvert(20, 5));
  EXPECT_EQ(Convert(20, 5, "x"), "x");
  EXPECT_EQ(SymSetMessagesOf(10).size(), 4u);  // not loaded again
  // A double-byte default character of a double-byte target is written as two bytes.
  char r[kSymSetReplacementBuffer];
  std::size_t n = SymSetGetReplacementChar(5, 10, r);
  EXPECT_EQ(ToHex(std::string(r, n)), "81 48");
}

TEST_F(SymSetConvertTest, SingleCharacters) {
  Init(ShippedKeyFile());
  char buf[kSymSetCharBuffer];
  EXPECT_EQ(ToHex(std::string(SymSetConvertChar(10, 108, Hex("82A0 41"), buf), 3)), "E3 81 82");
  EXPECT_EQ(ToHex(std::string(SymSetConvertChar(108, 10, Hex("E38182 41"), buf), 3)), "82 A0 00");
  EXPECT_EQ(ToHex(std::string(SymSetConvertChar(5, 0, "", buf), 3)), "00 00 00");
  EXPECT_EQ(ToHex(std::string(SymSetConvertChar(102, 5, Hex("00E9"), buf), 3)), "E9 00 00");

  struct CanCase {
    SymSetId from, to;
    bool can;
  } cans[] = {{5, 0, true},     {5, 5, true},     {5, 10, true},  {108, 103, true}, {10, 13, true},
              {7, 10, false},   {5, 121, false},  {999, 5, false}, {5, -2, true},   {117, 102, true}};
  for (std::size_t i = 0; i < std::size(cans); ++i)
    EXPECT_EQ(SymSetCanConvert(cans[i].from, cans[i].to), cans[i].can) << "case " << i;

  struct ReplacementCase {
    SymSetId from, to;
    std::string want;
  } replacements[] = {
      {5, 0, "\xFF"},           {0, 5, "\x95"},       {5, 108, Hex("EFBFBD")}, {5, 20, "?"},
      {10, 13, Hex("2176")},    {102, 10, "?"},       {5, 118, Hex("FDFF")},   {999, 5, " "},
  };
  for (std::size_t i = 0; i < std::size(replacements); ++i) {
    char r[kSymSetReplacementBuffer];
    std::size_t n = SymSetGetReplacementChar(replacements[i].from, replacements[i].to, r);
    EXPECT_EQ(ToHex(std::string(r, n)), ToHex(replacements[i].want)) << "case " << i;
  }

  struct TripCase {
    std::string text;
    SymSetId from, to;
    bool survives;
  } trips[] = {{"\xE9", 5, 0, true},   {"\x80", 5, 0, false}, {"\x80", 5, 5, true},
               {Hex("82A0"), 10, 108, true}, {"\xE9", 5, 10, false}, {"\xE9x", 5, 40, true}};
  for (std::size_t i = 0; i < std::size(trips); ++i)
    EXPECT_EQ(SymSetCharRoundTrips(trips[i].text, trips[i].from, trips[i].to), trips[i].survives) << "case " << i;
}

TEST_F(SymSetConvertTest, FindSetForChar) {
  std::string keys = KeyFile(
      "[Translate 5 to 100]\nDefaultChar=0x3F\n0x80=0x41\n[Translate 100 to 5]\nDefaultChar=0x3F\n"
      "[Translate 5 to 121]\nDefaultChar=0x3F\n0x80=0x41\n[Translate 121 to 5]\nDefaultChar=0x3F\n",
      "find.ini");
  struct Case {
    std::string text;
    std::vector<SymSetId> candidates;
    int third;
    SymSetId want;
  } cases[] = {
      {"\xE9", {6, 0, -1}, 0, 0},        // 6 has no translation here; 0 gives it back unchanged
      {"\x80", {0, 2, -1}, 0, -1},       // both give their substitute
      {"\x80", {100, 0, -1}, 0, 100},    // 'A' is no substitute: the provisional answer
      {"\x80", {121, 100, -1}, 0, -1},   // an override set ends the search
      {"\x80", {121, 100, -1}, 1, 121},  // unless the third option lets it go on
      {"\xE9", {121, 0, -1}, 0, 121},
      {"\xE9", {-1}, 0, -1},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    Init(keys, 1, cases[i].third);
    SymSetSetOptions(2, 1, cases[i].third);
    EXPECT_EQ(SymSetFindSetForChar(cases[i].text, 5, cases[i].candidates.data()), cases[i].want) << "case " << i;
    SymSetOptions o = SymSetGetOptions();
    EXPECT_EQ(o.level, 2) << "case " << i;
    EXPECT_EQ(o.copyUnchanged, 1) << "case " << i;
  }

  Init(ShippedKeyFile());
  SymSetId candidates[] = {0, 2, 6, 40, 20, 10, -1};
  SymSetId result[std::size(candidates)];
  EXPECT_EQ(SymSetFindSetsForChar("\xE9", 5, candidates, result), 4);
  EXPECT_EQ(std::vector<SymSetId>(result, result + 5), (std::vector<SymSetId>{0, 2, 6, 40, -1}));
}

TEST_F(SymSetConvertTest, ScratchBuffersRunOut) {
  Init(ShippedKeyFile());
  std::vector<int> held;
  for (int i = 0; i < 64; ++i) {
    held.push_back(SymSetBufGet(10));
    ASSERT_GE(held.back(), 0) << i;
  }
  EXPECT_EQ(SymSetBufGet(10), -1);
  char out[8];
  // Converting into UTF-8 needs a buffer for the UTF-16 in between.
  EXPECT_EQ(SymSetConvert(5, 108, "abc", 3, out, sizeof out), nullptr);
  std::string s;
  EXPECT_EQ(SymSetConvertAlloc(5, 108, "abc", 3, s), -99);
  EXPECT_EQ(SymSetConvert(5, 0, "abc", 3, out, sizeof out), out);  // a byte table needs none
  for (int e : held) SymSetBufRelease(e);
  EXPECT_EQ(Convert(5, 108, "abc"), "abc");
}

}  // namespace

namespace {

// The printable ASCII characters, as the print agent asks about a pair.
std::string PrintableAsciiText() {
  std::string s;
  for (char c = 32; c <= 126; ++c) s += c;
  return s;
}

// Where the tables answer whether a pair keeps printable ASCII, they answer as the
// conversion of those characters does, for each set with a translation to and from 102
// in the shipped key file, into UTF-8 and out of it, and for key files whose overrides
// change a letter on either side.
TEST_F(SymSetConvertTest, TableAnswerOfPrintableAsciiIsTheConversions) {
  const std::string ascii = PrintableAsciiText();
  struct KeyCase {
    std::string keys;  // empty: the shipped key file
    std::vector<SymSetId> sets;
    std::vector<std::pair<SymSetId, SymSetId>> answered;  // pairs that answer from their table
  };
  const KeyCase cases[] = {
      {.keys = "",
       .sets = {0, 2, 5, 6, 8, 10, 13, 14, 20, 30, 35, 36, 37, 40, 41, 50, 51, 60, 61, 63, 64, 65, 66, 67, 86},
       .answered = {{0, kSymSetUTF8}, {kSymSetUTF8, 2}, {2, kSymSetUTF8}, {40, kSymSetUTF8}, {kSymSetUTF8, 40}}},
      {.keys = "[Translate 0 to 102]\nTablefile=a.tbl\n0x41=0x42\n"
               "[Translate 102 to 2]\nTablefile=a.tbl\n0x7A=0x5A\n",
       .sets = {0, 2},
       .answered = {{0, kSymSetUTF8}, {kSymSetUTF8, 2}}},
  };
  for (std::size_t k = 0; k < std::size(cases); ++k) {
    if (cases[k].keys.empty()) {
      Init(ShippedKeyFile());
    } else {
      Write("a.tbl", "Items:1\n0041 0041 \n");
      Init(KeyFile(cases[k].keys, "keys.ini"));
    }
    for (SymSetId set : cases[k].sets) {
      for (const auto& [from, to] : {std::pair{set, kSymSetUTF8}, std::pair{kSymSetUTF8, set}}) {
        const std::optional<bool> answer = SymSetKeepsPrintableAscii(from, to);
        const bool mustAnswer = std::find(cases[k].answered.begin(), cases[k].answered.end(),
                                          std::pair{from, to}) != cases[k].answered.end();
        if (mustAnswer) {
          EXPECT_TRUE(answer.has_value()) << "key case " << k << ": " << from << " to " << to;
        }
        if (!answer) continue;
        EXPECT_EQ(*answer, Convert(from, to, ascii) == ascii) << "key case " << k << ": " << from << " to " << to;
      }
    }
  }
  // Pairs the tables do not answer: no UTF-8 side, UTF-8 with another Unicode form.
  Init(ShippedKeyFile());
  for (const auto& [from, to] : {std::pair{0, 2}, std::pair{kSymSetUTF8, kSymSetUnicode},
                                 std::pair{kSymSetUnicode, kSymSetUTF8}, std::pair{kSymSetUTF8, kSymSetBytes}})
    EXPECT_FALSE(SymSetKeepsPrintableAscii(from, to).has_value()) << from << " to " << to;
}

}  // namespace
