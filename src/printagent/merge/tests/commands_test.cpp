#include <string>

#include "printagent/merge/commands.h"
#include "printagent/merge/data_input.h"
#include "printagent/merge/format_stack.h"
#include "printagent/merge/substitute_vars.h"
#include "printagent/merge/tests/merge_fixture.h"

namespace {

class CommandsTest : public MergeTest {
 protected:
  void SetUp() override {
    MergeTest::SetUp();
    ResetSubstitutionSettings();
    Job().active = Job().def;
  }
};

TEST_F(CommandsTest, FindCommandWord) {
  struct Case {
    std::string line;
    int code;
    std::string args;
  } cases[] = {{"^field  Name", kCmdField, "Name"}, {"^FIELD", kCmdField, ""}, {"^$page 4", kCmdDollarPage, "4"},
               {"^datagroup x", kCmdComment, "x"},   {"field x", 0, ""},       {"^nosuch", 0, ""},
               {"^Fd\t3", kCmdFd, "3"},
               // Words that share a slot of the word index (length, and first letter in its
               // low five bits) are told apart by the whole word.
               {"^FILE a", kCmdFile, "a"},           {"^form b", kCmdForm, "b"},
               {"^Dpage 4", 0, ""},                  {"^\x04page 4", 0, ""},
               {"^\xC6ield x", 0, ""},               {"^fielD\tx", kCmdField, "x"},
               {"^MacroLoad y", kCmdMacroLoad, "y"}, {"^macronumber 3", kCmdMacroNumber, "3"},
               {"^macro 3", kCmdMacro, "3"},         {"^DEFINERESOLVE a b", kCmdDefineResolve, "a b"},
               {"^pushsymbolset", kCmdPushSymbolSet, ""}, {"^PushSymbolSetX", 0, ""},
               {"^", 0, ""},                         {"^ field", 0, ""},
               // A NUL byte within the line belongs to the word it stands in (the word
               // scan stops at the NUL after the line's last byte only).
               {std::string("^fi\0ld x", 9), 0, ""}, {std::string("^field\0 x", 9), 0, ""},
               {std::string("^field \0x", 9), kCmdField, std::string("\0x", 2)},
               {std::string("^\0", 2), 0, ""},
               // Lines of eight bytes or more, whose word is found from the eight bytes after
               // the prefix when it ends among them: at the line's end, at a blank or tab,
               // and words that a control byte other than those goes on through.
               {"^Comment", kCmdComment, ""},        {"^Field \t", kCmdField, ""},
               {"^FIELD\t\t Name", kCmdField, "Name"}, {"^  field x", 0, ""},
               {"^fie\rld x", 0, ""},                {"^field\r x", 0, ""},
               {"^Comment\x01 x", 0, ""},             {"^Comma\x7F x", 0, ""}};
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    std::size_t at = 0;
    EXPECT_EQ(FindCommandWord(cases[i].line, at), cases[i].code) << "case " << i;
    if (cases[i].code != 0) {
      EXPECT_EQ(cases[i].line.substr(at), cases[i].args) << "case " << i;
    }
  }
}

// A word is found alike in a record that ends with it and in one with a long argument
// behind it (where its letters are compared eight at a time): words of up to eight and of
// up to sixteen letters in any case, and near misses by one byte each, a byte next to the
// capitals, a letter with its high bit set or a NUL among them.
TEST_F(CommandsTest, FindCommandWordAloneAndBeforeALongArgument) {
  struct Case {
    std::string word;
    int code;
  } cases[] = {
      {"fIeLd", kCmdField},          {"fielc", 0},                  {"fie[d", 0},
      {"fie@d", 0},                  {"fieL\xE4", 0},               {"\xC6ield", 0},
      {std::string("fi\0ld", 5), 0}, {"POSITION", kCmdPosition},    {"positioN", kCmdPosition},
      {"positio", 0},                {"Positioo", 0},               {"DefineResolve", kCmdDefineResolve},
      {"defineresolvE", kCmdDefineResolve}, {"DefineResolvf", 0},   {"Definer\xC5solve", 0},
      {"DEFINE[ESOLVE", 0},          {"PushSymbolSet", kCmdPushSymbolSet}, {"PushSymbolSeT", kCmdPushSymbolSet},
      {"PushSymbolSe", 0},           {"PopSymbolSet", kCmdPopSymbolSet}, {"Verbosity", kCmdVerbosity},
      {"verbositz", 0},              {"a", 0},                      {"Z", 0},
  };
  const std::string argument(24, 'x');
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    std::size_t at = 0;
    EXPECT_EQ(FindCommandWord("^" + cases[i].word, at), cases[i].code) << "case " << i;
    EXPECT_EQ(FindCommandWord("^" + cases[i].word + " " + argument, at), cases[i].code) << "case " << i;
    if (cases[i].code != 0) {
      EXPECT_EQ(at, cases[i].word.size() + 2) << "case " << i;
    }
  }
}

// A field name ends at its first space character (tab, line feed, vertical tab, form
// feed, carriage return or blank); other control bytes and bytes past ASCII belong to it.
TEST_F(CommandsTest, TrimFieldNameAtTheFirstSpaceCharacter) {
  struct Case {
    std::string name;
    std::string want;
  } cases[] = {
      {.name = "Total", .want = "Total"},       {.name = "Total rest", .want = "Total"},
      {.name = "A\tB", .want = "A"},            {.name = "A\nB", .want = "A"},
      {.name = "A\vB", .want = "A"},            {.name = "A\fB", .want = "A"},
      {.name = "A\rB", .want = "A"},            {.name = " lead", .want = ""},
      {.name = "A\x01\x1F\x08" "B", .want = "A\x01\x1F\x08" "B"},
      {.name = std::string("A\0B c", 5), .want = std::string("A\0B", 3)},
      {.name = "N\xA0\x85\xFFx y", .want = "N\xA0\x85\xFFx"},  // 0xA0 and 0x85 are no blanks here
      {.name = "!~ x", .want = "!~"},          {.name = "", .want = ""},
      // Longer names, looked at eight bytes at a time: a space character in a later
      // word, none at all, and control bytes that are no space characters.
      {.name = "LongFieldName\tX", .want = "LongFieldName"},
      {.name = "ABCDEFGHIJKLMNOPQ", .want = "ABCDEFGHIJKLMNOPQ"},
      {.name = "ABCDEFGHIJKLMNOP\x01", .want = "ABCDEFGHIJKLMNOP\x01"},
      {.name = "ABCDEFGH\x1F\x01IJ\rK", .want = "ABCDEFGH\x1F\x01IJ"},
      {.name = "ABCD\xA0\xE0\xFF", .want = "ABCD\xA0\xE0\xFF"},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    std::string name = cases[i].name;
    TrimFieldName(name);
    EXPECT_EQ(name, cases[i].want) << "case " << i;
  }
}

TEST_F(CommandsTest, OptionCommands) {
  JobState& j = Job();
  struct Case {
    int code;
    std::string arg;
    int message;  // reported, or 0
  } cases[] = {{kCmdCopies, "0", -101},          {kCmdCopies, "3,2", 0},  {kCmdPrefix, "INLINE |", 0},
               {kCmdPrefix, "", -105},           {kCmdPrefix, "`", -105}, {kCmdCurrency, "SYMBOL=EUR LOCATION=RIGHT", 0},
               {kCmdCurrency, "SYMBOL", -251},   {kCmdShell, "echo hi", -259}, {kCmdReformat, "Y", 0},
               {kCmdInline, "FIXED VARIABLE", 0}, {kCmdOverlay, "1001", -103}, {kCmdTerminator, "", -106}};
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    UseIni("");
    EXPECT_EQ(DispatchCommand(cases[i].code, cases[i].arg.c_str()), 0) << "case " << i;
    if (cases[i].message != 0) {
      EXPECT_TRUE(Reported(-cases[i].message)) << "case " << i;
    }
  }
  EXPECT_EQ(j.job.ncopies, 3);
  EXPECT_EQ(j.job.nreplicates, 2);
  EXPECT_EQ(j.active.ITCPrefixChar, '|');
  EXPECT_EQ(j.command.ITCPrefixChar, '|');
  EXPECT_EQ(j.active.currency.symbol, "EUR");
  EXPECT_EQ(j.active.currency.symbolPosition, 1);
  EXPECT_EQ(j.active.reformat, 4);
  EXPECT_EQ(GetVariableLeadingMode(), 2);
  EXPECT_EQ(DispatchCommand(kCmdInline, "OFF"), 0);
  EXPECT_EQ(j.active.ITCReformat, 0);
  EXPECT_EQ(GetVariableLeadingMode(), 2);
}

TEST_F(CommandsTest, PassthruCopiesRawLines) {
  Job().OutputLanguage = 99;  // no print position to move to first
  ASSERT_EQ(PushTextInput("raw", "AB\r\nCD\n^field X\n", -1), 0);
  EXPECT_EQ(DispatchCommand(kCmdPassthru, ""), 0);
  EXPECT_EQ(driver_.output(), "ABCD");
  std::string r;
  bool lf = false;
  ResetRecordReader();
  EXPECT_EQ(ReadRecord(r, '~', lf), 8);
  EXPECT_EQ(r, "^field X");
  CloseAllInputs();
  EXPECT_EQ(DispatchCommand(kCmdPassthru, "/etc/passwd"), 0);
  EXPECT_TRUE(Reported(616));  // outside the trusted directories
}

}  // namespace
