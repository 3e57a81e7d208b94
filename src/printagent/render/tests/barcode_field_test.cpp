// Barcode fields: where the human-readable pieces go for each symbology, the bar heights
// around the text, the resident hand-over and the Code 128 escapes.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "printagent/merge/jobstate.h"
#include "printagent/render/barcode_field.h"
#include "printagent/render/barcode_symbol.h"
#include "printagent/render/tests/barcode_raster.h"
#include "printagent/render/tests/render_fixture.h"
#include "printagent/render/text_field.h"
#include "runtime/symset.h"

namespace {

using Strings = std::vector<std::string>;

// Font 1 carries the barcode description, font 2 prints the text: 10 dots a character,
// a line pitch of 40, so a line's baseline is 30 below its top.
class BarcodeFieldTest : public RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    JobState& j = Job();
    j.xdpi = j.ydpi = 300;
    j.active.fieldsymbolset = kSymSetRoman8;
    j.regularFonts.resize(3);
    j.regularFonts[2].charWidth = 10;
    j.regularFonts[2].height = 40;
    j.regularFonts[2].symbolSet = kSymSetRoman8;
    field_.x = 100;
    field_.y = 200;
    field_.font = 1;
    field_.alignment = 2;  // the human-readable font
    field_.width = 1000;
    field_.depth = 400;
    field_.lineSpacing100 = 4000;
    ResetCurrentFont();
  }
  // The description: height, type, text mode, check mode, bar widths, space widths.
  void Describe(int height, int type, int mode, int check, std::array<int32_t, 4> bars,
                std::array<int32_t, 4> spaces) {
    auto p = std::make_shared<std::vector<int32_t>>(12, 0);
    (*p)[0] = height, (*p)[1] = type, (*p)[2] = mode, (*p)[3] = check;
    std::copy(bars.begin(), bars.end(), p->begin() + 4);
    std::copy(spaces.begin(), spaces.end(), p->begin() + 8);
    Job().regularFonts[1].barcodeParams = p;
  }
  // The text pieces as "text x baseline".
  Strings Texts() const {
    Strings out;
    for (const DriverCall& c : driver_.calls())
      if (c.operation == "OutputFieldText") out.push_back(c.args[0] + " " + c.args[2] + " " + c.args[3]);
    return out;
  }
  FormField field_;
};

constexpr std::array<int32_t, 4> kFieldNarrowWide = {2, 5, 0, 0};
constexpr std::array<int32_t, 4> kFieldModules = {2, 4, 6, 0};

TEST_F(BarcodeFieldTest, HumanReadableLineBySymbology) {
  struct Case {
    int type;
    int mode;
    int check;
    std::string value;
    Strings texts;
  } cases[] = {
      // Code 39 *ABC* is 143 dots wide: the text is centred under it; the baseline is
      // 200 + s 2 + H 100 + 0.75 x 40.
      {kBarCode39, 1, 0, "ABC", {"ABC 156 332"}},
      // Text above (mode 4): the baseline is the field's y.
      {kBarCode39, 4, 0, "ABC", {"ABC 156 200"}},
      // UPC-A: the number system digit left of the symbol, ending a centre guard (10 dots)
      // before it; the groups centred between the guards; the check digit right of it.
      {kBarUPCA, 1, 1, "03600029145", {"0 80 332", "36000 130 332", "29145 210 332", "2 300 332"}},
      // Mode 11: the first digit beside the middle of the bars, 0.75 x 40 + 100.5 / 2 + 200.
      {kBarUPCA, 11, 1, "03600029145", {"0 80 280", "36000 130 332", "29145 210 332", "2 300 332"}},
      {kBarUPCA, 1, 0, "036", {"0 80 332", "36000 130 332", "00000 210 332"}},
      {kBarEAN13, 1, 1, "400638133393", {"4 80 332", "006381 118 332", "333931 212 332"}},
      {kBarEAN8, 1, 1, "9638507", {"9638 114 332", "5074 180 332"}},
      // UCC/EAN-128: 0012345678901234567 weighs 3 x 41 + 32 = 155, check digit 5.
      {kBarUCC128, 1, 0, "12345678901234567", {"(00) 1 2345678 901234567 5 " + std::string()}},
      // MSI: the check digit is printed only with check mode 4.
      {kBarMSI, 1, 4, "1234", {"12344 "}},
      {kBarMSI, 1, 2, "1234", {"1234 "}},
      // Plessey: the CRC 0xC8 (its bits 0 0 0 1 0 0 1 1 in sending order) as two
      // hexadecimal digits, the low one first.
      {kBarPlessey, 1, 1, "12AB", {"12AB8C "}},
      {kBarInterleaved2of5, 1, 1, "123", {"1236 "}},
      {kBarPDF417, 1, 1, "no text", {}},
      // Australia Post: format control code, delivery point identifier, then the four
      // parity numbers, at the field's x.
      {kBarAusPost, 1, 1, "1112345678", {"11 12345678 "}},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    driver_.Clear();
    ResetCurrentFont();
    const bool narrowWide = c.type < 7 || c.type == kBarMSI || c.type == kBarPlessey;
    Describe(100, c.type, c.mode, c.check, narrowWide ? kFieldNarrowWide : kFieldModules, narrowWide ? kFieldNarrowWide : kFieldModules);
    if (c.type == kBarPDF417) Describe(100, c.type, c.mode, 1, {3, 2, 3, 0}, {300, 0, 0, 0});
    if (c.type == kBarAusPost) Describe(100, c.type, c.mode, 1, {2, 30, 12, 0}, {2, 0, 0, 0});
    EXPECT_EQ(OutputBarcodeField(c.value, field_, 0, 0), 0) << "case " << i;
    Strings texts = Texts();
    // Pieces whose x depends on the symbol's width are checked for their text only.
    Strings expected = c.texts;
    for (std::size_t k = 0; k < expected.size(); ++k)
      if (!expected[k].empty() && expected[k].back() == ' ' && k < texts.size()) {
        expected[k].pop_back();
        texts[k] = texts[k].substr(0, expected[k].size());
      }
    EXPECT_EQ(texts, expected) << "case " << i;
    const Strings raw = Texts();
    if (c.type == kBarAusPost && !raw.empty()) {
      // "11 12345678 p p p p 100 332": the text, then x and baseline.
      EXPECT_EQ(std::count(raw[0].begin(), raw[0].end(), ' '), 1 + 4 + 2) << raw[0];
      EXPECT_EQ(raw[0].substr(raw[0].size() - 8), " 100 332") << "drawn at the field's x: " << raw[0];
    }
  }
}

// Text under the bars (mode 1): the bars over the text stop at H, the others reach the
// baseline; mode 2 stops them 3/8 of a line above it; mode 3 keeps every bar at H.
TEST_F(BarcodeFieldTest, BarHeightsAroundTheText) {
  struct Case {
    int mode;
    int shortBottom, fullBottom;
  } cases[] = {{1, 300, 332}, {2, 300, 317}, {3, 300, 300}, {0, 300, 300}};
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    driver_.Clear();
    Describe(100, kBarCode39, cases[i].mode, 0, kFieldNarrowWide, kFieldNarrowWide);
    OutputBarcodeField("ABC", field_, 0, 0);
    int overText = 0, beside = 0;
    for (const barcode_test::Rule& r : barcode_test::RulesOf(driver_)) {
      EXPECT_EQ(r.top, 200) << "case " << i;
      // The text "ABC" runs from 156 to 186, the gap 2 dots further each way.
      const bool inGap = r.right > 154 && r.left < 188;
      EXPECT_EQ(r.bottom, inGap ? cases[i].shortBottom : cases[i].fullBottom) << "case " << i << " bar at " << r.left;
      ++(inGap ? overText : beside);
    }
    EXPECT_GT(overText, 0) << "case " << i;
    EXPECT_GT(beside, 0) << "case " << i;
  }
}

// Text mode 104 hands the field to the printer's own barcode command with text mode 4.
TEST_F(BarcodeFieldTest, ResidentBarcodeHandOver) {
  Describe(120, kBarCode128B, 104, 1, {2, 4, 6, 0}, {2, 4, 6, 0});
  Job().formpages.resize(1);
  Job().formpages[0].orientation = 1;
  OutputBarcodeField("LABEL 1", field_, 10.4, 20.6);
  EXPECT_EQ(driver_.Count("DrawRule"), 0);
  EXPECT_TRUE(Texts().empty());
  ASSERT_EQ(driver_.Count("OutputResidentBarcode"), 1);
  for (const DriverCall& c : driver_.calls()) {
    if (c.operation != "OutputResidentBarcode") continue;
    EXPECT_EQ(c.args, (std::vector<std::string>{"LABEL 1", "110", "221", "2", "1", "1", "14", "120", "4", "2", "4", "6",
                                                "0", "2", "4", "6", "0", "1"}));
  }
}

// With ExtendedBarCode on, the printed line drops the escapes and the bars keep them.
TEST_F(BarcodeFieldTest, Code128EscapesLeaveTheTextButBuildTheBars) {
  Job().active.ExtendedBarcode = 1;
  Describe(100, kBarCode128B, 1, 0, kFieldModules, kFieldModules);
  OutputBarcodeField("AB\\1CD\\\\E", field_, 0, 0);
  const Strings texts = Texts();
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0].substr(0, 7), "ABCD\\E ");
  const std::vector<barcode_test::Rule> fieldBars = barcode_test::RulesOf(driver_);
  driver_.Clear();
  std::array<int32_t, 4> bars = kFieldModules, spaces = kFieldModules;
  BuildBarcodeSymbol("AB\\1CD\\\\E", 100, 200, 100, 100, 32767, 32767, kBarCode128B, bars, spaces, 0);
  const std::vector<barcode_test::Rule> direct = barcode_test::RulesOf(driver_);
  ASSERT_EQ(fieldBars.size(), direct.size());
  for (std::size_t k = 0; k < direct.size(); ++k) EXPECT_EQ(fieldBars[k].left, direct[k].left) << "bar " << k;

  EXPECT_EQ(UnescapeBarcodeData(kBarCode128B, "\\A\\\\B\\Sx\\4"), "\\Bx");
  EXPECT_EQ(UnescapeBarcodeData(kBarCode39, "A\\1"), "A\\1");
  Job().active.ExtendedBarcode = 0;
  EXPECT_EQ(UnescapeBarcodeData(kBarCode128B, "A\\1"), "A\\1");
}

// The bars turn with the field about its origin plus the page offsets, and an empty
// value draws nothing.
TEST_F(BarcodeFieldTest, RotationOriginAndEmptyValue) {
  Describe(100, kBarCode39, 0, 0, kFieldNarrowWide, kFieldNarrowWide);
  OutputBarcodeField("", field_, 0, 0);
  EXPECT_EQ(driver_.calls().size(), 0u);
  Job().xoffset = 100000;   // 0.1 inch: 30 dots
  Job().yoffset = -50000;   // -15 dots, rounded away from zero
  field_.rotation = 90;
  OutputBarcodeField("A", field_, 0, 0);
  ASSERT_GT(driver_.Count("DrawRule"), 0);
  for (const DriverCall& c : driver_.calls()) {
    if (c.operation != "DrawRule") continue;
    EXPECT_EQ(c.args[4], "90");
    EXPECT_EQ(c.args[5], "130");
    EXPECT_EQ(c.args[6], "185");
  }
}

// Output language 2 scales each bar by its horizontal resolution over 300.
TEST_F(BarcodeFieldTest, BarsScaledForLanguageTwo) {
  Describe(100, kBarCode39, 0, 0, kFieldNarrowWide, kFieldNarrowWide);
  Job().OutputLanguage = 2;
  Job().xdpi = 600;
  OutputBarcodeField("A", field_, 0, 0);
  std::vector<int> widths;
  for (const barcode_test::Rule& r : barcode_test::RulesOf(driver_)) widths.push_back(r.right - r.left);
  ASSERT_FALSE(widths.empty());
  for (int w : widths) EXPECT_TRUE(w == 4 || w == 10) << w;
}

}  // namespace
