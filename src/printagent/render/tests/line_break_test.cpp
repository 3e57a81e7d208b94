#include "printagent/render/line_break.h"

#include <string>
#include <vector>

#include "printagent/render/tests/render_fixture.h"
#include "printagent/render/text_measure.h"

namespace {

class LineBreakTest : public RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    JobState& j = Job();
    j.active.fieldsymbolset = kSymSetRoman8;
    j.AutoFontSymbolSet = 0;
    j.ydpi = 300;
    j.regularFonts.resize(3);
    j.regularFonts[1].charWidth = 10;  // Roman-8, 10 dots a character, 50 dots a line
    j.regularFonts[1].height = 50;
    j.regularFonts[1].symbolSet = kSymSetRoman8;
    j.regularFonts[2] = j.regularFonts[1];  // Shift-JIS: 20 dots a double-byte character
    j.regularFonts[2].symbolSet = kSymSetShiftJIS;
  }
  // The texts of the laid-out lines.
  static std::vector<std::string> Lines(std::string_view text, const Layout& L) {
    std::vector<std::string> out;
    for (int i = 0; i < L.current; ++i) {
      const TextLine& l = L.lines[static_cast<std::size_t>(i)];
      out.emplace_back(text.substr(static_cast<std::size_t>(l.start), static_cast<std::size_t>(l.length)));
    }
    return out;
  }
  static LayoutRequest Request(int width, int height = 100000, int font = 1) {
    LayoutRequest r;
    r.resolution = 300;
    r.wrap = true;
    r.boxWidth = width;
    r.boxHeight = height;
    r.font = font;
    return r;
  }
};

using Strings = std::vector<std::string>;

TEST_F(LineBreakTest, BreaksLines) {
  struct Case {
    std::string text;
    int width;
    int height;  // box height
    Strings lines;
    int total;  // layout height
  } cases[] = {
      {"ABC\rXYZ", 500, 1000, {"ABC", "XYZ"}, 50},          // a lone carriage return overprints
      {"ABC\r\nXYZ", 500, 1000, {"ABC\r", "XYZ"}, 100},     // one advance apart
      {"AAA  BBB", 50, 1000, {"AAA", "BBB"}, 100},          // blanks after a wrap are dropped
      {"ABCDEFGH", 50, 1000, {"ABCDE", "FGH"}, 100},        // a word wider than the field is cut
      {"AB CDE FG", 50, 1000, {"AB", "CDE", "FG"}, 150},   // wrapped at the last blank that fits
      {"A\nB\nC\nD\nE", 500, 100, {"A", "B", "C", ""}, 200},  // lines below the box are not laid out
      {"", 500, 1000, {""}, 50},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    Layout L;
    ASSERT_EQ(BreakLines(cases[i].text, Request(cases[i].width, cases[i].height), L), 1) << "case " << i;
    EXPECT_EQ(Lines(cases[i].text, L), cases[i].lines) << "case " << i;
    EXPECT_EQ(L.height, cases[i].total) << "case " << i;
  }
}

TEST_F(LineBreakTest, CharacterWiderThanTheFieldStaysAlone) {
  Job().regularFonts[1].charWidth = 80;
  Layout L;
  ASSERT_EQ(BreakLines("XY", Request(50), L), 1);
  EXPECT_EQ(Lines("XY", L), (Strings{"X", "Y"}));
  EXPECT_EQ(L.lines[0].width, 80);
}

TEST_F(LineBreakTest, Kinsoku) {
  Job().active.fieldsymbolset = kSymSetShiftJIS;
  const std::string a = "\x82\xa0", i = "\x82\xa2", u = "\x82\xa4";  // あ い う
  const std::string stop = "\x81\x42", open = "\x81\x75";              // 。 「
  struct Case {
    std::string text;
    int width;
    Strings lines;
  } cases[] = {
      {a + i + u, 40, {a + i, u}},                  // between any two double-byte characters
      {a + i + stop, 40, {a, i + stop}},            // 。 may not begin a line
      {a + open + i, 40, {a, open + i}},            // 「 may not end a line
      {"AB" + a + "CDE", 50, {"AB" + a, "CDE"}},    // Latin to Japanese and back are break points
  };
  for (std::size_t n = 0; n < std::size(cases); ++n) {
    Layout L;
    ASSERT_EQ(BreakLines(cases[n].text, Request(cases[n].width, 100000, 2), L), 1) << "case " << n;
    EXPECT_EQ(Lines(cases[n].text, L), cases[n].lines) << "case " << n;
  }
}

TEST_F(LineBreakTest, TabStops) {
  struct Case {
    std::vector<int> stops;
    int position;
    int distance;
  } cases[] = {
      {{}, 10, 499990}, {{-100}, 250, 50}, {{-100}, 300, 100}, {{20, 80}, 20, 60}, {{20, 80}, 80, -1},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(NextTabDistance(cases[i].position, cases[i].stops), cases[i].distance) << "case " << i;

  // A tab after the last tab stop starts a new line.
  LayoutAttributes attrs;
  attrs.tabStops = {20};
  LayoutRequest r = Request(500);
  r.attributes = &attrs;
  Layout L;
  ASSERT_EQ(BreakLines("A\tB\tC", r, L), 1);
  EXPECT_EQ(Lines("A\tB\tC", L), (Strings{"A\tB", "\tC"}));
  EXPECT_EQ(L.lines[0].width, 30);
  EXPECT_EQ(L.lines[0].font, -1);  // a line with a tab is drawn run by run
}

TEST_F(LineBreakTest, RunsAndIndents) {
  LayoutAttributes attrs;
  attrs.underline = {{3, 0}, {3, 1}, {4, 0}};  // "DEF" underlined
  attrs.indent = {{7, 0}, {3, 1}};             // "GHI" at indent stop 1
  attrs.indentStops = {150};
  LayoutRequest r = Request(500);
  r.attributes = &attrs;
  const std::string text = "ABCDEF GHI";
  Layout L;
  ASSERT_EQ(BreakLines(text, r, L), 1);
  ASSERT_EQ(L.current, 1);
  EXPECT_EQ(L.lines[0].font, -1);
  EXPECT_EQ(L.lines[0].width, 180);  // the indent moves "GHI" to 150
  ASSERT_EQ(SplitLineIntoRuns(text, L.lines[0], r, L), 1);
  struct Want {
    int start, length, width, underline;
  } want[] = {{0, 3, 30, 0}, {3, 3, 30, 1}, {6, 1, 10, 0}, {7, 0, 80, 0}, {7, 3, 30, 0}};
  ASSERT_EQ(L.runs.size(), std::size(want));
  for (std::size_t i = 0; i < std::size(want); ++i) {
    EXPECT_EQ(L.runs[i].start, want[i].start) << "run " << i;
    EXPECT_EQ(L.runs[i].length, want[i].length) << "run " << i;
    EXPECT_EQ(L.runs[i].width, want[i].width) << "run " << i;
    EXPECT_EQ(L.runs[i].underline, want[i].underline) << "run " << i;
  }
}

}  // namespace
