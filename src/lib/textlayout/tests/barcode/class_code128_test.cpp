// The Code 128 classes: valid texts, sizes, the bars drawn against `zint --dump` of the
// same data (zint chooses the same sets for these data), and the symbols read back by
// zbarimg and ZXingReader.
#include <gtest/gtest.h>

#include "lib/textlayout/bc_code128.h"
#include "lib/textlayout/tests/barcode/class_drawing.h"

namespace {

using namespace barcode_class_test;

// 1 module: 0.01 in (720 units) in the normal and small sizes, 0.02 in (1,440) for the
// serial shipping container code. Bar heights 0.4, 0.8, 0.5 and 1.25 in.
constexpr int32_t kNormalBars = 28800, kLargeBars = 57600, kMachineBars = 36000, kShippingBars = 90000;

TEST(Code128Classes, ValidTextSizeModulesAndReadings) {
  const std::vector<std::string> code128 = {"-b", "20"};
  const std::vector<ClassCase> cases = {
      // Start B, A b 1, check 11, stop and the final bar: 68 modules, 0.68 in.
      {.name = "qvBc128BNORM", .make = Make<qvBc128BNORM>(), .data = u"Ab1", .valid = u"Ab1", .width = 68 * 720,
       .barHeight = kNormalBars, .textHalves = 2, .zint = {.args = code128, .data = "Ab1"}, .zbar = {"CODE-128:Ab1"},
       .zxing = "Ab1"},
      // A character without a value in set B is not encoded.
      {.name = "qvBc128BNORM", .make = Make<qvBc128BNORM>(), .data = u"A\u00e9b1", .valid = u"Ab1", .width = 68 * 720,
       .barHeight = kNormalBars, .textHalves = 2, .zint = {.args = code128, .data = "Ab1"}, .zbar = {"CODE-128:Ab1"},
       .zxing = "Ab1"},
      // The large sizes' widths are zint's runs at 958, 1,922, 2,880 and 3,838 units for 1 to
      // 4 modules: here 16, 13, 6 and 2 runs.
      {.name = "qvBc128BLG", .make = Make<qvBc128BLG>(), .data = u"Ab1", .valid = u"Ab1", .width = 65270,
       .barHeight = kLargeBars, .textHalves = 2, .zint = {.args = code128, .data = "Ab1"}, .zbar = {"CODE-128:Ab1"},
       .zxing = "Ab1"},
      // Set A's g to j are set B's characters: CODE B before them, so they read back.
      {.name = "qvBc128ANORM", .make = Make<qvBc128ANORM>(), .data = u"ghij", .valid = u"ghij", .width = 90 * 720,
       .barHeight = kNormalBars, .textHalves = 2, .zbar = {"CODE-128:ghij"}, .zxing = "ghij"},
      // A TAB in set B goes out after SHIFT as set A's tab.
      {.name = "qvBc128BNORM", .make = Make<qvBc128BNORM>(), .data = u"A\tB", .valid = u"A\tB", .width = 79 * 720,
       .barHeight = kNormalBars, .textHalves = 2, .shown = u"AB", .zbar = {"CODE-128:A\tB"}, .zxing = "A\tB"},
      // Empty: start B 211214, check 1 222122, stop, final bar: 35 modules; an empty text
      // has no height.
      {.name = "qvBc128BNORM", .make = Make<qvBc128BNORM>(), .data = u"", .valid = u"", .width = 35 * 720,
       .barHeight = kNormalBars, .textHalves = 0, .modules = "11010010000" "11001101100" "11000111010" "11",
       .zbar = {"CODE-128:"}},
      // Set A: H E L L O are 40 37 44 44 47; a tab (9) is 73, which set B has not (the text
      // shows it as a tab, white space).
      {.name = "qvBc128ANORM", .make = Make<qvBc128ANORM>(), .data = u"HELLO\t", .valid = u"HELLO\t", .width = 101 * 720,
       .barHeight = kNormalBars, .textHalves = 2, .shown = u"HELLO", .zint = {.args = {"-b", "20", "--esc"}, .data = "HELLO\\t"},
       .zbar = {"CODE-128:HELLO\t"}, .zxing = "HELLO\t"},
      {.name = "qvBc128ALG", .make = Make<qvBc128ALG>(), .data = u"HELLO\t", .valid = u"HELLO\t", .width = 96926,  // 27, 13, 12, 3 runs
       .barHeight = kLargeBars, .textHalves = 2, .shown = u"HELLO", .zint = {.args = {"-b", "20", "--esc"}, .data = "HELLO\\t"},
       .zbar = {"CODE-128:HELLO\t"}, .zxing = "HELLO\t"},
      // Set C: digit pairs, non-digits dropped.
      {.name = "qvBc128CSM", .make = Make<qvBc128CSM>(), .data = u"12-34-56", .valid = u"123456", .width = 68 * 720,
       .barHeight = kNormalBars, .textHalves = 2, .zint = {.args = code128, .data = "123456"}, .zbar = {"CODE-128:123456"},
       .zxing = "123456"},
      // An odd digit count: 12 34, then CODE B and 5 as its set B value, so it reads 12345.
      {.name = "qvBc128CLG", .make = Make<qvBc128CLG>(), .data = u"12345", .valid = u"12345", .width = 75826,  // 19, 13, 10, 1 runs
       .barHeight = kLargeBars, .textHalves = 2, .zint = {.args = code128, .data = "12345"}, .zbar = {"CODE-128:12345"},
       .zxing = "12345"},
      // The machine-read kinds: the same bars with or without the checksum flag, no text.
      {.name = "qvBc128CM", .make = [](const qvString& d) { return std::make_unique<qvBc128CM>(1, d); }, .data = u"1234",
       .valid = u"1234", .width = 54714,  // 13, 11, 6, 1 runs
       .barHeight = kMachineBars, .textHalves = 0, .zint = {.args = code128, .data = "1234"},
       .zbar = {"CODE-128:1234"}, .zxing = "1234"},
      {.name = "qvBc128CMNoCheck", .make = Make<qvBc128CMNoCheck>(), .data = u"1234", .valid = u"1234", .width = 54714,
       .barHeight = kMachineBars, .textHalves = 0, .zint = {.args = code128, .data = "1234"}, .zbar = {"CODE-128:1234"},
       .zxing = "1234"},
      // 17 digits and the Mod 10 check digit 2: Start C, FNC1, 00 and nine pairs, check and
      // stop: 156 modules of 0.02 in. Scanners report UCC/EAN-128 (]C1) with the 00.
      {.name = "qvBcUc128C", .make = Make<qvBcUc128C>(), .data = u"00123456789012345", .valid = u"001234567890123452",
       .width = 156 * 1440, .barHeight = kShippingBars, .textHalves = 3, .shown = u"(00) 0 0123456 789012345 2",
       .zint = {.args = {"-b", "16"}, .data = "[00]001234567890123452"}, .zbar = {"CODE-128:00001234567890123452"},
       .zxing = "00001234567890123452", .zxingId = "]C1"},
      // 16 digits and the check digit 3 (weighted sum 107): the 17th digit after CODE B.
      {.name = "qvBcUc128C", .make = Make<qvBcUc128C>(), .data = u"0012345678901234", .valid = u"00123456789012343",
       .width = 167 * 1440, .barHeight = kShippingBars, .textHalves = 3, .shown = u"(00) 0 0123456 78901234 3", .zbar = {"CODE-128:0000123456789012343"},
       .zxing = "0000123456789012343", .zxingId = "]C1"},
  };
  CheckCases(cases, WidthEntry(1));  // a width index is a module count
}

}  // namespace
