// The ISO 8601 grammar of dates and times, read field by field with the picture letters
// of LcDate (Y, M, D) and LcTime (H, M, S, F, z, zz).
#include "lib/core/iso_date.h"

#include <clocale>

#include "lib/core/local_zone.h"

namespace {

// The part of a date-time text before (date) or after (time) the first "T", trimmed.
qvString IsoPart(const qvString& text, bool datePart) {
  uint32_t at = 0;
  qvString part(text);
  if (text.FindCase(qvString(u"T"), at)) {
    part = datePart ? text.Substring(0, at) : text.Substring(at + 1, text.Length() - at - 1);
  }
  part.TrimStart();
  part.Trim();
  return part;
}

bool At(const qvString& text, int index, char16_t c) {
  return index >= 0 && static_cast<uint32_t>(index) < text.Length() && text[static_cast<uint32_t>(index)] == c;
}

qvString ProcessTimeLocale() {
  const char* name = std::setlocale(LC_TIME, nullptr);
  return qvString(name ? name : "C");
}

}  // namespace

ISODate::ISODate() : LcDate(ProcessTimeLocale(), 30) {}

ISODate::ISODate(int days) : LcDate(days, qvString("C"), 30) {}

ISODate::ISODate(const qvString& text) : LcDate(0, qvString("C"), 30) {
  if (!parse(IsoPart(text, true))) return;
  setDays(epoch(fields_[kMonthDay], fields_[kMonth], fields_[kYear]));
}

bool ISODate::parse(const qvString& text) {
  for (int32_t& f : fields_) f = -1;
  uint32_t at = 0;
  const bool extended = text.CharInString(u'-', at, 0) != 0;
  const int n = static_cast<int>(text.Length());
  if (n < 4 || subParse(text, 0, u'Y', 4) != 4) return false;
  fields_[kMonth] = fields_[kMonthDay] = 1;
  if (n == 4) return true;
  int index = 4;
  if (extended && !At(text, index++, u'-')) return false;
  fields_[kMonth] = -1;
  index = subParse(text, index, u'M', 2);
  if (index < 0) return false;
  if (index == n) return true;
  if (extended && !At(text, index++, u'-')) return false;
  fields_[kMonthDay] = -1;
  index = subParse(text, index, u'D', 2);
  return index == n;
}

ISOTime::ISOTime() : LcTime(qvString("C")) {}

ISOTime::ISOTime(int value) : LcTime(value, qvString("C")) {}

ISOTime::ISOTime(const qvString& text) : LcTime(0, qvString("C")) {
  if (!parse(IsoPart(text, false))) return;
  if (!zoneGiven_) {
    // No zone: the text is local time, with the offset in force on its date (today when
    // the text has none) at that hour, so a winter time keeps its winter offset in summer.
    uint32_t at = 0;
    const ISODate date(text.FindCase(qvString(u"T"), at) ? text : qvString(u""));
    const bool dated = date.isValid();
    fields_[kZone] = -LocalOffsetAt(dated ? date.getYear() : 0, dated ? date.getMonth() : 0,
                                    dated ? date.getMonthDay() : 0, fields_[kHour], fields_[kMinute],
                                    fields_[kSecond]) *
                     MILLISPERSECOND;
  }
  locale_ = qvString("en-us");
  setValue(parsedValue());
}

bool ISOTime::parse(const qvString& text) {
  for (int32_t& f : fields_) f = -1;
  zoneGiven_ = false;
  uint32_t at = 0;
  const bool extended = text.CharInString(u':', at, 0) != 0;
  const int n = static_cast<int>(text.Length());
  fields_[kMinute] = fields_[kSecond] = fields_[kMilli] = 0;
  if (n < 2) return false;
  int index = subParse(text, 0, u'H', 2);
  if (index < 0) return false;
  if (index == n) return true;
  // The minutes and seconds, each after a colon in the extended form.
  for (Field f : {kMinute, kSecond}) {
    if (extended && !At(text, index++, u':')) return false;
    fields_[f] = -1;
    index = subParse(text, index, f == kMinute ? u'M' : u'S', 2);
    if (index < 0) return false;
    if (index == n) return true;
  }
  if (At(text, index, u'.')) {
    fields_[kMilli] = -1;
    index = subParse(text, index + 1, u'F', 3);
    if (index < 0) return false;
    if (index == n) return true;
  }
  zoneGiven_ = true;
  index = parseDesignator(text, index, extended);
  return index == n;
}
