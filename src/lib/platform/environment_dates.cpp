// The environment's dates go through the user's default locale (the core's locale dates).
#include "lib/core/locale_dates.h"
#include "lib/platform/environment.h"

qvDate qvEnvironment::StringToDate(const qvString& text) { return QvLocaleStringToDate(text); }
// The short date form, as the environment's callers show dates.
qvString qvEnvironment::DateToString(const qvDate& date) { return QvLocaleDateToString(date, 1); }
int32_t qvEnvironment::TimeZoneOffset() const { return QvTimeZoneBias(); }
