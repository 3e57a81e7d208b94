// The operations of the expression language: their codes, names and operand counts, and
// what each does to the value stack.
//
//   code  written            operands            code  written             operands
//    1    a + b              2 numbers            22   SUBSTR(s, start, n) text, 2 numbers
//    2    a - b              2 numbers            23   LTRIM(s)            text
//    3    a / b              2 numbers            24   RTRIM(s)            text
//    4    a * b              2 numbers            25   LOWER(s)            text
//    5    ABS(x)             number               26   UPPER(s)            text
//    6    FLOOR(x)           number               27   NUMBER(x)           none taken
//    7    FRAC(x)            number               28   MOD(a, b)           2 numbers
//    8    INT(x)             number               29   IF(c, a, b)         number, 2 values
//    9    POW(x, y), x ^ y   2 numbers            30   IF3(x, n, z, p)     number, 3 values
//   10    ROUND(x, n)        2 numbers            31   ISNE, !=            2 values
//   11    SQRT(x)            number               32   ISLE, <=            2 values
//   12    CHSSGN(x), -x      number               33   ISGE, >=            2 values
//   13    ISNEG(x)           number               34   ISCINE, ^!=         2 values
//   14    ISZERO(x)          number               35   ISCILE, ^<=         2 values
//   15    ISPOS(x)           number               36   ISCIGE, ^>=         2 values
//   16    ISEQ, ==           2 values             37   a && b              2 numbers
//   17    ISCIEQ, ^== ^=     2 values             38   a || b              2 numbers
//   18    ISLT, <            2 values             39   CTON(seps, s)       2 texts
//   19    ISCILT, ^<         2 values             40   LENGTH(s)           text
//   20    ISGT, >            2 values             41   CHR(n)              number
//   21    ISCIGT, ^>         2 values
//
// A text where a number is wanted counts as its numeric value; a number where a text is
// wanted is an error. Comparisons compare two texts as texts and anything else as numbers.
#pragma once

#include <string>
#include <string_view>
#include <vector>

enum ExprOperation {
  kOpAdd = 1, kOpSubtract, kOpDivide, kOpMultiply, kOpAbs, kOpFloor, kOpFrac, kOpInt, kOpPow,
  kOpRound, kOpSqrt, kOpChangeSign, kOpIsNeg, kOpIsZero, kOpIsPos, kOpIsEq, kOpIsCiEq, kOpIsLt,
  kOpIsCiLt, kOpIsGt, kOpIsCiGt, kOpSubstr, kOpLtrim, kOpRtrim, kOpLower, kOpUpper, kOpNumber,
  kOpMod, kOpIf, kOpIf3, kOpIsNe, kOpIsLe, kOpIsGe, kOpIsCiNe, kOpIsCiLe, kOpIsCiGe, kOpAnd,
  kOpOr, kOpCton, kOpLength, kOpChr,
};
static_assert(kOpChr == 41);

// One entry of the value stack: a number, or a text that the entry owns.
struct ExprValue {
  bool isText = false;
  double number = 0.0;
  std::string text;
};

// The operation code of a function name (any case), or 0.
int ExprFindFunction(std::string_view name);

// Pops the operation's operands (the last pushed is its last operand), pushes its result.
// 0 or an evaluation error; after an error the operands are gone and nothing is pushed.
int ExprApply(int operation, std::vector<ExprValue>& stack);

// The numeric value of an entry.
double ExprValueNumber(const ExprValue& value);
