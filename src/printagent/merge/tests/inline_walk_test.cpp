#include "printagent/merge/inline_walk.h"

#include <string>
#include <vector>

#include "printagent/merge/deferred.h"
#include "printagent/merge/inline_late_exec.h"
#include "printagent/merge/tests/inline_fixture.h"
#include "printagent/merge/variables.h"

namespace {

class InlineWalk : public InlineTest {
 protected:
  // Walks text; the text after the walk.
  std::string Walk(const std::string& text, ITCStopPosition* stop = nullptr) {
    TextHolder h = text;
    ITCStopPosition s{-1, -1};
    EXPECT_EQ(ProcessITCText(h, s), 1) << text;
    if (stop != nullptr) *stop = s;
    return h.value_or("");
  }
};

TEST_F(InlineWalk, TextCommands) {
  struct Case {
    std::string text;
    std::string after;
    std::vector<int> fonts;      // per visible character
    std::vector<int> underline;
    int message;
  } cases[] = {
      {"A\\b.B\\b0.C", "ABC", {1, 2, 1}, {0, 0, 0}, 0},
      {"\\\\x", "\\x", {1, 1}, {0, 0}, 0},
      {"1\\t.2", "1\t2", {1, 1, 1}, {0, 0, 0}, 0},
      {"a\\n.b\\tabc", "a\nb\tc", {1, 1, 1, 1, 1}, {0, 0, 0, 0, 0}, 0},
      {"\\off.\\b.\\on.x", "\\b.x", {1, 1, 1, 1}, {0, 0, 0, 0}, 0},
      {"\\push.\\b.A\\pop.B", "AB", {2, 1}, {0, 0}, 0},
      {"\\b.\\i.A\\normal.B", "AB", {4, 1}, {0, 0}, 0},
      {"\\ul.A\\plain.B", "AB", {1, 1}, {2, 0}, 0},
      {"\\f3.A\\f9.B", "AB", {3, 3}, {0, 0}, 169},
      {"\\fnArial\\b.A", "A", {2}, {0}, 0},
      {"\\crgb255.x", "x", {1}, {0}, 162},
      {"a\\nop anything.b", "a anything.b", {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}, {}, 0},
      {"\\u+E9.x", " x", {1, 1}, {0, 0}, 161},
      {"\\u+005C.b.", "\\b.", {1, 1, 1}, {0, 0, 0}, 0},  // the character put in is text
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    UseIni("");
    ResetITCState();
    SetITCOffFlag(false);
    SetITCFormatIndex(0);
    CurrentITCFormat() = ITCFormat{};
    EXPECT_EQ(Walk(cases[i].text), cases[i].after) << "case " << i;
    const int n = static_cast<int>(cases[i].fonts.size());
    EXPECT_EQ(Values(FontRuns(), n), cases[i].fonts) << "case " << i;
    if (!cases[i].underline.empty()) {
      EXPECT_EQ(Values(UnderlineRuns(), n), cases[i].underline) << "case " << i;
    }
    if (cases[i].message != 0) {
      EXPECT_TRUE(Reported(cases[i].message)) << "case " << i;
    }
  }
  // A character in the field symbol set by its Unicode code.
  Job().active.fieldsymbolset = kSymSetUTF8;
  EXPECT_EQ(Walk("\\u+00E9."), "\xC3\xA9");
  EXPECT_EQ(ITCWalkTextLength(), 2);
}

TEST_F(InlineWalk, ControlCommandsStopOrRun) {
  ITCStopPosition stop;
  EXPECT_EQ(Walk("text\\fieldNAME.more", &stop), "text\\fieldNAME.more");
  EXPECT_EQ(stop.offset, 4);
  EXPECT_EQ(stop.charIndex, 4);
  // A group without an action runs at once and is removed; with one the walk stops.
  EXPECT_EQ(Walk("a\\groupX.b", &stop), "ab");
  EXPECT_EQ(stop.offset, -1);
  SetVar(kScopeGroup, "X", "\\traceX.");
  EXPECT_EQ(Walk("a\\groupX.b", &stop), "a\\groupX.b");
  EXPECT_EQ(stop.offset, 1);
  // \off is a control command that runs during the walk.
  EXPECT_EQ(Walk("\\off.\\b.", &stop), "\\b.");
  EXPECT_TRUE(ITCOffFlag());
}

TEST_F(InlineWalk, IndentsAndSavedStacks) {
  EXPECT_EQ(Walk("\\li.\\li.x\\ui.y\\li0.z"), "xyz");
  EXPECT_EQ(Values(IndentRuns(), 3), (std::vector<int>{2, 1, 0}));
  EXPECT_EQ(Walk("\\ui."), "");
  EXPECT_TRUE(Reported(164));

  // Restoring character n gives the stack as it was there: level 0 is the snapshot.
  ResetITCState();
  CurrentITCFormat() = ITCFormat{};
  EXPECT_EQ(Walk("a\\ul.\\push.\\b.bc\\pop.d"), "abcd");
  SetITCFormatIndex(0);
  ASSERT_EQ(SetITCStateToChars(1), 1);
  EXPECT_EQ(ITCFormatIndex(), 1);
  EXPECT_EQ(ITCFormatFontAt(0), 1);
  EXPECT_EQ(SetITCStatesToChars(2), 0);
  EXPECT_EQ(GetITCFont(), 2);
  EXPECT_EQ(GetITCUnderline(), 2);
  EXPECT_EQ(SetITCStateToChars(3), 1);
  EXPECT_EQ(ITCFormatIndex(), 0);
  UseIni("");
  EXPECT_EQ(SetITCStateToChars(4), 0);
  EXPECT_TRUE(Reported(400));
  EXPECT_EQ(SetITCStateToChars(-1), 0);

  // \pop at level 0 and \popALL.
  UseIni("");
  SetITCFormatIndex(0);
  const std::string pop = "\\pop.";
  EXPECT_EQ(ITCExecutePop(pop, Parse(pop)), -99);
  EXPECT_TRUE(Reported(185));
  for (int k = 0; k < 3; ++k) ITCExecutePush();
  const std::string all = "\\popALL.";
  EXPECT_EQ(ITCExecutePop(all, Parse(all)), 0);
  EXPECT_EQ(ITCFormatIndex(), 0);
}

TEST_F(InlineWalk, DeepNestingNeverCorruptsTheRestore) {
  // Pushes beyond what a snapshot can hold are refused; each character's state still
  // reads back as it was recorded.
  std::string text;
  for (int k = 0; k < kMaxFormatIndex + 20; ++k) text += "\\push.";
  text += "x\\pop.y";
  for (int k = 0; k < kMaxIndentLevel + 5; ++k) text += "\\li.";
  text += "z";
  EXPECT_EQ(Walk(text), "xyz");
  EXPECT_TRUE(Reported(173));
  SetITCFormatIndex(0);
  ASSERT_EQ(SetITCStateToChars(0), 1);
  EXPECT_EQ(ITCFormatIndex(), kMaxFormatIndex);
  ASSERT_EQ(SetITCStateToChars(1), 1);
  EXPECT_EQ(ITCFormatIndex(), kMaxFormatIndex - 1);
  ASSERT_EQ(SetITCStateToChars(2), 1);
  EXPECT_EQ(GetIndentLevel(), kMaxIndentLevel);
  EXPECT_EQ(ITCFormatIndex(), kMaxFormatIndex - 1);
}

TEST_F(InlineWalk, LateExecutionOfDataValues) {
  SetGlobalVar("x", "hello");
  std::string value = "\\trace@x..\\fieldNEXT.";
  EXPECT_EQ(LateExecDataValue(value, value), 0);  // the rest in place of the value
  EXPECT_EQ(value, "\\fieldNEXT.");
  EXPECT_EQ(LateExecDataValue(value, value), 0);
  EXPECT_EQ(value, "");
  EXPECT_EQ(Job().deferredText.value_or(""), "\\tracehello\\fieldNEXT");
  EXPECT_EQ(driver_.Count("FlushPendingField"), 2);

  Job().deferredText.reset();
  std::string rest = "(unchanged)";
  EXPECT_EQ(LateExecDataValue("\\fieldNAME.rest", rest), 0);
  EXPECT_EQ(rest, "rest");
  EXPECT_EQ(Job().deferredText.value_or(""), "\\fieldNAME");
  rest = "(unchanged)";
  EXPECT_EQ(LateExecDataValue("plain \\fieldNAME.", rest), -99);
  EXPECT_EQ(LateExecDataValue("\\b.bold", rest), -99);
  EXPECT_EQ(LateExecDataValue("", rest), -99);
  EXPECT_EQ(rest, "(unchanged)");
  driver_.SetResult("FlushPendingField", -8);
  EXPECT_EQ(LateExecDataValue("\\field.x", rest), -8);
  Job().active.ITCReformat = 0;
  EXPECT_EQ(LateExecDataValue("\\field.x", rest), -99);
  EXPECT_EQ(rest, "(unchanged)");

  Job().deferredText.reset();
  PrependDeferredCommands("A");
  PrependDeferredCommands("B");
  EXPECT_EQ(Job().deferredText.value_or(""), "BA");
}

}  // namespace
