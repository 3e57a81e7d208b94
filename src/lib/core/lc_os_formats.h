// The operating system's date and time pictures of a locale, as LcDate::getDateFormat and
// LcTime::getTimeFormat collect them: the C library's strftime formats of the locale
// (D_FMT, the date part of _DATE_FMT, T_FMT, T_FMT_AMPM) are written in the system
// picture letters (dd, MMM, yyyy, HH, mm, ss, tt), sorted into four slots and the chosen
// one converted into the picture letters of LcDate and LcTime.
#pragma once

#include <vector>

#include "lib/core/qvstring.h"

namespace lc_os {

// A strftime format in system picture letters ("%d/%m/%Y" -> "dd/MM/yyyy"); conversions
// without a letter are left out, text with letters is quoted.
qvString FromStrftime(const qvString& format);
// The date part of a date-and-time strftime format: time and zone conversions and the text
// between them go.
qvString DatePart(const qvString& format);
// A system picture in LcDate/LcTime letters ("dddd, MMMM d, yyyy" -> "EEEE, MMMM D, YYYY").
qvString ConvertPicture(const qvString& system);

// Slots 1 to 4 (index 0 unused): the short pictures fill 1 and 2, the long ones 3 and 4.
struct Slots {
  qvString slot[5];
};
Slots DateSlots(const std::vector<qvString>& shortPictures, const std::vector<qvString>& longPictures);
Slots TimeSlots(const std::vector<qvString>& pictures);
// The style's slot, falling back to lower slots and finally to the default; converted.
qvString Choose(const Slots& slots, int style, const qvString& locale, const qvString& fallback);

}  // namespace lc_os
