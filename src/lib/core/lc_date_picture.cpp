// LcDate: printing and reading through a picture, letter run by letter run.
#include "lib/core/lc_date.h"
#include "lib/core/lc_picture.h"

using lc_picture::Digits;
using lc_picture::ReadDigits;
using lc_picture::Step;

// Writes a date as text and reads text into date fields, with the same picture letters in both
// directions. For output, lc_picture::Format calls subFormat with a letter and its run length. For
// input, lc_picture::Walk calls back with steps: parse compares literal characters itself and lets
// subParse, helped by matchName for names, consume a field and return the next index, or -1 on
// failure. The reading methods share fields_, where numbers are left as read, and valid_ is not
// changed by them. An invalid date prints as an empty string.
qvString LcDate::format(const qvString& picture) const {
  if (!valid_) {
    qvString none;
    none.Empty();
    return none;
  }
  return lc_picture::Format(picture, [this](char16_t c, int count) { return subFormat(c, count); });
}

qvString LcDate::subFormat(char16_t letter, int count) const {
  qvString none;
  none.Empty();
  switch (letter) {
    case u'D':
      if (count == 1 || count == 2) return Digits(getMonthDay(), count);
      return none;
    case u'M':
      if (count == 1 || count == 2) return Digits(getMonth(), count);
      // Months count from 1 and the table from 0: month 3 reads shortMonths[2].
      if (count == 3) return names_->shortMonths[getMonth() - 1];
      if (count == 4) return names_->months[getMonth() - 1];
      return none;
    case u'Y':
      if (count == 2) return Digits(getYear() % 100, 2);
      if (count == 4) return Digits(getYear(), 4);
      return none;
    case u'E':
      if (count == 1) return Digits(getWeekDay(), 1);
      if (count == 3) return names_->shortDays[getWeekDay() - 1];
      if (count == 4) return names_->days[getWeekDay() - 1];
      return none;
    case u'J':
      if (count == 1 || count == 3) return Digits(getYearDay(), count);
      return none;
    default: {
      // A letter without a meaning prints once whatever its run length, which matches subParse,
      // where such a run consumes one character.
      qvString once;
      once = letter;
      return once;
    }
  }
}

bool LcDate::parse(const qvString& text, const qvString& picture) {
  // -1 marks a field as not read yet. subParse relies on it to refuse a second run for the same
  // field, so the reset must come before the walk.
  for (int32_t& f : fields_) f = -1;
  int index = 0;
  const int n = static_cast<int>(text.Length());
  const bool whole = lc_picture::Walk(picture, [&](Step step, char16_t c, int count) {
    if (step == Step::kRun) {
      index = subParse(text, index, c, count);
      return index >= 0;
    }
    if (index >= n) return false;
    // A separator "?" accepts whichever character stands there; a "?" from another kind of step
    // must match itself.
    if (!(step == Step::kSeparator && c == u'?') && text[static_cast<uint32_t>(index)] != c) return false;
    ++index;
    return true;
  });
  if (!whole || index != n) return false;
  // A year is needed, plus either the day of the year or both month and day. A weekday may be read
  // but does not count, so "MM/DD" fails even when the text matches.
  return fields_[kYear] >= 0 && (fields_[kYearDay] >= 0 || (fields_[kMonthDay] >= 0 && fields_[kMonth] >= 0));
}

// The longest of the names found at index; its position (1-based) goes in the field.
int LcDate::matchName(const qvString& text, int index, const qvThreadSafeString* names, int count, int field) {
  int best = -1;
  uint32_t bestLength = 0;
  for (int i = 0; i < count; ++i) {
    // The strict comparison skips empty names and keeps the first of equally long ones.
    if (names[i].Length() > bestLength && lc_picture::TextAt(text, index, names[i], false)) {
      best = i;
      bestLength = names[i].Length();
    }
  }
  if (best < 0) return -1;
  fields_[field] = best + 1;
  return index + static_cast<int>(bestLength);
}

int LcDate::subParse(const qvString& text, int index, char16_t letter, int count) {
  int32_t v = 0;
  switch (letter) {
    case u'D':
      if ((count != 1 && count != 2) || fields_[kMonthDay] >= 0 || fields_[kYearDay] >= 0) return -1;
      index = ReadDigits(text, index, 2, count == 2, &v);
      if (index >= 0) fields_[kMonthDay] = v;
      return index;
    case u'M':
      if (fields_[kMonth] >= 0 || fields_[kYearDay] >= 0) return -1;
      if (count == 3) return matchName(text, index, names_->shortMonths, 12, kMonth);
      if (count == 4) return matchName(text, index, names_->months, 12, kMonth);
      if (count != 1 && count != 2) return -1;
      index = ReadDigits(text, index, 2, count == 2, &v);
      if (index >= 0) fields_[kMonth] = v;
      return index;
    case u'Y':
      if ((count != 2 && count != 4) || fields_[kYear] >= 0) return -1;
      index = ReadDigits(text, index, count, true, &v);
      if (index >= 0) fields_[kYear] = v;
      return index;
    case u'E':
      if (fields_[kWeekDay] >= 0) return -1;
      if (count == 3) return matchName(text, index, names_->shortDays, 7, kWeekDay);
      if (count == 4) return matchName(text, index, names_->days, 7, kWeekDay);
      if (count != 1) return -1;
      index = ReadDigits(text, index, 2, false, &v);
      if (index >= 0) fields_[kWeekDay] = v;
      return index;
    case u'J':
      // The day of the year excludes month and day; the D and M cases make the same test, so the
      // order in the picture does not matter.
      if ((count != 1 && count != 3) || fields_[kYearDay] >= 0 || fields_[kMonthDay] >= 0 || fields_[kMonth] >= 0) {
        return -1;
      }
      index = ReadDigits(text, index, 3, count == 3, &v);
      if (index >= 0) fields_[kYearDay] = v;
      return index;
    default:
      // Any other letter stands for itself, once.
      if (index >= static_cast<int>(text.Length()) || text[static_cast<uint32_t>(index)] != letter) return -1;
      return index + 1;
  }
}
