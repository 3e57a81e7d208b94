// LcDate: a calendar date as a day number (1 January 1900 is day 1) that prints and parses
// through pictures ("MMMM D, YYYY", "DD.MM.YY") with the month and weekday names of its
// locale. Two-digit years at or above the century split are 19xx, the others 20xx (split
// 0: all 20xx). Nothing is raised: bad text or an impossible date gives an invalid value,
// whose getters answer -1 and whose format is empty.
//
// Date letters: D/DD day, M/MM month, MMM/MMMM month names, YY/YYYY year, E weekday
// number, EEE/EEEE weekday names, J/JJJ day of the year; text between apostrophes is
// literal, "?" prints a blank and parses any one character.
#pragma once

#include <cstdint>

#include "lib/core/lc_names.h"
#include "lib/core/qvstring.h"

class LcDate {
 public:
  static const qvThreadSafeString& DEFAULT_DATE_FMT();  // "MMM D, YYYY"
  static const qvThreadSafeString& KIVO_DATE_FMT1();    // "YYYYMMDD"
  static const qvThreadSafeString& KIVO_DATE_FMT2();    // "YYYY-MM-DD"
  static constexpr int DEFAULT_CENTURY_SPLIT = 30;
  // The days before each month of a common year.
  static constexpr int32_t monthDays[13] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334, 365};

  // Today's local date; names of the C library's current locale.
  LcDate();
  LcDate(const qvString& locale, int split);
  LcDate(int32_t days, const qvString& locale, int split);
  // The text, trimmed, read with the picture; invalid when it does not match.
  LcDate(const qvString& text, const qvString& picture, const qvString& locale, int split);
  LcDate(const LcDate&) = default;
  LcDate& operator=(const LcDate&) = default;
  ~LcDate() = default;

  bool isValid() const { return valid_; }
  int32_t dayNumber() const { return days_; }
  int32_t getYear() const;
  int32_t getMonth() const;
  int32_t getMonthDay() const;
  int32_t getYearDay() const;
  int32_t getWeekDay() const;  // 1 Sunday ... 7 Saturday

  qvString format(const qvString& picture) const;
  qvString toString() const { return format(DEFAULT_DATE_FMT()); }

  // The operating system's date picture of a style (0 to 4) for a locale.
  static qvString getDateFormat(int style, const qvString& locale);
  static qvString getLocalDateFormat(int style, const qvString& locale);

 protected:
  bool parse(const qvString& text, const qvString& picture);
  int subParse(const qvString& text, int index, char16_t letter, int count);
  qvString subFormat(char16_t letter, int count) const;
  void setDateSymbols(const qvString& locale);
  int32_t epoch(int dayOfYear, int year) const;
  int32_t epoch(int day, int month, int year) const;
  void setDays(int32_t days) {
    days_ = days > 0 ? days : 0;
    valid_ = days_ > 0;
  }
  void setSplit(int split) { split_ = split; }

  enum Field { kWeekDay, kMonthDay, kYearDay, kMonth, kYear, kFields };
  int32_t fields_[kFields] = {-1, -1, -1, -1, -1};

 private:
  friend class qvDate;
  static int32_t startOfYear(int yearsSince1900);
  static bool isLeap(int year);
  // The year and the day within it (1 to 366) of the day number.
  void yearAndDay(int32_t* year, int32_t* dayOfYear) const;
  int32_t yearsSince1900(int year) const;
  int matchName(const qvString& text, int index, const qvThreadSafeString* names, int count, int field);

  int32_t days_ = 0;
  bool valid_ = false;
  int32_t split_ = DEFAULT_CENTURY_SPLIT;
  // The locale's name tables, shared by every value of the locale and kept for the process.
  const LcNames* names_ = nullptr;
};
