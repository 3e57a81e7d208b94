#include "printagent/merge/inline_position.h"

#include <string>
#include <vector>

#include "printagent/merge/commands.h"
#include "printagent/merge/datastream_steps.h"
#include "printagent/merge/tab_stops.h"
#include "printagent/merge/tests/inline_fixture.h"

namespace {

using PrintPosition = InlineTest;

TEST_F(PrintPosition, PositionCommands) {
  struct Case {
    std::vector<std::string> commands;
    int x;  // millionths of an inch
    int y;
    int result;  // of the last command
  } cases[] = {
      // Absolute positions count from the printable area at (50, 60) dots.
      {{"1 2 IN"}, 833333, 1800000, 0},
      {{"ABSOLUTE 1 2 IN"}, 833333, 1800000, 0},
      // Dots by default; each dot counts 1,000,000 / 300 + 0.5 millionths.
      {{"300 600"}, 833483, 1800300, 0},
      {{"1 2 IN", "RELATIVE 100 0"}, 1166716, 1800000, 0},
      {{"1 2 IN", "relative 0 -1 in"}, 833333, 800000, 0},
      {{"1 2 IN", "DOWN 2 LINES"}, 833333, 2133334, 0},  // line spacing 50 dots
      {{"1 2 IN", "RIGHT 4 CHARS"}, 1166668, 1800000, 0},  // character pitch 25 dots
      {{"1 2 IN", "SAVE A", "3 3 IN", "RESTORE a"}, 833333, 1800000, 0},
      {{"1 2 IN", "SAVE A", "3 3 IN", "ABSOLUTE A A"}, 833333, 1800000, 0},  // not shifted again
      {{"1 2 IN", "RESTORE B"}, 833333, 1800000, 0},
      {{"1 2 IN", "ABSOLUTE A"}, 833333, 1800000, -151},
      {{"1 2 IN", ""}, 833333, 1800000, -151},
      {{"1 2 IN", "UP"}, 833333, 1800000, -151},
      {{"1 2 IN", "1 IN"}, 833333, 1800000, -151},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    UseIni("");
    ResetPrintPosition();
    Job().currentFont = 1;
    int r = 0;
    for (const std::string& c : cases[i].commands) r = FormSteps().PositionCommand(c.c_str());
    EXPECT_EQ(r, cases[i].result) << "case " << i;
    if (r != 0) {
      EXPECT_TRUE(Reported(151)) << "case " << i;
    }
    int x = 0, y = 0;
    GetCurrentPosition(x, y);
    EXPECT_EQ(x, cases[i].x) << "case " << i;
    EXPECT_EQ(y, cases[i].y) << "case " << i;
    EXPECT_TRUE(PositionIsExplicit()) << "case " << i;
  }
  // The device cursor goes there (in dots), except on the label languages.
  driver_.Clear();
  FormSteps().PositionCommand("1 2 IN");
  EXPECT_EQ(driver_.Trace(), "EmitCursorMove(250,540,1)\n");
  Job().OutputLanguage = 93;
  FormSteps().PositionCommand("1 2 IN");
  EXPECT_EQ(driver_.Count("EmitCursorMove"), 1);
}

TEST_F(PrintPosition, FollowsTheField) {
  JobState& j = Job();
  j.fieldPosition[0] = 2;  // two lines printed
  ASSERT_EQ(FormSteps().SetPositionFromField(), 0);
  EXPECT_TRUE(PositionIsFieldDerived());
  long x = 0, y = 0;
  FormSteps().GetCurrentPositionDots(x, y);
  EXPECT_EQ(x, 100);
  EXPECT_EQ(y, 300);  // 200 + 2 lines of 50
  // Found when read: a line printed since follows without another SetPositionFromField.
  j.fieldPosition[0] = 3;
  FormSteps().GetCurrentPositionDots(x, y);
  EXPECT_EQ(y, 350);
  j.fieldPosition[0] = 2;
  driver_.Clear();
  FormSteps().MoveToCurrentPosition();
  EXPECT_EQ(driver_.Trace(), "MoveCursor(100,300,0)\n");
  // A graphic field (content kind 5) rotated by 180 degrees: its box is drawn backwards.
  j.formpages[0].fields[0].rotation = 180;
  j.formpages[0].details[0].values[0] = 40;
  j.formpages[0].details[0].values[1] = 30;
  j.formpages[0].details[0].values[2] = 5;
  FormSteps().SetPositionFromField();
  FormSteps().GetCurrentPositionDots(x, y);
  EXPECT_EQ(x, 60);
  EXPECT_EQ(y, 270);
  // Without a field: the active offsets; an explicit position stays until recomputed.
  j.curfield = -1;
  j.active.xoffset = 1000000;
  j.active.yoffset = 0;
  FormSteps().SetPositionFromField();
  FormSteps().GetCurrentPositionDots(x, y);
  EXPECT_EQ(x, 300);
  SaveCurrentPosition();
  EXPECT_EQ(j.active.xoffset, 1000000);
  long l = 0, t = 0, r = 0, b = 0;
  FormSteps().GetPrintableArea(l, t, r, b);
  EXPECT_EQ(l, 50);
  EXPECT_EQ(t, 60);
  EXPECT_EQ(r, 2450);
  EXPECT_EQ(b, 3160);
  // Setting the position clears both flags; a relative move then starts from the field.
  SetCurrentPositionDots(-3, 3);
  EXPECT_FALSE(PositionIsExplicit());
  EXPECT_FALSE(PositionIsFieldDerived());
  // What is read next is the field's position again (here the active offsets), not the
  // dots given: nothing explicit was set.
  FormSteps().GetCurrentPositionDots(x, y);
  EXPECT_EQ(x, 300);
  EXPECT_EQ(y, 0);
  SetCurrentPositionDots(-3, 3);
  FormSteps().PositionCommand("RELATIVE 0 0");
  int mx = 0, my = 0;
  GetCurrentPosition(mx, my);
  EXPECT_EQ(mx, 1000000);
}

TEST_F(PrintPosition, TabStops) {
  EXPECT_EQ(GetTabMode(), 0);
  EXPECT_EQ(DefaultTabStops(), (std::vector<int>{-150}));
  struct Case {
    std::string command;
    int mode;
    std::vector<int> inUse;
    int message;
  } cases[] = {
      {"1 2 3 IN", 1, {300, 600, 900}, 0},
      {"1,2.5,INCH", 1, {300, 750}, 0},
      {"10 20", 1, {10, 20}, 0},
      {"2 CHARS", 1, {50}, 0},
      {"1 CM", 1, {118}, 0},
      {"CLEAR", 0, {-150}, 0},
      {"CLEAR 1 IN", 1, {300}, 159},
      {"DEFAULT 1 IN", 0, {300}, 0},  // the default set changes; the mode stays
      {"", 0, {-150}, 158},
      {"DEFAULT", 0, {-150}, 158},
      {"nan 1e300 IN", 1, {0, 2147483647}, 0},  // not a number, and past the int range
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    UseIni("");
    CreateTabStructures();
    Job().currentFont = 1;
    EXPECT_EQ(FormSteps().HatTabStop(cases[i].command.c_str()), 0) << "case " << i;
    EXPECT_EQ(GetTabMode(), cases[i].mode) << "case " << i;
    EXPECT_EQ(TabStopsInUse(), cases[i].inUse) << "case " << i;
    if (cases[i].message != 0) {
      EXPECT_TRUE(Reported(cases[i].message)) << "case " << i;
    }
  }
  // A resolution learnt later: the default stop is made again from it.
  JobState& j = Job();
  j.xdpi = 0;
  CreateTabStructures();
  EXPECT_EQ(DefaultTabStops(), (std::vector<int>{-1}));
  j.xdpi = 600;
  FormSteps().HatTabStop("DEFAULT CLEAR");
  EXPECT_EQ(DefaultTabStops(), (std::vector<int>{-300}));
  FormSteps().HatTabStop("5 IN");
  ResetITCFormatting();  // a field reset goes back to the default set
  EXPECT_EQ(GetTabMode(), 0);
}

TEST_F(PrintPosition, DataStreamCommands) {
  // ^position and ^tab of the data stream reach these steps.
  EXPECT_EQ(DispatchCommand(kCmdPosition, "1 2 IN"), 0);
  int x = 0, y = 0;
  GetCurrentPosition(x, y);
  EXPECT_EQ(x, 833333);
  EXPECT_EQ(y, 1800000);
  EXPECT_EQ(DispatchCommand(kCmdTab, "1 2 3 IN"), 0);
  EXPECT_EQ(TabStopsInUse(), (std::vector<int>{300, 600, 900}));
  EXPECT_FALSE(Reported(650));
}

}  // namespace
