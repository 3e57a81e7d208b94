// EAN-13, EAN-8 and UPC-A: the check digit over the data length, module strings against
// `zint --dump` (margins trimmed: zint's dump has none), the guard bars and marks, and the
// symbols read back by zbarimg and ZXingReader.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lib/textlayout/bc_upcean_symbols.h"
#include "lib/textlayout/tests/barcode/symbol_modules.h"

namespace {

using qvbc::Element;
using qvbc::UpcEanKind;
using namespace barcode_symbols_test;

// Width index n - 1 is n modules.
int UpcEanModules(const Element& e) { return e.index + 1; }

TEST(UpcEanSymbols, CheckDigitOverTheDataLength) {
  struct Case {
    UpcEanKind kind;
    std::u16string data;
    std::u16string valid;
  };
  const Case cases[] = {
      {UpcEanKind::kEan13, u"400638133393", u"4006381333931"},
      // A wrong check digit supplied is replaced, digits past it dropped.
      {UpcEanKind::kEan13, u"40063813339399", u"4006381333931"},
      {UpcEanKind::kEan13, u"12345", u"1234500000003"},
      {UpcEanKind::kEan8, u"9638507", u"96385074"},
      {UpcEanKind::kEan8, u"963850", u"96385005"},
      {UpcEanKind::kUpcA, u"03600029145", u"036000291452"},
      {UpcEanKind::kUpcA, u"0-3600-02914-5", u"036000291452"},
      {UpcEanKind::kUpcA, u"0360002914", u"036000291407"},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(qvbc::UpcEanValid(cases[i].kind, cases[i].data), cases[i].valid) << "case " << i;
}

TEST(UpcEanSymbols, ModulesGuardsAndReadings) {
  struct Case {
    UpcEanKind kind;
    std::u16string valid;
    int modules;  // margins included: EAN-13 12 + 95, EAN-8 67, UPC-A 12 + 95 + 12
    std::vector<std::string> zint;
    std::string zintData;
    std::string zbar;
    std::string zxing;
    int guardBars;  // bars at the guard height: the guards, and UPC-A's first and last digits
  };
  const Case cases[] = {
      {UpcEanKind::kEan13, u"4006381333931", 107, {"-b", "13", "--guarddescent=0"}, "400638133393", "EAN-13:4006381333931",
       "4006381333931", 6},
      // Leading digit 0: all six left digits in set A, the bars of the UPC-A 012345678905,
      // which is what both readers report.
      {UpcEanKind::kEan13, u"0012345678905", 107, {"-b", "13", "--guarddescent=0"}, "001234567890", "UPC-A:012345678905",
       "012345678905", 6},
      {UpcEanKind::kEan8, u"96385074", 67, {"-b", "10", "--guarddescent=0"}, "9638507", "EAN-8:96385074", "96385074", 6},
      {UpcEanKind::kUpcA, u"036000291452", 119, {"-b", "34", "--guarddescent=0"}, "03600029145", "UPC-A:036000291452",
       "036000291452", 10},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    const qvbc::Elements elements = qvbc::UpcEanElements(c.kind, c.valid);
    const std::string modules = ModuleString(elements, UpcEanModules);
    EXPECT_EQ(static_cast<int>(modules.size()), c.modules) << "case " << i;
    int guards = 0, marks = 0;
    for (const Element& e : elements) guards += e.kind == Element::kGuardBar, marks += e.kind == Element::kMark;
    EXPECT_EQ(guards, c.guardBars) << "case " << i;
    EXPECT_EQ(marks, 4) << "case " << i;
    const std::vector<std::string> rows = barcode_test::ZintRowsOf(c.zint, c.zintData);
    ASSERT_FALSE(rows.empty()) << "case " << i;
    EXPECT_EQ(Trimmed(rows[0]), Trimmed(modules)) << "case " << i;
    const SymbolImage image(modules, "upcean_" + std::to_string(i));
    EXPECT_EQ(image.Zbar(), std::vector<std::string>{c.zbar}) << "case " << i;
    const barcode_test::Reading r = image.ZXing();
    EXPECT_EQ(r.count("Text") ? r.at("Text") : "", "\"" + c.zxing + "\"") << "case " << i;
  }
}

}  // namespace
