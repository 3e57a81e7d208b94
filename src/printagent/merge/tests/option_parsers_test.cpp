#include "printagent/merge/option_parsers.h"

#include "runtime/symset.h"

#include "printagent/merge/tests/merge_fixture.h"

namespace {

using OptionParsers = MergeTest;

// message 0: nothing reported.
TEST_F(OptionParsers, ParseIntAndYesNo) {
  struct Case {
    const char* text;
    int (*parse)(std::string_view);
    int want;
    int message;
  } cases[] = {
      {"12", ParseInt, 12, 0},
      {"-5", ParseInt, -5, 0},
      {"+7", ParseInt, 7, 0},
      {"12x", ParseInt, 12, -193},
      {"", ParseInt, 0, -193},
      {"-", ParseInt, 0, 0},  // no character after the sign is a non-digit
      {"99999999999", ParseInt, 2147483647, 0},
      {"YES", ParseYesNo, 1, 0},
      {"on", ParseYesNo, 1, 0},
      {"No", ParseYesNo, 0, 0},
      {"off", ParseYesNo, 0, 0},
      {"maybe", ParseYesNo, 0, -194},
      {"", ParseYesNo, 0, -194},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    LogInit("t");
    EXPECT_EQ(cases[i].parse(cases[i].text), cases[i].want) << "case " << i;
    EXPECT_EQ(LastMessage(), cases[i].message) << "case " << i;
  }
}

TEST_F(OptionParsers, ParseYesNoDefault) {
  struct Case {
    const char* text;
    int def;
    int want;
    int message;
  } cases[] = {
      {"yes", 0, 1, 0},
      {"NO", 1, 0, 0},
      {"on", 0, 0, -280},
      {"perhaps", 1, 1, -280},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    LogInit("t");
    LogSetFile(Path("merge.log"));
    LogSetVerbosity(-1000);
    EXPECT_EQ(ParseYesNoDefault(cases[i].text, cases[i].def), cases[i].want) << "case " << i;
    EXPECT_EQ(LastMessage(), cases[i].message) << "case " << i;
  }
  // The default's word goes with the message.
  EXPECT_NE(LogText().find("perhaps"), std::string::npos);
  EXPECT_EQ(std::string(NVListGet(nullptr, "@P2")), "yes");
}

TEST_F(OptionParsers, ParseReal) {
  struct Case {
    const char* text;
    double want;
    int message;
  } cases[] = {
      {"1.5", 1.5, 0}, {"-2e3", -2000, 0}, {"3D2", 3, 0}, {".25", 0.25, 0}, {"1.5x", 1.5, -193},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    LogInit("t");
    EXPECT_DOUBLE_EQ(ParseReal(cases[i].text), cases[i].want) << "case " << i;
    EXPECT_EQ(LastMessage(), cases[i].message) << "case " << i;
  }
}

TEST_F(OptionParsers, ParseMacroNumber) {
  struct Case {
    const char* text;
    char type;
    int number;
    int message;
  } cases[] = {
      {"12P", 'P', 12, 0},    {"P", 'P', 77, 0},                     // the number is left as it was
      {"12Q", '-', 12, -217},                                        // the type is left as it was
      {"5t", 'T', 5, 0},      {"1234567890123", '-', 123456789, 0},  // nine characters at most
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    LogInit("t");
    char type = '-';
    int number = 77;
    ParseMacroNumber(cases[i].text, type, number);
    EXPECT_EQ(type, cases[i].type) << "case " << i;
    EXPECT_EQ(number, cases[i].number) << "case " << i;
    EXPECT_EQ(LastMessage(), cases[i].message) << "case " << i;
  }
}

TEST_F(OptionParsers, ParseNumberPair) {
  EXPECT_EQ(ParseNumberPair("3/4", 1, 2), std::make_pair(3, 4));
  EXPECT_EQ(ParseNumberPair("3", 1, 2), std::make_pair(3, 2));
  EXPECT_EQ(ParseNumberPair("/4", 1, 2), std::make_pair(1, 4));
  EXPECT_EQ(ParseNumberPair("", 1, 2), std::make_pair(1, 2));
}

TEST_F(OptionParsers, ParseLength) {
  struct Case {
    const char* text;
    int64_t want;
    int message;
  } cases[] = {
      {"2.54cm", 1000000, 0},  {"1in", 1000000, 0},  {"10mm", 393701, 0},  {"1", 1000000, 0},
      {"1 yd", 1000000, -109}, {"0.5 i", 500000, 0}, {"-1in", -999999, 0},  // + 0.5 then truncation toward
                                                                            // zero
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    LogInit("t");
    EXPECT_EQ(ParseLength(cases[i].text), cases[i].want) << "case " << i;
    EXPECT_EQ(LastMessage(), cases[i].message) << "case " << i;
  }
}

TEST_F(OptionParsers, DecodeEscapes) {
  struct Case {
    std::string text, want;
  } cases[] = {
      {"a\\tb", "atb"},   {"\\U+0041", "\\U+0041"},
      {"\\65", "A"},      {"\\0659", "A9"},
      {"\\,", ","},       {"\\\\", "\\"},
      {"end\\", "end\\"}, {"\\300", std::string(1, static_cast<char>(300 & 0xFF))},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    std::string t = cases[i].text;
    DecodeEscapes(t);
    EXPECT_EQ(t, cases[i].want) << "case " << i;
  }
}

// Texts are converted from the INI symbol set into the field symbol set; \U+XXXX names a
// Unicode character. Expected bytes (as iconv gives them): windows-1252 (set 5) E9 is
// e acute, C3 A9 in UTF-8; U+20AC is E2 82 AC.
TEST_F(OptionParsers, TranslateEscapedText) {
  // The translations through Unicode come with the shipped key file.
  SymSetInit((std::string(QV_SHARE_DIR) + "/VorlKeys.ini").c_str(), nullptr, 0, 1, 0);
  Job().IniSymSet = 5;
  Job().active.fieldsymbolset = 108;
  EXPECT_EQ(TranslateEscapedText("\xE9", 16), "\xC3\xA9");
  EXPECT_EQ(TranslateEscapedText("\\U+20AC", 16), "\xE2\x82\xAC");
  EXPECT_EQ(TranslateEscapedText("abcdef", 4), "abc");  // size counts the terminator
  Job().active.fieldsymbolset = -1;                     // none: copied as it is
  EXPECT_EQ(TranslateEscapedText("\xE9", 16), "\xE9");
  SymSetTerm();
}

}  // namespace
