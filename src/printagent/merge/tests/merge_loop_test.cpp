#include <string>
#include <vector>

#include "printagent/merge/commands.h"
#include "printagent/merge/data_input.h"
#include "printagent/merge/groups_events.h"
#include "printagent/merge/merge_loop.h"
#include "printagent/merge/substitute_vars.h"
#include "printagent/merge/tests/datastream_fakes.h"
#include "printagent/merge/tests/merge_fixture.h"
#include "printagent/merge/variables.h"
#include "runtime/symset.h"

namespace {

class MergeLoopTest : public MergeTest {
 protected:
  void SetUp() override {
    MergeTest::SetUp();
    ResetSubstitutionSettings();
    ResetMergeLoop();
    ResetGroupsAndEvents();
    ResetRecordReader();
    Job().active = Job().def;
    Job().mdfname = "form";
  }
  void TearDown() override {
    CloseAllInputs();
    MergeTest::TearDown();
  }
  int Merge(const std::string& data, int pages = 1) {
    FakeForm::Get().Reset(pages);
    ScopedFormSteps steps(FakeForm::Steps());
    const std::string path = Write("job.dat", data);
    Job().maindatafile = path;
    return MergeData(std::nullopt, path);
  }
  // The values given to the fields, in order.
  std::vector<std::string> Values() const {
    std::vector<std::string> v;
    for (const DriverCall& c : driver_.calls())
      if (c.operation == "OutputCurrentField" || c.operation == "OutputTextString") v.push_back(c.args[0]);
    return v;
  }
};

TEST_F(MergeLoopTest, FieldsCommandsAndBadInput) {
  struct Case {
    std::string data;
    int result;
    std::vector<std::string> values;
    int message;
  } cases[] = {
      {"^field A\none\n^field B\ntwo\n", 0, {"one", "two"}, 0},
      {"^field A\none\n^bogus x\nskipped\n^field B\ntwo\n", 0, {"one", "two"}, -424},
      {"^field A\n", 0, {}, 0},                      // the value line is missing at the end
      {"^field A\nno line end", 0, {"no line end"}, -219},
      {"^define v 5\n^field A\nv=@v.\n", 0, {"v=@v."}, 0},  // fields substitute at output
      {"^global G\nline1\nline2\n^field A\nx\n", 0, {"x"}, 0},
      {"^fd 3\tvalue\n", -108, {}, -108},            // the stand-in form has no field 3
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    UseIni("");
    InitJobState();
    Job().active = Job().def;
    Job().mdfname = "form";
    ResetMergeLoop();
    ResetRecordReader();
    driver_.Clear();
    EXPECT_EQ(Merge(cases[i].data), cases[i].result) << "case " << i;
    EXPECT_EQ(Values(), cases[i].values) << "case " << i;
    if (cases[i].message != 0) {
      EXPECT_TRUE(Reported(-cases[i].message)) << "case " << i;
    }
    EXPECT_EQ(OpenInputCount(), 0) << "case " << i;
  }
}

// Each record becomes UTF-8 where its input set has a translation to it and stays in its
// own set where it has none (the field symbol set, which the drivers print the text in,
// says which): the answer follows a change of the set within a job, and a new
// initialisation of the symbol sets between jobs.
TEST_F(MergeLoopTest, RecordsBecomeUtf8WhereTheirSetConverts) {
  const std::string table = std::string(QV_SHARE_DIR) + "/tables/0to102.tbl";
  const std::string roman8 = Write("roman8.ini", "[Translate 0 to 102]\nTablefile=" + table + "\nDefaultChar=0xFFFD\n");
  const std::string none = Write("none.ini", "[SymbolSet 200]\nDescription=Private\n");
  // An e with an acute accent is C5 in Roman-8 (0), 82 in PC-8 (6), C3 A9 in UTF-8.
  struct Case {
    std::string keys;
    std::string data;  // read in Roman-8 until a ^symbolset
    std::vector<std::string> values;
    SymSetId fieldSet;  // at the end
  } cases[] = {
      {roman8, "^field A\n\xC5t\xC5\n^symbolset 6\n^field B\n\x82t\n", {"\xC3\xA9t\xC3\xA9", "\x82t"}, 6},
      {none, "^field A\n\xC5t\xC5\n", {"\xC5t\xC5"}, kSymSetRoman8},
      {roman8, "^field A\n\xC5t\xC5\n", {"\xC3\xA9t\xC3\xA9"}, kSymSetUTF8},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    UseIni("");
    InitJobState();
    SymSetInit(cases[i].keys.c_str(), nullptr, 0, 1, 0);
    NewSymbolSetEpoch();
    Job().active = Job().def;
    Job().active.inputsymbolset = kSymSetRoman8;
    Job().mdfname = "form";
    ResetMergeLoop();
    ResetRecordReader();
    driver_.Clear();
    EXPECT_EQ(Merge(cases[i].data), 0) << "case " << i;
    EXPECT_EQ(Values(), cases[i].values) << "case " << i;
    EXPECT_EQ(Job().active.fieldsymbolset, cases[i].fieldSet) << "case " << i;
  }
  SymSetTerm();
}

TEST_F(MergeLoopTest, GlobalCollectsLines) {
  EXPECT_EQ(Merge("^global G\nline1\nline2\n^field A\nx\n"), 0);
  std::string v;
  EXPECT_EQ(GetGlobalVar("G", v), 0);
  EXPECT_EQ(v, "line1\nline2");
}

TEST_F(MergeLoopTest, DataFileIncludingItselfFails) {
  // A preamble that is the data file itself.
  FakeForm::Get().Reset(1);
  ScopedFormSteps steps(FakeForm::Steps());
  const std::string path = Write("self.dat", "^field A\nx\n");
  Job().maindatafile = path;
  EXPECT_EQ(MergeData(Path("./self.dat"), path), -14);
  EXPECT_EQ(OpenInputCount(), 0);
}

TEST_F(MergeLoopTest, FaxLinesNumberThemselves) {
  EXPECT_EQ(Merge("^fax a\n^fax b\n^fax c\n^field A\nx\n^fax late\n"), 0);
  std::string n;
  EXPECT_EQ(GetVar(kScopeFax, "NumCommands", n), 0);
  EXPECT_EQ(n, "3");
  EXPECT_EQ(FakeForm::Get().faxCommands, (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_TRUE(Reported(253));
}

TEST_F(MergeLoopTest, LineModePagesByOverlayLpp) {
  Job().active.datamode = 3;
  Job().active.overlaylpp = 3;
  EXPECT_EQ(Merge("1\n2\n3\n4\n5\n6\n7\n"), 0);
  EXPECT_EQ(FakeForm::Get().log, (std::vector<std::string>{"start form", "page 0", "page 0"}));
  EXPECT_EQ(driver_.Count("OutputTextString"), 14);  // 7 lines and 7 line ends

  ResetRecordReader();
  Job().formstream = port::File{};  // a new form for the second job
  Job().active.datamode = 3;
  Job().active.overlaylpp = 3;
  driver_.Clear();
  EXPECT_EQ(Merge("1\n\x0C\n2\n", 2), 0);
  EXPECT_EQ(FakeForm::Get().log, (std::vector<std::string>{"start form", "page 1"}));
}

TEST_F(MergeLoopTest, MultiPartReplayPrintsEachPageAndRemovesSpool) {
  Job().active.multi = 2;
  Job().UTF8TextConvert = 0;  // the records keep the field symbol set the options were saved with
  FakeForm::Get().Reset(3);
  ScopedFormSteps steps(FakeForm::Steps());
  ASSERT_EQ(FakeForm::Steps().StartForm("form", nullptr, 0), 0);
  ASSERT_EQ(SaveJobOptions(), 0);
  int first = 1;
  std::string rec = "^field A";
  ASSERT_EQ(ProcessCommandLine(rec, first), 0);
  ASSERT_EQ(PushTextInput("data", "x\n^field B\ny\n", -1), 0);
  EXPECT_EQ(ReadJobWithParts(), 1);
  const std::vector<std::string> want = {"x", "y", "x", "y", "x", "y"};
  EXPECT_EQ(Values(), want);
  EXPECT_FALSE(Job().copyspool);
  EXPECT_FALSE(Job().copySpoolName);
}

TEST_F(MergeLoopTest, MultiPartPageEndStopsOnFailedSequenceReset) {
  // With one copy per part, ^eject and ^page end the part after the field sequences
  // restart; a restart that fails ends the job with its status, as any command's failure.
  struct Case {
    const char* command;
    int sequenceResult;
    int want;
  } cases[] = {
      {"^eject", 0, 3},
      {"^page", 0, 3},
      {"^eject", -4, -4},
      {"^page", -117, -117},
  };
  static int sequenceResult = 0;
  static std::vector<int> codes;
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    FakeForm::Get().Reset(2);
    FormStepTable table = FakeForm::Steps();
    table.FieldSeqCommand = [](int code, const char*) {
      codes.push_back(code);
      return sequenceResult;
    };
    ScopedFormSteps steps(table);
    ASSERT_EQ(table.StartForm("form", nullptr, 0), 0) << "case " << i;
    Job().active.multi = 1;
    sequenceResult = cases[i].sequenceResult;
    codes.clear();
    int first = 0;
    std::string record = cases[i].command;
    EXPECT_EQ(ProcessCommandLine(record, first), cases[i].want) << "case " << i;
    EXPECT_EQ(codes, std::vector<int>{kCmdEject}) << "case " << i;
  }
}

TEST_F(MergeLoopTest, GroupChangeRunsExitEntryThenAction) {
  Job().active.ITCReformat = 1;
  SetVar(kScopeGroup, "Invoice", "\\b.");
  SetVar(kScopeGroup, "Invoice!OnEntry", "\\i.");
  SetVar(kScopeGroup, "QVDEFGROUP!onExit", "\\x.");
  Job().deferredText = "[old]";
  EXPECT_EQ(DispatchCommand(kCmdGroup, "Invoice"), 0);
  EXPECT_EQ(Job().deferredText.value_or(""), "\\x.\\i.\\b.[old]");
  EXPECT_EQ(CurrentGroupName(), "Invoice");

  // The same group again queues nothing new while its action is still running.
  EXPECT_EQ(GroupCommand("Invoice"), 0);
  EXPECT_EQ(Job().deferredText.value_or(""), "\\x.\\i.\\b.[old]");

  // A group with no action changes nothing; ^group Invoice!Detail selects Invoice.
  ResetGroupsAndEvents();
  Job().deferredText.reset();
  EXPECT_EQ(GroupCommand("Other"), 0);
  EXPECT_EQ(CurrentGroupName(), "QVDEFGROUP");
  SetVar(kScopeGroup, "Invoice!Detail", "\\d.");
  EXPECT_EQ(GroupCommand("Invoice!Detail"), 0);
  EXPECT_EQ(CurrentGroupName(), "Invoice");

  Job().active.ITCReformat = 0;
  EXPECT_EQ(FireEvent(8, nullptr, nullptr), 0);
}

// A value longer than its field's line raises the field's overflow event, named for the
// field; one that fits raises none.
TEST_F(MergeLoopTest, ValueLongerThanTheLineOverflowsItsField) {
  struct Case {
    std::string value;
    unsigned char state;  // the field's event state after the job: 2 overflowed, 9 left
    std::string eventField;
  } cases[] = {
      {"abcdefgh", 2, "Name"},
      {"abcde", 9, ""},
      {"", 9, ""},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    UseIni("");
    InitJobState();
    Job().active = Job().def;
    Job().active.ITCReformat = 1;
    Job().mdfname = "form";
    ResetMergeLoop();
    ResetRecordReader();
    ResetGroupsAndEvents();
    SetVar(kScopeGroup, "Name!OnOverflow", "O");
    FakeForm::Get().Reset(1);
    FakeForm::Get().stateOnSelect = 1;  // entered
    FakeForm::Get().charLimit = 5;
    ScopedFormSteps steps(FakeForm::Steps());
    const std::string path = Write("job.dat", "^field Name\n" + cases[i].value + "\n");
    Job().maindatafile = path;
    EXPECT_EQ(MergeData(std::nullopt, path), 0) << "case " << i;
    EXPECT_EQ(FakeForm::Get().fieldState, cases[i].state) << "case " << i;
    std::string v;
    GetVar(kScopeGroup, "$EventField", v);
    EXPECT_EQ(v, cases[i].eventField) << "case " << i;
    FakeForm::Get().stateOnSelect = 0;
    FakeForm::Get().charLimit = 0;
  }
}

TEST_F(MergeLoopTest, FieldEntryFiresOnce) {
  Job().active.ITCReformat = 1;
  FakeForm::Get().Reset(1);
  ScopedFormSteps steps(FakeForm::Steps());
  FakeForm::Get().field = "Name";
  SetVar(kScopeGroup, "Name!OnEntry", "E");
  SetVar(kScopeGroup, "Name!onExit", "X");
  SetVar(kScopeGroup, "Name!OnOverflow", "O");
  EXPECT_NE(FireEvent(1, "Name", nullptr), 0);
  FreeEventRunList();
  EXPECT_EQ(FireEvent(1, "Name", nullptr), 0);  // entered already
  EXPECT_NE(FireEvent(2, "Name", nullptr), 0);  // overflowed
  FreeEventRunList();
  EXPECT_EQ(FireEvent(9, "Name", nullptr), 0);  // no exit after an overflow
  EXPECT_EQ(Job().deferredText.value_or(""), "OE");
}

}  // namespace
