// Locale-independent text to number, on std::from_chars. from_chars follows strtod's
// grammar in the "C" locale except for three things handled here: it skips no white space,
// takes no '+' sign and no "0x" prefix, and leaves its result unset when the value is out
// of range.
#include "runtime/expr_number.h"

#include "runtime/ascii.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

namespace {

using ascii::IsDigit;
using ascii::IsHexDigit;
using ascii::IsSpace;

// The power of the base (10, or 2 for hexadecimal) of a number that from_chars found out of
// range: positive when it overflowed, negative when it underflowed. Out-of-range values are
// hundreds of powers away from 0, so a rough count of digits and the exponent decide.
long Magnitude(std::string_view s, bool hex) {
  const long digitPower = hex ? 4 : 1;
  const char expChar = hex ? 'p' : 'e';
  long magnitude = 0;
  bool seenPoint = false;
  bool seenNonZero = false;
  std::size_t i = 0;
  for (; i < s.size(); ++i) {
    char c = s[i];
    if (c == '.') {
      seenPoint = true;
    } else if (hex ? IsHexDigit(c) : IsDigit(c)) {
      if (c != '0') seenNonZero = true;
      if (!seenPoint && seenNonZero) magnitude += digitPower;
      if (seenPoint && !seenNonZero) magnitude -= digitPower;
    } else {
      break;
    }
  }
  if (i < s.size() && (s[i] == expChar || s[i] == expChar - 32)) {
    ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
    long exponent = 0;
    for (; i < s.size() && IsDigit(s[i]); ++i)
      if (exponent < 1000000000L) exponent = exponent * 10 + (s[i] - '0');
    magnitude += negative ? -exponent : exponent;
  }
  return magnitude;
}

}  // namespace

double ExprTextToNumber(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && IsSpace(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  std::string_view rest = text.substr(i);
  // One sign only: from_chars would take a second '-' as its own.
  if (rest.empty() || rest[0] == '+' || rest[0] == '-') return 0.0;

  bool hex = false;
  if (rest.size() > 2 && rest[0] == '0' && (rest[1] == 'x' || rest[1] == 'X') &&
      (IsHexDigit(rest[2]) || (rest[2] == '.' && rest.size() > 3 && IsHexDigit(rest[3])))) {
    hex = true;
    rest.remove_prefix(2);
  }
  double value = 0.0;
  auto [ptr, ec] = std::from_chars(rest.data(), rest.data() + rest.size(), value,
                                   hex ? std::chars_format::hex : std::chars_format::general);
  (void)ptr;
  if (ec == std::errc::result_out_of_range)
    value = Magnitude(rest, hex) > 0 ? std::numeric_limits<double>::infinity() : 0.0;
  else if (ec != std::errc())
    return 0.0;  // no number at all: a sign alone does not make it -0
  return negative ? -value : value;
}

std::int32_t ExprTruncToInt32(double x) {
  if (std::isnan(x)) return 0;
  if (x >= 2147483647.0) return std::numeric_limits<std::int32_t>::max();
  if (x <= -2147483648.0) return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(x);
}
