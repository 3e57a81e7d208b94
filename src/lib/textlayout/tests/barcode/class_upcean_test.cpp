// The EAN-13, EAN-8 and UPC-A classes: valid texts (the check digit over the data length,
// a supplied one replaced), sizes, the bars drawn against `zint --dump` (margins trimmed:
// zint's dump has none) and the symbols read back by zbarimg and ZXingReader.
#include <gtest/gtest.h>

#include "lib/textlayout/bc_upcean.h"
#include "lib/textlayout/tests/barcode/class_drawing.h"

namespace {

using namespace barcode_class_test;

// Heights: the guard bars' foot (bar height and extension) and the room for the digits,
// half the guard height for EAN-13, a tenth for EAN-8 and UPC-A.
constexpr int32_t kEan13Height = 74880 + 74880 / 2, kEan8Height = 52560 + 52560 / 10, kUpcHeight = 74880 + 74880 / 10;

TEST(UpcEanClasses, ValidTextSizeModulesAndReadings) {
  const std::vector<std::string> ean13 = {"-b", "13", "--guarddescent=0"}, ean8 = {"-b", "10", "--guarddescent=0"},
                                 upca = {"-b", "34", "--guarddescent=0"};
  // Widths are zint's runs at 936, 1,922, 2,880 and 3,838 units for 1 to 4 modules, and
  // the 4-module margin spaces (three before EAN-13, three on each side of UPC-A).
  const std::vector<ClassCase> cases = {
      // Weighted sum 89: check digit 1.
      {.name = "qvBcEan13Check", .make = Make<qvBcEan13Check>(), .data = u"400638133393", .valid = u"4006381333931",
       .width = 101786, .barHeight = kEan13Height, .textHalves = 0, .digits = true,
       .zint = {.args = ean13, .data = "400638133393", .trim = true}, .zbar = {"EAN-13:4006381333931"},
       .zxing = "4006381333931"},
      // A wrong check digit is replaced by the right one.
      {.name = "qvBcEan13Check", .make = Make<qvBcEan13Check>(), .data = u"4006381333932", .valid = u"4006381333931",
       .width = 101786, .barHeight = kEan13Height, .textHalves = 0, .digits = true,
       .zint = {.args = ean13, .data = "400638133393", .trim = true}, .zbar = {"EAN-13:4006381333931"},
       .zxing = "4006381333931"},
      // Short data is filled with zeros to 12 digits.
      {.name = "qvBcEan13Check", .make = Make<qvBcEan13Check>(), .data = u"12345", .valid = u"1234500000003",
       .width = 101870, .barHeight = kEan13Height, .textHalves = 0, .digits = true,
       .zint = {.args = ean13, .data = "123450000000", .trim = true}, .zbar = {"EAN-13:1234500000003"},
       .zxing = "1234500000003"},
      {.name = "qvBcEan8Check", .make = Make<qvBcEan8Check>(), .data = u"9638507", .valid = u"96385074", .width = 63632,
       .barHeight = kEan8Height, .textHalves = 0, .digits = true, .zint = {.args = ean8, .data = "9638507", .trim = true},
       .zbar = {"EAN-8:96385074"}, .zxing = "96385074"},
      {.name = "qvBcEan8Check", .make = Make<qvBcEan8Check>(), .data = u"963850", .valid = u"96385005", .width = 63632,
       .barHeight = kEan8Height, .textHalves = 0, .digits = true, .zint = {.args = ean8, .data = "9638500", .trim = true},
       .zbar = {"EAN-8:96385005"}, .zxing = "96385005"},
      {.name = "qvBcUpcCheck", .make = Make<qvBcUpcCheck>(), .data = u"03600029145", .valid = u"036000291452",
       .width = 113440, .barHeight = kUpcHeight, .textHalves = 0, .digits = true,
       .zint = {.args = upca, .data = "03600029145", .trim = true}, .zbar = {"UPC-A:036000291452"},
       .zxing = "036000291452"},
  };
  CheckCases(cases, WidthEntry(0));
}

}  // namespace
