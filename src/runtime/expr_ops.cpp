// What each operation of the expression language does to the value stack.
#include "runtime/expr_ops.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>

#include "runtime/expr.h"
#include "runtime/expr_number.h"

namespace {

struct OperationInfo {
  const char* name;  // nullptr: written only as an operator
  int operands;
};

// Indexed by operation code; NUMBER takes nothing (its argument stays the value).
constexpr OperationInfo kOperations[] = {
    {nullptr, 0},      {nullptr, 2},    {nullptr, 2},     {nullptr, 2},    {nullptr, 2},
    {"ABS", 1},        {"FLOOR", 1},    {"FRAC", 1},      {"INT", 1},      {"POW", 2},
    {"ROUND", 2},      {"SQRT", 1},     {"CHSSGN", 1},    {"ISNEG", 1},    {"ISZERO", 1},
    {"ISPOS", 1},      {"ISEQ", 2},     {"ISCIEQ", 2},    {"ISLT", 2},     {"ISCILT", 2},
    {"ISGT", 2},       {"ISCIGT", 2},   {"SUBSTR", 3},    {"LTRIM", 1},    {"RTRIM", 1},
    {"LOWER", 1},      {"UPPER", 1},    {"NUMBER", 0},    {"MOD", 2},      {"IF", 3},
    {"IF3", 4},        {"ISNE", 2},     {"ISLE", 2},      {"ISGE", 2},     {"ISCINE", 2},
    {"ISCILE", 2},     {"ISCIGE", 2},   {nullptr, 2},     {nullptr, 2},    {"CTON", 2},
    {"LENGTH", 1},     {"CHR", 1},
};
static_assert(std::size(kOperations) == kOpChr + 1);

// Letters as the "C" locale classifies them, so results do not depend on the process locale.
char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }
char AsciiUpper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }

bool EqualNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
  return true;
}

// Byte by byte as unsigned values, optionally ignoring case; <0, 0 or >0.
int CompareTexts(std::string_view a, std::string_view b, bool ignoreCase) {
  std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    auto x = static_cast<unsigned char>(ignoreCase ? AsciiLower(a[i]) : a[i]);
    auto y = static_cast<unsigned char>(ignoreCase ? AsciiLower(b[i]) : b[i]);
    if (x != y) return x < y ? -1 : 1;
  }
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

enum class Relation { kEq, kNe, kLt, kLe, kGt, kGe };

bool Holds(Relation r, int cmp) {
  switch (r) {
    case Relation::kEq: return cmp == 0;
    case Relation::kNe: return cmp != 0;
    case Relation::kLt: return cmp < 0;
    case Relation::kLe: return cmp <= 0;
    case Relation::kGt: return cmp > 0;
    case Relation::kGe: return cmp >= 0;
  }
  return false;
}

// Numbers compare with the operators themselves, so that NaN is unequal to everything.
bool Holds(Relation r, double a, double b) {
  switch (r) {
    case Relation::kEq: return a == b;
    case Relation::kNe: return a != b;
    case Relation::kLt: return a < b;
    case Relation::kLe: return a <= b;
    case Relation::kGt: return a > b;
    case Relation::kGe: return a >= b;
  }
  return false;
}

double Compare(int operation, const ExprValue& a, const ExprValue& b) {
  Relation r = Relation::kEq;
  bool ignoreCase = false;
  switch (operation) {
    case kOpIsEq: r = Relation::kEq; break;
    case kOpIsCiEq: r = Relation::kEq; ignoreCase = true; break;
    case kOpIsNe: r = Relation::kNe; break;
    case kOpIsCiNe: r = Relation::kNe; ignoreCase = true; break;
    case kOpIsLt: r = Relation::kLt; break;
    case kOpIsCiLt: r = Relation::kLt; ignoreCase = true; break;
    case kOpIsLe: r = Relation::kLe; break;
    case kOpIsCiLe: r = Relation::kLe; ignoreCase = true; break;
    case kOpIsGt: r = Relation::kGt; break;
    case kOpIsCiGt: r = Relation::kGt; ignoreCase = true; break;
    case kOpIsGe: r = Relation::kGe; break;
    case kOpIsCiGe: r = Relation::kGe; ignoreCase = true; break;
  }
  bool holds = a.isText && b.isText ? Holds(r, CompareTexts(a.text, b.text, ignoreCase))
                                    : Holds(r, ExprValueNumber(a), ExprValueNumber(b));
  return holds ? 1.0 : 0.0;
}

// 10 to the power m by repeated multiplication by 10 or 0.1, as the rounding is defined;
// once the factor has overflowed to infinity or underflowed to 0 it no longer changes, so
// the loop stops there instead of running up to two thousand million times.
double PowerOfTen(std::int32_t m) {
  double s = 1.0;
  if (m >= 0) {
    for (std::int32_t i = 0; i < m && !std::isinf(s); ++i) s *= 10.0;
  } else {
    for (std::int32_t i = 0; i > m && s != 0.0; --i) s *= 0.1;
  }
  return s;
}

// x rounded to n decimals (tens, hundreds, ... for negative n), halves away from zero.
double Round(double x, double n) {
  const std::int32_t m = ExprTruncToInt32(n);
  const double s = PowerOfTen(m);
  const double half = std::copysign(0.5, x);
  // An infinite x, or more decimals than a double holds, leaves nothing to round; a
  // multiple of a power of ten below the smallest double rounds everything to 0. The
  // formulas below would give NaN for these.
  if (!std::isfinite(x) || std::isinf(s)) return x;
  if (s == 0.0) return 0.0;
  if (m >= 0) {
    double whole = std::trunc(x);
    return whole + std::trunc((x - whole) * s + half) / s;
  }
  return std::trunc(x * s + half) / s;
}

std::string Substr(const std::string& s, double startArg, double lengthArg) {
  const auto size = static_cast<std::int64_t>(s.size());
  std::int64_t start = ExprTruncToInt32(startArg);
  std::int64_t length = ExprTruncToInt32(lengthArg);
  if (start < 1) start = 1;
  if (start > size) start = size;
  if (length < 0) length = 0;
  if (length > size) length = size;
  if (size == 0) return {};
  return s.substr(static_cast<std::size_t>(start - 1), static_cast<std::size_t>(length));
}

// s read as a number with the decimal separator that separators name: the second of two
// or more characters, the only one, or '.' for none.
double TextToNumberWith(const std::string& separators, const std::string& s) {
  char decimal = separators.size() >= 2 ? separators[1] : separators.size() == 1 ? separators[0] : '.';
  std::size_t last = s.rfind(decimal);
  bool negative = false;
  std::string digits;
  for (std::size_t i = 0; i < s.size(); ++i) {
    char c = s[i];
    if (c == '(' || c == '-') negative = true;
    if (i == last) digits += '.';
    else if (c >= '0' && c <= '9') digits += c;
  }
  double value = ExprTextToNumber(digits);
  return negative && value != 0.0 ? -value : value;
}

ExprValue Number(double x) { return ExprValue{.isText = false, .number = x, .text = {}}; }
ExprValue Text(std::string s) { return ExprValue{.isText = true, .number = 0.0, .text = std::move(s)}; }
double Flag(bool b) { return b ? 1.0 : 0.0; }

// The operation on its operands a[0..n-1]; 0 or an error code.
int Compute(int operation, ExprValue* a, ExprValue& out) {
  auto num = [&](int i) { return ExprValueNumber(a[i]); };
  switch (operation) {
    case kOpAdd: out = Number(num(0) + num(1)); return 0;
    case kOpSubtract: out = Number(num(0) - num(1)); return 0;
    case kOpMultiply: out = Number(num(0) * num(1)); return 0;
    case kOpDivide:
      if (std::fabs(num(1)) < 1e-36) return kExprErrDivide;
      out = Number(num(0) / num(1));
      return 0;
    case kOpAbs: out = Number(std::fabs(num(0))); return 0;
    case kOpFloor: out = Number(std::floor(num(0))); return 0;
    case kOpFrac: out = Number(num(0) - std::trunc(num(0))); return 0;
    case kOpInt: out = Number(ExprTruncToInt32(num(0))); return 0;
    case kOpPow: {
      double x = num(0), y = num(1);
      if (y == 0.0) { out = Number(1.0); return 0; }
      if (x == 0.0 && y < 0.0) return kExprErrDivide;
      out = Number(std::pow(x, y));
      return 0;
    }
    case kOpRound: out = Number(Round(num(0), num(1))); return 0;
    case kOpSqrt:
      if (num(0) < 0.0) return kExprErrSquareRoot;
      out = Number(std::sqrt(num(0)));
      return 0;
    case kOpChangeSign: out = Number(num(0) == 0.0 ? 0.0 : -num(0)); return 0;
    case kOpIsNeg: out = Number(Flag(num(0) < 0.0)); return 0;
    case kOpIsZero: out = Number(Flag(num(0) == 0.0)); return 0;
    case kOpIsPos: out = Number(Flag(num(0) > 0.0)); return 0;
    case kOpIsEq: case kOpIsCiEq: case kOpIsLt: case kOpIsCiLt: case kOpIsGt: case kOpIsCiGt:
    case kOpIsNe: case kOpIsLe: case kOpIsGe: case kOpIsCiNe: case kOpIsCiLe: case kOpIsCiGe:
      out = Number(Compare(operation, a[0], a[1]));
      return 0;
    case kOpSubstr:
      if (!a[0].isText) return kExprErrNotText;
      out = Text(Substr(a[0].text, num(1), num(2)));
      return 0;
    case kOpLtrim: case kOpRtrim: case kOpLower: case kOpUpper: case kOpLength: {
      if (!a[0].isText) return kExprErrNotText;
      std::string& s = a[0].text;  // the entry owns its text: change it in place
      if (operation == kOpLtrim) s.erase(0, std::min(s.find_first_not_of(' '), s.size()));
      if (operation == kOpRtrim) s.erase(s.find_last_not_of(' ') + 1);
      if (operation == kOpLower) for (char& c : s) c = AsciiLower(c);
      if (operation == kOpUpper) for (char& c : s) c = AsciiUpper(c);
      out = operation == kOpLength ? Number(static_cast<double>(s.size())) : Text(std::move(s));
      return 0;
    }
    case kOpMod: out = Number(std::fmod(num(0), num(1))); return 0;
    case kOpIf: out = std::move(num(0) != 0.0 ? a[1] : a[2]); return 0;
    case kOpIf3: {
      double x = num(0);
      out = std::move(x < 0.0 ? a[1] : x == 0.0 ? a[2] : a[3]);
      return 0;
    }
    case kOpAnd: out = Number(Flag(num(0) != 0.0 && num(1) != 0.0)); return 0;
    case kOpOr: out = Number(Flag(num(0) != 0.0 || num(1) != 0.0)); return 0;
    case kOpCton:
      if (!a[0].isText || !a[1].isText) return kExprErrNotText;
      out = Number(TextToNumberWith(a[0].text, a[1].text));
      return 0;
    case kOpChr:
      out = Text(std::string(1, static_cast<char>(static_cast<unsigned char>(ExprTruncToInt32(num(0)) & 0xFF))));
      return 0;
  }
  return kExprErrOperation;
}

}  // namespace

double ExprValueNumber(const ExprValue& value) {
  return value.isText ? ExprTextToNumber(value.text) : value.number;
}

int ExprFindFunction(std::string_view name) {
  for (int code = 1; code < static_cast<int>(std::size(kOperations)); ++code)
    if (kOperations[code].name && EqualNoCase(name, kOperations[code].name)) return code;
  return 0;
}

int ExprApply(int operation, std::vector<ExprValue>& stack) {
  if (operation < 1 || operation > kOpChr) return kExprErrOperation;
  // NUMBER leaves its argument as the value of the call, as a number: the text it was
  // goes, and with it any reference to the literal behind it.
  if (operation == kOpNumber) {
    if (!stack.empty() && stack.back().isText) stack.back() = Number(ExprValueNumber(stack.back()));
    return 0;
  }
  const auto n = static_cast<std::size_t>(kOperations[operation].operands);
  if (stack.size() < n) {
    stack.clear();  // all there is would have been its operands
    return kExprErrStack;
  }
  ExprValue result;
  int rc = Compute(operation, stack.data() + (stack.size() - n), result);
  stack.resize(stack.size() - n);
  if (rc == 0) stack.push_back(std::move(result));
  return rc;
}
