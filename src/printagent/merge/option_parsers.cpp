/*
 * Works out a value as far as the text allows, then checks the text separately and reports what
 * does not belong, so the message and the value do not depend on each other. The whole-number
 * parsers, the macro number and the number pair share one clamped reader. The two text functions
 * run in order: DecodeEscapes resolves byte escapes but leaves "\U" standing, and
 * TranslateEscapedText then converts characters, taking both symbol sets from the shared job
 * state.
 */
#include "printagent/merge/option_parsers.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "printagent/merge/jobstate.h"
#include "runtime/ascii.h"
#include "runtime/log.h"
#include "runtime/strutil.h"
#include "runtime/symset.h"
#include "runtime/symset_convert.h"

namespace {

using ascii::IsDigit;

// strtoll of a bounded copy, clamped to 32 bits.
int ReadDecimal(std::string_view text) {
  // The copy gives strtoll the terminating zero that a view may lack. Since strtoll stops at its
  // own limits, a text of any length clamps correctly: "99999999999" gives 2147483647.
  std::string s(text);
  long long v = std::strtoll(s.c_str(), nullptr, 10);
  if (v > INT_MAX) return INT_MAX;
  if (v < INT_MIN) return INT_MIN;
  return static_cast<int>(v);
}

}  // namespace

// "12a" reports -193 and still gives 12. A lone sign gives 0 and a clamped number its limit, both
// without a report.
int ParseIntReport(std::string_view text) {
  int v = ReadDecimal(text);
  std::size_t i = !text.empty() && (text[0] == '+' || text[0] == '-') ? 1 : 0;
  bool bad = text.empty();
  for (; i < text.size(); ++i)
    if (!IsDigit(text[i])) bad = true;
  if (bad) {
    std::string t(text);
    MsgReportStr2(-193, t.c_str(), std::to_string(v).c_str());
  }
  return v;
}

int ParseInt(std::string_view text) { return ParseIntReport(text); }

double ParseReal(std::string_view text) {
  std::string s(text);
  double v = std::strtod(s.c_str(), nullptr);
  // From here on the text is only checked; v is already settled. Each part of the pattern may be
  // missing, so an empty text gives 0 unreported, while "1.5x" gives 1.5 and a report.
  std::size_t i = 0;
  auto sign = [&] {
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  };
  auto digits = [&] {
    while (i < s.size() && IsDigit(s[i])) ++i;
  };
  sign();
  digits();
  if (i < s.size() && s[i] == '.') ++i;
  digits();
  if (i < s.size() && (s[i] == 'd' || s[i] == 'D' || s[i] == 'e' || s[i] == 'E')) ++i;
  sign();
  digits();
  if (i < s.size()) {
    char number[64];
    std::snprintf(number, sizeof number, "%20g", v);
    MsgReportStr2(-193, s.c_str(), number);
  }
  return v;
}

int ParseYesNo(std::string_view text) {
  int r = StrParseOnOff(text);
  if (r == 0 || r == 1) return r;
  std::string t(text);
  MsgReportStr2(-194, t.c_str(), "OFF");
  return 0;
}

// ON and OFF are not accepted here, unlike in ParseYesNo.
int ParseYesNoDefault(std::string_view text, int def) {
  if (StrEqualNoCase(text, "YES")) return 1;
  if (StrEqualNoCase(text, "NO")) return 0;
  std::string t(text);
  MsgReportStr2(-280, t.c_str(), def ? "yes" : "no");
  return def;
}

void ParseMacroNumber(std::string_view text, char& type, int& number) {
  // The cut comes before the letter is looked for: "12f" gives F and 12, but "123456789F" loses
  // its letter and leaves the type as it was.
  std::string s(text.substr(0, 9));
  if (!s.empty() && !IsDigit(s.back())) {
    char c = static_cast<char>(std::toupper(static_cast<unsigned char>(s.back())));
    s.pop_back();
    if (c == 'F' || c == 'H' || c == 'M' || c == 'P' || c == 'R' || c == 'T') {
      type = c;
    } else {
      char letter[2] = {c, '\0'};
      MsgReportStr(-217, letter);
    }
  }
  if (!s.empty()) number = ParseInt(s);
}

std::pair<int, int> ParseNumberPair(std::string_view text, int firstDefault, int secondDefault) {
  std::string_view s = text.substr(0, 40);
  // The first slash divides: "7" gives 7 and the second default, "/5" the first default and 5.
  std::size_t slash = s.find('/');
  std::string_view a = s.substr(0, slash);
  std::string_view b = slash == std::string_view::npos ? std::string_view{} : s.substr(slash + 1);
  return {a.empty() ? firstDefault : ParseInt(a), b.empty() ? secondDefault : ParseInt(b)};
}

void DecodeEscapes(std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c != '\\' || i + 1 == text.size()) {
      out += c;
      continue;
    }
    char next = text[i + 1];
    if (IsDigit(next)) {
      // The digit and at most two more form the byte's decimal value.
      int value = 0;
      std::size_t j = i + 1;
      for (int n = 0; n < 3 && j < text.size() && IsDigit(text[j]); ++n, ++j)
        value = value * 10 + (text[j] - '0');
      // Values above 255 wrap: "\300" becomes byte 44, a comma. In "\0655" the fourth digit is
      // plain text, giving "A5".
      out += static_cast<char>(value & 0xFF);
      i = j - 1;
    } else if (next == 'U') {
      out += "\\U";
      ++i;
    } else {
      out += next;
      ++i;
    }
  }
  text = std::move(out);
}

std::string TranslateEscapedText(std::string_view text, std::size_t size) {
  std::string out;
  if (size == 0) return out;
  const SymSetId to = Job().active.fieldsymbolset;
  const SymSetId from = Job().IniSymSet;
  // Appends one character converted from set `set`; false when it does not fit.
  auto append = [&](SymSetId set, std::string_view ch) {
    std::string converted;
    // A text that needs no conversion, or whose conversion fails, keeps its bytes.
    if (to < 0 || to == set || SymSetConvertAlloc(set, to, ch.data(), ch.size(), converted) != 0)
      converted.assign(ch);
    // A character goes in whole or not at all, and the first that does not fit ends the text.
    if (out.size() + converted.size() > size - 1) return false;
    out += converted;
    return true;
  };
  std::size_t i = 0;
  while (i < text.size()) {
    // Exactly four hex digits are needed; otherwise the backslash is copied as an ordinary
    // character. "\U+20AC" becomes the bytes 20 and AC, high byte first.
    if (text.size() - i >= 7 && text[i] == '\\' && text[i + 1] == 'U' && text[i + 2] == '+' &&
        std::isxdigit(static_cast<unsigned char>(text[i + 3])) &&
        std::isxdigit(static_cast<unsigned char>(text[i + 4])) &&
        std::isxdigit(static_cast<unsigned char>(text[i + 5])) &&
        std::isxdigit(static_cast<unsigned char>(text[i + 6]))) {
      unsigned code =
          static_cast<unsigned>(std::strtoul(std::string(text.substr(i + 3, 4)).c_str(), nullptr, 16));
      const char utf16be[2] = {static_cast<char>(code >> 8), static_cast<char>(code & 0xFF)};
      if (!append(kSymSetUnicode, std::string_view(utf16be, 2))) break;
      i += 7;
      continue;
    }
    std::size_t n = SymSetNextChar(text.substr(i), from);
    // At least one byte must be consumed, or the loop would not end.
    if (n == 0) n = 1;
    if (!append(from, text.substr(i, n))) break;
    i += n;
  }
  return out;
}

double LengthUnitFactor(char unit) {
  // Units are matched in lower case, so "C" is reported and taken as inches. An inch is 2.54 cm,
  // which gives the centimetre its 393700.78.
  switch (unit) {
    case 'c':
      return 393700.78;
    case 'm':
      return 39370.078;
    case 'i':
      return 1000000.0;
    default: {
      char letter[2] = {unit, '\0'};
      MsgReportStr(-109, letter);
      return 1000000.0;
    }
  }
}

int64_t ParseLength(std::string_view text) {
  std::size_t end = text.size();
  while (end > 0 && std::isalpha(static_cast<unsigned char>(text[end - 1]))) --end;
  // The first of the trailing letters decides: "2.5 cm" is 2.5 times 393700.78, or 984251.95, and
  // the added 0.5 makes the cast give 984252.
  char unit = end < text.size() ? text[end] : 'i';
  std::string_view number = text.substr(0, end);
  while (!number.empty() && number.back() == ' ') number.remove_suffix(1);
  double v = std::strtod(std::string(number).c_str(), nullptr) * LengthUnitFactor(unit) + 0.5;
  // Truncate toward zero inside the 64-bit range; NaN and out-of-range give the limit.
  constexpr double kMax = 9.2e18;
  // The negated test also catches NaN, which compares false with everything and gives 0. Both
  // limits must be tested before the cast, which is undefined for a double outside the range.
  if (!(v > -kMax)) return v != v ? 0 : -static_cast<int64_t>(kMax);
  if (v > kMax) return static_cast<int64_t>(kMax);
  return static_cast<int64_t>(v);
}
