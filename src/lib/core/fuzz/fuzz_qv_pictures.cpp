// Random pictures and texts through LcDate and LcTime parsing and formatting: no read
// outside the text, and every date that parses prints and reads back to the same day.
#include <cstddef>
#include <cstdint>
#include <string>

#include "lib/core/lc_date.h"
#include "lib/core/lc_time.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::u16string units;
  for (size_t i = 0; i + 1 < size; i += 2) units += static_cast<char16_t>(data[i] | data[i + 1] << 8);
  // The picture, a zero unit, then the text.
  const size_t cut = units.find(u'\0');
  const std::u16string pictureUnits = units.substr(0, cut);
  const std::u16string textUnits = cut == std::u16string::npos ? u"" : units.substr(cut + 1);
  const qvString picture(pictureUnits.c_str(), static_cast<uint32_t>(pictureUnits.size()));
  const qvString text(textUnits.c_str(), static_cast<uint32_t>(textUnits.size()));
  const qvString locale(size % 2 ? "C" : "en-us");

  const LcDate d(text, picture, locale, static_cast<int>(size % 100));
  if (d.isValid()) {
    if (d.dayNumber() <= 0 || d.getMonth() < 1 || d.getMonth() > 12) __builtin_trap();
    const LcDate back(d.format(LcDate::KIVO_DATE_FMT2()), LcDate::KIVO_DATE_FMT2(), locale, 30);
    if (back.dayNumber() != d.dayNumber()) __builtin_trap();
  }
  (void)LcDate(37075, locale, 30).format(picture);

  const LcTime t(text, picture, locale);
  if (t.isValid()) {
    // A zone correction moves the value by at most 13 hours either way.
    if (t.value() < -13 * LcTime::MILLISPERHOUR || t.value() > LcTime::MILLISPERDAY + 13 * LcTime::MILLISPERHOUR) {
      __builtin_trap();
    }
    if (t.getHour() < 0 || t.getHour() > 23 || t.getMinute() > 59 || t.getSecond() > 59) __builtin_trap();
  }
  (void)LcTime(LcTime::epoch(13, 5, 9, 7, 0), locale).format(picture);
  return 0;
}
