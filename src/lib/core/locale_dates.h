// Dates through the user's default locale (the one the environment names), for the
// environment's StringToDate, DateToString and TimeZoneOffset.
#pragma once

#include "lib/core/qvdate.h"
#include "lib/core/qvstring.h"

// The text read with the locale's short date picture, then its long one, then
// "YYYY-MM-DD"; raises 17188 (with the text) when none reads it or the date lies before
// 1980.
qvDate QvLocaleStringToDate(const qvString& text);
// The date in the locale's short date format (strftime's %x); flag is kept for callers
// that ask for the long form, which this platform writes the same.
qvString QvLocaleDateToString(const qvDate& date, int flag);
// Minutes to add to local standard time to reach UTC (west of UTC is positive).
int QvTimeZoneBias();
