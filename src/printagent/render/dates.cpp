/*
 * Converts dates between text in numbered layouts, month/day/year, day numbers and calendar
 * records. Reading goes through ParseDateByNumber, which normalises the text to fixed positions,
 * then IsValidDate, then DayNumberOf; writing goes back through JulianDayToDate to
 * FormatDateByNumber. Julian days are the common ground for the calendar arithmetic, and day
 * numbers are the same count shifted to start in 1900. The century split and the month names live
 * in one process-wide record with usable defaults, so no setup call is needed, but a change
 * affects all later conversions.
 */
#include "printagent/render/dates.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "port/clock.h"
#include "printagent/merge/jobstate.h"
#include "printagent/merge/option_parsers.h"
#include "runtime/ascii.h"
#include "runtime/strutil.h"
#include "runtime/symset_convert.h"

namespace {

// The flag covers the whole table, not one name: it decides in MonthNameForLayout whether names
// are converted from PC-850 or run through escape translation.
struct MonthTable {
  bool builtIn = true;
  std::array<std::optional<std::string>, 12> names;
};

struct DateSettings {
  // Holds "AA" or exactly two digits, which lets ParseDateByNumber compare it with a year as text.
  std::string centurySplit = "10";
  // [language - 1][long ? 1 : 0]
  std::array<std::array<MonthTable, 2>, 2> months;
};
DateSettings g_dates;

// Built-in names [language - 1][long ? 1 : 0][month - 1]. Language 2 is stored in PC-850
// (e = 0x82, u = 0x96); its short names are four characters, padded with a blank.
constexpr const char* kBuiltInMonths[2][2][12] = {
    {{"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"},
     {"January", "February", "March", "April", "May", "June", "July", "August", "September", "October",
      "November", "December"}},
    {{"janv", "f\x82vr", "mars", "avr ", "mai ", "juin", "juil", "ao\x96t", "sept", "oct ", "nov ", "d\x82" "c "},
     {"janvier", "f\x82vrier", "mars", "avril", "mai", "juin", "juillet", "ao\x96t", "septembre", "octobre",
      "novembre", "d\x82"
      "cembre"}},
};

// Names print into a 32-byte buffer.
constexpr std::size_t kMonthNameBuffer = 32;

using ascii::IsDigit;

// Worked out once, on first use: 2415021.
int32_t JulianDayOf1900() {
  static const int32_t jd = DateToJulianDay(1, 1, 1900);
  return jd;
}

}  // namespace

int SetCenturySplit(const char* text) {
  // A null text counts as empty and so ends in the reset to "10".
  std::string t = text != nullptr ? text : "";
  if (t.size() == 1 && IsDigit(t[0])) {
    // Padded to two characters, since "5" would compare wrongly with a year such as "07".
    g_dates.centurySplit = "0" + t;
    return 0;
  }
  if (t.size() == 2 && (t == "AA" || (IsDigit(t[0]) && IsDigit(t[1])))) {
    g_dates.centurySplit = t;
    return 0;
  }
  g_dates.centurySplit = "10";
  return -99;
}

const std::string& GetCenturySplit() { return g_dates.centurySplit; }

int SetMonthName(int language, int month, bool longName, const char* text) {
  if (language < 1 || language > 2 || month < 1 || month > 12) return -99;
  MonthTable& t = g_dates.months[static_cast<std::size_t>(language - 1)][longName ? 1 : 0];
  // Only the slot is emptied. The table flag stays as it is, so a table that has had a user name
  // keeps using escape translation.
  if (text == nullptr) {
    t.names[static_cast<std::size_t>(month - 1)].reset();
    return 0;
  }
  t.names[static_cast<std::size_t>(month - 1)] = std::string(text);
  t.builtIn = false;
  return 0;
}

const std::optional<std::string>& GetMonthName(int language, int month, bool longName) {
  // Gives an out-of-range request something to refer to that outlives the call.
  static const std::optional<std::string> kNone;
  if (language < 1 || language > 2 || month < 1 || month > 12) return kNone;
  return g_dates.months[static_cast<std::size_t>(language - 1)][longName ? 1 : 0]
      .names[static_cast<std::size_t>(month - 1)];
}

std::string MonthNameForLayout(int language, int month, bool longName) {
  if (language < 1 || language > 2 || month < 1 || month > 12) return {};
  const std::size_t l = static_cast<std::size_t>(language - 1), m = static_cast<std::size_t>(month - 1);
  const MonthTable& table = g_dates.months[l][longName ? 1 : 0];
  // An empty slot holds the built-in name.
  const std::string name = table.names[m] ? *table.names[m] : std::string(kBuiltInMonths[l][longName ? 1 : 0][m]);
  if (!table.builtIn) return TranslateEscapedText(name, kMonthNameBuffer);
  const SymSetId to = Job().active.fieldsymbolset;
  // A negative set or PC-850 itself needs no conversion; the name is only cut to 31 bytes.
  if (to < 0 || to == kSymSetPC850) return name.substr(0, kMonthNameBuffer - 1);
  char buffer[kMonthNameBuffer] = {};
  // One byte is held back and the buffer starts zeroed, so the result stays terminated. If the
  // conversion gives null, the unconverted name is used.
  if (SymSetConvert(kSymSetPC850, to, name.data(), name.size(), buffer, sizeof buffer - 1) == nullptr)
    return name.substr(0, kMonthNameBuffer - 1);
  return std::string(buffer, strnlen(buffer, sizeof buffer - 1));
}

DateBytes GetTodayDate() {
  std::tm t = port::LocalTime(port::Now());
  // A byte holds years since 1900 only up to 255, which is why valid dates end in 2155.
  return {static_cast<uint8_t>(t.tm_year), static_cast<uint8_t>(t.tm_mon), static_cast<uint8_t>(t.tm_mday)};
}

int FormatTodayDate(std::string& out) {
  FormatDateByNumber(GetTodayDate(), out, 20);
  return 0;
}

bool IsValidDateFormat(int layout) { return layout >= 0 && layout <= 27; }

bool FormatDateByNumber(const DateBytes& date, std::string& out, int layout) {
  out.clear();
  if (!IsValidDateFormat(layout) || (layout >= 24 && layout <= 26)) return false;
  // The bytes {124, 1, 29} give yyyy 2024, yy 24, mm 2 and dd 29, so layout 0 writes "022924" and
  // layout 21 "2024-02-29".
  const int yyyy = 1900 + date[0], yy = yyyy % 100, mm = date[1] + 1, dd = date[2];
  // Room for the longest month name, 31 bytes, with day, year and punctuation.
  char b[96];
  auto name = [&](int language, bool longName) { return MonthNameForLayout(language, mm, longName); };
  switch (layout) {
    case 0:
    case 23:
      std::snprintf(b, sizeof b, "%02d%02d%02d", mm, dd, yy);
      break;
    case 1:
      std::snprintf(b, sizeof b, "%02d%02d%02d", yy, mm, dd);
      break;
    case 2:
      std::snprintf(b, sizeof b, "%02d/%02d/%02d", mm, dd, yy);
      break;
    case 3:
      std::snprintf(b, sizeof b, "%02d-%02d-%02d", mm, dd, yy);
      break;
    case 4:
    case 5:
    case 10:
    case 11:
      // Layouts 4 and 5 use language 1, 10 and 11 language 2; 5 and 11 take the long name.
      std::snprintf(b, sizeof b, "%s %02d, %04d", name(layout < 10 ? 1 : 2, layout == 5 || layout == 11).c_str(), dd,
                    yyyy);
      break;
    case 6:
    case 12:
      std::snprintf(b, sizeof b, "%02d %s %02d", dd, name(layout == 6 ? 1 : 2, false).c_str(), yy);
      break;
    case 7:
    case 13:
    case 14:
      // Layout 7 uses language 1, 13 and 14 language 2; only 14 takes the long name.
      std::snprintf(b, sizeof b, "%02d %s %04d", dd, name(layout == 7 ? 1 : 2, layout == 14).c_str(), yyyy);
      break;
    case 8:
      std::snprintf(b, sizeof b, "%02d/%02d/%02d", dd, mm, yy);
      break;
    case 9:
      std::snprintf(b, sizeof b, "%02d-%02d-%02d", dd, mm, yy);
      break;
    case 15:
      std::snprintf(b, sizeof b, "%02d/%02d/%02d", yy, mm, dd);
      break;
    case 16:
      std::snprintf(b, sizeof b, "%02d.%02d.%02d", mm, dd, yy);
      break;
    case 17:
      std::snprintf(b, sizeof b, "%02d.%02d.%02d", dd, mm, yy);
      break;
    case 18:
      std::snprintf(b, sizeof b, "%02d.%02d.%02d", yy, mm, dd);
      break;
    case 19:
      std::snprintf(b, sizeof b, "%02d.%02d.%04d", dd, mm, yyyy);
      break;
    case 20:
      std::snprintf(b, sizeof b, "%02d/%02d/%04d", mm, dd, yyyy);
      break;
    case 21:
      std::snprintf(b, sizeof b, "%04d-%02d-%02d", yyyy, mm, dd);
      break;
    case 22:
      std::snprintf(b, sizeof b, "%02d%02d%04d", mm, dd, yyyy);
      break;
    default:  // 27
      std::snprintf(b, sizeof b, "%02d/%02d/%04d", dd, mm, yyyy);
      break;
  }
  out = b;
  return true;
}

// For 13:05:09, layouts 1 to 7 write "130509", "13:05:09", "13050900", "13:05:09.00", "13:05",
// "01:05:09 PM" and "01:05 PM".
bool FormatTimeByNumber(const TimeBytes& t, std::string& out, int layout) {
  out.clear();
  if (layout < 0 || layout > 7) return false;
  if (layout == 0) {
    // Copied by length, because a zero hour, minute or second would end a C string.
    out.assign(reinterpret_cast<const char*>(t.data()), t.size());
    return true;
  }
  auto two = [&](int n) {
    char b[3];
    FormatTwoDigits(n, b);
    out.append(b, 2);
  };
  // In the 12-hour layouts 13 becomes 1; 12 is kept apart because 12 % 12 would give 0.
  const int hour = layout >= 6 ? (t[0] == 12 ? 12 : t[0] % 12) : t[0];
  two(hour);
  if (layout != 1 && layout != 3) out += ':';
  two(t[1]);
  if (layout != 5 && layout != 7) {
    if (layout != 1 && layout != 3) out += ':';
    two(t[2]);
  }
  if (layout == 3) out += "00";
  if (layout == 4) out += ".00";
  if (layout >= 6) out += t[0] < 12 ? " AM" : " PM";
  return true;
}

// Overwrites a template in place: month at 0, day at 3, century at 6, year at 8. Reading stops at
// the first part that does not fit, and the parts left over keep their zeros, so a missing month
// or day is later refused by IsValidDate.
std::string ParseDateByNumber(std::string_view text, int layout) {
  std::string n = "00/00/cc00";
  // Layouts with a four-digit year need at least eight characters, the others six; a shorter text
  // is not read at all.
  const std::size_t minLength = (layout >= 19 && layout <= 22) || layout == 27 ? 8 : 6;
  char sep = '-';
  if (layout == 2 || layout == 7 || layout == 15 || layout == 20 || layout == 27) sep = '/';
  if (layout >= 16 && layout <= 19) sep = '.';
  // What each layout reads in turn: M month, D day, Y two-digit year, C four-digit year.
  const char* order = nullptr;
  bool fixed = false;  // plain digits, no separators
  switch (layout) {
    case 0:
      order = "MDY", fixed = true;
      break;
    case 1:
    case 23:
      order = "YMD", fixed = true;
      break;
    case 22:
      order = "MDC", fixed = true;
      break;
    case 2:
    case 3:
    case 16:
      order = "MDY";
      break;
    case 8:
    case 9:
    case 17:
      order = "DMY";
      break;
    case 15:
    case 18:
      order = "YMD";
      break;
    case 19:
    case 27:
      order = "DMC";
      break;
    case 20:
      order = "MDC";
      break;
    case 21:
      order = "CDM";
      break;
    // Layouts with month names, and 24 to 26, are not read; the month stays "00".
    default:
      break;
  }
  if (order != nullptr && text.size() >= minLength) {
    if (fixed) {
      // Checking all the digits up front lets the loop below cut out its parts without further
      // tests. Text after them is ignored.
      for (std::size_t i = 0; i < minLength; ++i)
        if (!IsDigit(text[i])) order = nullptr;
    }
    std::size_t p = 0;
    for (int part = 0; order != nullptr && order[part] != 0; ++part) {
      if (part > 0 && !fixed) {
        if (p >= text.size() || text[p] != sep) break;
        ++p;
      }
      const char what = order[part];
      if (what == 'C') {
        if (p + 4 > text.size() || !IsDigit(text[p]) || !IsDigit(text[p + 1]) || !IsDigit(text[p + 2]) ||
            !IsDigit(text[p + 3]))
          break;
        // Replaces the "cc" too, so the century rule below is skipped.
        n.replace(6, 4, text.substr(p, 4));
        p += 4;
        continue;
      }
      std::string two;
      if (fixed) {
        two = std::string(text.substr(p, 2));
        p += 2;
      } else {
        if (p >= text.size() || !IsDigit(text[p])) break;
        if (p + 1 < text.size() && IsDigit(text[p + 1])) {
          two = std::string(text.substr(p, 2));
          p += 2;
        } else {
          // A single digit is accepted between separators: in layout 20, "1/2/2024" becomes
          // "01/02/2024".
          two = std::string("0") + text[p];
          p += 1;
        }
      }
      n.replace(what == 'M' ? 0 : what == 'D' ? 3 : 8, 2, two);
    }
  }
  if (g_dates.centurySplit.empty()) g_dates.centurySplit = "10";
  // Still "cc" when no four-digit year was read. With split "10", year "05" gives 2005 and "10"
  // gives 1910.
  if (n.compare(6, 2, "cc") == 0) {
    if (g_dates.centurySplit == "AA")
      n.replace(6, 2, "20");
    else
      n.replace(6, 2, n.substr(8, 2) >= g_dates.centurySplit ? "19" : "20");
  }
  return n;
}

// Counts years from March, so January and February are months 10 and 11 of the year before and a
// leap day falls at the end of its year. The month lengths then follow one formula whether or not
// the year is a leap year.
int32_t DateToJulianDay(int month, int day, int year) {
  int32_t y = year, m = month;
  if (month < 3) {
    y = year - 1;
    m = month + 9;
  } else {
    m = month - 3;
  }
  const int32_t c = y / 100, a = y - 100 * c;
  // There are 146097 days in 400 years and 1461 in four; (153 * m + 2) / 5 is the number of days
  // before month m, 31 for April and 61 for May. 1 March 2000 gives 730485 + 0 + 0 + 1 + 1721119 =
  // 2451605. The integer divisions must stay in this order.
  return 146097 * c / 4 + 1461 * a / 4 + (153 * m + 2) / 5 + day + 1721119;
}

void JulianDayToDate(int32_t jd, int& month, int& day, int& year, int& weekday) {
  weekday = static_cast<int>((jd + 1) % 7);
  // The inverse of DateToJulianDay: March-based years of 146097-day cycles.
  int32_t j = jd - 1721119;
  // Splits off the centuries first, then the years within the century, then the month. For
  // 2415021, y becomes 18 and j ends as 99, so the March-based year is 1899.
  int32_t y = (4 * j - 1) / 146097;
  j = 4 * j - 1 - 146097 * y;
  int32_t d = j / 4;
  j = (4 * d + 3) / 1461;
  d = 4 * d + 3 - 1461 * j;
  // The day within the March-based year, counted from 1; 307 in the example.
  d = (d + 4) / 4;
  int32_t m = (5 * d - 3) / 153;
  d = 5 * d - 3 - 153 * m;
  d = (d + 5) / 5;
  y = 100 * y + j;
  if (m < 10) {
    m += 3;
  } else {
    // Months 10 and 11 belong to the next calendar year: the example's month 10 of 1899 becomes
    // January 1900.
    m -= 9;
    ++y;
  }
  month = static_cast<int>(m);
  day = static_cast<int>(d);
  year = static_cast<int>(y);
}

bool IsValidDate(int month, int day, int year) {
  // The month is tested before it is used as an index below.
  if (month < 1 || month > 12 || year < 1900 || year > 2155 || day < 1) return false;
  static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  int length = kDays[month - 1];
  // The century rule matters at the lower end of the range: 1900 has no 29 February, 2000 has one.
  if (month == 2 && ((year % 4 == 0 && year % 100 != 0) || year % 400 == 0)) length = 29;
  return day <= length;
}

// Starting at 1 leaves 0 free to mean "not valid" in DateTextToDayNumber.
int DayNumberOf(int month, int day, int year) { return DateToJulianDay(month, day, year) - JulianDayOf1900() + 1; }

std::tm DateToTm(int month, int day, int year) {
  std::tm now = port::LocalTime(port::Now());
  std::tm t{};
  const int dayNumber = DayNumberOf(month, day, year);
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  // Counted from 0, as std::tm wants it: 1 January gives 0.
  t.tm_yday = dayNumber - DayNumberOf(1, 1, year);
  t.tm_wday = dayNumber % 7;  // day 1 was a Monday
  t.tm_hour = now.tm_hour;
  t.tm_min = now.tm_min;
  t.tm_sec = now.tm_sec;
  // Taken from the current moment together with the time of day, not worked out for the given
  // date.
  t.tm_isdst = now.tm_isdst;
  return t;
}

namespace {

// Month, day and year of a date text in a layout; false when the date is not valid.
bool ReadDateText(std::optional<std::string>& text, int layout, int& month, int& day, int& year) {
  // Fills in the caller's own text, so the caller holds today's date afterwards.
  if (!text) FormatTodayDate(text.emplace());
  const std::string n = ParseDateByNumber(*text, layout);
  month = std::atoi(n.substr(0, 2).c_str());
  day = std::atoi(n.substr(3, 2).c_str());
  year = std::atoi(n.substr(6, 4).c_str());
  return IsValidDate(month, day, year);
}

}  // namespace

int DateTextToDayNumber(std::optional<std::string>& text, int layout) {
  int month = 0, day = 0, year = 0;
  if (!ReadDateText(text, layout, month, day, year)) return 0;
  return DayNumberOf(month, day, year);
}

bool DateTextToTm(std::optional<std::string>& text, int layout, std::tm& out) {
  int month = 0, day = 0, year = 0;
  // On failure the caller's record is left untouched.
  if (!ReadDateText(text, layout, month, day, year)) return false;
  out = DateToTm(month, day, year);
  return true;
}

int DayNumberToDateText(int dayNumber, std::string& out, int layout) {
  out.clear();
  // Returns 0 here too; the caller can tell a refused day or layout only by the empty text.
  if (dayNumber < 1 || !IsValidDateFormat(layout)) return 0;
  int month = 0, day = 0, year = 0, weekday = 0;
  // Day 1 is the base date itself, hence the minus one.
  JulianDayToDate(dayNumber - 1 + JulianDayOf1900(), month, day, year, weekday);
  // From 2156 on, the year would no longer fit the date byte and would wrap round to 1900.
  if (year >= 2156) return 0;
  FormatDateByNumber({static_cast<uint8_t>(year - 1900), static_cast<uint8_t>(month - 1), static_cast<uint8_t>(day)},
                     out, layout);
  return 0;
}
