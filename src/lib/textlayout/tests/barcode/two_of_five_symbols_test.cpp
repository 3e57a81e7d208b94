// Industrial, Interleaved and Matrix 2 of 5: validated texts, widths at the classes'
// element widths (narrow 0.01 in, wide 0.03 in), module strings against `zint --dump`
// (Matrix: its data characters, since zint's start and stop bars are 4 modules and these
// are 3), and Interleaved read back by zbarimg and ZXingReader.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lib/textlayout/bc_two_of_five_symbols.h"
#include "lib/textlayout/tests/barcode/symbol_modules.h"

namespace {

using qvbc::TwoOfFiveKind;
using namespace barcode_symbols_test;

// Narrow 1 module, wide 3 (0.01 and 0.03 in).
int TwoOfFiveModules(const qvbc::Element& e) { return e.index == 0 ? 1 : 3; }

TEST(TwoOfFiveSymbols, ValidTextsKeepLeadingZeros) {
  struct Case {
    TwoOfFiveKind kind;
    std::u16string data;
    bool checksum;
    std::u16string valid;
  };
  const Case cases[] = {
      {TwoOfFiveKind::kIndustrial, u"1234", true, u"12348"},  {TwoOfFiveKind::kIndustrial, u"12a34", false, u"1234"},
      {TwoOfFiveKind::kIndustrial, u"", true, u"0"},           {TwoOfFiveKind::kInterleaved, u"0012", false, u"0012"},
      {TwoOfFiveKind::kInterleaved, u"123", false, u"0123"},    {TwoOfFiveKind::kInterleaved, u"1234", true, u"012348"},
      {TwoOfFiveKind::kInterleaved, u"012", true, u"0123"},     {TwoOfFiveKind::kInterleaved, u"", true, u"00"},
      {TwoOfFiveKind::kMatrix, u"9-8", true, u"987"},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(qvbc::TwoOfFiveValid(cases[i].kind, cases[i].data, cases[i].checksum), cases[i].valid) << "case " << i;
}

TEST(TwoOfFiveSymbols, ModulesWidthsAndReadings) {
  struct Case {
    TwoOfFiveKind kind;
    std::u16string valid;
    int modules;  // 0.01 in each: Industrial 1 is 0.33 in, Interleaved 12 0.27 in
    std::vector<std::string> zint;
    std::size_t zintStart, start, stop, zintStop;  // modules compared from and to (Matrix: the data)
    std::string zbar;                              // Interleaved only: the other two have no decoder here
  };
  const Case cases[] = {
      {TwoOfFiveKind::kIndustrial, u"1", 33, {"-b", "7"}, 0, 0, 0, 0, ""},
      {TwoOfFiveKind::kIndustrial, u"1234567890", 159, {"-b", "7"}, 0, 0, 0, 0, ""},
      {TwoOfFiveKind::kInterleaved, u"12", 27, {"-b", "3"}, 0, 0, 0, 0, "I2/5:12"},
      {TwoOfFiveKind::kInterleaved, u"0012", 45, {"-b", "3"}, 0, 0, 0, 0, "I2/5:0012"},
      {TwoOfFiveKind::kInterleaved, u"12345670", 81, {"-b", "3"}, 0, 0, 0, 0, "I2/5:12345670"},
      // Matrix start: bar 3, space, bar, space, bar, space (8 modules; zint's 9); stop:
      // bar 3, space, bar, space, bar (7 modules; zint's 8).
      {TwoOfFiveKind::kMatrix, u"1", 25, {"-b", "2"}, 9, 8, 7, 8, ""},
      {TwoOfFiveKind::kMatrix, u"0123456789", 115, {"-b", "2"}, 9, 8, 7, 8, ""},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    const std::string modules = ModuleString(qvbc::TwoOfFiveElements(c.kind, c.valid), TwoOfFiveModules);
    EXPECT_EQ(static_cast<int>(modules.size()), c.modules) << "case " << i;
    const std::vector<std::string> rows = barcode_test::ZintRowsOf(c.zint, Ascii(c.valid));
    ASSERT_FALSE(rows.empty()) << "case " << i;
    ASSERT_GT(rows[0].size(), c.zintStart + c.zintStop) << "case " << i;
    EXPECT_EQ(rows[0].substr(c.zintStart, rows[0].size() - c.zintStart - c.zintStop),
              modules.substr(c.start, modules.size() - c.start - c.stop))
        << "case " << i;
    if (c.zbar.empty()) continue;
    const SymbolImage image(modules, "i25_" + std::to_string(i));
    EXPECT_EQ(image.Zbar({"-Si25.min-length=2"}), std::vector<std::string>{c.zbar}) << "case " << i;
    // ZXingReader reads Interleaved 2 of 5 from six digits on.
    if (c.valid.size() < 6) continue;
    const barcode_test::Reading r = image.ZXing();
    EXPECT_EQ(r.count("Text") ? r.at("Text") : "", "\"" + c.zbar.substr(5) + "\"") << "case " << i;
  }
}

}  // namespace
