// Translation table files: the format as read, files that are refused, and where a table
// file is looked for.
#include <cstdio>
#include <filesystem>

#include "runtime/symset_tablefile.h"
#include "runtime/tests/symset_testing.h"

namespace {

using SymSetTableFileTest = SymSetTest;

std::string Pairs(const std::vector<SymSetPair>& pairs) {
  std::string out;
  char buf[16];
  for (const auto& p : pairs) {
    std::snprintf(buf, sizeof buf, "%s%04X>%04X", out.empty() ? "" : " ", p.source, p.target);
    out += buf;
  }
  return out;
}

TEST_F(SymSetTableFileTest, Parse) {
  struct Case {
    std::string text;
    std::string pairs;  // sorted, one per source; "" with error set when refused
    const char* error;  // part of the reason, nullptr when read
  } cases[] = {
      // As the translation table utility writes it.
      {"Items:3\n8140 3000 0041 0041 00E9 0082 \n", "0041>0041 00E9>0082 8140>3000", nullptr},
      // The same source twice keeps the smaller target.
      {"Items:3\n8140 3001 8140 3000 0020 0020 \n", "0020>0020 8140>3000", nullptr},
      // In order already (as the shipped tables are), and in order but for a repeat.
      {"Items:3\n0020 0020 0041 0061 8140 3000\n", "0020>0020 0041>0061 8140>3000", nullptr},
      {"Items:3\n0020 0020 0041 0062 0041 0061\n", "0020>0020 0041>0061", nullptr},
      {"Items:2\r\n41 61\r\nff FFFF\r\n", "0041>0061 00FF>FFFF", nullptr},  // CR LF, one pair a line
      {"Items:0\n", "", nullptr},
      {"Items:1\n0 0", "0000>0000", nullptr},
      {"Items:1\n0041 0042 trailing words are not read\n", "0041>0042", nullptr},
      {"Items: 2\n1 2 3 4\n", "0001>0002 0003>0004", nullptr},
      {"", "", "the first line"},
      {"Items:\n0041 0042\n", "", "the first line"},
      {"items:1\n0041 0042\n", "", "the first line"},
      {"Items:-1\n0041 0042\n", "", "the first line"},
      {"Items:99999999999999999999\n", "", "the first line"},
      {"Items:1000\n0041 0042\n", "", "the first line"},  // more than the file can hold
      {"Items:3\n0041 0042 0043 0044\n", "", "pair 3 of 3"},
      {"Items:2\n0041 0042 0043\n", "", "pair 2 of 2"},
      {"Items:1\n10041 0042\n", "", "pair 1 of 1"},  // five digits
      {"Items:1\nGGGG 0042\n", "", "pair 1 of 1"},
      {"Items:1\n0x41 0042\n", "", "pair 1 of 1"},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    std::vector<SymSetPair> pairs;
    std::string error;
    bool ok = SymSetParseTableFile(cases[i].text, pairs, error);
    EXPECT_EQ(ok, cases[i].error == nullptr) << "case " << i << ": " << error;
    EXPECT_EQ(Pairs(pairs), cases[i].pairs) << "case " << i;
    if (cases[i].error) {
      EXPECT_NE(error.find(cases[i].error), std::string::npos) << "case " << i << ": " << error;
    }
  }
}

// Pairs of four digits with one white-space character before each code are read by a
// shorter road; every white-space character doubled sends them down the general one, which
// must answer the same, refusals and the pair they name included.
TEST_F(SymSetTableFileTest, PairsOfFourDigitsReadAsAnyOther) {
  std::string shipped = "Items:256\n";
  for (int b = 0; b < 256; ++b) {
    char pair[16];
    std::snprintf(pair, sizeof pair, "%04X %04x ", b, 0xFF00 + b);
    shipped += pair;
  }
  const std::string texts[] = {
      shipped,
      "Items:2\n0041 0042\n00e9 00E9\n",
      "Items:1\n0041 0042",          // the end right after the target
      "Items:1\n0041\t0042\r\n",
      "Items:2\n0041 0042 FFFF ffff",
      "Items:1\n0041 00425\n",       // a fifth digit
      "Items:1\n0041 004G\n",
      "Items:1\n0041 0042x\n",
      "Items:1\n004 00421\n",
      "Items:2\n0041 00420043 0044\n",
      "Items:1\n0041 004",
      "Items:2\n0041 0042 0043 0044\v",
  };
  for (std::size_t i = 0; i < std::size(texts); ++i) {
    std::string doubled;
    for (char c : texts[i]) {
      doubled += c;
      if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v') doubled += c;
    }
    std::vector<SymSetPair> fast, general;
    std::string fastError, generalError;
    const bool fastOk = SymSetParseTableFile(texts[i], fast, fastError);
    const bool generalOk = SymSetParseTableFile(doubled, general, generalError);
    EXPECT_EQ(fastOk, generalOk) << "case " << i;
    EXPECT_EQ(Pairs(fast), Pairs(general)) << "case " << i;
    EXPECT_EQ(fastError, generalError) << "case " << i;
  }
}

TEST_F(SymSetTableFileTest, WhereTablesAreFound) {
  Write("keys/VorlKeys.ini", "[Preferences]\n");
  Write("keys/inkeydir.tbl", "Items:1\n0041 0042 \n");
  Write("keys/deep/base.tbl", "Items:1\n0041 0043 \n");
  Write("keys/base.tbl", "Items:1\n0041 0044 \n");
  Write("here.tbl", "Items:1\n0041 0045 \n");
  Write("keys/bad.tbl", "Items:3\n0041 0042 0043 \n");
  // Larger than any table can be: refused before it is parsed (a sparse file, so cheap).
  std::filesystem::resize_file(Write("keys/huge.tbl", "Items:1\n0041 0042 \n"), kSymSetMaxTableFile + 1);
  Init(Path("keys/VorlKeys.ini"));
  std::string keyDir = Path("keys/");
  struct Case {
    std::string name;
    const char* pairs;
    std::string foundAs;  // the name reported as loaded; "" when it fails
  } cases[] = {
      {"here.tbl", "0041>0045", "here.tbl"},                                  // as named
      {"inkeydir.tbl", "0041>0042", keyDir + "inkeydir.tbl"},                 // the key file's directory
      {"deep/base.tbl", "0041>0043", keyDir + "deep/base.tbl"},
      {"elsewhere\\base.tbl", "0041>0044", keyDir + "base.tbl"},              // its base name there
      {"INKEYDIR.TBL", "0041>0042", keyDir + "inkeydir.tbl"},                 // any case
      {"missing.tbl", "", ""},
      {"bad.tbl", "", ""},
      {"huge.tbl", "", ""},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SymSetMessages().clear();
    std::vector<SymSetPair> pairs;
    bool ok = SymSetLoadTableFile(cases[i].name, 5, 0, pairs);
    EXPECT_EQ(ok, !cases[i].foundAs.empty()) << "case " << i;
    EXPECT_EQ(Pairs(pairs), cases[i].pairs) << "case " << i;
    if (ok) {
      ASSERT_EQ(SymSetMessagesOf(100).size(), 1u) << "case " << i;
      EXPECT_EQ(SymSetMessagesOf(100)[0].text1,
                "VORLKEYS: Loaded tablefile (" + cases[i].foundAs + ") for 5 to 0 translation.")
          << "case " << i;
    } else {
      ASSERT_EQ(SymSetMessagesOf(10).size(), 1u) << "case " << i;
      SymSetMessage m = SymSetMessagesOf(10)[0];
      EXPECT_EQ(m.level, 1) << "case " << i;
      if (cases[i].name == "missing.tbl") {
        EXPECT_EQ(m.text1, "missing.tbl") << "case " << i;
        EXPECT_EQ(m.text2, keyDir) << "case " << i;
      } else if (cases[i].name == "bad.tbl") {
        EXPECT_EQ(m.text1, keyDir + "bad.tbl") << "case " << i;
        EXPECT_NE(m.text2.find("pair 2 of 3"), std::string::npos) << "case " << i << ": " << m.text2;
      } else {
        EXPECT_NE(m.text2.find("larger than"), std::string::npos) << "case " << i << ": " << m.text2;
      }
    }
  }
}

}  // namespace
