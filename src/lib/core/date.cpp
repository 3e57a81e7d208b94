// qvDate: setting, the calendar, arithmetic, comparison and archiving.
#include <chrono>
#include <cstdlib>

#include "lib/core/lc_locale.h"
#include "lib/core/qvdate.h"
#include "lib/core/qvexception.h"
#include "lib/platform/stream_file.h"
#include "port/clock.h"

namespace {

// Holds a date as the single number year * 10000 + month * 100 + day and does calendar arithmetic
// on it. Numeric dates, clock times, shifted dates and non-zero archived dates pass through Set,
// which checks the ranges before it stores anything. Adding and subtracting go through Shift,
// which works on a count of days, while day numbers counted from 1900 serve the weekday and the
// distance in days. The comparison operators rest on Compare.
constexpr uint16_t kBadYear = 17185;
constexpr uint16_t kBadMonth = 17186;
constexpr uint16_t kBadDay = 17187;
// The largest year whose date number still fits 32 bits.
constexpr int32_t kLastYear = 214747;

// Entry m - 1 is the number of days before month m in a common year, so 59 for March; JulianDate
// adds the leap day itself.
constexpr int32_t kDaysBefore[13] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334, 365};

int32_t DaysOfYear(int32_t y) { return qvDate::LeapYear(y) ? 366 : 365; }

}  // namespace

// Built on the first call, so the string is ready even for code that runs during static
// initialisation. The other locale strings work the same way.
const qvThreadSafeString& qvDate::msYYYYMMDD() {
  static const qvThreadSafeString s("YYYYMMDD");
  return s;
}
const qvThreadSafeString& qvDate::msEnLocale() {
  static const qvThreadSafeString s("en");
  return s;
}
const qvThreadSafeString& qvDate::msFrLocale() {
  static const qvThreadSafeString s("fr");
  return s;
}
const qvThreadSafeString& qvDate::msKoLocale() {
  static const qvThreadSafeString s("ko");
  return s;
}
const qvThreadSafeString& qvDate::msKorLocale() {
  static const qvThreadSafeString s("kor");
  return s;
}
const qvThreadSafeString& qvDate::msJaLocale() {
  static const qvThreadSafeString s("ja");
  return s;
}
const qvThreadSafeString& qvDate::msJpnLocale() {
  static const qvThreadSafeString s("jpn");
  return s;
}
const qvThreadSafeString& qvDate::msJajaLocale() {
  static const qvThreadSafeString s("ja-ja");
  return s;
}

qvDate::qvDate() : locale_(LcLocale::getLocale()) { CurrentDate(1); }

qvDate::qvDate(int32_t year, int32_t month, int32_t day) : locale_(LcLocale::getLocale()) { Set(year, month, day); }

qvDate::qvDate(time_t time, int local) : locale_(LcLocale::getLocale()) { Set(time, local); }

qvDate::qvDate(const qvString& text, qvDateFmt fmt, int32_t split, const qvString& locale) {
  // The century split and the locale are set before Parse, so that they are in place while the
  // text is read.
  CenturySplit(split);
  locale_ = locale;
  Parse(text, fmt);
}

qvDate::qvDate(const char* text, qvDateFmt fmt, int32_t split, const qvString& locale)
    : qvDate(qvString(text), fmt, split, locale) {}

// Keeps the last two digits, so 1950 gives 50. A negative n returns 0 and leaves the old split; a
// split of 0 turns the window in Year4 off.
int qvDate::CenturySplit(int32_t n) {
  if (n < 0) return 0;
  split_ = n % 100;
  return 1;
}

void qvDate::Set(int32_t year, int32_t month, int32_t day) {
  if (year < 0 || year > kLastYear) QvExThrow(kBadYear);
  // The month is checked before the day because DaysInMonth gives -1 for a month outside 1 to 12.
  // date_ is written last, so a refused date leaves the old one.
  if (month < 1 || month > 12) QvExThrow(kBadMonth);
  if (day < 1 || day > DaysInMonth(year, month)) QvExThrow(kBadDay);
  date_ = year * 10000 + month * 100 + day;
}

void qvDate::Set(time_t time, int local) {
  std::tm parts{};
  if (!(local ? localtime_r(&time, &parts) : gmtime_r(&time, &parts))) QvExThrow(kBadYear);
  // Compared before 1900 is added, so the sum cannot overflow for a far-off time.
  if (parts.tm_year > kLastYear - 1900) QvExThrow(kBadYear);
  Set(parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday);
}

void qvDate::CurrentDate(int local) { Set(port::Clock::to_time_t(port::Now()), local); }

int qvDate::LeapYear(int32_t year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int32_t qvDate::DaysInMonth(int32_t year, int32_t month) {
  if (month < 1 || month > 12) return -1;
  if (month == 2) return LeapYear(year) ? 29 : 28;
  if (month == 4 || month == 6 || month == 9 || month == 11) return 30;
  return 31;
}

int32_t qvDate::JulianDate() const {
  const int32_t m = Month();
  if (m < 1 || m > 12) return Day() - 1;
  // Counts from 0: 1 January is 0, and 1 March 2024 is 59 + 1 + 1 - 1 = 60.
  return kDaysBefore[m - 1] + (m > 2 && LeapYear(Year()) ? 1 : 0) + Day() - 1;
}

int32_t qvDate::DaysSince1900() const {
  // The years from 1900 up to the year before: 365 each, plus their leap days.
  const int32_t c = Year() - 1900;
  // The three quotients count the leap days of the years already over. For 2001, c is 101: 25
  // multiples of 4, less 1 for the century year 2000, plus 1 because 400 divides it. 1 January
  // 1900 is day 1.
  const int32_t years = c <= 0 ? 0 : c * 365 + (c - 1) / 4 - (c - 1) / 100 + (c + 299) / 400;
  return years + JulianDate() + 1;
}

void qvDate::DaysSince1900(int32_t n) {
  int32_t year = 1900;
  // Whole 400-year cycles first (146097 days each), then year by year.
  if (n > 146097) {
    // Dividing n - 1 keeps the last day of a cycle inside it: 292194 takes off one cycle and
    // leaves 146097, not 0.
    const int32_t cycles = (n - 1) / 146097;
    year += cycles * 400;
    n -= cycles * 146097;
  }
  while (DaysOfYear(year) < n) n -= DaysOfYear(year++);
  int32_t month = 1;
  while (month < 12 && DaysInMonth(year, month) < n) n -= DaysInMonth(year, month++);
  // An n below 1 passes both loops unchanged and is refused here as a day.
  Set(year, month, n);
}

// 1 January 1900 was a Monday and has number 1, so from 1900 on 0 stands for Sunday.
int qvDate::DayOfWeekIndex() const { return static_cast<int>(DaysSince1900() % 7); }

int32_t qvDate::Year4(int32_t y) const {
  // Read from the local clock once, on the first call, and kept while the program runs.
  static const int32_t century = [] {
    const time_t now = port::Clock::to_time_t(port::Now());
    std::tm parts{};
    localtime_r(&now, &parts);
    return (parts.tm_year + 1900) / 100;
  }();
  if (y > 100) return y;
  // With a split of 50 in the 2000s, 75 becomes 1975 and 30 becomes 2030.
  if (split_ != 0 && y >= split_) return century * 100 + y - 100;
  return century * 100 + y;
}

// The civil calendar carries days past a month's end into the next months and months past
// December into the next years, in both directions.
void qvDate::Shift(int64_t years, int64_t months, int64_t days) {
  using namespace std::chrono;
  // Months are counted from year 0 in 64 bits, so even extreme 32-bit arguments cannot overflow.
  const int64_t monthIndex = int64_t{Year()} * 12 + (Month() - 1) + years * 12 + months;
  // Rounds down for negative values, so month index -1 falls in year -1 and is refused instead of
  // passing as year 0.
  const int64_t year = monthIndex >= 0 ? monthIndex / 12 : -((-monthIndex + 11) / 12);
  const int64_t month = monthIndex - year * 12;
  // std::chrono::year ends at 32767, well below kLastYear, so the year has to be checked before
  // the conversion.
  if (year < 0 || year > kLastYear || year > int{std::chrono::year::max()}) QvExThrow(kBadYear);
  const sys_days first = year_month_day(std::chrono::year(static_cast<int>(year)),
                                        std::chrono::month(static_cast<unsigned>(month + 1)), std::chrono::day(1));
  // Starts from the first of the target month and adds the day afterwards: 31 January 2023 plus
  // one month is 1 February plus 30 days, 3 March.
  const int64_t count = int64_t{first.time_since_epoch().count()} + Day() - 1 + days;
  if (count < INT32_MIN || count > INT32_MAX) QvExThrow(kBadYear);
  const year_month_day result{sys_days(std::chrono::days(count))};
  if (!result.ok() || int{result.year()} < 0) QvExThrow(kBadYear);
  Set(int{result.year()}, static_cast<int32_t>(unsigned{result.month()}), static_cast<int32_t>(unsigned{result.day()}));
}

void qvDate::Add(int32_t years, int32_t months, int32_t days) { Shift(years, months, days); }

void qvDate::Subtract(int32_t years, int32_t months, int32_t days) {
  // Widened before the sign changes, because the lowest 32-bit value has no positive counterpart.
  Shift(-int64_t{years}, -int64_t{months}, -int64_t{days});
}

qvDate& qvDate::operator+=(int32_t days) {
  Add(0, 0, days);
  return *this;
}

qvDate& qvDate::operator-=(int32_t days) {
  Subtract(0, 0, days);
  return *this;
}

qvDate& qvDate::operator++() { return *this += 1; }

qvDate& qvDate::operator--() { return *this -= 1; }

qvDate qvDate::operator+(int32_t days) const {
  qvDate d(*this);
  return d += days;
}

qvDate qvDate::operator-(int32_t days) const {
  qvDate d(*this);
  return d -= days;
}

namespace {

// Year, month and day distance from earlier to later.
void DateDiff(const qvDate& later, const qvDate& earlier, int32_t& years, int32_t& months, int32_t& days) {
  years = months = days = 0;
  // Two month ends count as whole months apart: 31 January to 29 February 2024 is 1 month and 0
  // days.
  const bool bothLast = later.Day() == qvDate::DaysInMonth(later.Year(), later.Month()) &&
                        earlier.Day() == qvDate::DaysInMonth(earlier.Year(), earlier.Month());
  if (!bothLast) {
    days = later.Day() - earlier.Day();
    if (days < 0) {
      // Borrows the length of the month before the later date. From 20 January to 10 March 2024,
      // -10 + 29 gives 19 days and the months drop from 2 to 1.
      days += later.Month() == 1 ? 31 : qvDate::DaysInMonth(later.Year(), later.Month() - 1);
      months -= 1;
    }
  }
  months += later.Month() - earlier.Month();
  if (months < 0) {
    months += 12;
    years -= 1;
  }
  years += later.Year() - earlier.Year();
}

}  // namespace

// The distances are taken from the earlier to the later date; which one is later shows only in the
// sign of the result.
int qvDate::Difference(const qvDate& other, int32_t& years, int32_t& months, int32_t& days) const {
  const int result = Compare(other);
  years = months = days = 0;
  if (result > 0) DateDiff(*this, other, years, months, days);
  if (result < 0) DateDiff(other, *this, years, months, days);
  return result;
}

int qvDate::DaysDifference(const qvDate& other, int32_t& days) const {
  days = std::abs(DaysSince1900() - other.DaysSince1900());
  return Compare(other);
}

bool operator==(const qvDate& a, const qvDate& b) { return a.Compare(b) == 0; }
bool operator!=(const qvDate& a, const qvDate& b) { return a.Compare(b) != 0; }
bool operator<(const qvDate& a, const qvDate& b) { return a.Compare(b) < 0; }
bool operator<=(const qvDate& a, const qvDate& b) { return a.Compare(b) <= 0; }
bool operator>(const qvDate& a, const qvDate& b) { return a.Compare(b) > 0; }
bool operator>=(const qvDate& a, const qvDate& b) { return a.Compare(b) >= 0; }

void qvDate::Serialize(qvStreamFile* s, unsigned long) const {
  s->BeginSerialize();
  // The version precedes the date and the split, and Deserialize has to read them in this same
  // order.
  s->WriteNum(uint32_t{1});
  *s << date_ << split_;
  s->EndSerialize();
}

void qvDate::Deserialize(qvStreamFile* s) {
  s->BeginDeserialize();
  uint16_t version = 0;
  s->ReadNum(&version);
  // Read into locals, so a refused date leaves both members as they were.
  int32_t date = 0, split = 0;
  *s >> date >> split;
  s->EndDeserialize();
  // A stored number that is no date is refused like any other impossible date.
  if (date != 0) Set(date / 10000, date % 10000 / 100, date % 100);
  // Needed for a stored 0, which skips Set and its checks; otherwise Set has just stored this same
  // number.
  date_ = date;
  split_ = split < 0 ? 0 : split % 100;
}
