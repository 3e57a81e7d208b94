// The local zone's standard offset and daylight flags.
#include "lib/core/local_zone.h"

#include "port/clock.h"

LocalZone LocalZoneAt(time_t t) {
  LocalZone z;
  // TZ may have changed since the last call; localtime_r alone need not notice.
  tzset();
  std::tm local{};
  if (!localtime_r(&t, &local)) return z;
  z.daylightNow = local.tm_isdst > 0;
  z.standardEast = static_cast<int32_t>(local.tm_gmtoff) - (z.daylightNow ? 3600 : 0);
  // Daylight saving is in force in either January or July of any zone that has it.
  z.observesDaylight = z.daylightNow;
  for (int month : {0, 6}) {
    std::tm probe{};
    probe.tm_year = local.tm_year;
    probe.tm_mon = month;
    probe.tm_mday = 15;
    probe.tm_hour = 12;
    probe.tm_isdst = -1;
    const time_t at = mktime(&probe);
    std::tm back{};
    if (at != -1 && localtime_r(&at, &back) && back.tm_isdst > 0) z.observesDaylight = 1;
  }
  return z;
}

LocalZone CurrentLocalZone() { return LocalZoneAt(port::Clock::to_time_t(port::Now())); }

int32_t LocalOffsetAt(int year, int month, int day, int hour, int minute, int second) {
  tzset();
  if (day <= 0) {
    const std::tm today = port::LocalTime(port::Now());
    year = today.tm_year + 1900;
    month = today.tm_mon + 1;
    day = today.tm_mday;
  }
  std::tm wall{};
  wall.tm_year = year - 1900;
  wall.tm_mon = month - 1;
  wall.tm_mday = day;
  wall.tm_hour = hour;
  wall.tm_min = minute;
  wall.tm_sec = second;
  wall.tm_isdst = -1;  // the C library decides from the zone's rules for that moment
  const time_t at = mktime(&wall);
  std::tm local{};
  if (at == -1 || !localtime_r(&at, &local)) {
    const LocalZone z = CurrentLocalZone();
    return z.standardEast + (z.daylightNow ? 3600 : 0);
  }
  return static_cast<int32_t>(local.tm_gmtoff);
}
