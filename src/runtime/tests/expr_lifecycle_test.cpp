// Compile, run once, compile again: what a run leaves behind.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "runtime/expr.h"

namespace {

// A table of step lists is replayed against the one program that ExprParse sets and ExprEvaluate
// runs. Neither call takes a handle, so that program is state shared by the steps, the cases and
// both tests. Compile steps check the returned code, and run steps check code, number and text.
// Each list begins with a compile or a clearing call, so no case depends on what the one before it
// left.
struct Step {
  enum Kind { kParse, kParseNull, kRun } kind;
  const char* expr = nullptr;
  // The code ExprParse or ExprEvaluate must return, depending on the kind; a kParseNull step
  // ignores it and expects 0.
  int rc = 0;
  double number = 0;
  const char* text = nullptr;  // expected text of a run; nullptr: none
};

struct LifecycleCase {
  const char* name;
  std::vector<Step> steps;
};

const LifecycleCase kLifecycleCases[] = {
    {"a run consumes the program",
     {{Step::kParse, "2 * 21"}, {Step::kRun, nullptr, 0, 42}, {Step::kRun, nullptr, 0, 0}}},
    {"a null text only clears",
     {{Step::kParse, "1 + 1"}, {Step::kParseNull}, {Step::kRun, nullptr, 0, 0}}},
    {"a failed compile leaves no program",
     {{Step::kParse, "7"}, {Step::kParse, "1 +", kExprErrOperand}, {Step::kRun, nullptr, 0, 0}}},
    {"a new compile replaces the program",
     {{Step::kParse, "1"}, {Step::kParse, "'b'"}, {Step::kRun, nullptr, 2, 0, "b"}}},
    {"a run without a compile gives nothing",
     {{Step::kParseNull}, {Step::kRun, nullptr, 0, 0}}},
    {"every compile can run once",
     {{Step::kParse, "1"}, {Step::kRun, nullptr, 0, 1}, {Step::kParse, "2"}, {Step::kRun, nullptr, 0, 2}}},
};

TEST(ExprLifecycle, Steps) {
  for (std::size_t i = 0; i < std::size(kLifecycleCases); ++i) {
    const LifecycleCase& c = kLifecycleCases[i];
    for (std::size_t j = 0; j < c.steps.size(); ++j) {
      const Step& s = c.steps[j];
      SCOPED_TRACE("case " + std::to_string(i) + " (" + c.name + "), step " + std::to_string(j));
      if (s.kind == Step::kParse) {
        EXPECT_EQ(ExprParse(s.expr), s.rc);
      } else if (s.kind == Step::kParseNull) {
        EXPECT_EQ(ExprParse(nullptr), 0);
      } else {
        // Neither start value is expected by a case, so a run that leaves its outputs unwritten
        // fails.
        double number = -1;
        std::string_view text = "stale";
        EXPECT_EQ(ExprEvaluate(number, text), s.rc);
        EXPECT_EQ(number, s.number);
        if (s.text) EXPECT_EQ(text, s.text);
        else EXPECT_EQ(text.data(), nullptr);
      }
    }
  }
  ExprParse(nullptr);
}

// A text result stays readable after a second run, until the next compile.
TEST(ExprLifecycle, TextLivesUntilNextCompile) {
  ASSERT_EQ(ExprParse("UPPER('abc')"), 0);
  double number = 0;
  std::string_view first;
  ASSERT_EQ(ExprEvaluate(number, first), kExprResultText);
  std::string_view second;
  // The program is used up, so this run yields the number code, and it must leave the storage
  // behind first alone.
  EXPECT_EQ(ExprEvaluate(number, second), kExprResultNumber);
  EXPECT_EQ(first, "ABC");  // AddressSanitizer would see a freed text here
  ExprParse(nullptr);
}

}  // namespace
