// qvString: numbers to text and back.
#include <cerrno>
#include <charconv>
#include <clocale>
#include <climits>
#include <cmath>
#include <cwchar>
#include <string>

#include "lib/core/string_block.h"

namespace {

// The most digits after the point that the exact value of a double can have.
constexpr uint32_t kMaxDecimals = 1074;

// wcstod, wcstol and wcstoul need a 0-terminated wchar_t text, so each 16-bit unit is widened to
// one wchar_t.
std::wstring WideCopy(const char16_t* p, uint32_t n) { return std::wstring(p, p + n); }

}  // namespace

int qvString::Number(double value, uint32_t decimals, int trim) {
  if (decimals > kMaxDecimals) decimals = kMaxDecimals;
  const double magnitude = std::fabs(value);
  // The largest double has 309 digits before the point, so 330 plus the decimals also leaves room
  // for the point, and to_chars cannot run out.
  std::string digits(330 + decimals, '\0');
  auto res = std::to_chars(digits.data(), digits.data() + digits.size(), magnitude, std::chars_format::fixed,
                           static_cast<int>(decimals));
  digits.resize(static_cast<size_t>(res.ptr - digits.data()));
  // The separator always follows the integer digits, as it does for a fixed-point digit
  // string; the last steps decide whether it stays.
  if (digits.find('.') == std::string::npos && !std::isnan(magnitude) && !std::isinf(magnitude)) digits += '.';
  const char16_t separator = SystemDecimal().Char(0) ? SystemDecimal().Char(0) : u'.';
  qvString text;
  text.Empty();
  // The digits come from the magnitude, so the sign is added here; signbit also sees the minus of
  // -0.0, which value < 0 would miss.
  if (std::signbit(value) && !std::isnan(value)) text += u'-';
  for (char c : digits) text += c == '.' ? separator : static_cast<char16_t>(c);
  // 2.500 is cut to 2.5, and 2.000 first to "2." and then to 2. The zeros of 100 stay, because the
  // separator stands after them when the loop starts.
  if (trim) {
    if (text.Length() != 1)
      while (text.Length() > 1 && text.LastChar() == u'0' && text.CharInString(separator)) text.Truncate(text.Length() - 1);
    if (text.Length() > 1 && text.LastChar() == separator) text.Truncate(text.Length() - 1);
  } else if (decimals == 0 && text.LastChar() == separator) {
    text.Truncate(text.Length() - 1);
  }
  *this = text;
  return 1;
}

int qvString::Number(int32_t value) {
  // -2147483648 takes 11 of the 16 characters. to_chars writes no terminator, so the text ends at
  // res.ptr.
  char buf[16];
  auto res = std::to_chars(buf, buf + sizeof buf, value);
  *this = qvString(std::u16string(buf, res.ptr).c_str());
  return 1;
}

int qvString::Number(uint32_t value) {
  char buf[16];
  auto res = std::to_chars(buf, buf + sizeof buf, value);
  *this = qvString(std::u16string(buf, res.ptr).c_str());
  return 1;
}

int qvString::Number(double* out) const {
  *out = 0;
  if (IsEmpty()) return 0;
  const std::wstring w = WideCopy(Text(), length_);
  wchar_t* end = nullptr;
  *out = std::wcstod(w.c_str(), &end);
  // The whole text must be read: 12abc returns 0, although *out then holds 12.
  return end == w.c_str() + w.size();
}

int qvString::Number(int32_t* out, int base) const {
  *out = 0;
  if (IsEmpty()) return 0;
  const std::wstring w = WideCopy(Text(), length_);
  wchar_t* end = nullptr;
  errno = 0;
  long v = std::wcstol(w.c_str(), &end, base == 8 || base == 16 ? base : 10);
  // Where long has 64 bits, 3000000000 sets no ERANGE and only the range check catches it; *out
  // becomes INT32_MAX and the result is 0.
  const bool overflow = errno == ERANGE || v > INT32_MAX || v < INT32_MIN;
  *out = v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : static_cast<int32_t>(v);
  return !overflow && end == w.c_str() + w.size();
}

int qvString::Number(uint32_t* out, int base) const {
  *out = 0;
  if (IsEmpty()) return 0;
  const std::wstring w = WideCopy(Text(), length_);
  wchar_t* end = nullptr;
  errno = 0;
  unsigned long v = std::wcstoul(w.c_str(), &end, base == 8 || base == 16 ? base : 10);
  // wcstoul negates in unsigned long, so -1 comes back as its largest value; the cast makes that
  // 4294967295, and it is not counted as an overflow.
  const bool negative = w.find(L'-') != std::wstring::npos;
  const bool overflow = errno == ERANGE || (!negative && v > UINT32_MAX);
  *out = overflow ? UINT32_MAX : static_cast<uint32_t>(v);
  return !overflow && end == w.c_str() + w.size();
}
