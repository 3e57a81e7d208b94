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
// The offset east of UTC, in seconds, in force at a local wall-clock time: the standard
// offset, plus the daylight saving of that date and hour where the zone has it then. A day
// of 0 stands for today's local date (port::Now).
int32_t LocalOffsetAt(int year, int month, int day, int hour, int minute, int second);
