// LcDate: day numbers, construction and the calendar fields of a day number.
#include "lib/core/lc_date.h"

#include <clocale>
#include <ctime>

#include "port/clock.h"

namespace {

qvString CurrentLibraryLocale() {
  // A null locale argument only queries the current setting and changes nothing.
  const char* name = std::setlocale(LC_TIME, nullptr);
  return qvString(name ? name : "C");
}

}  // namespace

const qvThreadSafeString& LcDate::DEFAULT_DATE_FMT() {
  static const qvThreadSafeString s("MMM D, YYYY");
  return s;
}

const qvThreadSafeString& LcDate::KIVO_DATE_FMT1() {
  static const qvThreadSafeString s("YYYYMMDD");
  return s;
}

const qvThreadSafeString& LcDate::KIVO_DATE_FMT2() {
  static const qvThreadSafeString s("YYYY-MM-DD");
  return s;
}

bool LcDate::isLeap(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// Days before 1 January of 1900 + c.
int32_t LcDate::startOfYear(int c) {
  if (c <= 0) return 0;
  // The last term first adds a day at c = 101, counting 2000 as leap; 2001 gives 36865 + 25 - 1 +
  // 1 = 36890.
  return c * 365 + (c - 1) / 4 - (c - 1) / 100 + (c + 299) / 400;
}

// Four-digit years count from 1900; two-digit years at or above the split are 19xx, the
// others 20xx. Below 0: before 1900, which no day number reaches.
int32_t LcDate::yearsSince1900(int year) const {
  int c = year + 100;
  // With split 30, 45 stays 45 (1945) and 12 becomes 112 (2012). Testing split_ against 0 keeps
  // two-digit years in 20xx when there is no split.
  if ((year >= 100 || split_ != 0) && year >= split_) c = year < 100 ? year : year - 1900;
  return c;
}

int32_t LcDate::epoch(int dayOfYear, int year) const {
  const int c = yearsSince1900(year);
  // The upper bound keeps the day count well inside int32_t. The 0 returned for a bad date is what
  // setDays turns into an invalid value.
  if (c < 0 || c > 100000) return 0;
  if (dayOfYear < 1 || dayOfYear > 366 || (dayOfYear == 366 && !isLeap(c + 1900))) return 0;
  return startOfYear(c) + dayOfYear;
}

int32_t LcDate::epoch(int day, int month, int year) const {
  const int c = yearsSince1900(year);
  if (c < 0 || c > 100000 || month < 1 || month > 12) return 0;
  const bool leap = isLeap(c + 1900);
  const int length = monthDays[month] - monthDays[month - 1] + (month == 2 && leap ? 1 : 0);
  if (day < 1 || day > length) return 0;
  // 4 July 2001 is 36890 + 181 + 4 = 37075. The leap day counts only from March on.
  return startOfYear(c) + monthDays[month - 1] + day + (month > 2 && leap ? 1 : 0);
}

// Needs a positive day number, so the getters test valid_ first.
void LcDate::yearAndDay(int32_t* year, int32_t* dayOfYear) const {
  // An estimate from the mean year length, then corrected: the year holds day n when
  // startOfYear(c) < n <= startOfYear(c + 1).
  int c = static_cast<int>((static_cast<int64_t>(days_) - 1) * 400 / 146097);
  while (c > 0 && startOfYear(c) >= days_) --c;
  while (startOfYear(c + 1) < days_) ++c;
  *year = 1900 + c;
  *dayOfYear = days_ - startOfYear(c);
}

LcDate::LcDate() : LcDate(CurrentLibraryLocale(), DEFAULT_CENTURY_SPLIT) {}

LcDate::LcDate(const qvString& locale, int split) : split_(split) {
  setDateSymbols(locale);
  const time_t now = port::Clock::to_time_t(port::Now());
  std::tm parts{};
  // If the local time can't be had, the date stays invalid.
  if (localtime_r(&now, &parts)) setDays(epoch(parts.tm_mday, parts.tm_mon + 1, parts.tm_year + 1900));
}

LcDate::LcDate(int32_t days, const qvString& locale, int split) : split_(split) {
  setDateSymbols(locale);
  setDays(days);
}

LcDate::LcDate(const qvString& text, const qvString& picture, const qvString& locale, int split) : split_(split) {
  setDateSymbols(locale);
  qvString trimmed(text);
  trimmed.TrimStart();
  trimmed.Trim();
  if (!parse(trimmed, picture)) return;
  // A day of the year, when read together with a year, wins over month and day.
  if (fields_[kYearDay] >= 0 && fields_[kYear] >= 0) {
    setDays(epoch(fields_[kYearDay], fields_[kYear]));
  } else {
    setDays(epoch(fields_[kMonthDay], fields_[kMonth], fields_[kYear]));
  }
}

void LcDate::setDateSymbols(const qvString& locale) { names_ = &LcLocaleNames(locale); }

int32_t LcDate::getYear() const {
  if (!valid_) return -1;
  int32_t y = 0, d = 0;
  yearAndDay(&y, &d);
  return y;
}

int32_t LcDate::getYearDay() const {
  if (!valid_) return -1;
  int32_t y = 0, d = 0;
  yearAndDay(&y, &d);
  return d;
}

int32_t LcDate::getMonth() const {
  if (!valid_) return -1;
  int32_t y = 0, d = 0;
  yearAndDay(&y, &d);
  const int leap = isLeap(y) ? 1 : 0;
  for (int m = 1; m < 12; ++m) {
    // The leap day shifts month ends from February on: day 60 is 29 February in a leap year, 1
    // March otherwise.
    if (d <= monthDays[m] + (m >= 2 ? leap : 0)) return m;
  }
  return 12;
}

int32_t LcDate::getMonthDay() const {
  if (!valid_) return -1;
  int32_t y = 0, d = 0;
  yearAndDay(&y, &d);
  const int m = getMonth();
  // Day 61 of a leap year is in March: 61 - 59 - 1 = 1.
  return d - monthDays[m - 1] - (m > 2 && isLeap(y) ? 1 : 0);
}

// Day 1, 1 January 1900, was a Monday and gives 2; day 37075 leaves remainder 3 and gives 4,
// Wednesday.
int32_t LcDate::getWeekDay() const { return valid_ ? days_ % 7 + 1 : -1; }

qvString LcDate::getLocalDateFormat(int, const qvString&) {
  // The result is itself a picture, quoted so that its letters are taken as literal text, not as
  // date fields.
  return qvString("'The user''s own formats are not available on this platform.'");
}
