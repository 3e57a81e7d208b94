// LcTime: a time of day as milliseconds after midnight UTC plus 1 (0: invalid), printed
// and parsed through pictures. The display offset is added when the fields are read: 0
// shows UTC, setLocalTime shows the process's local time. A zone correction from the
// parsed text may put the value before midnight or past one day; the fields then read as
// the time of day of the neighbouring day.
//
// Time letters: H/HH hour 0-23, K/KK 1-24, h/hh 1-12, k/kk 0-11, M/MM minute, S/SS second,
// FFF milliseconds, A the AM/PM text, Z a zone name or GMT+hh:mm, z and zz the ISO zone
// designators (basic, extended).
#pragma once

#include <cstdint>

#include "lib/core/lc_names.h"
#include "lib/core/qvstring.h"

class LcTime {
 public:
  static const qvThreadSafeString& DEFAULT_TIME_FMT();  // "h:MM:SS A"
  static const qvThreadSafeString& KIVO_TIME_FMT1();    // "HHMMSS.FFFz"
  static const qvThreadSafeString& KIVO_TIME_FMT2();    // "HH:MM:SS.FFFzz"
  static constexpr int32_t MILLISPERSECOND = 1000;
  static constexpr int32_t MILLISPERMINUTE = 60000;
  static constexpr int32_t MILLISPERHOUR = 3600000;
  static constexpr int32_t MILLISPERDAY = 86400000;

  // The current time of day in UTC.
  LcTime();
  explicit LcTime(const qvString& locale);
  // value modulo one day.
  LcTime(int32_t value, const qvString& locale);
  // The text, trimmed, read with the picture; a text without a zone is local time.
  LcTime(const qvString& text, const qvString& picture, const qvString& locale);
  LcTime(const LcTime&) = default;
  LcTime& operator=(const LcTime&) = default;
  ~LcTime() = default;

  bool isValid() const { return valid_; }
  int32_t value() const { return value_; }
  int32_t displayOffset() const { return offset_; }
  // Shows the process's local time (its standard offset, one hour more in daylight saving).
  void setLocalTime();
  int32_t getMillis() const { return valid_ ? value_ + offset_ : 0; }
  int32_t getHour() const;
  int32_t getMinute() const;
  int32_t getSecond() const;
  int32_t getMilliSecond() const;

  qvString format(const qvString& picture) const;
  qvString toString() const { return format(DEFAULT_TIME_FMT()); }

  static int32_t epoch(int hour, int minute, int second, int ms, int zone);
  // The operating system's time picture of a style (0 to 4) for a locale.
  static qvString getTimeFormat(int style, const qvString& locale);
  static qvString getLocalTimeFormat(int style, const qvString& locale);

 protected:
  bool parse(const qvString& text, const qvString& picture);
  int subParse(const qvString& text, int index, char16_t letter, int count);
  qvString subFormat(char16_t letter, int count) const;
  void setTimeSymbols(const qvString& locale);
  void setValue(int32_t value) {
    value_ = value;
    valid_ = value != 0;
    offset_ = 0;
  }
  // The parse fields: the time of the text once parse succeeded.
  int32_t parsedValue() const;
  // The ISO zone designators (z basic, zz extended) at index; the new index or -1.
  int parseDesignator(const qvString& text, int index, bool extended);

  enum Field { kHour12, kHour, kMinute, kSecond, kMilli, kAmPm, kZone, kFields };
  int32_t fields_[kFields] = {-1, -1, -1, -1, -1, -1, -1};
  bool zoneGiven_ = false;
  qvString locale_;

 private:
  // The zone-table row of the locale for the process's zone, or -1.
  int getTimeZoneName() const;
  // The time of day (0 to one day less 1 ms) that the fields show.
  int32_t shownMillis() const;
  int parseZoneName(const qvString& text, int index);

  int32_t value_ = 0;
  int32_t offset_ = 0;
  int32_t daylight_ = 0;
  bool valid_ = false;
  const LcNames* names_ = nullptr;
};
