/*
 * Checks how record layouts turn flat data records into command lines such as "^fd 0", a tab and
 * the value. FieldSeqCommand takes layouts, keys and, with code 0, the record itself;
 * NextFieldFromRecord then gives one generated line for each call until it returns -117. Layouts
 * and the count of fields already filled live on between calls, so the order of commands within a
 * test matters. The number after "^fd" is the field's index on the page built by the test.
 */
#include "printagent/merge/field_sequences.h"

#include <string>
#include <vector>

#include "printagent/merge/commands.h"
#include "printagent/merge/data_input.h"
#include "printagent/merge/datastream_steps.h"
#include "printagent/merge/string_pool.h"
#include "printagent/merge/tests/merge_fixture.h"

namespace {

// Gives each test an empty set of layouts and known prefix, comma and quote characters. Layouts
// are freed on both sides of a test, so none reaches the next one.
class FieldSeqTest : public MergeTest {
 protected:
  void SetUp() override {
    MergeTest::SetUp();
    FreeAllFieldSeqs();
    // This assignment replaces all of the active settings, so it has to come before the three
    // characters are set.
    Job().active = Job().def;
    Job().active.prefixchar = '^';
    Job().active.comma = ',';
    Job().active.quote = '"';
  }
  void TearDown() override {
    FreeAllFieldSeqs();
    MergeTest::TearDown();
  }
  // One page whose fields carry these names (kind 16 for names ending in '!').
  static void Page(const std::vector<std::string>& names) {
    FormPage p;
    for (std::string n : names) {
      FormField f;
      if (!n.empty() && n.back() == '!') {
        n.pop_back();
        f.kind = 16;
      }
      f.nameId = StrPoolIntern(n.c_str());
      p.fields.push_back(f);
    }
    p.fieldCount = static_cast<int32_t>(p.fields.size());
    p.fieldsLoaded = true;
    Job().formpages = {p};
    Job().curpage = 0;
  }
  // Every generated line of the record, then "end" or "error N".
  static std::vector<std::string> Lines(const std::string& record) {
    std::vector<std::string> out;
    // A record that is refused yields a single "error N" entry, and no lines are asked for.
    if (int r = FieldSeqCommand(0, record.c_str()); r != 0) return {"error " + std::to_string(r)};
    // The bound makes a sequence that never ends fail on a wrong list instead of hanging the test.
    for (int guard = 0; guard < 20; ++guard) {
      std::string line;
      const int r = NextFieldFromRecord(line);
      if (r == -117) {
        out.push_back("end");
        return out;
      }
      if (r != 0) {
        out.push_back("error " + std::to_string(r));
        return out;
      }
      out.push_back(line);
    }
    return out;
  }
  static FormStepTable Steps() {
    FormStepTable t = DefaultFormSteps();
    // Starting a form is replaced by a step that just succeeds, so the tests need no form file.
    t.EnsureFormStarted = [](const char*, int) { return 0; };
    return t;
  }
};

TEST_F(FieldSeqTest, FixedColumnsCommaValuesAndKeys) {
  ScopedFormSteps steps(Steps());
  Page({"NAME", "ADDR", "CITY", "A", "B", "C", "TYPE", "RAW!"});
  // NAME fills 10 + 10 = 20 bytes, ADDR 9 + 21 = 30, then come 5 bytes of filler. CITY may take 15
  // but the record ends after 11, which is accepted.
  const std::string rec = std::string("John Smith").append(10, ' ') + std::string("1 Main St").append(21, ' ') +
                          "XXXXX" + "Springfield";
  // In case 1 TOTAL takes 3 bytes from column 5, "123", and CITY goes on at column 8 with "ab". In
  // case 4 the layout "two" is chosen; its CITY covers the five bytes " xPar" and loses the
  // leading blank. In case 6 the two 0x01 bytes themselves come out as blanks, so A holds five. In
  // case 7 the unknown GONE still uses up its two bytes, which is why A gets "ab".
  struct Case {
    std::vector<std::pair<int, std::string>> commands;
    std::string record;
    std::vector<std::string> want;
  } cases[] = {
      {{{kCmdRecord, "addr NAME 20 ADDR 30 FILLER 5 CITY 15"}},
       rec,
       {"^fd 0    \tJohn Smith", "^fd 1    \t1 Main St", "^fd 2    \tSpringfield", "end"}},
      // A start column moves the next column; a marked name is a global value.
      {{{kCmdRecord, "S *TOTAL 3 5 CITY 2"}}, "....123ab", {"^gd TOTAL\t123", "^fd 2    \tab", "end"}},
      {{{kCmdRecord, "csv A B C"}}, "x, \"a,b\" ,\"say \"\"hi\"\"\"", {"^fd 3    \tx", "^fd 4    \ta,b",
                                                                     "^fd 5    \tsay \"\"hi\"\"", "end"}},
      // ^continue adds to the current layout; a command entry produces its text.
      {{{kCmdRecord, "c A 2"}, {kCmdContinue, "^comment 7 B 1"}}, "xyz", {"^fd 3    \txy", "^COMMENT 7",
                                                                           "^fd 4    \tz", "end"}},
      {{{kCmdRecord, "one TYPE 1 NAME 5"}, {kCmdKey, "type A"}, {kCmdRecord, "two TYPE 1 CITY 5"},
        {kCmdKey, "TYPE \"B x\" C"}},
       "B xParis",
       {"^fd 6    \tB", "^fd 2    \txPar", "end"}},
      {{{kCmdRecord, "one TYPE 1 NAME 5"}, {kCmdKey, "type A"}, {kCmdRecord, "two TYPE 1 CITY 5"},
        {kCmdKey, "TYPE B"}},
       "AParis",
       {"^fd 6    \tA", "^fd 0    \tParis", "end"}},
      // Blanks between bytes 0x01 survive; a field of kind 16 keeps its blanks.
      {{{kCmdRecord, "v A 5 RAW 4"}}, "\x01   \x01 ab ", {"^fd 3    \t     ", "^fd 7    \t ab ", "end"}},
      // A name the page does not have is passed over.
      {{{kCmdRecord, "m GONE 2 A 2"}}, "12ab", {"^fd 3    \tab", "end"}},
      {{{kCmdRecord, "e"}}, "x", {"error -116"}},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    // Layouts pile up otherwise, and a record could be matched against one left by an earlier
    // case.
    FreeAllFieldSeqs();
    for (const auto& [code, text] : cases[i].commands) ASSERT_EQ(FieldSeqCommand(code, text.c_str()), 0) << i;
    EXPECT_EQ(Lines(cases[i].record), cases[i].want) << "case " << i;
  }
  EXPECT_TRUE(Reported(119));
}

TEST_F(FieldSeqTest, FullPageEjectsAndFillsTheNextPage) {
  ScopedFormSteps steps(Steps());
  // V stands at index 0 and index 2, so a page has room for two records; the third needs an eject
  // first.
  Page({"V", "W", "V"});
  ASSERT_EQ(FieldSeqCommand(kCmdRecord, "r V 2"), 0);
  EXPECT_EQ(Lines("aa"), (std::vector<std::string>{"^fd 0    \taa", "end"}));
  EXPECT_EQ(Lines("bb"), (std::vector<std::string>{"^fd 2    \tbb", "end"}));
  EXPECT_EQ(Lines("cc"), (std::vector<std::string>{"^eject", "^fd 0    \tcc", "end"}));
  // ^page starts the occurrences over.
  EXPECT_EQ(Lines("dd"), (std::vector<std::string>{"^fd 2    \tdd", "end"}));
  ASSERT_EQ(FieldSeqCommand(kCmdPage, ""), 0);
  EXPECT_EQ(Lines("ee"), (std::vector<std::string>{"^fd 0    \tee", "end"}));
  // A later entry that finds the page full is dropped with its message.
  ASSERT_EQ(FieldSeqCommand(kCmdRecord, "s V 1 W 1"), 0);
  EXPECT_EQ(Lines("ab"), (std::vector<std::string>{"^fd 0    \ta", "^fd 1    \tb", "end"}));
  // V finds its second place, but W has only one. Since the record's first entry was already
  // placed, no eject is made and "d" is lost.
  EXPECT_EQ(Lines("cd"), (std::vector<std::string>{"^fd 2    \tc", "end"}));
  EXPECT_TRUE(Reported(211));
}

TEST_F(FieldSeqTest, GeneratedLinesAreReadAsData) {
  ScopedFormSteps steps(Steps());
  Page({"A"});
  ASSERT_EQ(FieldSeqCommand(kCmdRecord, "r A 3"), 0);
  ASSERT_EQ(FieldSeqCommand(0, "abc"), 0);
  // Code -1 makes the generated lines the input, so ReadRecord returns them as if they came from a
  // data file.
  ASSERT_EQ(FieldSeqCommand(-1, nullptr), 0);
  std::string record;
  bool lf = false;
  ASSERT_GE(ReadRecord(record, '\0', lf), 0);
  EXPECT_EQ(record, "^fd 0    \tabc");
  // The layout has one entry, so after one line the record is used up and the same call reports
  // its end.
  EXPECT_EQ(FieldSeqCommand(-1, nullptr), -117);
  CloseAllInputs();
}

TEST_F(FieldSeqTest, CommandErrors) {
  // The cases run in order on shared state. The first three fail because no layout exists yet; the
  // sixth creates "r", which "R" then finds whatever the case of the letter, and the key errors
  // after it are judged against that layout.
  struct Case {
    int code;
    const char* text;
    int want;
  } cases[] = {
      {kCmdContinue, "A 1", -111}, {kCmdKey, "A x", -120},  {0, "rec", -113},
      {kCmdData, "", -110},        {kCmdRecord, " ", -110}, {kCmdRecord, "r A 1 B 2", 0},
      {kCmdData, "nope", -118},    {kCmdData, "R", 0},      {kCmdKey, "", -121},
      {kCmdKey, "Z 1", -122},      {kCmdKey, "a \"x y", -123}, {kCmdKey, "a", -124},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(FieldSeqCommand(cases[i].code, cases[i].text), cases[i].want) << "case " << i;
    // A failure must give the same number as return code and as last message; a success has none
    // to compare.
    if (cases[i].want != 0) {
      EXPECT_EQ(LastMessage(), cases[i].want) << "case " << i;
    }
  }
}

}  // namespace
