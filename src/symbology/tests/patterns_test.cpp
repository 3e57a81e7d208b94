// The pattern tables drawn as module strings and compared with what `zint --dump` makes
// of the same data, so every row of a table that a symbol uses is checked against an
// independent encoder.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "symbology/codabar.h"
#include "symbology/code128.h"
#include "symbology/code39.h"
#include "symbology/postnet.h"
#include "symbology/testing/barcode_tools.h"
#include "symbology/two_of_five.h"
#include "symbology/upcean.h"

namespace {

// n modules of one colour.
std::string Modules(int n, bool dark) { return std::string(static_cast<std::size_t>(n), dark ? '1' : '0'); }

// Narrow/wide elements (narrow 1 module, wide `wide` modules), bar first.
std::string WideElements(unsigned pattern, int elements, int wide) {
  std::string s;
  for (int e = 0; e < elements; ++e) s += Modules(((pattern >> (elements - 1 - e)) & 1) != 0 ? wide : 1, e % 2 == 0);
  return s;
}

std::string Code128(const std::vector<uint8_t>& data) {
  std::vector<uint8_t> all = data;
  all.push_back(symbology::Code128Check(data));
  all.push_back(symbology::kCode128Stop);
  std::string s;
  for (uint8_t v : all)
    for (std::size_t e = 0; e < 6; ++e) s += Modules(symbology::kCode128Patterns[v][e] - '0', e % 2 == 0);
  return s + "11";
}

std::string Code39(const std::string& text) {
  std::string s;
  const std::string framed = "*" + text + "*";
  for (std::size_t i = 0; i < framed.size(); ++i) {
    const std::size_t v = std::string_view(symbology::kCode39Alphabet).find(framed[i]);
    s += WideElements(symbology::kCode39Patterns[v], 9, 2);
    if (i + 1 < framed.size()) s += "0";
  }
  return s;
}

std::string Codabar(const std::vector<uint8_t>& values) {
  std::string s;
  for (std::size_t i = 0; i < values.size(); ++i) {
    s += WideElements(symbology::kCodabarPatterns[values[i]], 7, 2);
    if (i + 1 < values.size()) s += "0";
  }
  return s;
}

std::string Interleaved(const std::string& digits) {
  std::string s = "1010";
  for (std::size_t i = 0; i + 1 < digits.size(); i += 2)
    for (int e = 0; e < 5; ++e) {
      auto wide = [&](char d) { return ((symbology::kTwoOfFivePatterns[static_cast<std::size_t>(d - '0')] >> (4 - e)) & 1) != 0; };
      s += Modules(wide(digits[i]) ? 3 : 1, true) + Modules(wide(digits[i + 1]) ? 3 : 1, false);
    }
  return s + "11101";
}

std::string Ean13(const std::string& twelve) {
  const std::string d = twelve + static_cast<char>('0' + symbology::Ean13Check(twelve));
  const uint8_t parity = symbology::kEan13Parity[static_cast<std::size_t>(d[0] - '0')];
  auto character = [&](char digit, int set) {  // 0 A, 1 B, 2 C
    const auto& c = symbology::kUpcEanSetA[static_cast<std::size_t>(digit - '0')];
    std::string s;
    for (int e = 0; e < 4; ++e) s += Modules(set == 1 ? c[static_cast<std::size_t>(3 - e)] : c[static_cast<std::size_t>(e)], (e % 2 == 1) != (set == 2));
    return s;
  };
  std::string s = "101";
  for (int p = 1; p <= 6; ++p) s += character(d[static_cast<std::size_t>(p)], (parity >> (6 - p)) & 1);
  s += "01010";
  for (int p = 7; p <= 12; ++p) s += character(d[static_cast<std::size_t>(p)], 2);
  return s + "101";
}

// The tall bars of POSTNET, its first row in zint's dump: a frame bar, five bars a digit
// and the check digit, a frame bar, each bar one module and a one-module space.
std::string PostnetTall(const std::vector<int>& digits) {
  std::vector<int> all = digits;
  all.push_back(symbology::PostnetCheck(digits));
  std::string s = "10";
  for (int d : all)
    for (int e = 0; e < 5; ++e) s += ((symbology::kPostnetPatterns[static_cast<std::size_t>(d)] >> (4 - e)) & 1) != 0 ? "10" : "00";
  return s + "1";
}

TEST(SymbologyPatterns, TablesDrawWhatZintDraws) {
  struct Case {
    std::vector<std::string> zintArgs;
    std::string data;
    std::string modules;
  };
  using symbology::kCodabarA;
  using symbology::kCodabarB;
  const Case cases[] = {
      // Start B, A b 1 (values 33 66 17).
      {{"-b", "20"}, "Ab1", Code128({104, 33, 66, 17})},
      // Start C, 12 34 56.
      {{"-b", "20"}, "123456", Code128({105, 12, 34, 56})},
      // Every character of the alphabet but * in one symbol (zint: wide 2, gap 1).
      {{"-b", "8"}, "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ-. $/+%", Code39("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ-. $/+%")},
      // Codabar A 0-9 - $ : / . + B (zint: wide 2, gap 1).
      {{"-b", "18"}, "A0123456789-$:/.+B", Codabar({kCodabarA, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, kCodabarB})},
      {{"-b", "18"}, "C1D", Codabar({symbology::kCodabarC, 1, symbology::kCodabarD})},
      // Interleaved 2 of 5 of every digit on the bars and on the spaces.
      {{"-b", "3"}, "0123456789", Interleaved("0123456789")},
      {{"-b", "3"}, "9876543210", Interleaved("9876543210")},
      // EAN-13 of each first-digit parity that 4006381333931 and 9780201379624 use.
      {{"-b", "13", "--guarddescent=0"}, "400638133393", Ean13("400638133393")},
      {{"-b", "13", "--guarddescent=0"}, "978020137962", Ean13("978020137962")},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const std::vector<std::string> rows = barcode_test::ZintRowsOf(cases[i].zintArgs, cases[i].data);
    ASSERT_FALSE(rows.empty()) << "case " << i;
    EXPECT_EQ(rows[0], cases[i].modules) << "case " << i;
  }
}

TEST(SymbologyPatterns, PostnetTallBarsAreZintsFirstRow) {
  const std::vector<std::vector<int>> cases = {{1, 2, 3, 4, 5}, {6, 7, 8, 9, 0, 1, 2, 3, 4}};
  for (std::size_t i = 0; i < cases.size(); ++i) {
    std::string data;
    for (int d : cases[i]) data += static_cast<char>('0' + d);
    const std::vector<std::string> rows = barcode_test::ZintRowsOf({"-b", "40"}, data);
    ASSERT_FALSE(rows.empty()) << "case " << i;
    EXPECT_EQ(rows[0], PostnetTall(cases[i])) << "case " << i;
  }
}

}  // namespace
