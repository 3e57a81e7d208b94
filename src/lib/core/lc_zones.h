// The zone table of LcTime's Z letter.
#pragma once

#include <cstdint>

struct LcZoneRow {
  const char* locale;  // on the first row of a locale's group, else none
  int32_t minutes;     // standard time east of UTC
  int32_t daylight;    // 1: the zone keeps daylight saving
  const char* standardName;
  const char* daylightName;
};

const LcZoneRow* LcZoneTable(uint32_t* count);
