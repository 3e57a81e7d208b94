// The postal classes: valid texts (ZIP+4 and delivery point data filled with zeros, the
// check digit that makes the digit sum a multiple of 10), sizes, and the bars drawn
// against `zint --dump` (its first row the tall bars, its second every bar; zint is given
// the data without the check digit and takes 5, 9 or 11 digits). No decoder here reads
// POSTNET.
#include <gtest/gtest.h>

#include "lib/textlayout/bc_postal.h"
#include "lib/textlayout/tests/barcode/class_drawing.h"

namespace {

using namespace barcode_class_test;

// n digits with the check digit: 5n + 2 bars of 0.02 in (1,440 units) and 5n + 1 spaces
// of 0.027 in (1,944); 0.123333 in (8,880 units) high.
constexpr int32_t PostalWidth(int n) { return (5 * n + 2) * 1440 + (5 * n + 1) * 1944; }
constexpr int32_t kTall = 8880;

TEST(PostalClasses, ValidTextSizeAndBars) {
  const std::vector<std::string> postnet = {"-b", "40"};
  const std::vector<ClassCase> cases = {
      // 1 + 2 + 3 + 4 + 5 = 15: check digit 5; 1.477 in.
      {.name = "qvBcZip", .make = Make<qvBcZip>(), .data = u"12345", .valid = u"123455", .width = 106344,
       .barHeight = kTall, .textHalves = 0, .zint = {.args = postnet, .data = "12345", .postal = true}, .decode = false},
      {.name = "qvBcZip", .make = Make<qvBcZip>(), .data = u"12-34", .valid = u"12340", .width = PostalWidth(5),
       .barHeight = kTall, .textHalves = 0, .decode = false},
      {.name = "qvBcZip", .make = Make<qvBcZip>(), .data = u"", .valid = u"0", .width = PostalWidth(1), .barHeight = kTall,
       .textHalves = 0, .decode = false},
      {.name = "qvBcZip4", .make = Make<qvBcZip4>(), .data = u"123456789", .valid = u"1234567895", .width = PostalWidth(10),
       .barHeight = kTall, .textHalves = 0, .zint = {.args = postnet, .data = "123456789", .postal = true}, .decode = false},
      {.name = "qvBcZip4", .make = Make<qvBcZip4>(), .data = u"1234", .valid = u"1234000000", .width = PostalWidth(10),
       .barHeight = kTall, .textHalves = 0, .zint = {.args = postnet, .data = "123400000", .postal = true}, .decode = false},
      {.name = "qvBcZipDpbc", .make = Make<qvBcZipDpbc>(), .data = u"12345678901", .valid = u"123456789014",
       .width = PostalWidth(12), .barHeight = kTall, .textHalves = 0,
       .zint = {.args = postnet, .data = "12345678901", .postal = true}, .decode = false},
  };
  CheckCases(cases, nullptr);
}

}  // namespace
