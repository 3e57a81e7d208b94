// The process's local time zone as the date and time classes need it: its standard
// offset and whether daylight saving is in force now, read from the C library's broken-down
// local time of the present moment (port::Now, which tests can pin).
#pragma once

#include <cstdint>
#include <ctime>

struct LocalZone {
  int32_t standardEast = 0;  // seconds east of UTC, daylight saving left out
  int daylightNow = 0;       // daylight saving is in force at the moment
  int observesDaylight = 0;  // the zone has daylight saving at some time of this year
};

LocalZone CurrentLocalZone();
// The same for a given moment.
LocalZone LocalZoneAt(time_t t);
