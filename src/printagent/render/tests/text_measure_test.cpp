#include "printagent/render/text_measure.h"

#include "printagent/render/tests/render_fixture.h"

namespace {

class TextMeasureTest : public RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    ClearWidthRanges();
    JobState& j = Job();
    j.active.fieldsymbolset = kSymSetRoman8;
    j.regularFonts.resize(3);
    j.regularFonts[0].charWidth = 30;  // plain Roman-8 font
    j.regularFonts[0].symbolSet = kSymSetRoman8;
    j.regularFonts[1] = j.regularFonts[0];
    j.regularFonts[1].widths = {10, 11, 12, 13};  // codes 32 to 35
    j.regularFonts[2].charWidth = 24;  // Shift-JIS without width data
    j.regularFonts[2].symbolSet = kSymSetShiftJIS;
  }
  void TearDown() override {
    ClearWidthRanges();
    RenderTest::TearDown();
  }
};

TEST_F(TextMeasureTest, CharacterWidths) {
  struct Case {
    const char* text;
    int font;
    SymSetId data;
    int width;
  } cases[] = {
      {" ", 1, kSymSetRoman8, 10},   // a blank takes entry 0 of the table
      {"#", 1, kSymSetRoman8, 13},   {"\x07", 1, kSymSetRoman8, 0},  // a control character
      {"A", 0, kSymSetRoman8, 30},   {"\x88\x9f", 2, kSymSetShiftJIS, 48},  // double-byte: twice
      {"A", 2, kSymSetShiftJIS, 24}, {"Z", 1, kSymSetRoman8, 0},  // past the table
  };
  for (std::size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(GetCharWidth(cases[i].text, cases[i].font, cases[i].data), cases[i].width) << "case " << i;
  EXPECT_EQ(MeasureString("A A", 0), 90);
  EXPECT_EQ(MeasureRun(" !\"#", 2, 1), 21);
}

TEST_F(TextMeasureTest, WidthRanges) {
  const int32_t widths[] = {0, 0, 5, 5, 5, 7};
  ASSERT_EQ(BuildWidthRanges(widths, 6, kSymSetRoman8, 0), 0);
  const FontWidthRanges* r = GetWidthRanges(0);
  ASSERT_NE(r, nullptr);
  ASSERT_EQ(r->ranges.size(), 3u);
  EXPECT_EQ(r->ranges[1].first, 2);
  EXPECT_EQ(r->ranges[1].last, 4);
  EXPECT_EQ(GetRangeWidth("\x03", 0), 5);
  EXPECT_EQ(GetRangeWidth("\x05", 0), 7);
  EXPECT_EQ(GetRangeWidth("\x06", 0), 0);  // no range holds it
  EXPECT_EQ(GetCharWidth("A", 0, kSymSetRoman8), 0);  // 65 lies past every range
}

TEST_F(TextMeasureTest, FontForCharKeepsAFontThatPrintsIt) {
  FormFontSymbolSets() = {};
  EXPECT_EQ(GetFontForChar(0, "A"), 0);  // the font's set is the data's
  EXPECT_EQ(GetFontForChar(0, ""), 0);
}

}  // namespace
