// Code 39 and Codabar: validated texts, widths at the small size's element widths (narrow
// 0.01 in, wide 0.03 in), module strings against `zint --dump` (zint draws wide elements 2
// modules, so the element sequence is compared at that ratio), and the symbols read back
// by zbarimg and ZXingReader.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lib/textlayout/bc_code39_codabar_symbols.h"
#include "lib/textlayout/tests/barcode/symbol_modules.h"

namespace {

using namespace barcode_symbols_test;

int ClassModules(const qvbc::Element& e) { return e.index == 0 ? 1 : 3; }
int ZintModules(const qvbc::Element& e) { return e.index == 0 ? 1 : 2; }

TEST(Code39CodabarSymbols, ValidTexts) {
  struct Case {
    bool codabar;
    std::u16string data;
    bool checksum;
    std::u16string valid;
  };
  const Case cases[] = {
      // CODE39: codes 12 24 13 14 3 9, sum 75, 75 mod 43 = 32, W.
      {false, u"CODE39", true, u"CODE39W"},
      // One * at each end goes; abc are coded as ABC (sum 33, X) and shown as entered.
      {false, u"*abc*", true, u"abcX"},
      {false, u"A_B", false, u"AB"},
      {false, u"**A*B**", false, u"*A*B*"},
      {false, u"", true, u"0"},
      // Codabar keeps its set and the other start/stop names; anything else is refused.
      {true, u"a1234b", false, u"a1234b"},
      {true, u"t1234t", false, u"t1234t"},
      {true, u"A12", false, u"12"},
      {true, u"1-2$3:4/5.6+7x", false, u"1-2$3:4/5.6+7"},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    EXPECT_EQ(c.codabar ? qvbc::CodabarValid(c.data) : qvbc::Code39Valid(c.data, c.checksum), c.valid) << "case " << i;
  }
}

TEST(Code39CodabarSymbols, ModulesWidthsAndReadings) {
  struct Case {
    bool codabar;
    std::u16string valid;
    int modules;                 // at 0.01 and 0.03 in: Code 39 small A is 0.47 in, Codabar 1 0.39 in
    std::string zintData;        // what zint is given for the same symbol
    std::vector<std::string> zbar;
    std::string zxing;
  };
  const Case cases[] = {
      {false, u"A", 47, "A", {"CODE-39:A"}, "A"},
      {false, u"CODE39W", 143, "CODE39W", {"CODE-39:CODE39W"}, "CODE39W"},
      {false, u"abcX", 95, "ABCX", {"CODE-39:ABCX"}, "ABCX"},
      // Codabar: start a and stop b are added round data without them.
      {true, u"1", 39, "A1B", {"Codabar:A1B"}, ""},  // too short for ZXingReader
      {true, u"1234", 0, "A1234B", {"Codabar:A1234B"}, "1234"},
      {true, u"c1234d", 0, "C1234D", {"Codabar:C1234D"}, "1234"},
      // t is a's other name: it is the start, and the stop too, so nothing is added.
      {true, u"t1234t", 0, "A1234A", {"Codabar:A1234A"}, "1234"},
      {true, u"", 27, "", {"Codabar:AB"}, ""},  // zint makes no empty Codabar
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    const qvbc::Elements elements = c.codabar ? qvbc::CodabarElements(c.valid) : qvbc::Code39Elements(c.valid);
    if (c.modules != 0) {
      EXPECT_EQ(static_cast<int>(ModuleString(elements, ClassModules).size()), c.modules) << "case " << i;
    }
    if (!c.zintData.empty()) {
      const std::vector<std::string> rows = barcode_test::ZintRowsOf({"-b", c.codabar ? "18" : "8"}, c.zintData);
      ASSERT_FALSE(rows.empty()) << "case " << i;
      EXPECT_EQ(rows[0], ModuleString(elements, ZintModules)) << "case " << i;
    }
    const SymbolImage image(ModuleString(elements, ClassModules), "c39cb_" + std::to_string(i));
    // zbarimg reads Codabar from one data character on with its minimum length lowered.
    EXPECT_EQ(image.Zbar({"-Scodabar.min-length=1"}), c.zbar) << "case " << i;
    const barcode_test::Reading r = image.ZXing();
    EXPECT_EQ(r.count("Text") ? r.at("Text") : "", c.zxing.empty() ? "" : "\"" + c.zxing + "\"") << "case " << i;
  }
}

}  // namespace
