// Random texts through ISODate, ISOTime and qvDate::Parse in every format: nothing is
// raised and a date that parses is a real date.
#include <cstddef>
#include <cstdint>
#include <string>

#include "lib/core/iso_date.h"
#include "lib/core/qvdate.h"
#include "lib/core/qvexception.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::u16string units;
  for (size_t i = 0; i + 1 < size; i += 2) units += static_cast<char16_t>(data[i] | data[i + 1] << 8);
  if (size % 2) units += static_cast<char16_t>(data[size - 1]);
  const qvString text(units.c_str(), static_cast<uint32_t>(units.size()));

  const ISODate isoDate(text);
  if (isoDate.isValid() && isoDate.format(LcDate::KIVO_DATE_FMT2()).Length() != 10) __builtin_trap();
  const ISOTime isoTime(text);
  if (isoTime.isValid() && isoTime.format(LcTime::KIVO_TIME_FMT2()).IsEmpty()) __builtin_trap();

  for (const char* locale : {"C", "ja", "ko"}) {
    for (int fmt = -1; fmt <= 32; ++fmt) {
      // The system's formats (28, 30) look at locale data; the C locale's is enough here.
      qvDate d(2001, 7, 4);
      d.Locale(qvString(locale));
      d.CenturySplit(static_cast<int32_t>(size % 100));
      try {
        if (d.Parse(text, fmt) && (d.Month() < 1 || d.Month() > 12 || d.Day() < 1 ||
                                   d.Day() > qvDate::DaysInMonth(d.Year(), d.Month()))) {
          __builtin_trap();
        }
      } catch (const qvExFull&) {
        __builtin_trap();  // parsing refuses by its result
      }
    }
  }
  return 0;
}
