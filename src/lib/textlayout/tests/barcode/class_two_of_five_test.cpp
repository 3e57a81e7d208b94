// The 2 of 5 classes: valid texts (Interleaved keeps leading zeros), sizes, the bars drawn
// against `zint --dump` (Matrix: its data characters, zint's start and stop bars being 4
// modules where these are 3), and Interleaved read back by zbarimg and ZXingReader
// (Industrial and Matrix 2 of 5 have no decoder here).
#include <gtest/gtest.h>

#include "lib/textlayout/bc_two_of_five.h"
#include "lib/textlayout/tests/barcode/class_drawing.h"

namespace {

using namespace barcode_class_test;

// Narrow 0.01 in (720 units), wide 0.03 in; bars 0.4 in. Industrial: start 10 modules,
// 14 a digit, stop 9. Interleaved: start 4, 18 a pair, stop 5. Matrix: start 8, 10 a
// digit (its narrow space included), stop 7.
constexpr int32_t kBars = 28800, kModule = 720;

TEST(TwoOfFiveClasses, ValidTextSizeModulesAndReadings) {
  const std::vector<std::string> industrial = {"-b", "7"}, interleaved = {"-b", "3"}, matrix = {"-b", "2"};
  const std::vector<std::string> short25 = {"-Si25.min-length=2"};
  const std::vector<ClassCase> cases = {
      // 0.10 + 0.14 + 0.09 = 0.33 in.
      {.name = "qvBc25IndNoCheck", .make = Make<qvBc25IndNoCheck>(), .data = u"1", .valid = u"1", .width = 33 * kModule,
       .barHeight = kBars, .textHalves = 2, .zint = {.args = industrial, .data = "1"}, .decode = false},
      {.name = "qvBc25IndNoCheck", .make = Make<qvBc25IndNoCheck>(), .data = u"12a34", .valid = u"1234",
       .width = (10 + 4 * 14 + 9) * kModule, .barHeight = kBars, .textHalves = 2,
       .zint = {.args = industrial, .data = "1234"}, .decode = false},
      // Check digit of 1234: 3 x 4 + 3 + 3 x 2 + 1 = 22, so 8.
      {.name = "qvBc25IndCheck", .make = Make<qvBc25IndCheck>(), .data = u"1234", .valid = u"12348",
       .width = (10 + 5 * 14 + 9) * kModule, .barHeight = kBars, .textHalves = 2,
       .zint = {.args = industrial, .data = "12348"}, .decode = false},
      {.name = "qvBc25IndCheck", .make = Make<qvBc25IndCheck>(), .data = u"", .valid = u"0", .width = (10 + 14 + 9) * kModule,
       .barHeight = kBars, .textHalves = 2, .zint = {.args = industrial, .data = "0"}, .decode = false},
      // 0.04 + 0.18 + 0.05 = 0.27 in.
      {.name = "qvBc25IntNoCheck", .make = Make<qvBc25IntNoCheck>(), .data = u"12", .valid = u"12", .width = 27 * kModule,
       .barHeight = kBars, .textHalves = 2, .zint = {.args = interleaved, .data = "12"}, .zbar = {"I2/5:12"},
       .zbarOptions = short25},
      // Leading zeros are part of the number.
      {.name = "qvBc25IntNoCheck", .make = Make<qvBc25IntNoCheck>(), .data = u"0012", .valid = u"0012",
       .width = (4 + 2 * 18 + 5) * kModule, .barHeight = kBars, .textHalves = 2, .zint = {.args = interleaved, .data = "0012"},
       .zbar = {"I2/5:0012"}, .zbarOptions = short25},
      {.name = "qvBc25IntNoCheck", .make = Make<qvBc25IntNoCheck>(), .data = u"123", .valid = u"0123",
       .width = (4 + 2 * 18 + 5) * kModule, .barHeight = kBars, .textHalves = 2, .zint = {.args = interleaved, .data = "0123"},
       .zbar = {"I2/5:0123"}, .zbarOptions = short25},
      // 1234 and its check digit 8 are five digits: a 0 goes in front.
      {.name = "qvBc25IntCheck", .make = Make<qvBc25IntCheck>(), .data = u"1234", .valid = u"012348",
       .width = (4 + 3 * 18 + 5) * kModule, .barHeight = kBars, .textHalves = 2,
       .zint = {.args = interleaved, .data = "012348"}, .zbar = {"I2/5:012348"}, .zbarOptions = short25,
       .zxing = "012348"},
      {.name = "qvBc25IntCheck", .make = Make<qvBc25IntCheck>(), .data = u"", .valid = u"00", .width = (4 + 18 + 5) * kModule,
       .barHeight = kBars, .textHalves = 2, .zint = {.args = interleaved, .data = "00"}, .zbar = {"I2/5:00"},
       .zbarOptions = short25},
      // Check digit of 1: 3, so 7.
      {.name = "qvBc25MtxCheck", .make = Make<qvBc25MtxCheck>(), .data = u"1", .valid = u"17",
       .width = (8 + 2 * 10 + 7) * kModule, .barHeight = kBars, .textHalves = 2,
       .zint = {.args = matrix, .data = "17", .skipStart = 8, .skipStop = 7, .zintSkipStart = 9, .zintSkipStop = 8},
       .decode = false},
      {.name = "qvBc25MtxNoCheck", .make = Make<qvBc25MtxNoCheck>(), .data = u"0123456789", .valid = u"0123456789",
       .width = (8 + 10 * 10 + 7) * kModule, .barHeight = kBars, .textHalves = 2,
       .zint = {.args = matrix, .data = "0123456789", .skipStart = 8, .skipStop = 7, .zintSkipStart = 9, .zintSkipStop = 8},
       .decode = false},
  };
  CheckCases(cases, WidthEntry(0));
}

}  // namespace
