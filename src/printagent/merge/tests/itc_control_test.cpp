#include "printagent/merge/itc_control.h"

#include <memory>
#include <string>
#include <vector>

#include "printagent/merge/datastream_steps.h"
#include "printagent/merge/engine_utils.h"
#include "printagent/merge/groups_events.h"
#include "printagent/merge/tests/inline_fixture.h"
#include "printagent/merge/variables.h"

namespace {

// What the form steps were asked, as "step argument" lines.
std::vector<std::string>& StepLog() {
  static std::vector<std::string> log;
  return log;
}

class ItcControl : public InlineTest {
 protected:
  void SetUp() override {
    InlineTest::SetUp();
    StepLog().clear();
    FormStepTable t = DefaultFormSteps();
    t.FormIsOpen = [] { return true; };
    t.SelectField = [](const char* name) {
      StepLog().push_back(std::string("field ") + name);
      return std::string(name) == "NOWHERE" ? -108 : 0;
    };
    t.PlaceSubform = [](int code, const char* text) {
      StepLog().push_back("subform " + std::to_string(code) + " " + text);
      return 0;
    };
    t.DoPageCommand = [](int code, const char* text, int flag) {
      StepLog().push_back("page " + std::to_string(code) + " " + text + std::to_string(flag));
      return 0;
    };
    t.PrintGraph = [](const char* text) {
      StepLog().push_back(std::string("graph ") + text);
      return 0;
    };
    steps_ = std::make_unique<ScopedFormSteps>(t);
  }
  void TearDown() override {
    steps_.reset();
    InlineTest::TearDown();
  }
  static int Run(const std::string& text) { return ITCExecuteControlText(text); }
  std::unique_ptr<ScopedFormSteps> steps_;
};

TEST_F(ItcControl, MergeCommands) {
  struct Case {
    std::string command;
    int result;
    std::vector<std::string> steps;
    int message;
  } cases[] = {
      {"\\fieldTotal.", 0, {"field Total"}, 0},
      {"\\field\"Grand Total\".", 0, {"field Grand Total"}, 0},
      {"\\field.", 0, {"field "}, 0},
      {"\\fieldNOWHERE.", 0, {"field NOWHERE"}, 0},  // a field not found is no error here
      {"\\subform2,x,y.", 0, {"subform 29 2 x y "}, 0},
      {"\\page'A B',3.", 0, {"page 19 A B 3 1"}, 0},
      {"\\subform.", 0, {}, 168},
      {"\\group.", -99, {}, 161},
      {"\\on1.", -99, {}, 161},
      {"\\crgb1.", -99, {}, 162},  // a text command has no control handler
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    UseIni("");
    StepLog().clear();
    EXPECT_EQ(Run(cases[i].command), cases[i].result) << "case " << i;
    EXPECT_EQ(StepLog(), cases[i].steps) << "case " << i;
    if (cases[i].message != 0) {
      EXPECT_TRUE(Reported(cases[i].message)) << "case " << i;
    }
  }
  EXPECT_FALSE(ITCOffFlag());
  EXPECT_EQ(Run("\\off."), 0);
  EXPECT_TRUE(ITCOffFlag());
  Run("\\on.");
  EXPECT_FALSE(ITCOffFlag());
}

TEST_F(ItcControl, Reserve) {
  JobState& j = Job();
  SetVar(kScopeGroup, "Name!OnBOF", "[bottom]");
  SetPageBottomLimit(3100);
  struct Case {
    std::string command;
    int y;  // current position in dots
    bool fires;
    int message;
  } cases[] = {
      {"\\reserve1,IN.", 2900, true, 0},
      {"\\reserve100.", 2900, false, 0},
      {"\\reserve201.", 2900, true, 0},
      {"\\reserve1,cm.", 2900, false, 0},  // 118 dots
      {"\\reserve2,cm.", 2900, true, 0},
      {"\\reservesubform,2.", 1400, false, 0},  // page 2 is 1,650 dots high
      {"\\reservesubform,1.", 1400, true, 0},
      {"\\reservesubform,0.", 0, false, 161},
      {"\\reserve-5.", 2900, false, 161},
      {"\\reserve1,FEET.", 2900, false, 161},
      {"\\reserve.", 2900, false, 168},
      {"\\reserve1,2,3.", 2900, false, 161},
      {"\\reserve1e300,IN.", 2900, true, 0},  // more than any page holds
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    UseIni("");
    j.deferredText.reset();
    FreeEventRunList();
    FormSteps().PositionCommand(("ABSOLUTE 0 " + std::to_string(cases[i].y + 60)).c_str());
    EXPECT_EQ(Run(cases[i].command), 0) << "case " << i;
    EXPECT_EQ(j.deferredText.value_or(""), cases[i].fires ? "[bottom]" : "") << "case " << i;
    if (cases[i].message != 0) {
      EXPECT_TRUE(Reported(cases[i].message)) << "case " << i;
    }
  }
}

TEST_F(ItcControl, VariablesVerbosityPagesAndSurfaces) {
  JobState& j = Job();
  EXPECT_EQ(Run("\\defineresolveuser:x,\"a b\"."), 0);
  std::string v;
  EXPECT_EQ(GetVar(kScopeUser, "x", v), 0);
  EXPECT_EQ(v, "a b");
  EXPECT_EQ(Run("\\defineresolvey."), 0);
  EXPECT_EQ(GetVar(kScopeUser, "y", v), 0);
  EXPECT_EQ(Run("\\defineresolveenv:x,1."), -99);
  EXPECT_TRUE(Reported(180));
  EXPECT_EQ(Run("\\defineresolvenosuch:x,1."), -99);
  EXPECT_TRUE(Reported(181));
  EXPECT_EQ(Run("\\defineresolvea,b,c."), -99);

  EXPECT_EQ(Run("\\v50."), 0);
  EXPECT_EQ(j.active.verbose, 50);
  EXPECT_EQ(j.job.verbose, 50);
  EXPECT_EQ(j.nobanner, 1);
  EXPECT_EQ(Run("\\$page10."), 0);
  EXPECT_EQ(j.printedpagenum, 10);
  EXPECT_EQ(j.active.dollarpagenum, 10);
  EXPECT_EQ(Run("\\nofreset."), 0);
  EXPECT_EQ(j.active.ITCNewFieldReset, 0);
  EXPECT_EQ(j.command.ITCNewFieldReset, 0);
  Run("\\freset.");
  EXPECT_EQ(j.active.ITCNewFieldReset, 1);

  SetVar(kScopeGroup, "QVDEFGROUP!Simplex", "[simplex]");
  SetVar(kScopeGroup, "QVDEFGROUP!DuplexFront", "[front]");
  SetVar(kScopeGroup, "QVDEFGROUP!DuplexBack", "[back]");
  struct Case {
    int duplex;
    int pages;
    const char* queued;
  } cases[] = {{0, 3, "[simplex]"}, {1, 0, ""}, {1, 1, "[front]"}, {1, 2, "[back]"}};
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    j.deferredText.reset();
    FreeEventRunList();
    j.duplexmode = cases[i].duplex;
    j.numdpxpagesprinted = cases[i].pages;
    EXPECT_EQ(Run("\\checksurface."), 0) << "case " << i;
    EXPECT_EQ(j.deferredText.value_or(""), cases[i].queued) << "case " << i;
  }
}

TEST_F(ItcControl, TraceAndGraphics) {
  SetTraceFile(Path("trace.txt").c_str());
  EXPECT_EQ(Run("\\trace'one two',three."), 0);
  CloseTraceFile();
  EXPECT_EQ(Read(Path("trace.txt")), "one two");
  // A graphic named by the data prints only from a trusted directory.
  Write("logo", "x");
  EXPECT_EQ(Run("\\graph/etc/passwd."), 0);
  EXPECT_TRUE(StepLog().empty());
  EXPECT_TRUE(Reported(616));
  UseIni("[Vorlane]\nTrustedPaths=" + dir_.string() + "\n");
  Job().active.zLogoFilePath = dir_.string();
  EXPECT_EQ(Run("\\graphlogo,resolution,300."), 0);
  EXPECT_EQ(StepLog(), (std::vector<std::string>{"graph logo resolution 300 "}));
}

}  // namespace
