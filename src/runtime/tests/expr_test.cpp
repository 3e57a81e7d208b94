// Results of whole expressions: compile, run, value.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <string_view>

#include "runtime/expr.h"

namespace {

// Each row of the main table is compiled with ExprParse and, when that is expected to succeed, run
// once with ExprEvaluate, whose code, number and text are compared with the row. Two smaller tests
// check the sign of zero and the effect of changing the operator characters. The compiled program
// and the operator table live behind the functions, so the tests share them: a compile has to come
// right before its run, and the operator table has to be put back after a change.
struct ExprCase {
  const char* expr;
  // A row with a nonzero code ends at the compile, so its remaining fields are not looked at.
  int compile = 0;             // ExprParse
  // 0 stands for a numeric result and 2 for a text; the other codes in the table are errors, such
  // as 3 for "1/0" or 12 for "IF(1, 2)".
  int result = 0;              // ExprEvaluate, when it compiled
  // Compared in text and error rows as well: 'abc' has the numeric value 0, so such rows can leave
  // the default, while '12.5' has to give 12.5 beside its text.
  double number = 0.0;         // the value (the numeric value of a text)
  // An empty string differs from nullptr here: "''" expects a text of length 0 with a non-null
  // pointer, whereas a number expects a null one.
  const char* text = nullptr;  // the text value; nullptr: none
};

// Fields left out of a row keep their defaults, so naming just the number expects compile code 0
// and a numeric result. A few results need tracing. In "1 + 2 == 3" the comparison runs first and
// gives 0, so the sum is 1. "1/0.1^37" raises first, and the divisor 1e-37 falls under the 1e-36
// limit. "ABS(1, -2)" works on the last argument and gives 2. In "IF(1=1, 2, 3)" the first
// argument ends before the single '=', so no closing parenthesis is found and the code is 6, while
// the same stop in "3 = 4" leaves a complete expression worth 3.
const ExprCase kExprCases[] = {
    // Precedence and associativity.
    {.expr = "2 + 3 * 4", .number = 14},
    {.expr = "2 ^ 3 ^ 2", .number = 512},
    {.expr = "1 + 2 == 3", .number = 1},  // 2 == 3 first
    {.expr = "-2^2", .number = 4},        // the sign binds tighter than ^
    {.expr = "2 ^ -1", .number = 0.5},
    {.expr = "7 - 2 - 1", .number = 4},
    {.expr = "8 / 4 / 2", .number = 1},
    {.expr = "2 * -3", .number = -6},
    {.expr = "+5", .number = 5},
    {.expr = "-(1 + 2) * 2", .number = -6},
    {.expr = "(1 + 2) * (3 + 4)", .number = 21},
    {.expr = "3 > 2 + 1", .number = 2},  // (3 > 2) + 1
    {.expr = "1 && 0 || 1", .number = 1},

    // Lists: every expression is run, the last one is the value.
    {.expr = "1, 2", .number = 2},
    {.expr = "(1, 2) + 3", .number = 5},
    // Text after a complete list is not compiled.
    {.expr = "3 4", .number = 3},
    {.expr = "3 ~ 4", .number = 3},
    {.expr = "3 = 4", .number = 3},
    {.expr = "3) + 1", .number = 3},

    // Numbers as strtod reads them, up to an operator character or white space.
    {.expr = "1e5", .number = 100000},
    {.expr = "1e+5", .number = 6},  // "1e" and "+5"
    {.expr = ".5 + 1", .number = 1.5},
    {.expr = "0x10", .number = 16},
    {.expr = "1.2.3", .number = 1.2},
    {.expr = "X?", .number = 0},
    {.expr = "total? + 2", .number = 2},

    // Texts.
    {.expr = "'it''s'", .result = 2, .text = "it's"},
    {.expr = "\"say \"\"hi\"\"\"", .result = 2, .text = "say \"hi\""},
    {.expr = "\"it''s\"", .result = 2, .text = "it's"},
    {.expr = "[raw '", .result = 2, .text = "raw "},
    {.expr = "{a(b}", .result = 2, .text = "a(b"},
    {.expr = "'12.5'", .result = 2, .number = 12.5, .text = "12.5"},
    {.expr = "''", .result = 2, .text = ""},
    {.expr = "UPPER('abc')", .result = 2, .text = "ABC"},
    {.expr = "'abc' + 1", .number = 1},  // a text counts as its numeric value

    // Comparisons: two texts as texts, anything else as numbers.
    {.expr = "'abc' == 'abc'", .number = 1},
    {.expr = "'ABC' ^== 'abc'", .number = 1},
    {.expr = "'ABC' == 'abc'", .number = 0},
    {.expr = "'10' < '9'", .number = 1},
    {.expr = "10 < 9", .number = 0},
    {.expr = "'10' < 9", .number = 0},
    {.expr = "'5' == 5", .number = 1},
    {.expr = "'a' ^= 'A'", .number = 1},
    {.expr = "'a' != 'A'", .number = 1},
    {.expr = "'a' ^!= 'A'", .number = 0},
    {.expr = "'a' > 'B'", .number = 1},  // bytes: 0x61 > 0x42
    {.expr = "'a' ^> 'B'", .number = 0},
    {.expr = "'abc' ^< 'ABD'", .number = 1},
    {.expr = "'abc' <= 'abc'", .number = 1},
    {.expr = "'abc' ^<= 'ABB'", .number = 0},
    {.expr = "'ab' >= 'abc'", .number = 0},
    {.expr = "'ABD' ^>= 'abc'", .number = 1},
    {.expr = "'\xe9' > 'z'", .number = 1},  // bytes compare unsigned
    {.expr = "2 <= 2", .number = 1},
    {.expr = "3 >= 4", .number = 0},
    {.expr = "0 || 2", .number = 1},
    {.expr = "ISEQ(1, 1)", .number = 1},
    {.expr = "ISCIEQ('x', 'X')", .number = 1},
    {.expr = "ISLT(1, 2)", .number = 1},
    {.expr = "ISCILT('b', 'A')", .number = 0},
    {.expr = "ISGT(2, 1)", .number = 1},
    {.expr = "ISCIGT('b', 'A')", .number = 1},
    {.expr = "ISNE(1, 2)", .number = 1},
    {.expr = "ISLE(2, 1)", .number = 0},
    {.expr = "ISGE(2, 2)", .number = 1},
    {.expr = "ISCINE('a', 'A')", .number = 0},
    {.expr = "ISCILE('a', 'A')", .number = 1},
    {.expr = "ISCIGE('a', 'B')", .number = 0},

    // Number functions.
    {.expr = "ABS(-3)", .number = 3},
    {.expr = "abs(-3)", .number = 3},  // names in any case
    {.expr = "FLOOR(-2.5)", .number = -3},
    {.expr = "FRAC(-2.75)", .number = -0.75},
    {.expr = "INT(-2.75)", .number = -2},
    {.expr = "INT(1e12)", .number = 2147483647},
    {.expr = "INT(-1e12)", .number = -2147483648.0},
    {.expr = "POW(2, 10)", .number = 1024},
    {.expr = "POW(0, 0)", .number = 1},
    {.expr = "SQRT(9)", .number = 3},
    {.expr = "CHSSGN(5)", .number = -5},
    {.expr = "ISNEG(-1)", .number = 1},
    {.expr = "ISNEG('-3')", .number = 1},
    {.expr = "ISZERO(0)", .number = 1},
    {.expr = "ISPOS(0)", .number = 0},
    {.expr = "MOD(7, 3)", .number = 1},
    {.expr = "MOD(-7, 3)", .number = -1},
    {.expr = "ROUND(-0.7, 0)", .number = -1},
    {.expr = "ROUND(2.5, 0)", .number = 3},
    {.expr = "ROUND(-2.5, 0)", .number = -3},
    {.expr = "ROUND(1234, -2)", .number = 1200},
    {.expr = "ROUND(1250, -2)", .number = 1300},
    {.expr = "ROUND(2.375, 2)", .number = 2.38},
    {.expr = "ROUND(2.5, 0.9)", .number = 3},    // n truncated to 0
    {.expr = "ROUND(1.5, 400)", .number = 1.5},  // more decimals than a double holds
    {.expr = "ROUND(123, -400)", .number = 0},
    {.expr = "ROUND(1.5, 2147483647)", .number = 1.5},
    {.expr = "NUMBER('12')", .number = 12},  // the argument stays, as a number
    {.expr = "NUMBER(7)", .number = 7},

    // Text functions.
    {.expr = "SUBSTR('abcdef', 2, 3)", .result = 2, .text = "bcd"},
    {.expr = "SUBSTR('abc', 9, 1)", .result = 2, .text = "c"},
    {.expr = "SUBSTR('abc', 0, 2)", .result = 2, .text = "ab"},
    {.expr = "SUBSTR('abc', 2, -1)", .result = 2, .text = ""},
    {.expr = "SUBSTR('abc', 2, 99)", .result = 2, .text = "bc"},
    {.expr = "SUBSTR('', 1, 1)", .result = 2, .text = ""},
    {.expr = "SUBSTR('abc', '2', '1')", .result = 2, .text = "b"},
    {.expr = "LTRIM('  a ')", .result = 2, .text = "a "},
    {.expr = "RTRIM('  a ')", .result = 2, .text = "  a"},
    {.expr = "RTRIM('\t ')", .result = 2, .text = "\t"},  // blanks only
    {.expr = "LTRIM('   ')", .result = 2, .text = ""},
    {.expr = "LOWER('AbC1\xc4')", .result = 2, .text = "abc1\xc4"},
    {.expr = "UPPER('xyz\xe4')", .result = 2, .text = "XYZ\xe4"},
    {.expr = "LENGTH('abcd')", .number = 4},
    {.expr = "CHR(65)", .result = 2, .text = "A"},
    {.expr = "CHR(321.9)", .result = 2, .text = "A"},  // 321 is 0x141
    {.expr = "LENGTH(CHR(0))", .number = 1},
    {.expr = "CTON(',.', '1.234,5')", .number = 1.2345},
    {.expr = "CTON('.,', '1.234,5')", .number = 1234.5},
    {.expr = "CTON('', '(12)')", .number = -12},
    {.expr = "CTON('.,', '(12)')", .number = -12},
    {.expr = "CTON(',', 'EUR 1.234,50-')", .number = -1234.5},
    {.expr = "CTON('', '')", .number = 0},
    {.expr = "IF(1, 'yes', 'no')", .result = 2, .text = "yes"},
    {.expr = "IF(0, 'yes', 2)", .number = 2},
    {.expr = "IF('0', 1, 2)", .number = 2},
    {.expr = "IF3(-5, 'n', 'z', 'p')", .result = 2, .text = "n"},
    {.expr = "IF3(0, 'n', 'z', 'p')", .result = 2, .text = "z"},
    {.expr = "IF3(3, 'n', 'z', 'p')", .result = 2, .text = "p"},
    {.expr = "IF(1=1, 2, 3)", .compile = 6},  // '=' alone is no operator

    // Arity is checked only when running.
    {.expr = "ABS(1, -2)", .number = 2},
    {.expr = "IF(1, 2)", .result = 12},
    {.expr = "SUBSTR('abc')", .result = 12},
    {.expr = "IF3(1, 2, 3)", .result = 12},

    // Compile errors.
    {.expr = "", .compile = 1},
    {.expr = "   ", .compile = 1},
    {.expr = "1 +", .compile = 1},
    {.expr = "(", .compile = 1},
    {.expr = "--1", .compile = 1},
    {.expr = "ABS()", .compile = 1},
    {.expr = "ABS 1", .compile = 1},
    {.expr = "1 + * 2", .compile = 1},
    {.expr = "FOO", .compile = 5},
    {.expr = "1 + FOO(2)", .compile = 5},
    {.expr = "(1 + 2", .compile = 6},
    {.expr = "ABS(1", .compile = 6},
    {.expr = "ABS(1, 2", .compile = 6},
    {.expr = "1 + 'abc", .compile = 10},
    {.expr = "[abc", .compile = 10},
    {.expr = "123456789012345678901234567890123456789012345678901234567890123", .number = 1.2345678901234568e62},
    {.expr = "1234567890123456789012345678901234567890123456789012345678901234", .compile = 9},

    // Evaluation errors; the top of the stack is still the value.
    {.expr = "1/0", .result = 3},
    {.expr = "1/0.1^37", .result = 3},  // below 1e-36 counts as zero
    {.expr = "5, 1/0", .result = 3, .number = 5},
    {.expr = "POW(0, -1)", .result = 3},
    {.expr = "0 ^ -1", .result = 3},
    {.expr = "SQRT(-1)", .result = 4},
    {.expr = "LENGTH(5)", .result = 11},
    {.expr = "UPPER(1)", .result = 11},
    {.expr = "SUBSTR(5, 1, 1)", .result = 11},
    {.expr = "CTON(1, 'x')", .result = 11},
    {.expr = "CTON('x', 1)", .result = 11},
};

TEST(Expr, Cases) {
  for (std::size_t i = 0; i < std::size(kExprCases); ++i) {
    const ExprCase& c = kExprCases[i];
    SCOPED_TRACE("case " + std::to_string(i) + ": " + c.expr);
    // A wrong compile code ends the whole test, because the run below would then work on a program
    // the row does not describe.
    ASSERT_EQ(ExprParse(c.expr), c.compile);
    if (c.compile != 0) continue;
    // No row expects -999, so a run that does not store a number is caught.
    double number = -999;
    std::string_view text;
    EXPECT_EQ(ExprEvaluate(number, text), c.result);
    // Checked whatever the code was: "5, 1/0" fails with 3 but still has to hand back the 5
    // computed before the failed division.
    EXPECT_DOUBLE_EQ(number, c.number);
    if (c.text) {
      EXPECT_EQ(text, c.text);
      ASSERT_NE(text.data(), nullptr);
      // One position past the view must hold a terminator, so a caller can pass data() on as a C
      // string; a string_view alone does not promise that.
      EXPECT_EQ(text.data()[text.size()], '\0');
    } else {
      EXPECT_EQ(text.data(), nullptr);
    }
  }
  ExprParse(nullptr);
}

// 0 stays 0: no "-0" for the caller to print.
TEST(Expr, ZeroHasNoSign) {
  // Four ways to reach a negative zero: a sign on a literal, the sign function, a converted text
  // and a sign on a computed zero.
  const char* const kZeroes[] = {"-0", "CHSSGN(0)", "CTON('', '-0')", "-(1 - 1)"};
  for (std::size_t i = 0; i < std::size(kZeroes); ++i) {
    SCOPED_TRACE("case " + std::to_string(i) + ": " + kZeroes[i]);
    ASSERT_EQ(ExprParse(kZeroes[i]), 0);
    double number = -1;
    std::string_view text;
    ASSERT_EQ(ExprEvaluate(number, text), 0);
    EXPECT_EQ(number, 0.0);
    // -0.0 == 0.0 holds, so the comparison above cannot tell them apart and the sign bit is tested
    // separately.
    EXPECT_FALSE(std::signbit(number));
  }
  ExprParse(nullptr);
}

// A program that writes addition as '#' and power as '~': the replaced characters are the
// operators, the defaults they replace are no longer.
TEST(Expr, ReplacedOperatorChars) {
  // The pointer gives write access to the evaluator's own table, where the position selects the
  // operator and the character there is its spelling.
  char* chars = ExprOperatorChars();
  // Pins the default order that the two writes below count on: index 1 is '+' and index 4 is '^',
  // so "2 % 3" later means 2 to the power 3, which is 8.
  ASSERT_EQ(std::string_view(chars), ".+-/^*(),~!=<>&|");
  chars[1] = '#';
  chars[4] = '%';
  // "2 + 3" expects compile code 5, the code an unknown name such as FOO gets, because '+' is no
  // longer an operator character.
  struct {
    const char* expr;
    int compile;
    double number;
  } cases[] = {{"2 # 3", 0, 5}, {"2 % 3", 0, 8}, {"(1 # 1) * 4", 0, 8}, {"2 + 3", 5, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expr);
    ASSERT_EQ(ExprParse(c.expr), c.compile);
    if (c.compile != 0) continue;
    double number = 0;
    std::string_view text;
    ASSERT_EQ(ExprEvaluate(number, text), 0);
    EXPECT_DOUBLE_EQ(number, c.number);
  }
  // The replaced characters stay in force for later compiles in this process, so the defaults must
  // come back before other tests run.
  ExprResetOperatorChars();
  // The same text that failed in the table above compiles again, which shows that the reset took
  // effect.
  ASSERT_EQ(ExprParse("2 + 3"), 0);
  ExprParse(nullptr);
}

}  // namespace
