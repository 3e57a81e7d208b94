// Page sequencing and field navigation over a loaded form, with the page starts of the
// recording driver followed by the page-start stand-in.
#include <string>
#include <vector>

#include "printagent/merge/form_start.h"
#include "printagent/merge/jobstate.h"
#include "printagent/merge/page_flow.h"
#include "printagent/merge/variables.h"
#include "printagent/merge/testing/mdf_builder.h"
#include "printagent/merge/testing/page_start_stand_in.h"
#include "printagent/merge/tests/merge_fixture.h"

namespace {

class PageFlowTest : public MergeTest {
 protected:
  void SetUp() override {
    MergeTest::SetUp();
    // The texts of this directory's form messages, so that their parameters can be seen.
    UseIni("[Messages]\n" + Read(std::string(QV_SOURCE_DIR) + "/messages/forms.msg"));
    FollowPageStarts(driver_);
  }
  void Start(const MdfSpec& spec) {
    ASSERT_TRUE(WriteMdfFile(Path("f.mdf"), spec));
    ASSERT_EQ(StartForm("f", nullptr, 0), 0) << LastMessage();
    driver_.Clear();
    FollowPageStarts(driver_);
  }
  static MdfSpec Pages(int n, int repeat) {
    MdfSpec s;
    s.fonts = {{}};
    s.repeatPage = repeat;
    for (int i = 0; i < n; ++i) s.pages.push_back({"", {{"F" + std::to_string(i), "1 1 10 1 0 0 0 0 0"}}});
    return s;
  }
  // The page each EndPage asked for, in order.
  std::string PagesAsked() const {
    std::string out;
    for (const DriverCall& c : driver_.calls())
      if (c.operation == "EndPage") out += c.args[0] + " ";
    return out;
  }
  static std::string Current() {
    const JobState& j = Job();
    const CurrentFieldInfo f = CurrentFieldOfPage();
    return std::to_string(j.curpage) + "/" + std::to_string(j.curfield) + (f.exists ? " " + f.name : "");
  }
};

TEST_F(PageFlowTest, NextPageWrapsAndRepeats) {
  Start(Pages(3, 9));  // 9: no repeat page
  ASSERT_EQ(NextFormPage(), 0);
  ASSERT_EQ(NextFormPage(), 0);
  ASSERT_EQ(NextFormPage(), 0);  // from the last page to page 0
  EXPECT_EQ(PagesAsked(), "1 2 0 ");
  driver_.Clear();
  FollowPageStarts(driver_);
  Job().repeatpage = 0;
  ASSERT_EQ(NextFormPage(), 0);  // the repeat page begins again
  EXPECT_EQ(PagesAsked(), "0 ");
}

TEST_F(PageFlowTest, GotoPagePrintsThePagesBetween) {
  Start(Pages(3, 9));
  Job().active.bPrintAllPages = 1;
  ASSERT_EQ(GotoFormPage(2), 0);
  EXPECT_EQ(PagesAsked(), "1 2 ");
  EXPECT_EQ(GotoFormPage(3), -107);
  EXPECT_TRUE(Reported(107));
  EXPECT_NE(LogText().find("Page 4 is not a page of the form"), std::string::npos) << LogText();
  Job().active.bPrintAllPages = 0;
  driver_.Clear();
  ASSERT_EQ(GotoFormPage(0), 0);  // without bPrintAllPages: one page end to the page
  EXPECT_EQ(PagesAsked(), "0 ");
}

TEST_F(PageFlowTest, OverflowGuardStopsAtAPageSeenBefore) {
  MdfSpec s;
  s.pages = {{"", {}}};  // one page, its own repeat page, no fields
  Start(s);
  EXPECT_EQ(OverflowToNextPage(), -22);
  EXPECT_EQ(PagesAsked(), "0 0 ");  // ejected, and stopped when it comes round again
  EXPECT_TRUE(Reported(22));
}

TEST_F(PageFlowTest, FieldsByName) {
  MdfSpec s;
  s.fonts = {{}};
  s.pages = {{"", {{"ITEM", "1 1 10 1 0 0 0 0 0"}, {"NOTE", "1 2 10 1 0 0 0 0 0"}, {"ITEM", "1 3 10 1 0 0 0 0 0"}}},
             {"", {{"TOTAL", "1 1 10 1 0 0 0 0 0"}}}};
  s.library = true;
  s.pages[0].name = "front";
  Start(s);
  struct Case {
    const char* name;
    int want;
    std::string current;
  } cases[] = {
      {"item", 0, "0/0 ITEM"},
      {"ITEM", 0, "0/2 ITEM"},  // the next occurrence after the current field
      {"item", 0, "0/0 ITEM"},  // round to the first again
      {"Item", 0, "0/2 ITEM"},
      {"note", 0, "0/1 NOTE"},
      {"NOTF", -108, "0/1 NOTE"},  // as long as a name of the page, but another
      {"NOT", -108, "0/1 NOTE"},    // the start of a name of the page
      {"NOTES", -108, "0/1 NOTE"},  // a name of the page and more
      {"total", -108, "0/1 NOTE"},  // on another page: not found here
      {"", 0, "0/2 ITEM"},          // the next field
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(SelectField(cases[i].name), cases[i].want) << "case " << i;
    EXPECT_EQ(Current(), cases[i].current) << "case " << i;
  }
  EXPECT_NE(LogText().find("Field total is not on page front"), std::string::npos) << LogText();

  // With exact matching a used occurrence is passed over and a name found nowhere free is
  // refused, its data dropped.
  Job().active.bExactFieldNameMatching = 1;
  EXPECT_EQ(SelectField("note"), -108);
  EXPECT_TRUE(FieldData().discard);
}

// A field becomes a GLOBAL variable's when the variable is made after the field was first
// chosen, in whatever case either name is given: its data then go to the variable.
TEST_F(PageFlowTest, FieldTurnsGlobalWhenItsVariableIsMade) {
  Start(Pages(1, 9));
  Job().AllowFieldGlobalData = 1;
  struct Step {
    const char* global;  // a GLOBAL variable made first, or none
    const char* select;
    bool capture;
  } steps[] = {
      {nullptr, "f0", false},
      {nullptr, "F0", false},
      {"F0x", "f0", false},
      {"f0", "F0", true},
      {nullptr, "f0", true},
  };
  for (std::size_t i = 0; i < std::size(steps); ++i) {
    if (steps[i].global != nullptr) {
      ASSERT_EQ(SetGlobalVar(steps[i].global, "v"), 0);
    }
    ASSERT_EQ(SelectField(steps[i].select), 0) << "step " << i;
    EXPECT_EQ(Current(), "0/0 F0") << "step " << i;
    EXPECT_EQ(FieldData().capture, steps[i].capture) << "step " << i;
  }
}

TEST_F(PageFlowTest, EmptyNameMovesPastGlobalFieldsToTheNextPage) {
  MdfSpec s;
  s.fonts = {{}};
  s.repeatPage = 9;
  s.pages = {{"", {{"A", "1 1 10 1 0 0 0 0 0"}, {"SUM", "1 2 10 1 0 0 0 0 0"}}},
             {"", {{"B", "1 1 10 1 0 0 0 0 0"}}}};
  Start(s);
  ASSERT_EQ(SetGlobalVar("SUM", "x"), 0);
  ASSERT_EQ(SelectField("A"), 0);
  ASSERT_EQ(SelectField(""), 0);  // SUM is a GLOBAL variable: the next page's B
  EXPECT_EQ(Current(), "1/0 B");
  EXPECT_EQ(PagesAsked(), "1 ");
}

TEST_F(PageFlowTest, GlobalVariableWithoutFieldCapturesItsData) {
  Start(Pages(1, 9));
  ASSERT_EQ(SetGlobalVar("HEADER", "old"), 0);
  Job().AllowFieldGlobalData = 1;
  ASSERT_EQ(SelectField("HEADER"), 0);
  EXPECT_TRUE(FieldData().capture);
  std::string v;
  ASSERT_EQ(GetGlobalVar("HEADER", v), 0);
  EXPECT_EQ(v, "");
  EXPECT_EQ(TakeFieldData("line 1"), 1);
  EXPECT_EQ(TakeFieldData("line 2"), 1);
  ASSERT_EQ(GetGlobalVar("HEADER", v), 0);
  EXPECT_EQ(v, "line 1\nline 2");
  Job().AllowFieldGlobalData = 0;
  EXPECT_EQ(SelectField("HEADER"), -108);
  EXPECT_FALSE(FieldData().capture);
  EXPECT_EQ(TakeFieldData("to the current field"), 0);
}

// A field named like a GLOBAL variable fires FldUsed and FldNotAvail only with
// AllowFieldGlobalEvents; without a field such a name captures (AllowFieldGlobalData) or is
// refused. Whether the name is GLOBAL is asked only on these roads, so each is taken here.
TEST_F(PageFlowTest, FieldEventsOfGlobalNames) {
  MdfSpec s;
  s.fonts = {{}};
  s.pages = {{"", {{"ITEM", "1 1 10 1 0 0 0 0 0"}, {"NOTE", "1 2 10 1 0 0 0 0 0"}}}};
  struct Case {
    const char* name;
    bool global;
    int allowEvents, allowData;
    int want;
    std::string current;  // after the selection
  } cases[] = {
      {"item", false, 0, 0, kFieldUsedEventFired, "0/1 NOTE"},
      {"item", true, 0, 0, 0, "0/0 ITEM"},  // used, but its event is not for a GLOBAL name
      {"item", true, 1, 0, kFieldUsedEventFired, "0/1 NOTE"},
      {"missing", false, 0, 0, kFieldNotAvailEventFired, "0/1 NOTE"},
      {"missing", true, 1, 1, kFieldNotAvailEventFired, "0/1 NOTE"},
      {"missing", true, 0, 1, kFieldIsGlobalCapture, "0/1 NOTE"},
      {"missing", true, 0, 0, -108, "0/1 NOTE"},
      {"missing", false, 1, 1, kFieldNotAvailEventFired, "0/1 NOTE"},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    Start(s);
    ASSERT_EQ(ClearVarScope(kScopeGlobal), 0);
    ASSERT_EQ(ClearVarScope(kScopeGroup), 0);
    ASSERT_EQ(SetVar(kScopeGroup, "ITEM!FldUsed", ""), 0);
    ASSERT_EQ(SetVar(kScopeGroup, "MISSING!FldNotAvail", ""), 0);
    if (c.global) {
      ASSERT_EQ(SetGlobalVar(c.name, "v"), 0);
    }
    JobState& j = Job();
    j.AllowFieldGlobalEvents = c.allowEvents;
    j.AllowFieldGlobalData = c.allowData;
    ASSERT_EQ(SelectFieldOnPage("ITEM"), 0) << "case " << i;  // used from now on
    ASSERT_EQ(SelectFieldOnPage("NOTE"), 0) << "case " << i;
    EXPECT_EQ(SelectFieldOnPage(c.name), c.want) << "case " << i;
    EXPECT_EQ(Current(), c.current) << "case " << i;
  }
}

TEST_F(PageFlowTest, FullFieldHandsOverToTheNextFieldAndPage) {
  MdfSpec s;
  s.fonts = {{}};
  s.repeatPage = 9;
  s.pages = {{"", {{"A", "1 1 10 2 0 0 0 0 0"}, {"B", "1 2 10 1 0 0 0 0 0"}}}, {"", {{"C", "1 1 10 1 0 0 0 0 0"}}}};
  Start(s);
  ASSERT_EQ(SelectField("A"), 0);
  JobState& j = Job();
  std::string path;
  for (int line = 0; line < 5; ++line) {
    ASSERT_EQ(OverflowToNextPage(), 0) << "line " << line;
    path += Current() + ",";
    j.fieldlines = 1;  // one line written
  }
  EXPECT_EQ(path, "0/0 A,0/0 A,0/1 B,1/0 C,0/0 A,");
  // A full field says where its next lines go (167): the field after it, or the field of
  // the next page that takes them (A to B, B to C, C to A); none is said to be left out.
  const std::string log = LogText();
  std::size_t said = 0;
  for (std::size_t at = log.find("[167]"); at != std::string::npos; at = log.find("[167]", at + 1)) ++said;
  EXPECT_EQ(said, 3u) << log;
  EXPECT_FALSE(Reported(166)) << log;
  EXPECT_EQ(SelectFieldNumber(5), -108);
  EXPECT_EQ(SelectFieldNumber(1), 0);
  EXPECT_EQ(Current(), "0/1 B");
}

// FieldLineFits lets the data stream leave out an overflow step: wherever it answers yes,
// the step must give 0 and change nothing; where the step would move on, it answers no.
TEST_F(PageFlowTest, FieldLineFitsOnlyWhereTheOverflowStepChangesNothing) {
  MdfSpec s;
  s.fonts = {{}};
  s.repeatPage = 9;
  // Z has no lines: a move into it leaves a line that does not fit.
  s.pages = {{"", {{"A", "1 1 10 2 0 0 0 0 0"}, {"Z", "1 2 10 0 0 0 0 0 0"}, {"B", "1 3 10 1 0 0 0 0 0"}}}};
  Start(s);
  struct Case {
    const char* field;
    int position;  // the line position after the selection; -1 as a selection leaves it
    int pending;
    bool used;
    bool fits;
    bool graphic = false;  // an in-line graphic field, which takes no lines of its own
  } cases[] = {
      {.field = "A", .position = 0, .pending = 0, .used = true, .fits = true},
      {.field = "A", .position = 1, .pending = 0, .used = true, .fits = true},
      {.field = "A", .position = 2, .pending = 0, .used = true, .fits = false},  // full
      {.field = "A", .position = 1, .pending = 1, .used = true, .fits = false},  // a line to count
      {.field = "A", .position = -1, .pending = 0, .used = true, .fits = false},  // not yet placed
      {.field = "A", .position = 0, .pending = 0, .used = false, .fits = false},
      {.field = "Z", .position = 0, .pending = 0, .used = true, .fits = false},  // no lines at all
      {.field = "B", .position = 0, .pending = 0, .used = true, .fits = true},
      {.field = "B", .position = 1, .pending = 0, .used = true, .fits = false},  // the page's last, full
      {.field = "A", .position = 2, .pending = 0, .used = true, .fits = true, .graphic = true},
      {.field = "Z", .position = 0, .pending = 0, .used = true, .fits = true, .graphic = true},
      {.field = "B", .position = 1, .pending = 1, .used = true, .fits = false, .graphic = true},
      {.field = "B", .position = 1, .pending = 0, .used = false, .fits = false, .graphic = true},
  };
  JobState& j = Job();
  const auto state = [this, &j] {
    std::string out = Current() + " " + std::to_string(j.fieldPosition[0]) + " " + std::to_string(j.fieldlines);
    for (const FormField& f : CurrentFormPage()->fields) out += f.used ? " u" : " -";
    return out + " " + LogText();
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    ASSERT_EQ(SelectField(c.field), 0) << "case " << i;
    for (FormField& f : CurrentFormPage()->fields) f.used = 1;
    CurrentFormPage()->fields[static_cast<std::size_t>(j.curfield)].used = c.used ? 1 : 0;
    j.fieldPosition[0] = c.position;
    j.fieldlines = c.pending;
    // The form gives no detail records; one a field, of no graphic kind unless the case has it.
    std::vector<FieldDetail>& details = CurrentFormPage()->details;
    details.assign(CurrentFormPage()->fields.size(), FieldDetail{});
    if (c.graphic) details[static_cast<std::size_t>(j.curfield)].values[2] = 5;
    EXPECT_EQ(FieldLineFits(), c.fits) << "case " << i;
    const std::string before = state();
    const int r = OverflowToNextPage();
    if (c.fits) {
      EXPECT_EQ(r, 0) << "case " << i;
      EXPECT_EQ(state(), before) << "case " << i;
    } else {
      EXPECT_NE(state(), before) << "case " << i;
    }
  }
}

}  // namespace
