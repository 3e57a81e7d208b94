#include "printagent/render/text_measure.h"

#include "printagent/drivers/output_languages.h"
#include "printagent/drivers/pdf_shown_set.h"
#include "printagent/merge/inline_fonts.h"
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

// Font choices for characters in the symbol sets a job reads (UTF-8 among them), with
// the lists and choices they leave behind dropped at the end.
class FontChoiceTest : public TextMeasureTest {
 protected:
  void SetUp() override {
    TextMeasureTest::SetUp();
    SymSetInit((std::string(QV_SHARE_DIR) + "/VorlKeys.ini").c_str(), nullptr, 0, 1, 0);
  }
  void TearDown() override {
    FormFontSymbolSets() = {};
    ClearCharFontCache();
    SymSetTerm();
    TextMeasureTest::TearDown();
  }
  // A form's prologue holding the encoding object: "![ENCD] length LF body".
  static FormBlob EncodingPrologue(const std::string& dictionary) {
    const std::string body = "2 0 obj\n" + dictionary + "\nendobj\n";
    return FormBlob{true, "![ENCD] " + std::to_string(body.size()) + "\n" + body};
  }
};

// A PC-850 font is the only font: a character outside PC-850 prints in it, and is reported
// as printed by no font exactly when the set its text is given in cannot show it. A PDF
// form with WinAnsiEncoding and no /Differences is given Windows-1252 text (the euro sign
// and the dash print there); under a /Differences array, and in PCL 5 and PostScript, the
// font gets PC-850 bytes. A character in no set here (the snowman) is reported everywhere,
// one in PC-850 nowhere. The font is the one asked for in every case.
TEST_F(FontChoiceTest, OnlyCharactersTheOutputCannotShowAreReported) {
  const FormBlob winAnsi = EncodingPrologue("<< /Type /Encoding /BaseEncoding /WinAnsiEncoding >>");
  const FormBlob differences =
      EncodingPrologue("<< /Type /Encoding /BaseEncoding /WinAnsiEncoding /Differences [ 129 /udieresis ] >>");
  struct Case {
    int language;
    const FormBlob* prologue;
    SymSetId data;
    std::string text;
    int reports391;
    int reports392;
  } cases[] = {
      {kLangPDF, &winAnsi, kSymSetWinLatin1, "\x80", 0, 0},                  // euro sign
      {kLangPDF, &winAnsi, kSymSetUTF8, "\xe2\x80\x93", 0, 0},               // en dash
      {kLangPDF, &winAnsi, kSymSetUTF8, "\xe2\x98\x83", 1, 0},               // snowman
      {kLangPDF, &winAnsi, kSymSetUTF8, "\xc3\xa9", 0, 0},                    // e acute
      {kLangPDF, &differences, kSymSetWinLatin1, "\x80", 0, 1},
      {kLangPDF, &differences, kSymSetUTF8, "\xe2\x80\x93", 1, 0},
      {kLangPostScript, &winAnsi, kSymSetWinLatin1, "\x80", 0, 1},
      {kLangPostScript, &winAnsi, kSymSetUTF8, "\xe2\x80\x93", 1, 0},
      {kLangPCL, &winAnsi, kSymSetUTF8, "\xe2\x82\xac", 1, 0},
      {kLangPCL, &winAnsi, kSymSetUTF8, "\xc3\xa9", 0, 0},
  };
  JobState& j = Job();
  j.regularFonts[0].symbolSet = kSymSetPC850;
  j.UTF8TextConvert = 1;
  FormFontSymbolSets() = {std::nullopt, std::vector<SymSetId>{kSymSetPC850, kSymSetNone}};
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    j.OutputLanguage = c.language;
    drivers::FormPrologueReplaced();  // as a form load says before it reads a prologue
    j.loadedForm.prologue = *c.prologue;
    j.active.fieldsymbolset = c.data;
    j.active.inputsymbolset = c.data;
    ClearCharFontCache();
    const int before391 = Reports(-391), before392 = Reports(-392);
    EXPECT_EQ(GetFontForChar(0, c.text), 0) << "case " << i;
    EXPECT_EQ(GetFontForChar(0, c.text), 0) << "case " << i;  // the choice is kept, not reported again
    EXPECT_EQ(Reports(-391) - before391, c.reports391) << "case " << i << "\n" << LogText();
    EXPECT_EQ(Reports(-392) - before392, c.reports392) << "case " << i << "\n" << LogText();
  }
}

// A character printed only through a PDF form's encoding is looked at again when the next
// form is loaded: a form whose encoding shows the font's own bytes reports it, though the
// forms' fonts are the same.
TEST_F(FontChoiceTest, ACharacterPrintedThroughOneFormsEncodingIsReportedUnderTheNext) {
  JobState& j = Job();
  j.OutputLanguage = kLangPDF;
  j.regularFonts[0].symbolSet = kSymSetPC850;
  j.regularFonts[1].symbolSet = kSymSetPC850;
  j.regularFonts[2].symbolSet = kSymSetPC850;
  // Named fonts, so that a form load that finds the same fonts keeps the choices made.
  j.regularFontInfo.resize(j.regularFonts.size());
  for (std::size_t f = 0; f < j.regularFontInfo.size(); ++f) {
    j.regularFontInfo[f].name = "Courier";
    j.regularFontInfo[f].symbolSet = kSymSetPC850;
  }
  j.active.fieldsymbolset = kSymSetWinLatin1;
  j.active.inputsymbolset = kSymSetWinLatin1;
  struct Case {
    std::string dictionary;
    int reports;
  } cases[] = {
      {"<< /Type /Encoding /BaseEncoding /WinAnsiEncoding >>", 0},
      {"<< /Type /Encoding /BaseEncoding /WinAnsiEncoding /Differences [ 129 /udieresis ] >>", 1},
      {"<< /Type /Encoding /BaseEncoding /WinAnsiEncoding >>", 0},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    // A form load: the prologue, then the symbol-set lists of its fonts.
    drivers::FormPrologueReplaced();
    j.loadedForm.prologue = EncodingPrologue(cases[i].dictionary);
    ASSERT_EQ(BuildFontSymbolSetLists(), 0) << "case " << i;
    const int before = Reports(-392);
    EXPECT_EQ(GetFontForChar(0, "\x80"), 0) << "case " << i;  // the euro sign
    EXPECT_EQ(Reports(-392) - before, cases[i].reports) << "case " << i << "\n" << LogText();
  }
}

}  // namespace
