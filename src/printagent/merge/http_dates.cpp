#include "printagent/merge/http_dates.h"

#include <charconv>

namespace {

constexpr std::string_view kHttpWeekdays = "SunMonTueWedThuFriSat";
constexpr std::string_view kHttpMonths = "JanFebMarAprMayJunJulAugSepOctNovDec";

void Put2(std::string& out, int v) {
  out += static_cast<char>('0' + v / 10 % 10);
  out += static_cast<char>('0' + v % 10);
}

// Reads a run of digits (at most maxDigits) at pos; the count read goes to digits.
bool ReadNumber(std::string_view s, size_t& pos, int maxDigits, int& value, int& digits) {
  const size_t start = pos;
  while (pos < s.size() && pos - start < static_cast<size_t>(maxDigits) && s[pos] >= '0' && s[pos] <= '9') ++pos;
  digits = static_cast<int>(pos - start);
  if (digits == 0) return false;
  std::from_chars(s.data() + start, s.data() + pos, value);
  return true;
}

char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

int MonthIndex(std::string_view three) {
  for (int m = 0; m < 12; ++m) {
    const std::string_view name = kHttpMonths.substr(static_cast<size_t>(m) * 3, 3);
    if (LowerAscii(three[0]) == LowerAscii(name[0]) && LowerAscii(three[1]) == LowerAscii(name[1]) &&
        LowerAscii(three[2]) == LowerAscii(name[2]))
      return m;
  }
  return -1;
}

}  // namespace

std::string FormatHttpDate(std::time_t t) {
  std::tm tm{};
  if (gmtime_r(&t, &tm) == nullptr) return {};
  std::string out;
  out += kHttpWeekdays.substr(static_cast<size_t>(tm.tm_wday) * 3, 3);
  out += ", ";
  Put2(out, tm.tm_mday);
  out += ' ';
  out += kHttpMonths.substr(static_cast<size_t>(tm.tm_mon) * 3, 3);
  out += ' ';
  char year[8];
  auto [end, ec] = std::to_chars(year, year + sizeof year, tm.tm_year + 1900);
  if (ec != std::errc()) return {};
  out.append(year, end);
  out += ' ';
  Put2(out, tm.tm_hour);
  out += ':';
  Put2(out, tm.tm_min);
  out += ':';
  Put2(out, tm.tm_sec);
  out += " GMT";
  return out;
}

std::optional<std::time_t> ParseHttpDate(std::string_view s) {
  size_t pos = s.find(',');
  if (pos == std::string_view::npos) return std::nullopt;
  ++pos;
  if (pos < s.size() && s[pos] == ' ') ++pos;
  int day = 0, year = 0, hour = 0, minute = 0, second = 0, digits = 0;
  if (!ReadNumber(s, pos, 2, day, digits)) return std::nullopt;
  if (pos >= s.size() || (s[pos] != ' ' && s[pos] != '-')) return std::nullopt;
  ++pos;
  if (pos + 3 > s.size()) return std::nullopt;
  const int month = MonthIndex(s.substr(pos, 3));
  if (month < 0) return std::nullopt;
  pos += 3;
  if (pos >= s.size() || (s[pos] != ' ' && s[pos] != '-')) return std::nullopt;
  ++pos;
  if (!ReadNumber(s, pos, 4, year, digits) || (digits != 2 && digits != 4)) return std::nullopt;
  if (digits == 2) year += year < 70 ? 2000 : 1900;
  if (pos >= s.size() || s[pos] != ' ') return std::nullopt;
  ++pos;
  if (!ReadNumber(s, pos, 2, hour, digits) || pos >= s.size() || s[pos] != ':') return std::nullopt;
  ++pos;
  if (!ReadNumber(s, pos, 2, minute, digits) || pos >= s.size() || s[pos] != ':') return std::nullopt;
  ++pos;
  if (!ReadNumber(s, pos, 2, second, digits)) return std::nullopt;
  // Times before 1970 have no meaning for a copy's date (and no four-digit form).
  if (year < 1970 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 60) return std::nullopt;
  std::tm tm{};
  tm.tm_mday = day;
  tm.tm_mon = month;
  tm.tm_year = year - 1900;
  tm.tm_hour = hour;
  tm.tm_min = minute;
  tm.tm_sec = second;
  const std::time_t t = timegm(&tm);
  if (t == static_cast<std::time_t>(-1)) return std::nullopt;
  return t;
}
