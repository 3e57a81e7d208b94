// The month and weekday names and the AM/PM texts of a locale, read from the C library's
// locale data (nl_langinfo_l) and converted from the locale's code set.
#pragma once

#include <locale.h>

#include "lib/core/qvstring.h"

struct LcNames {
  qvThreadSafeString shortMonths[12];  // January first
  qvThreadSafeString months[12];
  qvThreadSafeString shortDays[7];  // Sunday first
  qvThreadSafeString days[7];
  qvThreadSafeString am, pm;  // never empty: "AM" and "PM" stand in
};

// The names of the locale's entry (LcLocale); those of the C locale when it is not
// installed. The tables live as long as the library.
const LcNames& LcLocaleNames(const qvString& locale);
// Text of the locale's data (nl_langinfo_l) decoded from the locale's code set.
qvString LcDecodedLocaleText(const char* bytes, locale_t loc);
