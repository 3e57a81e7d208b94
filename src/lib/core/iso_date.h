// ISODate and ISOTime: calendar dates and times of day written in the ISO 8601 forms the
// forms libraries exchange, held as an LcDate or LcTime whose pictures print them again.
//
//   dates  YYYY, YYYY-MM, YYYYMM, YYYY-MM-DD, YYYYMMDD (the date part of a date-time too)
//   times  hh, hh:mm, hhmm, hh:mm:ss, hhmmss, then .fff, then after the seconds Z or
//          +hh:mm / -hh:mm (extended) or +hhmm / -hhmm (basic), hours 0 to 12
//
// A text that does not match leaves an invalid value; nothing is raised.
#pragma once

#include "lib/core/lc_date.h"
#include "lib/core/lc_time.h"

class ISODate : public LcDate {
 public:
  // Today's local date.
  ISODate();
  explicit ISODate(int days);
  explicit ISODate(const qvString& text);
  ISODate(const ISODate&) = default;
  ISODate& operator=(const ISODate&) = default;
  ~ISODate() = default;

 protected:
  bool parse(const qvString& text);
};

class ISOTime : public LcTime {
 public:
  // The current time of day in UTC.
  ISOTime();
  explicit ISOTime(int value);
  // A time without a zone is local time.
  explicit ISOTime(const qvString& text);
  ISOTime(const ISOTime&) = default;
  ISOTime& operator=(const ISOTime&) = default;
  ~ISOTime() = default;

 protected:
  bool parse(const qvString& text);
};
