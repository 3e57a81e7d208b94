#include "printagent/render/text_field.h"

#include <cmath>
#include <string>
#include <vector>

#include "printagent/render/tests/render_fixture.h"
#include "printagent/render/text_decorations.h"
#include "runtime/symset.h"

namespace {

class TextFieldTest : public RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    JobState& j = Job();
    j.active.fieldsymbolset = kSymSetRoman8;
    j.AutoFontSymbolSet = 0;
    j.ydpi = 300;
    j.regularFonts.resize(2);
    j.regularFonts[1].charWidth = 10;  // 10 dots a character, 50 a line: baseline at 38
    j.regularFonts[1].height = 50;
    j.regularFonts[1].symbolSet = kSymSetRoman8;
    ResetCurrentFont();
    ResetCurrentColour();
  }
  static TextFieldRequest Request(int x, int y, int width, int depth, int kind, int rotation = 0) {
    TextFieldRequest r;
    r.layout.resolution = 300;
    r.layout.wrap = true;
    r.layout.boxWidth = width;
    r.layout.boxHeight = depth;
    r.layout.font = 1;
    r.layout.kind = kind;
    r.rotation = rotation;
    r.x = x;
    r.y = y;
    r.fieldName = "Total";
    return r;
  }
  // The text output calls as "text x y rotation".
  std::vector<std::string> Texts() const {
    std::vector<std::string> out;
    for (const DriverCall& c : driver_.calls())
      if (c.operation == "OutputFieldText") out.push_back(c.args[0] + " " + c.args[2] + " " + c.args[3] + " " + c.args[4]);
    return out;
  }
};

using Strings = std::vector<std::string>;

TEST_F(TextFieldTest, AlignmentJustificationAndRotation) {
  struct Case {
    std::string text;
    TextFieldRequest request;
    Strings texts;
  } cases[] = {
      // Right-aligned at x 1000, width 400: the box starts at 600 and the line ends at 1000.
      {"ABC", Request(600, 100, 400, 500, kKindRight), {"ABC 970 138 0"}},
      {"ABC", Request(600, 100, 400, 500, kKindCentre), {"ABC 785 138 0"}},
      // Justified: 100 dots more than the text give 50 after each blank; 101 give 51 first.
      {"AA BB CC", Request(0, 0, 180, 500, kKindJustifyAll), {"AA 0 38 0", "BB 80 38 0", "CC 160 38 0"}},
      {"AA BB CC", Request(0, 0, 181, 500, kKindJustifyAll), {"AA 0 38 0", "BB 81 38 0", "CC 161 38 0"}},
      // The last line of a justified paragraph is not stretched unless the kind is 48.
      {"AA BB CC DD", Request(0, 0, 90, 500, kKindJustify), {"AA 0 38 0", "BB 35 38 0", "CC 70 38 0", "DD 0 88 0"}},
      {"AA BB CC DD", Request(0, 0, 90, 500, kKindJustifyAll),
       {"AA 0 38 0", "BB 35 38 0", "CC 70 38 0", "DD 0 88 0"}},
      // Vertically centred and bottom-aligned: the free depth 150 is split or taken.
      {"AB", Request(0, 0, 400, 200, kKindMiddle), {"AB 0 113 0"}},
      {"AB", Request(0, 0, 400, 200, kKindBottom), {"AB 0 188 0"}},
      // Rotated: the baseline is added across the text.
      {"AB", Request(100, 200, 400, 500, 0, 90), {"AB 138 200 90"}},
      {"AB", Request(100, 200, 400, 500, 0, 180), {"AB 100 162 180"}},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    driver_.Clear();
    ResetCurrentFont();
    OverflowPosition overflow;
    EXPECT_GT(DrawTextField(cases[i].text, cases[i].request, overflow), 0) << "case " << i;
    EXPECT_EQ(Texts(), cases[i].texts) << "case " << i;
    EXPECT_EQ(overflow.offset, static_cast<int>(cases[i].text.size())) << "case " << i;
    EXPECT_EQ(driver_.Count("SelectDeviceFont"), 1) << "case " << i;  // selected once per field
  }
}

TEST_F(TextFieldTest, LinesBelowTheFieldOverflow) {
  struct Case {
    int reformat;
    int depth;
    bool mayDrawNone;  // below lines of the field printed before
    Strings texts;
    int offset;  // the start of the first line left out
    int message;
  } cases[] = {
      {1, 150, false, {"A 0 38 0", "B 0 88 0", "C 0 138 0"}, 6, -166},
      {4, 150, false, {"A 0 38 0", "B 0 88 0", "C 0 138 0"}, 6, -165},
      {4, 150, true, {"A 0 38 0", "B 0 88 0", "C 0 138 0"}, 6, -165},
      // Not even the first line fits: it is drawn all the same, unless lines of the field
      // were printed above it.
      {1, 40, false, {"A 0 38 0"}, 2, -166},
      {1, 40, true, {}, 0, -166},
      {4, 0, true, {}, 0, -165},
      {5, 0, true, {}, 0, -166},  // T has no last line kept to run on
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    driver_.Clear();
    UseIni("");
    TextFieldRequest r = Request(0, 0, 400, cases[i].depth, 0);
    r.reformat = cases[i].reformat;
    r.mayDrawNone = cases[i].mayDrawNone;
    OverflowPosition overflow;
    EXPECT_EQ(DrawTextField("A\nB\nC\nD\nE", r, overflow), static_cast<int>(cases[i].texts.size())) << "case " << i;
    EXPECT_EQ(Texts(), cases[i].texts) << "case " << i;
    EXPECT_EQ(overflow.offset, cases[i].offset) << "case " << i;
    EXPECT_EQ(overflow.charIndex, cases[i].offset) << "case " << i;
    EXPECT_EQ(Reports(cases[i].message), 1) << "case " << i;
    EXPECT_NE(LogText().find("Total"), std::string::npos) << "case " << i;
  }
}

TEST_F(TextFieldTest, Baselines) {
  struct Case {
    int advance, mode, set, language, pointSize;
    bool fontList;
    int baseline;
  } cases[] = {
      {30, 1, kSymSetRoman8, 0, 0, false, 24},     // up to R / 8: four fifths
      {50, 1, kSymSetRoman8, 0, 0, false, 38},     // up to R x 0.18: three quarters
      {60, 1, kSymSetRoman8, 0, 0, false, 40},     // else two thirds
      {0, 0, kSymSetRoman8, 0, 0, false, 38},      // no font list: (3P + 2) / 4
      {0, 0, kSymSetRoman8, 93, 100, true, 0},     // Intermec IPL
      {0, 0, 20, 0, 100, true, 50},                // symbol set 20: the pitch
      {0, 0, kSymSetShiftJIS, 16, 100, true, 48},  // 97P / 100
      {0, 0, kSymSetShiftJIS, 2, 100, true, 45},
      {0, 0, kSymSetShiftJIS, 0, 100, true, 43},
      {0, 0, kSymSetRoman8, 0, 90, true, 47},      // 50 - round(100 x 90 x 300 / 10^6)
      {0, 0, kSymSetRoman8, 0, 100, true, 42},     // 50 - round(7.8)
      {0, 0, kSymSetRoman8, 0, 140, true, 37},     // 50 - round(12.6)
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    JobState& j = Job();
    j.regularFonts[1].symbolSet = cases[i].set;
    j.OutputLanguage = cases[i].language;
    j.regularFontInfo.clear();
    if (cases[i].fontList) {
      j.regularFontInfo.resize(2);
      j.regularFontInfo[1].S = cases[i].pointSize;
    }
    EXPECT_EQ(BaselineOffset(1, cases[i].advance, cases[i].mode), cases[i].baseline) << "case " << i;
  }
}

TEST_F(TextFieldTest, BaselineOfAFontPastTheTables) {
  // A font number past the tables has no pitch and no size: 0 - round(100 x 0 x R).
  JobState& j = Job();
  j.OutputLanguage = 0;
  j.regularFontInfo.assign(2, FontInfo{});
  EXPECT_EQ(BaselineOffset(7, 0, 0), 0);
  EXPECT_EQ(BaselineOffset(-1, 0, 0), 0);
  j.regularFontInfo.clear();
  EXPECT_EQ(BaselineOffset(7, 0, 0), 0);  // no font list: (3 x 0 + 2) / 4
}

TEST_F(TextFieldTest, RoundedMillionthsAsLround) {
  // The integer rounding against the doubles' at halves, next to them, on both signs and
  // past the range it is exact in.
  struct Case {
    int64_t a;
    int b;
  } cases[] = {
      {0, 300},          {26000, 300},     {25000, 20},        {-25000, 20},      {5, 100000},
      {-5, 100000},      {15, 100000},     {-15, 100000},      {499999, 1},       {500001, 1},
      {-499999, 1},      {-500001, 1},     {2500000, 1},       {-2500000, 1},     {16777215, 16777215},
      {-16777215, 16777215}, {16777216, 3}, {3, -16777216},    {-300LL * 2147483647, 600},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const double q = static_cast<double>(cases[i].a) * cases[i].b / 1000000.0;
    EXPECT_EQ(RoundedMillionths(cases[i].a, cases[i].b), static_cast<int>(std::lround(q))) << "case " << i;
  }
}

TEST_F(TextFieldTest, StartPositions) {
  struct Case {
    int kind, rotation, y, x;
  } cases[] = {
      // box at (100, 200), 400 x 300, text 100 high, first line 60 wide
      {0, 0, 200, 100},     {kKindRight, 0, 200, 440}, {kKindCentre, 0, 200, 270}, {kKindMiddle, 0, 300, 100},
      {kKindBottom, 0, 400, 100}, {kKindRight, 90, 260, 100}, {kKindRight, 270, 140, 100},
      {kKindCentre, 90, 30, 100}, {kKindRight, 180, 200, 160},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(TextStartY(200, 400, 300, 100, 60, cases[i].kind, cases[i].rotation, 0, 0), cases[i].y) << "case " << i;
    EXPECT_EQ(LineStartX(100, 400, 60, cases[i].kind, cases[i].rotation, 0, 0), cases[i].x) << "case " << i;
  }
}

TEST_F(TextFieldTest, DecorationsOnlyAtRotationZero) {
  struct Case {
    int rotation;
    int rules;  // decoration lines asked of the page drawing
  } cases[] = {{0, 1}, {90, 0}, {180, 0}};
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    driver_.Clear();
    UseIni("");
    SelectTextFont(1);
    DrawTextRun(10, 100, "AB  ", 40, 1, cases[i].rotation, 0);
    EXPECT_EQ(Texts(), (Strings{"AB 10 100 " + std::to_string(cases[i].rotation)})) << "case " << i;
    // Each line is drawn as a rule: a set-up call, then the rule.
    EXPECT_EQ(driver_.Count("DrawRule"), 2 * cases[i].rules) << "case " << i;
  }
}

TEST_F(TextFieldTest, DecorationGeometry) {
  UseIni("[Special]\nUnderlineDistance=0.04\nScaleToFont=yes\nUnderlineThickness=0.01\n");
  const DecorationSettings s = ReadDecorationSettings(300);
  EXPECT_EQ(s.underlineDistance, 12);
  EXPECT_EQ(s.underlineThickness, 3);
  EXPECT_EQ(s.strikeDistance, 8);  // 300 x 0.025 + 0.5
  struct Case {
    int decoration;
    std::vector<DecorationLine> lines;
  } cases[] = {
      // A 12-point font scales 12 dots to 14 (12 x 120 x 0.01 = 14.4).
      {1, {{0, 114, 50, 3}}},
      {2, {{0, 114, 60, 3}}},
      {4 | 2, {{0, 114, 60, 3}, {0, 121, 60, 3}}},  // second line 6 x 1.2 = 7 lower
      {8, {{0, 91, 60, 3}}},
      {16, {{0, 88, 60, 3}, {0, 94, 60, 3}}},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const auto got = DecorationLines(s, cases[i].decoration, 0, 100, 50, 60, 120, 50, 0);
    ASSERT_EQ(got.size(), cases[i].lines.size()) << "case " << i;
    for (std::size_t n = 0; n < got.size(); ++n) {
      EXPECT_EQ(got[n].y, cases[i].lines[n].y) << "case " << i << " line " << n;
      EXPECT_EQ(got[n].length, cases[i].lines[n].length) << "case " << i << " line " << n;
      EXPECT_EQ(got[n].thickness, cases[i].lines[n].thickness) << "case " << i << " line " << n;
    }
  }
  UseIni("[Special]\nUnderlineThickness=0,5\n");  // no locale's decimal comma: "0" inches, default
  EXPECT_EQ(ReadDecorationSettings(300).underlineThickness, 3);
}

}  // namespace
