// LcTime: printing and reading through a picture, zone fields included.
#include <cstdlib>

#include "lib/core/lc_picture.h"
#include "lib/core/lc_time.h"
#include "lib/core/lc_zones.h"
#include "lib/core/local_zone.h"

using lc_picture::Digits;
using lc_picture::ReadDigits;
using lc_picture::Step;

namespace {

// sign, hh, [":"], mm of an offset in milliseconds east of UTC.
qvString OffsetText(int32_t offset, bool colon) {
  // The sign is written first and the digits come from the absolute value, so -12600000 with a
  // colon gives "-03:30".
  qvString s;
  s = offset < 0 ? u'-' : u'+';
  const int32_t a = std::abs(offset);
  s += Digits(a / LcTime::MILLISPERHOUR, 2);
  if (colon) s += u':';
  s += Digits(a % LcTime::MILLISPERHOUR / LcTime::MILLISPERMINUTE, 2);
  return s;
}

// An index past the end reads as no match, so the parsers can probe for an optional character
// without checking the length first.
bool CharAt(const qvString& text, int index, char16_t c) {
  return index >= 0 && static_cast<uint32_t>(index) < text.Length() && text[static_cast<uint32_t>(index)] == c;
}

}  // namespace

qvString LcTime::format(const qvString& picture) const {
  if (!valid_) {
    qvString none;
    none.Empty();
    return none;
  }
  return lc_picture::Format(picture, [this](char16_t c, int count) { return subFormat(c, count); });
}

// An empty result tells lc_picture::Format that the picture does not fit, and the whole text is
// then emptied, not just this run. That is the outcome for a known letter with an unsupported
// count, such as "HHH" or "FF".
qvString LcTime::subFormat(char16_t letter, int count) const {
  qvString none;
  none.Empty();
  const bool oneOrTwo = count == 1 || count == 2;
  const int32_t hour = getHour();
  switch (letter) {
    case u'H': return oneOrTwo ? Digits(hour, count) : none;
    case u'K': return oneOrTwo ? Digits(hour + 1, count) : none;
    // Midnight and noon both read 12 here, and 13 reads 1; the k letter below leaves them at 0.
    case u'h': return oneOrTwo ? Digits(hour % 12 == 0 ? 12 : hour % 12, count) : none;
    case u'k': return oneOrTwo ? Digits(hour % 12, count) : none;
    case u'M': return oneOrTwo ? Digits(getMinute(), count) : none;
    case u'S': return oneOrTwo ? Digits(getSecond(), count) : none;
    case u'F': return count == 3 ? Digits(getMilliSecond(), 3) : none;
    case u'A':
      if (count != 1) return none;
      return hour < 12 ? names_->am : names_->pm;
    case u'Z': {
      if (count != 1) return none;
      // The table is asked only when a display offset is set, so a time shown in UTC prints plain
      // "GMT". A local zone without a row in the locale's group falls back to the form
      // "GMT+01:00".
      const int row = offset_ != 0 ? getTimeZoneName() : -1;
      if (row >= 0) {
        uint32_t n = 0;
        const LcZoneRow& r = LcZoneTable(&n)[row];
        return qvString(daylight_ == 1 ? r.daylightName : r.standardName);
      }
      qvString gmt("GMT");
      if (offset_ != 0) gmt += OffsetText(offset_, true);
      return gmt;
    }
    case u'z':
      if (!oneOrTwo) return none;
      if (offset_ == 0) return qvString("Z");
      return OffsetText(offset_, count == 2);
    // A letter without a meaning is written once however long its run is; subParse likewise
    // consumes a single character for such a run.
    default: {
      qvString once;
      once = letter;
      return once;
    }
  }
}

bool LcTime::parse(const qvString& text, const qvString& picture) {
  // -1 marks a field as not read yet. subParse relies on it to refuse a second hour, minute or
  // second in one picture, and the checks after the walk use it to find what is missing.
  for (int32_t& f : fields_) f = -1;
  zoneGiven_ = false;
  int index = 0;
  const int n = static_cast<int>(text.Length());
  const bool whole = lc_picture::Walk(picture, [&](Step step, char16_t c, int count) {
    if (step == Step::kRun) {
      index = subParse(text, index, c, count);
      return index >= 0;
    }
    if (index >= n) return false;
    // An unquoted "?" in the picture accepts any one character, while a quoted one must match
    // itself.
    if (!(step == Step::kSeparator && c == u'?') && text[static_cast<uint32_t>(index)] != c) return false;
    ++index;
    return true;
  });
  if (!whole || index != n) return false;
  // kHour12 holds 0 to 11 after an h letter, so "12:15 PM" gives 0 + 12 = 12 and "12:15 AM" gives
  // 0. Without an AM/PM text the hour stays -1 and the check below refuses the time.
  if (fields_[kHour12] >= 0 && fields_[kAmPm] >= 0) fields_[kHour] = fields_[kHour12] + 12 * fields_[kAmPm];
  if (fields_[kMilli] < 0) fields_[kMilli] = 0;
  if (fields_[kSecond] < 0) fields_[kSecond] = 0;
  // Only presence is checked here. An hour of 25 passes, and epoch then turns it into 0, the
  // invalid value.
  if (fields_[kHour] < 0 || fields_[kMinute] < 0) return false;
  if (!zoneGiven_) {
    // No zone in the text: it is today's local time, with the offset in force at that hour.
    fields_[kZone] = -LocalOffsetAt(0, 0, 0, fields_[kHour], fields_[kMinute], fields_[kSecond]) * MILLISPERSECOND;
  }
  return true;
}

int32_t LcTime::parsedValue() const {
  return epoch(fields_[kHour], fields_[kMinute], fields_[kSecond], fields_[kMilli], fields_[kZone]);
}

int LcTime::subParse(const qvString& text, int index, char16_t letter, int count) {
  const bool oneOrTwo = count == 1 || count == 2;
  int32_t v = 0;
  // A failed read leaves the field untouched and hands back -1, which stops the walk in parse.
  auto number = [&](Field field, int digits, bool exact) {
    index = ReadDigits(text, index, digits, exact, &v);
    if (index >= 0) fields_[field] = v;
    return index;
  };
  switch (letter) {
    case u'H':
    case u'K':
    case u'h':
    case u'k': {
      if (!oneOrTwo || fields_[kHour] >= 0 || fields_[kHour12] >= 0) return -1;
      // One letter takes one or two digits, two letters need exactly two, so "9" fits "H" but not
      // "HH".
      index = ReadDigits(text, index, 2, count == 2, &v);
      if (index < 0) return -1;
      if (letter == u'H') fields_[kHour] = v;
      // 24 becomes 23, while 0 becomes -1 and so counts as a missing hour in parse.
      if (letter == u'K') fields_[kHour] = v - 1;
      if (letter == u'h') fields_[kHour12] = v % 12;
      if (letter == u'k') fields_[kHour12] = v;
      return index;
    }
    case u'M': return oneOrTwo && fields_[kMinute] < 0 ? number(kMinute, 2, count == 2) : -1;
    case u'S': return oneOrTwo && fields_[kSecond] < 0 ? number(kSecond, 2, count == 2) : -1;
    case u'F': return count == 3 && fields_[kMilli] < 0 ? number(kMilli, 3, true) : -1;
    case u'A': {
      if (count != 1 || fields_[kAmPm] >= 0) return -1;
      const bool am = lc_picture::TextAt(text, index, names_->am, false);
      const bool pm = lc_picture::TextAt(text, index, names_->pm, false);
      if (!am && !pm) return -1;
      // When both texts match at this place, one begins with the other, and the longer is taken so
      // that its tail is not left over in the text.
      const bool takePm = pm && (!am || names_->pm.Length() > names_->am.Length());
      fields_[kAmPm] = takePm ? 1 : 0;
      return index + static_cast<int>((takePm ? names_->pm : names_->am).Length());
    }
    case u'Z':
      if (count != 1 || zoneGiven_) return -1;
      // Z and z share this flag, so a picture can read one zone only, and parse then leaves out
      // the local offset.
      zoneGiven_ = true;
      return parseZoneName(text, index);
    case u'z':
      if (!oneOrTwo || zoneGiven_) return -1;
      zoneGiven_ = true;
      return parseDesignator(text, index, count == 2);
    default:
      if (!CharAt(text, index, letter)) return -1;
      return index + 1;
  }
}

// "GMT", "GMT+hh:mm" or a name of the zone table.
int LcTime::parseZoneName(const qvString& text, int index) {
  if (lc_picture::TextAt(text, index, qvString("GMT"), true)) {
    index += 3;
    const bool minus = CharAt(text, index, u'-');
    if (!minus && !CharAt(text, index, u'+')) {
      fields_[kZone] = 0;
      return index;
    }
    int32_t hh = 0, mm = 0;
    index = ReadDigits(text, index + 1, 2, true, &hh);
    if (index < 0 || hh > 12 || !CharAt(text, index, u':')) return -1;
    index = ReadDigits(text, index + 1, 2, true, &mm);
    if (index < 0 || mm > 59) return -1;
    // "GMT+02:30" gives 150 minutes, or 9000000 ms, stored as -9000000 because the written time is
    // ahead of UTC.
    const int32_t size = (hh * 60 + mm) * MILLISPERMINUTE;
    fields_[kZone] = minus ? size : -size;
    return index;
  }
  uint32_t count = 0;
  const LcZoneRow* rows = LcZoneTable(&count);
  // Standard names of the whole table are tried before daylight names, and the first match wins,
  // so the row order decides between names that begin alike.
  for (int daylight = 0; daylight < 2; ++daylight) {
    for (uint32_t i = 0; i < count; ++i) {
      const qvString name(daylight ? rows[i].daylightName : rows[i].standardName);
      if (!lc_picture::TextAt(text, index, name, true)) continue;
      // A daylight name lies one hour further east: a row of 60 minutes gives -3600000 - 3600000 =
      // -7200000.
      fields_[kZone] = -rows[i].minutes * MILLISPERMINUTE - (daylight ? MILLISPERHOUR : 0);
      return index + static_cast<int>(name.Length());
    }
  }
  return -1;
}

// "Z", or [sign] hh [[":"] mm]: the ISO designators; the sign says which side of UTC the
// written time lies, so "-05:00" means five hours must be added to reach UTC.
int LcTime::parseDesignator(const qvString& text, int index, bool extended) {
  if (CharAt(text, index, u'Z') || CharAt(text, index, u'z')) {
    fields_[kZone] = 0;
    return index + 1;
  }
  int sign = 0;
  if (CharAt(text, index, u'-')) sign = 1, ++index;
  else if (CharAt(text, index, u'+')) sign = -1, ++index;
  int32_t hh = 0, mm = 0;
  index = ReadDigits(text, index, 2, true, &hh);
  if (index < 0 || hh > 12) return -1;
  // Minutes are optional in both forms. The extended one reads them only after a colon, the basic
  // one only when a digit follows, and two digits are then required. "-0530" in the basic form
  // gives 18000000 + 1800000 = 19800000.
  if (extended && CharAt(text, index, u':')) {
    index = ReadDigits(text, index + 1, 2, true, &mm);
    if (index < 0 || mm > 59) return -1;
  } else if (!extended && index + 1 < static_cast<int>(text.Length()) && text[static_cast<uint32_t>(index)] >= u'0' &&
             text[static_cast<uint32_t>(index)] <= u'9') {
    index = ReadDigits(text, index, 2, true, &mm);
    if (index < 0 || mm > 59) return -1;
  }
  fields_[kZone] = sign * (hh * MILLISPERHOUR + mm * MILLISPERMINUTE);
  return index;
}
