// Code 128 and the serial shipping container code: validation, symbol values, module
// strings against `zint --dump` of the same data where zint chooses the same sets, and the
// symbols read back by zbarimg and ZXingReader.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lib/textlayout/bc_code128_symbols.h"
#include "lib/textlayout/tests/barcode/symbol_modules.h"

namespace {

using qvbc::Code128Set;
using namespace barcode_symbols_test;

// Code 128 element indices are module counts.
int Code128Modules(const qvbc::Element& e) { return e.index; }

TEST(Code128Symbols, ValidCharRefusesCharactersWithoutAValue) {
  struct Case {
    Code128Set set;
    char16_t c;
    bool valid;
  };
  const Case cases[] = {
      // Sets A and B take every ASCII character, through the other set where they must.
      {Code128Set::A, u'\x01', true}, {Code128Set::A, u'A', true},  {Code128Set::A, u'j', true},
      {Code128Set::A, u'\x7f', true}, {Code128Set::A, u'\x80', false}, {Code128Set::A, u'\u00e9', false},
      {Code128Set::B, u'\x05', true}, {Code128Set::B, u'~', true},   {Code128Set::B, u'\x7f', true},
      {Code128Set::B, u'\u00e9', false}, {Code128Set::C, u'7', true}, {Code128Set::C, u'A', false},
      {Code128Set::C, u'\x05', false},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(qvbc::Code128ValidChar(cases[i].set, cases[i].c), cases[i].valid) << "case " << i;
}

TEST(Code128Symbols, ValuesModulesAndReadings) {
  struct Case {
    Code128Set set;
    bool ucc;
    std::u16string valid;
    std::vector<uint8_t> values;  // worked by hand from the value rules and Mod 103
    int modules;
    std::vector<std::string> zint;  // zint's options when it draws the same symbol, else none
    std::string zbar;
    std::string zxing;
  };
  const Case cases[] = {
      // Start B, A b 1, check (104 + 33 + 2 x 66 + 3 x 17) mod 103 = 11, stop: 68 modules.
      {Code128Set::B, false, u"Ab1", {104, 33, 66, 17, 11, 106}, 68, {"-b", "20"}, "CODE-128:Ab1", "Ab1"},
      // Start C, 12 34, the last digit after CODE B as its set B value 21; the check
      // (105 + 12 + 68 + 300 + 84) mod 103 = 54 covers CODE B and the digit.
      {Code128Set::C, false, u"12345", {105, 12, 34, 100, 21, 54, 106}, 79, {"-b", "20"}, "CODE-128:12345", "12345"},
      {Code128Set::C, false, u"123456", {105, 12, 34, 56, 44, 106}, 68, {"-b", "20"}, "CODE-128:123456", "123456"},
      {Code128Set::A, false, u"HELLO", {103, 40, 37, 44, 44, 47, 39, 106}, 90, {}, "CODE-128:HELLO", "HELLO"},
      // Set A: g to j are set B's, CODE B (100) then 71 to 74; the check
      // (103 + 100 + 2 x 71 + 3 x 72 + 4 x 73 + 5 x 74) mod 103 = 90.
      {Code128Set::A, false, u"ghij", {103, 100, 71, 72, 73, 74, 90, 106}, 90, {}, "CODE-128:ghij", "ghij"},
      // A lone set B character after SHIFT (98), a run of them after CODE B: X is 56, a 65,
      // b c 66 67; (103 + 56 + 2 x 98 + 3 x 65 + 4 x 56 + 5 x 100 + 6 x 66 + 7 x 67) mod 103 = 79.
      {Code128Set::A, false, u"XaXbc", {103, 56, 98, 65, 56, 100, 66, 67, 79, 106}, 112, {}, "CODE-128:XaXbc", "XaXbc"},
      // Set B: a TAB after SHIFT as set A's 73; (104 + 33 + 2 x 98 + 3 x 73 + 4 x 34) mod 103 = 70.
      {Code128Set::B, false, u"A\tB", {104, 33, 98, 73, 34, 70, 106}, 79, {}, "CODE-128:A\tB", "A\tB"},
      // Two controls in a row: CODE A (101), then 73 (TAB) and 77 (CR); the check
      // (104 + 24 + 2 x 101 + 3 x 73 + 4 x 77) mod 103 = 33.
      {Code128Set::B, false, u"8\t\r", {104, 24, 101, 73, 77, 33, 106}, 79, {}, "CODE-128:8\t\r", "8\t\r"},
      // Empty: start, its value modulo 103 as the check, stop: 35 modules.
      {Code128Set::B, false, u"", {104, 1, 106}, 35, {}, "CODE-128:", ""},
      // Serial shipping container code: Start C, FNC1, the identifier 00, nine pairs; the
      // check 3047 mod 103 = 60.
      {Code128Set::C, true, u"001234567890123452", {105, 102, 0, 0, 12, 34, 56, 78, 90, 12, 34, 52, 60, 106}, 156,
       {"-b", "16"}, "CODE-128:00001234567890123452", "00001234567890123452"},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    const std::vector<uint8_t> values = qvbc::Code128Values(c.set, c.valid, c.ucc);
    EXPECT_EQ(values, c.values) << "case " << i;
    const std::string modules = ModuleString(qvbc::Code128Elements(values), Code128Modules);
    EXPECT_EQ(static_cast<int>(modules.size()), c.modules) << "case " << i;
    if (!c.zint.empty()) {
      const std::string data = c.ucc ? "[00]" + Ascii(c.valid) : Ascii(c.valid);
      const std::vector<std::string> rows = barcode_test::ZintRowsOf(c.zint, data);
      ASSERT_FALSE(rows.empty()) << "case " << i;
      EXPECT_EQ(rows[0], modules) << "case " << i;
    }
    const SymbolImage image(modules, "code128_" + std::to_string(i));
    EXPECT_EQ(image.Zbar(), c.zbar.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.zbar}) << "case " << i;
    const barcode_test::Reading r = image.ZXing();
    EXPECT_EQ(r.count("Text") ? r.at("Text") : "", c.zxing.empty() ? "" : "\"" + c.zxing + "\"") << "case " << i;
    if (c.ucc) {
      EXPECT_EQ(r.count("Identifier") ? r.at("Identifier") : "", "]C1") << "case " << i;
    }
  }
}

TEST(Code128Symbols, SerialShippingContainerCheckDigitAndText) {
  // 17 digits get the check digit that weights the last digit 3: the weighted sum of
  // 00123456789012345 is 128, check 2.
  EXPECT_EQ(qvbc::Ucc128Check(u"00123456789012345"), u"2");
  EXPECT_EQ(qvbc::Ucc128Shown(u"001234567890123452"), u"(00) 0 0123456 789012345 2");
  // Shorter data puts the blanks where they fall, a blank past the end at the end.
  EXPECT_EQ(qvbc::Ucc128Shown(u"1234"), u"(00) 1 234  ");
}

}  // namespace
