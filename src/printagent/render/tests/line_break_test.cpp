#include "printagent/render/line_break.h"

#include <functional>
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
  const std::vector<int> stops = {20};
  attrs.tabStops = stops;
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
  const std::vector<int> indentStops = {150};
  attrs.indentStops = indentStops;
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

// A layout's base advance is its resolution x 1000 / its advance, rounded, whatever the
// layout before it asked; the one-line way and the general way alike. Worked out by hand.
TEST_F(LineBreakTest, BaseAdvanceOfEachLayoutFromItsOwnNumbers) {
  struct Case {
    int resolution;
    int advanceParam;
    int baseAdvance;
    std::string text;
  } cases[] = {
      {300, 6000, 50, "one"},        // 50 exactly
      {300, 7000, 43, "one"},        // 42.86
      {300, 7000, 43, "one"},        // the same again
      {600, 7000, 86, "one"},        // 85.71: another resolution, the same advance
      {600, 8000, 75, "one"},        // 75 exactly: the same resolution, another advance
      {300, 8000, 38, "one"},        // 37.5, rounded up
      {300, 0, 50, "one"},           // no advance: the font's pitch
      {300, 8000, 38, "ABCDE FGH"},  // wrapped: the general way
      {240, 8000, 30, "ABCDE FGH"},
      {240, 8000, 30, "one"},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    LayoutRequest r = Request(50);
    r.resolution = c.resolution;
    r.advanceParam = c.advanceParam;
    Layout L;
    ASSERT_EQ(BreakLines(c.text, r, L), 1) << "case " << i;
    EXPECT_EQ(L.baseAdvance, c.baseAdvance) << "case " << i;
  }
}

// A one-line value that fits is laid out by a shorter way than the general breaker; the
// same value with an attribute run that changes nothing (underline off throughout) goes
// the general way. Both must give the same layout to the last field of every line, and
// leave the same shift state behind: the short way laid out with nothing known of the
// characters, with some of them known from the primer laid out before, and with all of
// them known from the layout before.
TEST_F(LineBreakTest, OneLineValuesLayOutAsTheGeneralBreakerDoes) {
  struct Case {
    std::string text;
    int width;  // box width
    bool wrap = true;
    int kind = 0;
    int advanceMode = 0;
    int advanceParam = 0;
    int font = 1;
    SymSetId fieldSet = kSymSetRoman8;
    int autoFonts = 0;
    int height = 100000;
    std::string primer = "";  // laid out first, with nothing known
    int widthOfB = 0;  // not 0: the font has a width table, 10 dots a character and this for B
  } cases[] = {
      {"Invoice 17", 500},
      {"", 500},
      {"ABCDE", 50},                       // exactly the width
      {"ABCDEF", 50},                      // one character more: wrapped
      {"a long value, unwrapped", 20, false},
      {"  two  blanks  ", 500},
      {"justified", 500, true, 48},         // every line justified
      {"pitch", 500, true, 0, 1},           // the line's advance follows its largest font
      {"grown", 500, true, 0, 2},
      {"spaced", 500, true, 0, 1, 2000},   // a line spacing wider than the font's pitch
      {"spaced", 500, true, 0, 0, 2000},
      {"ABC", 500, true, 0, 0, 0, 2, kSymSetShiftJIS},         // one-byte characters of a Japanese font
      {"\xb1\xb2", 500, true, 0, 0, 0, 2, kSymSetShiftJIS},  // half-width katakana
      {"Auto", 500, true, 0, 0, 0, 1, kSymSetRoman8, 1},       // the font's set is the data's
      {"tab\tbed", 500},                  // a control character
      {"high", 500, true, 0, 0, 0, 1, kSymSetRoman8, 0, -1},  // a box of no height
      {"\xe9t\xe9", 500},                // Roman-8 letters above 127
      {"\x01lead", 500},                  // control characters first and last
      {"end\x1f", 500},
      {"del\x7f", 500},                   // the last byte below 128 takes room
      {"ABZ", 500, true, 0, 0, 0, 1, kSymSetRoman8, 0, 100000, "AB"},  // known up to Z
      {"ZAB", 500, true, 0, 0, 0, 1, kSymSetRoman8, 0, 100000, "AB"},
      {"ABCDEF", 50, true, 0, 0, 0, 1, kSymSetRoman8, 0, 100000, "ABCDE"},  // past the width at F
      {"Auto Z", 500, true, 0, 0, 0, 1, kSymSetRoman8, 1, 100000, "Auto"},
      {"A \x80", 500, true, 0, 0, 0, 1, kSymSetWinLatin1, 1},  // the euro sign: no font prints it
      {"ABCDEF", 50, true, 0, 0, 0, 1, kSymSetRoman8, 0, 100000, "FEDCBA"},  // all known, past the width
      {"ABCDE", 50, true, 0, 0, 0, 1, kSymSetRoman8, 0, 100000, "EDCBA"},    // all known, exactly the width
      // A width below 0: the sum passes the width at the third A and comes back under it.
      {"AAAB", 25, true, 0, 0, 0, 1, kSymSetRoman8, 0, 100000, "", -5},
      {"AAAB", 25, true, 0, 0, 0, 1, kSymSetRoman8, 0, 100000, "BA", -5},  // known before
      {"BAA", 500, true, 0, 0, 0, 1, kSymSetRoman8, 0, 100000, "AB", -5},
      {"ABBA", 500, true, 0, 0, 0, 1, kSymSetRoman8, 0, 100000, "AB", 7},  // a table of widths above 0
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    Job().active.fieldsymbolset = c.fieldSet;
    Job().AutoFontSymbolSet = c.autoFonts;
    Job().regularFonts[1].widths.clear();
    if (c.widthOfB != 0) {
      Job().regularFonts[1].widths.assign(224, 10);
      Job().regularFonts[1].widths['B' - 32] = c.widthOfB;
    }
    LayoutRequest r = Request(c.width, c.height, c.font);
    r.wrap = c.wrap;
    r.kind = c.kind;
    r.advanceMode = c.advanceMode;
    r.advanceParam = c.advanceParam;
    Layout quick, again, general;
    ClearCharFontCache();  // forgets every width and font the layouts before found
    if (!c.primer.empty()) {
      Layout primed;
      ASSERT_EQ(BreakLines(c.primer, r, primed), 1) << "case " << i;
    }
    SetShiftState(true);
    ASSERT_EQ(BreakLines(c.text, r, quick), 1) << "case " << i;
    const bool quickShift = GetShiftState();
    SetShiftState(true);
    ASSERT_EQ(BreakLines(c.text, r, again), 1) << "case " << i;
    EXPECT_EQ(GetShiftState(), quickShift) << "case " << i;
    LayoutAttributes neutral;
    neutral.underline = {{1000, 0}};
    r.attributes = &neutral;
    SetShiftState(true);
    ASSERT_EQ(BreakLines(c.text, r, general), 1) << "case " << i;
    EXPECT_EQ(GetShiftState(), quickShift) << "case " << i;
    for (const Layout* laid : {&quick, &again}) {
      const char* which = laid == &quick ? "first" : "again";
      EXPECT_EQ(laid->widest, general.widest) << "case " << i << ", " << which;
      EXPECT_EQ(laid->height, general.height) << "case " << i << ", " << which;
      EXPECT_EQ(laid->current, general.current) << "case " << i << ", " << which;
      EXPECT_EQ(laid->usableWidth, general.usableWidth) << "case " << i << ", " << which;
      EXPECT_EQ(laid->baseAdvance, general.baseAdvance) << "case " << i << ", " << which;
      ASSERT_EQ(laid->lines.size(), general.lines.size()) << "case " << i << ", " << which;
      for (std::size_t n = 0; n < laid->lines.size(); ++n) {
        const TextLine& q = laid->lines[n];
        const TextLine& g = general.lines[n];
        const int got[] = {q.start, q.startChar, q.length, q.chars, q.width, q.justify, q.font,
                           q.advance, q.colour, q.lastByte, q.lastChar, q.shiftStart, q.shiftEnd};
        const int want[] = {g.start, g.startChar, g.length, g.chars, g.width, g.justify, g.font,
                            g.advance, g.colour, g.lastByte, g.lastChar, g.shiftStart, g.shiftEnd};
        for (std::size_t f = 0; f < std::size(got); ++f)
          EXPECT_EQ(got[f], want[f]) << "case " << i << ", " << which << ", line " << n << ", field " << f;
      }
    }
  }
}

// A form load forgets the fonts chosen for characters. A one-line value whose characters
// must be looked up again (the field's font is not in the data's set) is laid out as the
// general breaker lays it out, and a character no font prints is reported once per form,
// however it is laid out.
TEST_F(LineBreakTest, FontsForgottenAtAFormLoadAreChosenAgain) {
  JobState& j = Job();
  j.active.fieldsymbolset = kSymSetWinLatin1;
  j.regularFonts[1].symbolSet = kSymSetRoman8;
  j.AutoFontSymbolSet = 1;
  struct Case {
    std::string text;
    int reports;  // of -392 for each form
  } cases[] = {
      {"Invoice 17", 0},
      {"A \x80", 1},  // the euro sign: not in Roman-8
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    const int before = Reports(-392);
    LayoutRequest r = Request(500);
    Layout quick, general;
    ClearCharFontCache();
    ASSERT_EQ(BreakLines(c.text, r, quick), 1) << "case " << i;
    ASSERT_EQ(BreakLines(c.text, r, quick), 1) << "case " << i;  // the choices are kept
    EXPECT_EQ(Reports(-392) - before, c.reports) << "case " << i;
    LayoutAttributes neutral;
    neutral.underline = {{1000, 0}};
    r.attributes = &neutral;
    ClearCharFontCache();
    ASSERT_EQ(BreakLines(c.text, r, general), 1) << "case " << i;
    EXPECT_EQ(Reports(-392) - before, 2 * c.reports) << "case " << i;
    EXPECT_EQ(Lines(c.text, quick), Lines(c.text, general)) << "case " << i;
    ASSERT_EQ(quick.current, 1) << "case " << i;
    EXPECT_EQ(quick.lines[0].width, general.lines[0].width) << "case " << i;
    EXPECT_EQ(quick.lines[0].font, general.lines[0].font) << "case " << i;
    EXPECT_EQ(quick.widest, general.widest) << "case " << i;
    ASSERT_TRUE(KnownFontForChar(1, c.text).has_value()) << "case " << i;
    EXPECT_EQ(*KnownFontForChar(1, c.text), 1) << "case " << i;
  }
}

// The widths measured in one layout are kept for the next ones; a change to anything that
// decides them between two layouts is seen by the next one.
TEST_F(LineBreakTest, WidthsFollowTheFontsFromOneLayoutToTheNext) {
  JobState& j = Job();
  auto width = [&](const char* text) {
    Layout L;
    EXPECT_EQ(BreakLines(text, Request(5000), L), 1);
    return L.lines.empty() ? -1 : L.lines[0].width;
  };
  EXPECT_EQ(width("ABC"), 30);
  EXPECT_EQ(width("ABC"), 30);
  struct Step {
    const char* what;
    std::function<void()> change;
    int width;  // of "ABC" after it
  } steps[] = {
      {"character width", [&] { j.regularFonts[1].charWidth = 20; }, 60},
      {"width table", [&] { j.regularFonts[1].widths.assign(40, 7); }, 21},
      {"width table entry", [&] { j.regularFonts[1].widths[65 - 32] = 100; }, 114},
      {"font removed", [&] { j.regularFonts.resize(1); }, 0},
      {"font again", [&] { j.regularFonts.resize(3, j.regularFonts[0]); j.regularFonts[1].charWidth = 5; }, 15},
      {"data's set", [&] { j.active.fieldsymbolset = kSymSetShiftJIS; j.regularFonts[1].symbolSet = kSymSetShiftJIS; }, 15},
  };
  for (std::size_t i = 0; i < std::size(steps); ++i) {
    steps[i].change();
    EXPECT_EQ(width("ABC"), steps[i].width) << steps[i].what;
  }
}

}  // namespace
