// Hostile and large expressions: nesting beyond the bound fails with a code instead of
// exhausting the stack, and long flat expressions still work.
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <string_view>

#include "runtime/expr.h"

namespace {

std::string Repeat(std::string_view s, int n) {
  std::string out;
  out.reserve(s.size() * static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

std::string Nested(std::string_view open, int depth, std::string_view inner) {
  return Repeat(open, depth) + std::string(inner) + Repeat(")", depth);
}

struct LimitCase {
  std::string expr;
  int compile;
  double number;
};

TEST(ExprLimits, Nesting) {
  const int n = kExprMaxNesting;
  const LimitCase kCases[] = {
      {Nested("(", n, "1"), 0, 1},
      {Nested("(", n + 1, "1"), kExprErrNoMemory, 0},
      {Nested("ABS(", n, "-1"), 0, 1},
      {Nested("ABS(", n + 1, "-1"), kExprErrNoMemory, 0},
      {Nested("(ABS(", n / 2, "-2") + Repeat(")", n / 2), 0, 2},
      {Nested("(ABS(", n / 2, "(-2") + Repeat(")", n / 2 + 1), kExprErrNoMemory, 0},
      {"1+" + Nested("(", n, "1"), 0, 2},
      // Depth counts open levels, not all of them: many levels one after another are fine.
      {Repeat("(1)+", 10 * n) + "0", 0, 10.0 * n},
      // Hostile input: far beyond the bound, unclosed.
      {Repeat("(", 1000000), kExprErrNoMemory, 0},
      {Repeat("ABS(", 200000), kExprErrNoMemory, 0},
      {Repeat("-(", 200000), kExprErrNoMemory, 0},
  };
  for (std::size_t i = 0; i < std::size(kCases); ++i) {
    const LimitCase& c = kCases[i];
    SCOPED_TRACE("case " + std::to_string(i) + ": " + c.expr.substr(0, 40));
    ASSERT_EQ(ExprParse(c.expr.c_str()), c.compile);
    double number = -1;
    std::string_view text;
    EXPECT_EQ(ExprEvaluate(number, text), 0);
    EXPECT_DOUBLE_EQ(number, c.number);
  }
  ExprParse(nullptr);
}

// Flat expressions cost no compiler stack however long they are.
TEST(ExprLimits, LongFlatExpressions) {
  const LimitCase kCases[] = {
      {Repeat("1^", 100000) + "1", 0, 1},  // right to left, 100000 powers
      {Repeat("1+", 100000) + "1", 0, 100001},
      {Repeat("1,", 100000) + "7", 0, 7},
      {Repeat("2*", 1100) + "1", 0, std::numeric_limits<double>::infinity()},
      {"LENGTH('" + std::string(1000000, 'x') + "')", 0, 1000000},
  };
  for (std::size_t i = 0; i < std::size(kCases); ++i) {
    const LimitCase& c = kCases[i];
    SCOPED_TRACE("case " + std::to_string(i) + ": " + c.expr.substr(0, 40));
    ASSERT_EQ(ExprParse(c.expr.c_str()), c.compile);
    double number = -1;
    std::string_view text;
    EXPECT_EQ(ExprEvaluate(number, text), 0);
    EXPECT_EQ(number, c.number);
  }
  ExprParse(nullptr);
}

}  // namespace
