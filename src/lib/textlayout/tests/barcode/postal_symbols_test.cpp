// ZIP, ZIP+4 and delivery point codes: the validated text with its zero fill and check
// digit, the width at the classes' bar (0.02 in) and space (0.027 in), and the tall bars
// against the first row of `zint --dump` (zint draws each bar and space one module).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lib/textlayout/bc_postal_symbols.h"
#include "lib/textlayout/tests/barcode/symbol_modules.h"

namespace {

using qvbc::Element;
using qvbc::PostalKind;
using namespace barcode_symbols_test;

TEST(PostalSymbols, ValidTextsWidthsAndTallBars) {
  struct Case {
    PostalKind kind;
    std::u16string data;
    std::u16string valid;
    int32_t width;  // units of 1/72,000 in: bars x 1,440 + spaces x 1,944
  };
  const Case cases[] = {
      // 12345: 32 bars and 31 spaces, 46,080 + 60,264 = 106,344 units (1.477 in).
      {PostalKind::kZip, u"12345", u"123455", 106344},
      {PostalKind::kZip, u"12-34", u"12340", 0},
      {PostalKind::kZip4, u"123456789", u"1234567895", 0},
      {PostalKind::kZip4, u"1234", u"1234000000", 0},
      {PostalKind::kDeliveryPoint, u"12345678901", u"123456789014", 0},
      {PostalKind::kZip, u"", u"0", 0},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    const std::u16string valid = qvbc::PostalValid(c.kind, c.data);
    EXPECT_EQ(valid, c.valid) << "case " << i;
    const qvbc::Elements elements = qvbc::PostalElements(valid);
    int bars = 0, spaces = 0;
    for (const Element& e : elements) (e.kind == Element::kBar ? bars : spaces) += 1;
    EXPECT_EQ(bars, 5 * static_cast<int>(valid.size()) + 2) << "case " << i;
    EXPECT_EQ(spaces, bars - 1) << "case " << i;
    if (c.width != 0) {
      EXPECT_EQ(bars * qvbc::InchUnits(0.02) + spaces * qvbc::InchUnits(0.027), c.width) << "case " << i;
    }
    // zint's first row: the tall bars; zint is given the data without the check digit.
    std::string tallRow;
    for (const Element& e : elements) tallRow += e.kind == Element::kBar && e.index == 1 ? '1' : '0';
    // zint takes 5, 9 or 11 digits.
    if (valid.size() != 6 && valid.size() != 10 && valid.size() != 12) continue;
    const std::vector<std::string> rows = barcode_test::ZintRowsOf({"-b", "40"}, Ascii(valid).substr(0, valid.size() - 1));
    ASSERT_FALSE(rows.empty()) << "case " << i;
    EXPECT_EQ(rows[0], tallRow) << "case " << i;
  }
}

}  // namespace
