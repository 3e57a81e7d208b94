// The Code 39 and Codabar classes: valid texts, sizes, the bars drawn against `zint --dump`
// (zint draws wide elements 2 modules: the classes' runs of 3 are compared as 2), and the
// symbols read back by zbarimg and ZXingReader.
#include <gtest/gtest.h>

#include "lib/textlayout/bc_code39_codabar.h"
#include "lib/textlayout/tests/barcode/class_drawing.h"

namespace {

using namespace barcode_class_test;

// A Code 39 character is 6 narrow and 3 wide elements, a Codabar digit 5 and 2 (a, b: 4 and
// 3); a narrow space between characters. Small size and Codabar: 0.01 and 0.03 in.
constexpr int32_t Code39Width(int chars, int32_t narrow, int32_t wide) { return chars * (6 * narrow + 3 * wide) + (chars - 1) * narrow; }

TEST(Code39CodabarClasses, ValidTextSizeModulesAndReadings) {
  const std::vector<std::string> code39 = {"-b", "8"}, codabar = {"-b", "18"};
  // zbarimg reads Codabar from one data character on with its minimum length lowered; its
  // EAN-2 add-on reader, which the runner enables, is kept off (it finds one in the digits).
  const std::vector<std::string> shortCodabar = {"-Scodabar.min-length=1", "-Sean2.disable"};
  const std::vector<ClassCase> cases = {
      // *A*: three characters of 0.15 in and two gaps, 0.47 in; 0.6 in high, no text.
      {.name = "qvBc39SmNoCheck", .make = Make<qvBc39SmNoCheck>(), .data = u"A", .valid = u"A", .width = 33840,
       .barHeight = 43200, .textHalves = 0, .zint = {.args = code39, .data = "A", .wide = 2}, .zbar = {"CODE-39:A"},
       .zxing = "A"},
      // The codes of CODE39 sum to 75; 75 mod 43 = 32 is W.
      {.name = "qvBc39SmCheck", .make = Make<qvBc39SmCheck>(), .data = u"CODE39", .valid = u"CODE39W",
       .width = Code39Width(9, 720, 2160), .barHeight = 28800, .textHalves = 2,
       .zint = {.args = code39, .data = "CODE39W", .wide = 2}, .zbar = {"CODE-39:CODE39W"}, .zxing = "CODE39W"},
      // One '*' at each end is the start and stop drawn anyway; lower case is encoded as
      // capitals and shown as entered: ABC sum to 33, check X.
      {.name = "qvBc39SmCheck", .make = Make<qvBc39SmCheck>(), .data = u"*abc*", .valid = u"abcX",
       .width = Code39Width(6, 720, 2160), .barHeight = 28800, .textHalves = 2,
       .zint = {.args = code39, .data = "ABCX", .wide = 2}, .zbar = {"CODE-39:ABCX"}, .zxing = "ABCX"},
      // Empty: the start and stop around the check character 0 (a sum of 0).
      {.name = "qvBc39SmCheck", .make = Make<qvBc39SmCheck>(), .data = u"", .valid = u"0",
       .width = Code39Width(3, 720, 2160), .barHeight = 28800, .textHalves = 2,
       .zint = {.args = code39, .data = "0", .wide = 2}, .zbar = {"CODE-39:0"}, .zxing = "0"},
      {.name = "qvBc39MdNoCheck", .make = Make<qvBc39MdNoCheck>(), .data = u"A_B", .valid = u"AB",
       .width = Code39Width(4, 958, 2880), .barHeight = 28800, .textHalves = 0,
       .zint = {.args = code39, .data = "AB", .wide = 2}, .zbar = {"CODE-39:AB"}, .zxing = "AB"},
      {.name = "qvBc39LgNoCheck", .make = Make<qvBc39LgNoCheck>(), .data = u"AB", .valid = u"AB",
       .width = Code39Width(4, 1440, 4320), .barHeight = 43200, .textHalves = 0,
       .zint = {.args = code39, .data = "AB", .wide = 2}, .zbar = {"CODE-39:AB"}, .zxing = "AB"},
      // 0.0067 in is 482 units, 0.02 in 1,440: narrow and wide are not 1 to 3, the runs
      // still round to whole narrow widths.
      {.name = "qvBc39CpNoCheck", .make = Make<qvBc39CpNoCheck>(), .data = u"AB", .valid = u"AB",
       .width = Code39Width(4, 482, 1440), .barHeight = 18000, .textHalves = 0,
       .zint = {.args = code39, .data = "AB", .wide = 2}, .zbar = {"CODE-39:AB"}, .zxing = "AB"},
      // a, 1 and b with two gaps: 0.13 + 0.01 + 0.11 + 0.01 + 0.13 = 0.39 in.
      {.name = "qvBcCodabr", .make = Make<qvBcCodabr>(), .data = u"1", .valid = u"1", .width = 28080, .barHeight = 28800,
       .textHalves = 2, .zint = {.args = codabar, .data = "A1B", .wide = 2}, .zbar = {"Codabar:A1B"},
       .zbarOptions = shortCodabar},
      {.name = "qvBcCodabr", .make = Make<qvBcCodabr>(), .data = u"1234", .valid = u"1234", .width = 75 * 720,
       .barHeight = 28800, .textHalves = 2, .zint = {.args = codabar, .data = "A1234B", .wide = 2}, .zbar = {"Codabar:A1234B"},
       .zbarOptions = shortCodabar, .zxing = "1234"},
      // t is a's other name: it starts and ends the symbol, nothing is added.
      {.name = "qvBcCodabr", .make = Make<qvBcCodabr>(), .data = u"t1234t", .valid = u"t1234t", .width = 75 * 720,
       .barHeight = 28800, .textHalves = 2, .zint = {.args = codabar, .data = "A1234A", .wide = 2}, .zbar = {"Codabar:A1234A"},
       .zbarOptions = shortCodabar, .zxing = "1234"},
      // A capital A is outside the set: it is neither drawn nor shown.
      {.name = "qvBcCodabr", .make = Make<qvBcCodabr>(), .data = u"A12", .valid = u"12", .width = 51 * 720,
       .barHeight = 28800, .textHalves = 2, .zint = {.args = codabar, .data = "A12B", .wide = 2}, .zbar = {"Codabar:A12B"},
       .zbarOptions = shortCodabar, .zxing = "12"},
      // Empty: a and b with a gap, 0.27 in (zint makes no empty Codabar); an empty text
      // has no height.
      {.name = "qvBcCodabr", .make = Make<qvBcCodabr>(), .data = u"", .valid = u"", .width = 27 * 720,
       .barHeight = 28800, .textHalves = 0, .zbar = {"Codabar:AB"}, .zbarOptions = shortCodabar},
  };
  CheckCases(cases, WidthEntry(0));
}

}  // namespace
