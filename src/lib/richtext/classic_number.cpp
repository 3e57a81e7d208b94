/*
 * Converts numbers to and from plain ASCII text with std::to_chars and std::from_chars, which do
 * not depend on the locale.
 */
#include "lib/richtext/classic_number.h"

#include <charconv>
#include <string>

namespace {

std::string Ascii(const qvString& text) {
  std::string s;
  s.reserve(text.Length());
  for (uint32_t i = 0; i < text.Length(); ++i) {
    const char16_t c = text[i];
    // A non-ASCII character becomes a control character that no number contains, so parsing stops
    // there.
    s.push_back(c < 0x80 ? static_cast<char>(c) : '\x7f');
  }
  return s;
}

}  // namespace

namespace qvTextNumber {

qvString Decimal(double v, int decimals) {
  char buf[64];
  auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, decimals);
  std::string s(buf, res.ec == std::errc() ? res.ptr : buf);
  if (s.find('.') != std::string::npos) {
    while (!s.empty() && s.back() == '0') s.pop_back();
    if (!s.empty() && s.back() == '.') s.pop_back();
  }
  // With two decimals, -0.001 is written as "-0.00" and trimmed to "-0".
  if (s == "-0") s = "0";
  return qvString(s.c_str());
}

bool ParseDecimal(const qvString& text, double& out) {
  std::string s = Ascii(text);
  const size_t b = s.find_first_not_of(" \t\r\n");
  if (b == std::string::npos) return false;
  const size_t e = s.find_last_not_of(" \t\r\n");
  s = s.substr(b, e - b + 1);
  const char* first = s.data();
  // from_chars does not accept a leading plus sign.
  if (*first == '+') ++first;
  auto res = std::from_chars(first, s.data() + s.size(), out);
  return res.ec == std::errc() && res.ptr == s.data() + s.size();
}

bool ParseInt(const qvString& text, int32_t& out) {
  const std::string s = Ascii(text);
  out = 0;
  auto res = std::from_chars(s.data(), s.data() + s.size(), out);
  // The end position is not checked, so "12px" gives 12.
  return res.ec == std::errc();
}

}  // namespace qvTextNumber
