#include "printagent/merge/attribute_runs.h"

#include <vector>

#include "printagent/merge/inline_attributes.h"
#include "printagent/merge/tests/inline_fixture.h"

namespace {

using AttributeRuns = InlineTest;

std::vector<std::pair<int, int>> Pairs(const AttrRunList& list) {
  std::vector<std::pair<int, int>> out;
  for (const AttrRun& r : AttrRuns(list)) out.emplace_back(r.count, r.value);
  return out;
}

TEST_F(AttributeRuns, RecordingAndReading) {
  AttrRunList list;
  ArrayCreate(list.runs, 10, 1);
  for (int v : {5, 5, 7, 5}) ASSERT_EQ(RecordAttrRun(list, static_cast<int>(AttrRunTotal(list)), v), 1);
  EXPECT_EQ(Pairs(list), (std::vector<std::pair<int, int>>{{2, 5}, {1, 7}, {1, 5}}));
  RecordAttrRun(list, 2, 5);
  EXPECT_EQ(Values(list, 4), (std::vector<int>{5, 5, 5, 5}));
  EXPECT_EQ(AttrRunTotal(list), 4);
  // Past the end a run covers the gap; reading clamps to the first and last runs.
  RecordAttrRun(list, 10, 9);
  EXPECT_EQ(AttrRunTotal(list), 11);
  EXPECT_EQ(AttrAt(list, 5), 9);
  EXPECT_EQ(AttrAt(list, 100), 9);
  EXPECT_EQ(AttrAt(list, -3), 5);
  // Inside the list one character changes and the total stays: at a run's start, its
  // end and its middle.
  struct Case {
    int n;
    int value;
    std::vector<int> want;
  } cases[] = {
      {0, 1, {1, 5, 5, 5, 9}},
      {3, 2, {1, 5, 5, 2, 9}},
      {1, 8, {1, 8, 5, 2, 9}},
      {1, 5, {1, 5, 5, 2, 9}},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    RecordAttrRun(list, cases[i].n, cases[i].value);
    EXPECT_EQ(Values(list, 5), cases[i].want) << "case " << i;
    EXPECT_EQ(AttrRunTotal(list), 11) << "case " << i;
  }
  AttrRunList empty;
  empty.fallback = -1;
  EXPECT_EQ(AttrAt(empty, 3), -1);
}

TEST_F(AttributeRuns, GrowArrayGrowth) {
  GrowArray<int32_t> stepped;
  ASSERT_EQ(ArrayCreate(stepped, 4, 0), 1);
  EXPECT_EQ(ArrayBytes(&stepped), 0u);
  ASSERT_EQ(ArrayEnsure(stepped, 1), 1);
  EXPECT_EQ(stepped.capacity(), 4u);  // capacity + step
  stepped[3] = 7;
  ASSERT_EQ(ArrayEnsure(stepped, 11), 1);
  EXPECT_EQ(stepped.capacity(), 11u);  // n is larger than capacity + step
  EXPECT_EQ(stepped[3], 7);
  EXPECT_EQ(stepped[10], 0);  // new elements are zeroed
  GrowArray<int32_t> doubling;
  ArrayCreate(doubling, 0, 3);
  ArrayEnsure(doubling, 4);
  EXPECT_EQ(doubling.capacity(), 6u);
  EXPECT_EQ(ArrayBytes(&doubling), 24u);
  EXPECT_EQ(ArrayEnsure(doubling, std::size_t{1} << 40), 0);  // refused, unchanged
  EXPECT_EQ(doubling.capacity(), 6u);
  ArrayFree(&doubling);
  EXPECT_EQ(ArrayBytes<int32_t>(nullptr), 0u);
}

TEST_F(AttributeRuns, UnderlineStrikeAndOffsets) {
  struct Case {
    std::vector<std::string> commands;
    int underline;
    int offset;
    int message;  // reported, 0 none
  } cases[] = {
      {{"\\ul.", "\\strike."}, 10, 0, 0},
      {{"\\ul.", "\\strike.", "\\ul0."}, 8, 0, 0},
      {{"\\ulW.", "\\strikeD."}, 17, 0, 0},
      {{"\\uldb."}, 4, 0, 0},
      {{"\\ul.", "\\uld."}, 2, 0, 171},
      {{"\\ul.", "\\ulX."}, 2, 0, 161},
      {{"\\dn."}, 0, 13, 0},
      {{"\\up."}, 0, -13, 0},
      {{"\\dn6."}, 0, 25, 0},
      {{"\\up6."}, 0, -25, 0},
      {{"\\up6.", "\\dn0."}, 0, 0, 0},
      {{"\\dnX."}, 0, 0, 161},
      // Past the int range of dots: refused, not wrapped (found by the in-line fuzzer).
      {{"\\dn5555555555555555555555555555555555555555555555555555555555555555."}, 0, 0, 161},
      {{"\\up1e300."}, 0, 0, 161},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    UseIni("");
    CurrentITCFormat() = ITCFormat{};
    for (const std::string& t : cases[i].commands) {
      const ITCCommand c = Parse(t);
      switch (c.code) {
        case kItcUl: UnderlineCommand(t, c); break;
        case kItcStrike: StrikeCommand(t, c); break;
        case kItcDn: SubscriptCommand(t, c); break;
        case kItcUp: SuperscriptCommand(t, c); break;
        default: FAIL() << "case " << i;
      }
    }
    EXPECT_EQ(GetITCUnderline(), cases[i].underline) << "case " << i;
    EXPECT_EQ(GetITCOffset(), cases[i].offset) << "case " << i;
    if (cases[i].message != 0) {
      EXPECT_TRUE(Reported(cases[i].message)) << "case " << i;
    }
  }
}

TEST_F(AttributeRuns, ColourCommandsAndDevice) {
  struct Case {
    std::string command;
    int language;
    int colour;  // after the command (from 2)
    int result;
    int message;
  } cases[] = {
      {"\\c.", 0, 0, 0, 0},
      {"\\c.", 99, 1, 0, 0},
      {"\\c7.", 0, 7, 0, 0},
      {"\\c99.", 0, 2, -99, 235},
      {"\\cX.", 0, 2, -99, 161},
      {"\\cnTeal.", 0, 5, 0, 0},
      {"\\cn\"teal\".", 0, 5, 0, 0},
      {"\\cndefault.", 0, 3, 0, 0},  // the field's colour byte
      {"\\cnMauve.", 0, 2, -99, 236},
      {"\\cn.", 0, 2, -99, 168},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    UseIni("");
    Job().OutputLanguage = cases[i].language;
    CurrentITCFormat().colour = 2;
    const ITCCommand c = Parse(cases[i].command);
    const int r = c.code == kItcC ? ColourByNumber(cases[i].command, c) : ColourByName(cases[i].command, c);
    EXPECT_EQ(r, cases[i].result) << "case " << i;
    EXPECT_EQ(GetITCColour(), cases[i].colour) << "case " << i;
    if (cases[i].message != 0) {
      EXPECT_TRUE(Reported(cases[i].message)) << "case " << i;
    }
  }
  // Selecting on the device: PCL sends the palette colour, the Windows printer sets the
  // text colour, a device without colour sends nothing; the colour is remembered.
  JobState& j = Job();
  j.deviceFlags = 0x80;
  j.OutputLanguage = 0;
  driver_.Clear();
  SelectColour(4);
  j.OutputLanguage = 6;
  SelectColour(5);
  SelectColour(40);  // not in the palette: nothing sent, still remembered
  EXPECT_EQ(driver_.Trace(), "OutputColour(4)\nGdiSetTextColour(5)\n");
  EXPECT_EQ(GetDeviceColour(), 40);
  j.deviceFlags = 0;
  j.OutputLanguage = 0;
  SelectColour(6);
  EXPECT_EQ(driver_.Count("OutputColour"), 1);
  // The field's colour as the default: 0 on a device without colour; -1 without a field.
  EXPECT_EQ(SetFieldDefaultColour(), 0);
  EXPECT_EQ(GetITCColour(), 0);
  j.deviceFlags = 0x80;
  SetFieldDefaultColour();
  EXPECT_EQ(GetITCColour(), 3);
  j.curfield = 9;
  EXPECT_EQ(SetFieldDefaultColour(), -99);
  EXPECT_EQ(GetITCColour(), -1);
}

}  // namespace
