// Text to number, checked against glibc's strtod (the test runs in the "C" locale).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

#include "runtime/expr_number.h"

namespace {

// These texts are converted twice, by strtod and by ExprTextToNumber, and the results must agree,
// so the table holds no expected values. It mixes signs, hexadecimal, infinities and NaN, partial
// numbers and values at the edges of the double range. A second table checks truncation to 32 bits
// against written results.
const char* const kTexts[] = {
    "12", " 12", "\t\n 7x", "+12", "-12", "--12", "+-1", "- 1", "1.5e3", "1.5E-3", "1e", "1e+", "1e-x",
    ".5", "-.5", ".", "", "abc", "0x1A", "0X1p4", "-0x.8", "0x", "0xg", "0x.", "0x1P-2", "inf",
    "-Infinity", "INFx", "nan", "-nan", "nan(12)", "1e400", "-1e400", "1e-400", "-1e-400", "5e-324",
    "2e-324", "1e-320", "1.7976931348623157e308", "1.7976931348623159e308",
    "0000000000000000000000000000000000000000001e-330", "0.000000000000000000000000000001e-300",
    "123456789012345678901234567890e300", "0x1p-1080", "0x1p1024", "0x8p1021", "12abc", "1,5",
    "1.2.3", "1e99999999999999999999",
};

TEST(ExprNumber, AsStrtodReadsIt) {
  for (std::size_t i = 0; i < std::size(kTexts); ++i) {
    SCOPED_TRACE("case " + std::to_string(i) + ": \"" + kTexts[i] + "\"");
    double expected = std::strtod(kTexts[i], nullptr);
    double got = ExprTextToNumber(kTexts[i]);
    // NaN compares unequal to itself, so EXPECT_EQ would fail here even for a matching result.
    if (std::isnan(expected)) {
      EXPECT_TRUE(std::isnan(got));
    } else {
      EXPECT_EQ(got, expected);
    }
    // Zeros of either sign compare equal, so "-1e-400", which underflows to -0, needs this check.
    EXPECT_EQ(std::signbit(got), std::signbit(expected));
  }
}

TEST(ExprNumber, TruncToInt32) {
  struct Case {
    double x;
    std::int32_t expected;
  };
  const double kInf = std::numeric_limits<double>::infinity();
  // Fractions are cut toward zero, out-of-range values stop at the nearest limit, and NaN gives 0.
  const Case kCases[] = {
      {0.0, 0},
      {2.9, 2},
      {-2.9, -2},
      {2147483646.9, 2147483646},
      {2147483647.0, 2147483647},
      {2147483648.0, 2147483647},
      {1e300, 2147483647},
      {kInf, 2147483647},
      {-2147483648.0, -2147483647 - 1},
      {-2147483649.5, -2147483647 - 1},
      {-kInf, -2147483647 - 1},
      {std::numeric_limits<double>::quiet_NaN(), 0},
  };
  for (std::size_t i = 0; i < std::size(kCases); ++i)
    EXPECT_EQ(ExprTruncToInt32(kCases[i].x), kCases[i].expected) << "case " << i;
}

}  // namespace
