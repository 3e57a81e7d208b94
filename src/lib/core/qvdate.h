// qvDate: a calendar date held as the decimal number YYYYMMDD (0: no date), with a century
// split for two-digit years and a locale for names and pictures. It prints and parses in
// 31 numbered formats (pictures such as "MM/DD/YYYY", the system's date formats, the
// Japanese era calendar), does calendar arithmetic and year-month-day differences.
// qvDateTime pairs it with a qvTime.
#pragma once

#include <cstdint>
#include <ctime>

#include "lib/core/qvstring.h"
#include "lib/core/qvtime.h"

class qvStreamFile;

class qvDate {
 public:
  // 1 to 31 select a picture (see date_text.cpp); 25 is the era calendar; 28 and 30 the
  // system's date formats; any other value prints the date number.
  using qvDateFmt = int;

  static const qvThreadSafeString& msYYYYMMDD();
  static const qvThreadSafeString& msEnLocale();
  static const qvThreadSafeString& msFrLocale();
  static const qvThreadSafeString& msKoLocale();
  static const qvThreadSafeString& msKorLocale();
  static const qvThreadSafeString& msJaLocale();
  static const qvThreadSafeString& msJpnLocale();
  static const qvThreadSafeString& msJajaLocale();

  // Today's local date, in the thread's locale.
  qvDate();
  qvDate(int32_t year, int32_t month, int32_t day);
  // A C-library time value as local time (local non-zero) or UTC.
  qvDate(time_t time, int local);
  // The split, then the locale, then Parse; the date stays 0 when the text does not parse.
  qvDate(const qvString& text, qvDateFmt fmt, int32_t split, const qvString& locale);
  qvDate(const char* text, qvDateFmt fmt, int32_t split, const qvString& locale);
  qvDate(const qvDate&) = default;
  qvDate& operator=(const qvDate&) = default;

  int32_t Number() const { return date_; }
  int32_t Year() const { return date_ / 10000; }
  int32_t Month() const { return date_ % 10000 / 100; }
  int32_t Day() const { return date_ % 100; }
  int32_t ShortYear() const { return Year() % 100; }
  qvString Locale() const { return locale_; }
  void Locale(const qvString& name) { locale_ = name; }
  int32_t CenturySplit() const { return split_; }
  // Refused (0) for a negative n; else the split becomes n mod 100.
  int CenturySplit(int32_t n);

  // Raises 17185 (year), 17186 (month) or 17187 (day) for an impossible date.
  void Set(int32_t year, int32_t month, int32_t day);
  void Set(time_t time, int local);
  void CurrentDate(int local);
  // Day n counting 1900-01-01 as day 1.
  void DaysSince1900(int32_t n);

  static int LeapYear(int32_t year);
  static int32_t DaysInMonth(int32_t year, int32_t month);
  int32_t DaysSince1900() const;
  int DayOfWeekIndex() const;  // 0 Sunday ... 6 Saturday
  int32_t JulianDate() const;  // 1 January is 0
  int32_t Year4(int32_t y) const;

  // Days past a month's end run into the next months, months past December into the next
  // years (31 January + 1 month is 3 March).
  void Add(int32_t years, int32_t months, int32_t days);
  void Subtract(int32_t years, int32_t months, int32_t days);
  qvDate& operator+=(int32_t days);
  qvDate& operator-=(int32_t days);
  qvDate& operator++();
  qvDate& operator--();
  qvDate operator+(int32_t days) const;
  qvDate operator-(int32_t days) const;

  int Compare(const qvDate& o) const { return date_ > o.date_ ? 1 : date_ < o.date_ ? -1 : 0; }
  // Compare(other); the outputs hold the distance from the earlier date to the later.
  int Difference(const qvDate& other, int32_t& years, int32_t& months, int32_t& days) const;
  int DaysDifference(const qvDate& other, int32_t& days) const;

  qvString Format(qvDateFmt fmt) const;
  // 1 when read; 0 leaves the date unchanged.
  int Parse(const qvString& text, qvDateFmt fmt);
  qvString DayOfWeek(qvDateFmt fmt) const;
  qvString MonthName(int32_t month, qvDateFmt fmt) const;
  qvString ShortMonthName(int32_t month, qvDateFmt fmt) const;
  qvString MonthNameFr(int32_t month) const;
  qvString ShortMonthNameFr(int32_t month) const;
  qvString GetAltCalendarDateFormat() const;
  // The year of an era text ("平成 13"), or -1.
  int32_t GetYearFromAltCalendar(qvString text) const;

  // One record: version 1, the date number and the split (4 bytes each); the locale is
  // not kept.
  void Serialize(qvStreamFile* s, unsigned long flags) const;
  void Deserialize(qvStreamFile* s);

 private:
  void Shift(int64_t years, int64_t months, int64_t days);
  static void MapDateFormat(qvDateFmt fmt, qvString& picture, const qvString& locale, qvString& usedLocale);
  qvString MapAsianLocale(qvDateFmt fmt) const;
  qvString NameOfMonth(int32_t month, const qvString& picture, const qvString& locale) const;
  int ParseEra(const qvString& text);

  int32_t date_ = 0;
  int32_t split_ = 0;
  qvThreadSafeString locale_;
};

bool operator==(const qvDate& a, const qvDate& b);
bool operator!=(const qvDate& a, const qvDate& b);
bool operator<(const qvDate& a, const qvDate& b);
bool operator<=(const qvDate& a, const qvDate& b);
bool operator>(const qvDate& a, const qvDate& b);
bool operator>=(const qvDate& a, const qvDate& b);

class qvDateTime {
 public:
  // Today and the current local time.
  qvDateTime();
  qvDateTime(const qvDateTime&) = default;
  qvDateTime(const qvDate& date, const qvTime& time) : date_(date), time_(time) {}
  qvDateTime(int32_t year, int32_t month, int32_t day, int32_t hour, int32_t minute, int32_t second, int32_t ms);
  qvDateTime(time_t time, int local);
  qvDateTime& operator=(const qvDateTime&) = default;
  virtual ~qvDateTime() = default;

  const qvDate& Date() const { return date_; }
  const qvTime& Time() const { return time_; }
  void Date(const qvDate& d) { date_ = d; }
  void Time(const qvTime& t) { time_ = t; }
  void Date(time_t time, int local) { date_.Set(time, local); }
  void Time(time_t time, int local) { time_.Set(time, local); }
  void Set(int32_t year, int32_t month, int32_t day, int32_t hour, int32_t minute, int32_t second, int32_t ms);
  void CurrentDateTime(int local);

  int Compare(const qvDateTime& o) const;
  bool operator==(const qvDateTime& o) const { return Compare(o) == 0; }
  bool operator!=(const qvDateTime& o) const { return Compare(o) != 0; }
  bool operator<(const qvDateTime& o) const { return Compare(o) < 0; }
  bool operator<=(const qvDateTime& o) const { return Compare(o) <= 0; }
  bool operator>(const qvDateTime& o) const { return Compare(o) > 0; }
  bool operator>=(const qvDateTime& o) const { return Compare(o) >= 0; }

  // The time first, then the date with the days it carried or borrowed.
  void Add(int32_t years, int32_t months, int32_t days, int32_t hours, int32_t minutes, int32_t seconds, int32_t ms);
  void Subtract(int32_t years, int32_t months, int32_t days, int32_t hours, int32_t minutes, int32_t seconds,
                int32_t ms);
  int Difference(const qvDateTime& other, int32_t& years, int32_t& months, int32_t& days, int32_t& hours,
                 int32_t& minutes, int32_t& seconds, int32_t& ms) const;

  // The date's and the time's texts joined by a blank; asLocal shows the stored UTC value
  // in local time.
  qvString Format(qvDate::qvDateFmt dateFmt, qvTime::qvTimeFmt timeFmt, int timeFirst, int asLocal) const;
  qvString Format(qvDate::qvDateFmt dateFmt, qvTime::qvTimeFmt timeFmt, int timeFirst) const;
  qvString FormatAsLocal(qvDate::qvDateFmt dateFmt, qvTime::qvTimeFmt timeFmt, int timeFirst) const;
  static void FormatAsLocal(int on);

  void Serialize(qvStreamFile* s, unsigned long flags) const;
  void Deserialize(qvStreamFile* s);

 private:
  qvDate date_;
  qvTime time_;
};
