// The user-default locale's date conversions and the zone bias.
#include "lib/core/locale_dates.h"

#include <langinfo.h>

#include <ctime>

#include "lib/core/lc_date.h"
#include "lib/core/lc_locale.h"
#include "lib/core/lc_names.h"
#include "lib/core/qvexception.h"
#include "lib/core/qvformat.h"

namespace {

constexpr uint16_t kBadLocaleDate = 17188;
// The first year an MS-DOS date can hold; the conversion has always refused earlier ones.
constexpr int32_t kFirstYear = 1980;

}  // namespace

qvDate QvLocaleStringToDate(const qvString& text) {
  const LcLocale user = LcLocale::UserDefault();
  const qvString name(user.getName());
  const qvString pictures[3] = {LcDate::getDateFormat(1, name), LcDate::getDateFormat(3, name),
                                LcDate::KIVO_DATE_FMT2()};
  for (const qvString& picture : pictures) {
    const LcDate d(text, picture, name, LcDate::DEFAULT_CENTURY_SPLIT);
    if (!d.isValid()) continue;
    if (d.getYear() < kFirstYear) break;
    return qvDate(d.getYear(), d.getMonth(), d.getMonthDay());
  }
  QvExThrow(qvFormat(kBadLocaleDate, text));
}

qvString QvLocaleDateToString(const qvDate& date, int) {
  std::tm parts{};
  parts.tm_year = date.Year() - 1900;
  parts.tm_mon = date.Month() - 1;
  parts.tm_mday = date.Day();
  // The weekday and day of the year for formats that name them.
  std::tm copy = parts;
  copy.tm_hour = 12;
  copy.tm_isdst = -1;
  if (timegm(&copy) != -1) {
    parts.tm_wday = copy.tm_wday;
    parts.tm_yday = copy.tm_yday;
  }
  const locale_t loc = LcLocale::UserDefault().Handle();
  char buffer[1000];
  const size_t n = strftime_l(buffer, sizeof buffer, "%x", &parts, loc);
  buffer[n] = 0;
  return LcDecodedLocaleText(buffer, loc);
}

int QvTimeZoneBias() {
  tzset();
  return static_cast<int>(timezone / 60);
}
