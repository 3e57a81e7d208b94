// qvTime: a time of day to the millisecond, held as the decimal number HHMMSSmmm so that
// comparing the packed values orders the times. Adding and subtracting carry whole days,
// which the caller passes on to a date.
#pragma once

#include <cstdint>
#include <ctime>

#include "lib/core/qvstring.h"

class qvStreamFile;

class qvTime {
 public:
  // 0 to 3: 24-hour layouts (digits only, with milliseconds, seconds, minutes); 4 to 6 the
  // same with the AM/PM text; any other value prints the packed number.
  using qvTimeFmt = int;

  // The current local time.
  qvTime();
  qvTime(const qvTime&) = default;
  // Midnight, then Parse; a text that does not parse leaves midnight.
  explicit qvTime(const qvString& text);
  qvTime(int32_t hour, int32_t minute, int32_t second, int32_t ms);
  // A C-library time value, broken down as local time (local non-zero) or UTC.
  qvTime(time_t time, int local);
  qvTime& operator=(const qvTime&) = default;

  int32_t Hour() const { return value_ / 10000000; }
  int32_t Minute() const { return value_ % 10000000 / 100000; }
  int32_t Second() const { return value_ % 100000 / 1000; }
  int32_t Millisec() const { return value_ % 1000; }
  int32_t TotalSeconds() const { return Hour() * 3600 + Minute() * 60 + Second(); }
  int32_t Packed() const { return value_; }

  void Set(int32_t hour, int32_t minute, int32_t second, int32_t ms);
  void Set(time_t time, int local);
  void CurrentTime(int local);

  int Compare(const qvTime& o) const { return value_ < o.value_ ? -1 : value_ > o.value_ ? 1 : 0; }
  bool operator==(const qvTime& o) const { return value_ == o.value_; }
  bool operator!=(const qvTime& o) const { return value_ != o.value_; }
  bool operator<(const qvTime& o) const { return value_ < o.value_; }
  bool operator<=(const qvTime& o) const { return value_ <= o.value_; }
  bool operator>(const qvTime& o) const { return value_ > o.value_; }
  bool operator>=(const qvTime& o) const { return value_ >= o.value_; }

  // 1 when the text was read (the time is then Set, raising for impossible values); 0 when
  // a number in it cannot be read, the time unchanged.
  int Parse(const qvString& text);
  qvString Format(qvTimeFmt fmt) const;

  // The whole days carried (Add) or borrowed (Subtract); amounts are never negative.
  int32_t Add(int32_t hours, int32_t minutes, int32_t seconds, int32_t ms);
  int32_t Subtract(int32_t hours, int32_t minutes, int32_t seconds, int32_t ms);
  // Compare(other); the outputs hold the later time less the earlier one.
  int Difference(const qvTime& other, int32_t& hours, int32_t& minutes, int32_t& seconds, int32_t& ms) const;

  static int32_t GetMinimumInterval() { return 1000; }

  // One record: version 1, then the packed value (4 bytes); a value that is no time of day
  // raises the range errors when read.
  void Serialize(qvStreamFile* s, unsigned long flags) const;
  void Deserialize(qvStreamFile* s);

 private:
  static void CheckAmounts(int32_t hours, int32_t minutes, int32_t seconds, int32_t ms);

  int32_t value_ = 0;
};
