#include "printagent/merge/inline_fonts.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "printagent/drivers/output_languages.h"
#include "printagent/merge/datastream_steps.h"
#include "printagent/merge/im_stream.h"
#include "printagent/merge/inline_field.h"
#include "printagent/merge/tests/inline_fixture.h"
#include "printagent/render/text_measure.h"
#include "runtime/symset.h"

namespace {

class InlineFonts : public InlineTest {
 protected:
  // Runs one font command on the current level; its result.
  int Run(const std::string& text) {
    const ITCCommand c = Parse(text);
    EnsureFormatLevel();
    switch (c.code) {
      case kItcB: return BoldCommand(text, c, false);
      case kItcI: return ItalicCommand(text, c, false);
      case kItcF: return FontByNumber(text, c);
      case kItcFn: return FontByName(text, c);
      case kItcFs: return FontSize(text, c);
      case kItcPlain: return PlainCommand(text, c);
      case kItcNormal: return NormalCommand(text, c);
      default: ADD_FAILURE() << text; return -1;
    }
  }
  static void AddScalable(const std::string& name, const std::string& descriptor) {
    JobState& j = Job();
    FontDef d;
    d.charWidth = 25;
    d.height = 50;
    d.symbolSet = kSymSetRoman8;
    d.descriptor = descriptor;
    d.widths.assign(224, 20);
    FontInfo f;
    f.name = name;
    f.id = 1;
    f.S = 100;
    f.P = 0;
    f.symbolSet = kSymSetRoman8;
    j.scalableFonts.push_back(d);
    j.scalableFontInfo.push_back(f);
  }
};

TEST_F(InlineFonts, AttributeCommands) {
  struct Case {
    std::vector<std::string> commands;
    int font;
    int result;   // of the last command
    int message;  // reported, 0 none
  } cases[] = {
      {{"\\b."}, 2, 0, 0},
      {{"\\b.", "\\b0."}, 1, 0, 0},
      {{"\\i."}, 3, 0, 0},
      {{"\\b.", "\\i."}, 4, 0, 0},
      {{"\\b.", "\\i.", "\\normal."}, 1, 0, 0},
      {{"\\b7."}, 1, 0, 177},  // no variant of weight 7
      {{"\\bX."}, 1, -99, 161},
      {{"\\f3."}, 3, 0, 0},
      {{"\\f."}, 1, -99, 168},
      {{"\\f99."}, 1, -99, 169},
      {{"\\f4.", "\\plain."}, 1, 0, 0},
      {{"\\plainX."}, 1, -99, 161},
      {{"\\fs120."}, 1, 0, 186},  // no 12-point Arial and no scalable font
      {{"\\fnHelvetica."}, 1, -99, 170},
      {{"\\f4.", "\\fnArial."}, 1, 0, 0},  // the regular face of the family
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    UseIni("");
    SetITCFormatIndex(0);
    CurrentITCFormat() = ITCFormat{};
    int r = 0;
    for (const std::string& t : cases[i].commands) r = Run(t);
    EXPECT_EQ(GetITCFont(), cases[i].font) << "case " << i;
    EXPECT_EQ(r, cases[i].result) << "case " << i;
    if (cases[i].message != 0) {
      EXPECT_TRUE(Reported(cases[i].message)) << "case " << i;
    }
  }
}

TEST_F(InlineFonts, MatcherPasses) {
  std::vector<FontInfo> table(3);
  table[0].name = "Courier (" + std::string(SymSetGetAbbrev(kSymSetPC8)) + ")";
  table[0].symbolSet = kSymSetPC8;
  table[1].name = "*NoPrint* Courier";
  table[1].symbolSet = kSymSetRoman8;
  table[2].name = "Line Printer";
  table[2].symbolSet = kSymSetRoman8;
  table[2].B = 3;
  FontInfo key;
  key.name = "Courier";
  key.id = key.P = key.F = -1;
  key.B = key.I = -2;
  key.symbolSet = -1;
  // Pass 2: the entry's name without its symbol set.
  EXPECT_EQ(FontMatch(key, table, true, false, false), 0);
  EXPECT_EQ(FontMatch(key, table, true, true, false), -1);  // one pass only
  // Pass 2 with a symbol set: the key's name with it.
  key.symbolSet = kSymSetPC8;
  EXPECT_EQ(FontMatch(key, table, true, false, false), 0);
  // Pass 3: any font of the exact set except those marked not to print.
  key.name = "Times";
  key.symbolSet = kSymSetRoman8;
  EXPECT_EQ(FontMatch(key, table, true, false, false), -1);
  EXPECT_EQ(FontMatch(key, table, true, false, true), 2);
  // B -1 matches weights above 0, -2 every weight.
  key.B = -1;
  EXPECT_EQ(FontMatch(key, table, true, false, true), 2);
  key.B = 0;
  EXPECT_EQ(FontMatch(key, table, true, false, true), -1);
}

TEST_F(InlineFonts, ScaledFontsAreMadeOnce) {
  JobState& j = Job();
  j.OutputLanguage = 1;  // PostScript: the size in points goes into the template
  AddScalable("Arial", "/Arial %f sf %d");
  const std::size_t before = j.regularFonts.size();
  EXPECT_EQ(Run("\\fs240."), 0);
  ASSERT_EQ(j.regularFonts.size(), before + 1);
  const int scaled = GetITCFont();
  EXPECT_EQ(scaled, static_cast<int>(before));
  const FontDef& d = j.regularFonts[before];
  EXPECT_EQ(j.regularFontInfo[before].S, 240);
  EXPECT_EQ(d.charWidth, 60);
  EXPECT_EQ(d.height, 120);
  EXPECT_EQ(d.widths[0], 48);
  EXPECT_EQ(d.scalableLink, 0);
  EXPECT_EQ(d.descriptor, "/Arial 24.000000 sf %d");  // no value for the second conversion
  SetITCFormatIndex(0);
  CurrentITCFormat().font = 1;
  EXPECT_EQ(Run("\\fs240."), 0);
  EXPECT_EQ(GetITCFont(), scaled);
  EXPECT_EQ(j.regularFonts.size(), before + 1);
  // A scalable font without a size gives no font.
  j.scalableFontInfo[0].S = 0;
  EXPECT_EQ(CreateScaledFont(0, 120), -1);
}

TEST_F(InlineFonts, NamesWithSymbolSets) {
  const std::string name = "Arial (" + std::string(SymSetGetAbbrev(kSymSetPC8)) + ")";
  const int roman = AddFont(name, 0, 0, 100, kSymSetRoman8);
  const int pc8 = AddFont(name, 0, 0, 100, kSymSetPC8);
  const std::string text = "\\fn\"" + name + "\".";
  Job().AutoFontSymbolSet = 0;  // the name's symbol set goes into the key
  EXPECT_EQ(Run(text), 0);
  EXPECT_EQ(GetITCFont(), pc8);
  CurrentITCFormat().font = 1;
  Job().AutoFontSymbolSet = 1;
  EXPECT_EQ(Run(text), 0);
  EXPECT_EQ(GetITCFont(), roman);
}

TEST_F(InlineFonts, FontBySymbolSetIsCached) {
  const std::string abbrev = SymSetGetAbbrev(kSymSetPC8);
  const int pc8 = AddFont("Arial (" + abbrev + ")", 0, 0, 100, kSymSetPC8);
  const SymSetId list[] = {kSymSetPC8, kSymSetNone};
  EXPECT_EQ(GetFontBySymbolSet(1, list, 0), pc8);
  EXPECT_EQ(LogText().find("Found in cache"), std::string::npos);
  EXPECT_EQ(GetFontBySymbolSet(1, list, 0), pc8);
  EXPECT_NE(LogText().find("Found in cache...font(Arial (" + abbrev + "))."), std::string::npos);
  const SymSetId none[] = {kSymSetNone};
  EXPECT_EQ(GetFontBySymbolSet(1, none, 0), -1);
  const SymSetId other[] = {kSymSetShiftJIS, kSymSetNone};
  EXPECT_EQ(GetFontBySymbolSet(1, other, 0), -1);
  ClearFontBySymbolSetCache();
  UseIni("");
  EXPECT_EQ(GetFontBySymbolSet(1, list, 0), pc8);
  EXPECT_EQ(LogText().find("Found in cache"), std::string::npos);
}

TEST_F(InlineFonts, FormLoadListsAndLinks) {
  JobState& j = Job();
  j.regularFonts[2].flags = 2;  // also prints the override set 120
  AddFont("Dingbats", 0, 0, 100, kSymSetSymbolic);
  AddFont("Arial", 0, 0, 120, kSymSetPC8);
  j.regularFonts[1].downloadSize = 500;
  j.regularFonts[1].downloadOffset = 4000;
  AddScalable("Arial", "");
  j.scalableFonts[0].downloadSize = 100;
  ASSERT_EQ(LinkScalableFonts(), 0);
  EXPECT_EQ(j.regularFonts[1].scalableLink, 0);
  EXPECT_EQ(j.scalableFonts[0].downloadSize, 500);
  EXPECT_EQ(j.scalableFonts[0].downloadOffset, 4000);
  EXPECT_EQ(j.regularFonts[2].scalableLink, -1);  // nothing to download: not linked

  ASSERT_EQ(BuildFontSymbolSetLists(), 0);
  const FormSymbolSetLists& lists = FormFontSymbolSets();
  ASSERT_TRUE(lists.fontSets && lists.overrideSets);
  std::vector<SymSetId> fonts = *lists.fontSets;
  EXPECT_EQ(fonts.back(), kSymSetNone);
  std::sort(fonts.begin(), fonts.end());
  EXPECT_EQ(fonts, (std::vector<SymSetId>{kSymSetNone, kSymSetRoman8, kSymSetPC8}));  // never 7
  EXPECT_EQ(*lists.overrideSets, (std::vector<SymSetId>{120, kSymSetNone}));
  EXPECT_NE(LogText().find("Regular Font 0:(Barcode) SS(0)"), std::string::npos);
  EXPECT_NE(LogText().find("Override Symbolset 0:(120)."), std::string::npos);

  // Logged from just above the trace's level, the same lists come without a trace line.
  const std::string before = LogText();
  LogSetVerbosity(-19);
  ASSERT_EQ(BuildFontSymbolSetLists(), 0);
  EXPECT_EQ(*FormFontSymbolSets().overrideSets, (std::vector<SymSetId>{120, kSymSetNone}));
  EXPECT_EQ(FormFontSymbolSets().fontSets->size(), fonts.size());
  EXPECT_EQ(LogText(), before);
}

// A form loaded again keeps the fonts chosen for its characters while everything the
// choices depend on is as it was; any change forgets them, and so does a report that no
// font prints a character (it is made again on the next form).
TEST_F(InlineFonts, FontChoicesOutlastAFormLoadOfTheSameFonts) {
  JobState& j = Job();
  j.active.fieldsymbolset = kSymSetWinLatin1;  // not the fonts' set: each choice is a search
  j.AutoFontSymbolSet = 1;
  j.OutputLanguage = kLangPCL;
  AddScalable("Arial", "");
  struct Case {
    const char* what;
    std::function<void()> change;
    bool kept;
  } cases[] = {
      {"nothing", [] {}, true},
      {"a font's symbol set", [&] { j.regularFonts[2].symbolSet = kSymSetPC8; }, false},
      {"nothing again", [] {}, true},
      {"a font's flags", [&] { j.regularFonts[3].flags = 4; }, false},
      {"a font's description", [&] { j.regularFontInfo[4].B = 5; }, false},
      {"another font", [] { AddFont("Courier", 0, 0, 100, kSymSetPC8); }, false},
      {"a scalable font's description", [&] { j.scalableFontInfo[0].S = 120; }, false},
      {"the output language", [&] { j.OutputLanguage = kLangPostScript; }, false},
      {"the symbol set tables", [] { NewSymbolSetEpoch(); }, false},
      // The scaled font is gone again, as a form load takes it away.
      {"a scaled font made and dropped",
       [&] {
         ASSERT_GE(CreateScaledFont(0, 140), 0);
         j.regularFonts.pop_back();
         j.regularFontInfo.pop_back();
       },
       false},
      {"a character no font prints", [] { GetFontForChar(1, "\x80"); }, false},
      {"nothing at the end", [] {}, true},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    ASSERT_EQ(BuildFontSymbolSetLists(), 0) << cases[i].what;
    EXPECT_EQ(GetFontForChar(1, "A"), 1) << cases[i].what;
    ASSERT_TRUE(KnownFontForChar(1, "A").has_value()) << cases[i].what;
    cases[i].change();
    ASSERT_EQ(BuildFontSymbolSetLists(), 0) << cases[i].what;
    EXPECT_EQ(KnownFontForChar(1, "A").has_value(), cases[i].kept) << cases[i].what;
  }
}

TEST_F(InlineFonts, FontsFollowAChangeOfForm) {
  JobState& j = Job();
  j.active.ITCNewFieldReset = 0;
  CurrentITCFormat().font = 2;  // Arial bold
  ITCExecutePush();
  CurrentITCFormat().font = 3;  // Arial italic
  ASSERT_EQ(SaveITCFontNames(), 1);
  // The next form has the family in another order and no italic; its Courier is bold.
  j.regularFonts.clear();
  j.regularFontInfo.clear();
  AddFont("", 0, 0, 0);
  AddFont("Arial", 3, 0, 100);
  AddFont("Arial", 0, 0, 100);
  AddFont("Courier", 3, 0, 100);
  ASSERT_EQ(PopITCFonts(), 1);
  EXPECT_EQ(ITCFormatFontAt(0), 1);
  EXPECT_EQ(ITCFormatFontAt(1), 1);  // found by name only: no Arial italic
  EXPECT_TRUE(Reported(255));
  // Nothing saved: every level takes font 1.
  CurrentITCFormat().font = 3;
  EXPECT_EQ(PopITCFonts(), 1);
  EXPECT_EQ(ITCFormatFontAt(1), 1);
  // With the field formatting reset on, nothing is saved or restored.
  j.active.ITCNewFieldReset = 1;
  EXPECT_EQ(SaveITCFontNames(), 1);
  CurrentITCFormat().font = 3;
  EXPECT_EQ(PopITCFonts(), 1);
  EXPECT_EQ(GetITCFont(), 3);
}

TEST_F(InlineFonts, NamesReadFromTheForm) {
  // A form of 300 bytes whose name list at offset 100 holds fonts 1 and 2 (font 0 has
  // barcode parameters and no record).
  std::string file(300, ' ');
  auto put = [&file](std::size_t at, const std::string& text) { file.replace(at, text.size(), text); };
  put(100, std::string("Univers\0", 8));
  put(122, "7 0 1 120 0 0 0");
  put(180, std::string("Univers Bold\0", 13));
  put(202, "8 3 0 120 0 0 0");
  const std::string path = Write("names.mdf", file);
  JobState& j = Job();
  j.regularFonts.resize(3);
  j.regularFonts[0].barcodeParams = std::make_shared<const std::vector<int32_t>>(12, 0);
  j.regularFonts[2].symbolSet = kSymSetPC8;
  j.regularFontInfo.clear();
  j.loadedForm.path = path;
  j.loadedForm.regularFontNames = 100;
  ASSERT_TRUE(ImFopen(path.c_str(), "rb"));
  ASSERT_EQ(EnsureFontNames(), 0);
  ASSERT_EQ(j.regularFontInfo.size(), 3u);
  EXPECT_EQ(j.regularFontInfo[1].name, "Univers");
  EXPECT_EQ(j.regularFontInfo[1].id, 7);
  EXPECT_EQ(j.regularFontInfo[1].I, 1);
  EXPECT_EQ(j.regularFontInfo[2].name, "Univers Bold");
  EXPECT_EQ(j.regularFontInfo[2].B, 3);
  EXPECT_EQ(j.regularFontInfo[2].S, 120);
  EXPECT_EQ(j.regularFontInfo[2].symbolSet, kSymSetPC8);
  // A list that runs past the end of the file is refused.
  j.regularFontInfo.clear();
  j.loadedForm.regularFontNames = 200;
  EXPECT_EQ(EnsureFontNames(), -99);
  EXPECT_TRUE(j.regularFontInfo.empty());
  ImFclose();
}

TEST_F(InlineFonts, AFieldStartsWithItsOwnFontAndColour) {
  // Each ^field goes back to the base level with the field's font and, on a device that
  // takes colour, the signed colour byte of its detail (0 without one); -1 for both
  // without a current field.
  struct Case {
    int page;
    int field;
    std::size_t details;
    uint8_t colourByte;
    uint32_t deviceFlags;
    int language;
    int font;
    int colour;
    int fieldColour;  // whatever the device
  } cases[] = {
      {0, 0, 2, 3, 0x80, 0, 1, 3, 3},
      {0, 0, 2, 0xFE, 0, kLangPostScript, 1, -2, -2},
      {0, 0, 2, 3, 0, kLangPDF, 1, 0, 3},  // no colour on the device
      {0, 1, 2, 0, 0x80, 0, 2, 0, 0},
      {0, 1, 1, 7, 0x80, 0, 2, 0, 0},  // the field has no detail
      {0, 2, 2, 3, 0x80, 0, -1, -1, -1},
      {0, -1, 2, 3, 0x80, 0, -1, -1, -1},
      {2, 0, 2, 3, 0x80, 0, -1, -1, -1},  // past the form's pages
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    JobState& j = Job();
    FormPage& page = j.formpages[0];
    page.fields[1].font = 2;
    page.details.resize(c.details);
    page.details[0].colour = c.colourByte;
    j.deviceFlags = c.deviceFlags;
    j.OutputLanguage = c.language;
    j.curpage = c.page;
    j.curfield = c.field;
    CurrentITCFormat().font = 4;
    CurrentITCFormat().colour = 9;
    CurrentITCFormat().underline = 2;
    EXPECT_EQ(FormSteps().ResetFieldITCState(), 0) << "case " << i;
    EXPECT_EQ(GetITCFont(), c.font) << "case " << i;
    EXPECT_EQ(GetITCColour(), c.colour) << "case " << i;
    EXPECT_EQ(GetITCUnderline(), 0) << "case " << i;
    EXPECT_EQ(ItcCurrentFieldColour(), c.fieldColour) << "case " << i;
  }
}

}  // namespace
