// LcTime: construction, the fields of a time value, local display and the zone row.
#include "lib/core/lc_time.h"

#include <chrono>
#include <cstring>

#include "lib/core/lc_date.h"
#include "lib/core/lc_locale.h"
#include "lib/core/lc_zones.h"
#include "lib/core/local_zone.h"
#include "port/clock.h"

const qvThreadSafeString& LcTime::DEFAULT_TIME_FMT() {
  static const qvThreadSafeString s("h:MM:SS A");
  return s;
}

const qvThreadSafeString& LcTime::KIVO_TIME_FMT1() {
  static const qvThreadSafeString s("HHMMSS.FFFz");
  return s;
}

const qvThreadSafeString& LcTime::KIVO_TIME_FMT2() {
  static const qvThreadSafeString s("HH:MM:SS.FFFzz");
  return s;
}

// zone is in milliseconds and is what must be added to the written time to reach UTC, so it is
// negative east of UTC. A field out of range gives 0, which setValue takes as invalid; the final 1
// keeps midnight apart from that. 08:30 written five hours west of UTC gives 30600000 + 18000000 +
// 1 = 48600001.
int32_t LcTime::epoch(int hour, int minute, int second, int ms, int zone) {
  if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 || ms < 0 || ms > 999) return 0;
  return ms + zone + second * MILLISPERSECOND + minute * MILLISPERMINUTE + hour * MILLISPERHOUR + 1;
}

LcTime::LcTime() : LcTime(qvString("")) {}

LcTime::LcTime(const qvString& locale) : locale_(locale) {
  setTimeSymbols(locale);
  const auto since = port::Now().time_since_epoch();
  const int64_t ms = std::chrono::duration_cast<std::chrono::milliseconds>(since).count();
  const int64_t ofDay = (ms % MILLISPERDAY + MILLISPERDAY) % MILLISPERDAY;
  setValue(static_cast<int32_t>(ofDay) + 1);
}

LcTime::LcTime(int32_t value, const qvString& locale) : locale_(locale) {
  setTimeSymbols(locale);
  setValue(value % MILLISPERDAY);
}

// When parse refuses the text, setValue is not called and the member defaults stand: value 0 and
// not valid.
LcTime::LcTime(const qvString& text, const qvString& picture, const qvString& locale) : locale_(locale) {
  setTimeSymbols(locale);
  qvString trimmed(text);
  trimmed.TrimStart();
  trimmed.Trim();
  if (parse(trimmed, picture)) setValue(parsedValue());
}

void LcTime::setTimeSymbols(const qvString& locale) { names_ = &LcLocaleNames(locale); }

// setValue puts the offset back to 0, so this has to be called after the value is set. daylight_
// is kept for subFormat, which picks the zone name by it.
void LcTime::setLocalTime() {
  const LocalZone z = CurrentLocalZone();
  daylight_ = z.daylightNow;
  offset_ = (z.standardEast + (z.daylightNow ? 3600 : 0)) * MILLISPERSECOND;
}

// Floor remainders, so that a value before midnight UTC reads as the previous day's time.
int32_t LcTime::shownMillis() const {
  // Takes off the 1 that value_ carries. Midnight UTC shown five hours west is 1 - 18000000 - 1 =
  // -18000000, which wraps to 68400000, or 19:00.
  const int64_t t = int64_t{getMillis()} - 1;
  return static_cast<int32_t>((t % MILLISPERDAY + MILLISPERDAY) % MILLISPERDAY);
}

int32_t LcTime::getHour() const { return valid_ ? shownMillis() / MILLISPERHOUR : -1; }
int32_t LcTime::getMinute() const { return valid_ ? shownMillis() % MILLISPERHOUR / MILLISPERMINUTE : -1; }
int32_t LcTime::getSecond() const { return valid_ ? shownMillis() % MILLISPERMINUTE / MILLISPERSECOND : -1; }
int32_t LcTime::getMilliSecond() const { return valid_ ? shownMillis() % MILLISPERSECOND : -1; }

int LcTime::getTimeZoneName() const {
  const char* name = LcLocale(locale_).getName();
  uint32_t count = 0;
  const LcZoneRow* rows = LcZoneTable(&count);
  uint32_t i = 0;
  while (i < count && !(rows[i].locale && std::strcmp(rows[i].locale, name) == 0)) ++i;
  if (i == count) return -1;
  const LocalZone z = CurrentLocalZone();
  const int32_t westMinutes = -z.standardEast / 60;
  // The locale's group starts at the row that names it and runs on through rows without a locale.
  // The sum is 0 when the standard offsets agree: 3600 seconds east gives -60, which matches a row
  // of 60 minutes.
  for (uint32_t j = i; j < count && (j == i || !rows[j].locale); ++j) {
    if (rows[j].minutes + westMinutes == 0 && rows[j].daylight == z.observesDaylight) return static_cast<int>(j);
  }
  return -1;
}

qvString LcTime::getLocalTimeFormat(int style, const qvString& locale) {
  return LcDate::getLocalDateFormat(style, locale);
}
