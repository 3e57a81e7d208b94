// qvDate: the numbered formats, parsing, names and the Japanese era calendar.
#include <array>

#include "lib/core/lc_date.h"
#include "lib/core/lc_picture.h"
#include "lib/core/qvdate.h"

namespace {

// The pictures of the formats 1 to 31; 25 (the era calendar) and the system's formats 28
// and 30 have none here.
const char16_t* const kPictures[32] = {
    nullptr,
    u"YYMMDD",                   // 1
    u"MM/DD/YY",                 // 2
    u"MM-DD-YY",                 // 3
    u"MMM D, YYYY",              // 4
    u"MMMM D, YYYY",             // 5
    u"D MMM YY",                 // 6
    u"D MMM YYYY",               // 7
    u"DD/MM/YY",                 // 8
    u"DD-MM-YY",                 // 9
    u"MMM D, YYYY",              // 10, French names from here to 14
    u"MMMM D, YYYY",             // 11
    u"D MMM YY",                 // 12
    u"D MMM YYYY",               // 13
    u"D MMMM YYYY",              // 14
    u"YY/MM/DD",                 // 15
    u"MM.DD.YY",                 // 16
    u"DD.MM.YY",                 // 17
    u"YY.MM.DD",                 // 18
    u"DD.MM.YYYY",               // 19
    u"MM/DD/YYYY",               // 20
    u"YYYY-MM-DD",               // 21
    u"MMDDYYYY",                 // 22
    u"MMDDYY",                   // 23
    u"YYYY'年'MM'月'DD'日'",     // 24
    u"",                         // 25
    u"YYYY'년'MM'월'DD'일'",     // 26
    u"EEEE MMMM D, YYYY",        // 27
    u"",                         // 28
    u"DD/MM/YYYY",               // 29
    u"",                         // 30
    u"YYYY/MM/DD",               // 31
};

// Numbers outside 1 to 31 share slot 0, which stays as it was constructed, so callers may pass a
// number they have not checked. The result is a reference into the static table and stays valid
// until the program ends.
const qvThreadSafeString& Picture(int fmt) {
  // Built once on first use and kept: the strings are shared by every thread.
  static const std::array<qvThreadSafeString, 32> table = [] {
    std::array<qvThreadSafeString, 32> t;
    // The loop starts at 1 because kPictures[0] is a null pointer and must not be assigned to a
    // string.
    for (int i = 1; i < 32; ++i) t[static_cast<size_t>(i)] = kPictures[i];
    return t;
  }();
  return table[fmt >= 1 && fmt <= 31 ? static_cast<size_t>(fmt) : 0];
}

// A start is packed as year * 10000 + month * 100 + day, the same form as date_, so a plain
// integer comparison puts a date before or after it.
struct Era {
  int32_t start;  // YYYYMMDD
  const char16_t* name;
};

// At most ten entries are searched; a start of 0 ends the table.
constexpr Era kEras[10] = {
    {18680908, u"明治"}, {19120730, u"大正"}, {19261225, u"昭和"}, {19890108, u"平成"}, {20190501, u"令和"},
};

bool IsJapanese(const qvString& l) {
  return l == qvDate::msJaLocale() || l == qvDate::msJpnLocale() || l == qvDate::msJajaLocale();
}

bool IsKorean(const qvString& l) { return l == qvDate::msKoLocale() || l == qvDate::msKorLocale(); }

// A number of at most nine digits, the whole text.
bool SmallNumber(const qvString& text, int32_t* value) {
  // Nine digits reach 999999999 at most, which fits an int32_t; a tenth digit could overflow it.
  if (text.IsEmpty() || text.Length() > 9 || !text.Digits()) return false;
  return text.Number(value) != 0;
}

}  // namespace

// An unknown number leaves picture empty and usedLocale untouched. Format and Parse handle 25
// before they come here, since its table entry is empty.
void qvDate::MapDateFormat(qvDateFmt fmt, qvString& picture, const qvString& locale, qvString& usedLocale) {
  picture.Empty();
  if (fmt <= 0 || fmt >= 32) return;
  // Without a Korean locale, 26 falls back to 24, which has the same layout with the other year,
  // month and day signs.
  if (fmt == 26 && !IsKorean(locale)) fmt = 24;
  if (fmt == 28 || fmt == 30) {
    usedLocale = locale;
    picture = LcDate::getDateFormat(fmt == 28 ? 0 : 1, locale);
    return;
  }
  // Formats 10 to 14 need the French locale because their pictures alone do not say so: 10 has the
  // same picture as 4, and only the locale changes the month name.
  usedLocale = fmt >= 10 && fmt <= 14 ? qvString(msFrLocale()) : locale;
  picture = Picture(fmt);
}

// Picks the locale for the day and month names only. Format takes its own from MapDateFormat, so
// the two can differ for 24 and 26.
qvString qvDate::MapAsianLocale(qvDateFmt fmt) const {
  if (fmt == 26) return msEnLocale();
  if (fmt == 24 && IsKorean(locale_)) return msJaLocale();
  return locale_;
}

qvString qvDate::Format(qvDateFmt fmt) const {
  qvString out;
  out.Empty();
  // An unknown format gives the packed number itself, for example 20240305, while a zero date
  // under a known format other than 25 gives an empty text.
  if (fmt <= 0 || fmt >= 32) {
    out.Number(date_);
    return out;
  }
  if (fmt == 25) return GetAltCalendarDateFormat();
  if (date_ == 0) return out;
  qvString picture, used;
  MapDateFormat(fmt, picture, locale_, used);
  LcDate d(0, used, split_);
  // epoch takes the day first, then the month and the year. The day count it returns is what
  // LcDate formats from.
  d.setDays(d.epoch(Day(), Month(), Year()));
  return d.format(picture);
}

int qvDate::Parse(const qvString& text, qvDateFmt fmt) {
  if (fmt == 25) return ParseEra(text);
  qvString picture, used;
  MapDateFormat(fmt, picture, locale_, used);
  // This also refuses numbers outside 1 to 31, for which MapDateFormat leaves the picture empty.
  if (picture.IsEmpty()) return 0;
  const LcDate d(text, picture, used, split_);
  if (!d.isValid()) return 0;
  // The fields are packed into decimal places: 2024, 3 and 5 become 20240305. This is the only
  // write, so a text that fails leaves the old date in place.
  date_ = d.getYear() * 10000 + d.getMonth() * 100 + d.getMonthDay();
  return 1;
}

qvString qvDate::NameOfMonth(int32_t month, const qvString& picture, const qvString& locale) const {
  LcDate d(0, locale, split_);
  // Month 0 stands for this date's own month. Day 1 exists in every month, and the year has no
  // effect on the pictures the callers pass, which hold only a month name.
  d.setDays(d.epoch(1, month == 0 ? Month() : month, 1900));
  return d.format(picture);
}

qvString qvDate::DayOfWeek(qvDateFmt fmt) const {
  LcDate d(0, MapAsianLocale(fmt), split_);
  d.setDays(d.epoch(Day(), Month(), Year()));
  return d.format(qvString("EEEE"));
}

qvString qvDate::MonthName(int32_t month, qvDateFmt fmt) const {
  return NameOfMonth(month, qvString("MMMM"), MapAsianLocale(fmt));
}

qvString qvDate::ShortMonthName(int32_t month, qvDateFmt fmt) const {
  return NameOfMonth(month, qvString("MMM"), MapAsianLocale(fmt));
}

qvString qvDate::MonthNameFr(int32_t month) const { return NameOfMonth(month, qvString("MMMM"), msFrLocale()); }

qvString qvDate::ShortMonthNameFr(int32_t month) const { return NameOfMonth(month, qvString("MMM"), msFrLocale()); }

qvString qvDate::GetAltCalendarDateFormat() const {
  qvString out;
  out.Empty();
  const Era* era = nullptr;
  if (IsJapanese(locale_)) {
    // The last era that starts on or before the date wins, so kEras must stay in ascending order.
    // 20190430 is below 20190501 and stays with the entry of 19890108.
    for (const Era& e : kEras) {
      if (e.start == 0) break;
      if (e.start <= date_) era = &e;
    }
  }
  if (era) {
    out = era->name;
    out += u' ';
    // The year in which an era starts counts as 1: for 2024 and the start 20190501 this is 2024 -
    // 2019 + 1 = 6.
    out += lc_picture::Digits(Year() - era->start / 10000 + 1, 1);
  } else {
    // Used for other locales and for dates before the first era. The year is filled with spaces on
    // the left to four places, so 987 gets one space.
    const qvString year = lc_picture::Digits(Year(), 1);
    for (uint32_t i = year.Length(); i < 4; ++i) out += u' ';
    out += year;
  }
  const bool korean = IsKorean(locale_);
  out += korean ? u'년' : u'年';
  out += lc_picture::Digits(Month(), 2);
  out += korean ? u'월' : u'月';
  out += lc_picture::Digits(Day(), 2);
  out += korean ? u'일' : u'日';
  return out;
}

// Returns -1 when the locale is not Japanese, the era name is missing or unknown, or the rest is
// not a small number. ParseEra takes a negative year as a refusal.
int32_t qvDate::GetYearFromAltCalendar(qvString text) const {
  if (!IsJapanese(locale_)) return -1;
  text.TrimStart();
  text.Trim();
  // The name ends at the first digit or space, so the era and its number may be written with or
  // without a space between them.
  uint32_t cut = 0;
  while (cut < text.Length() && !(text[cut] >= u'0' && text[cut] <= u'9') && text[cut] != u' ') ++cut;
  qvString name = text.Substring(0, cut);
  name.TrimStart();
  name.Trim();
  qvString rest = text.Substring(cut, text.Length() - cut);
  rest.TrimStart();
  rest.Trim();
  int32_t n = 0;
  if (name.IsEmpty() || !SmallNumber(rest, &n)) return -1;
  for (const Era& e : kEras) {
    if (e.start == 0) break;
    // Reverses the count in GetAltCalendarDateFormat: year 6 of the era starting in 2019 is 6 +
    // 2019 - 1 = 2024.
    if (name.CompareNoCase(qvString(e.name)) == 0) return n + e.start / 10000 - 1;
  }
  return -1;
}

// The era text: the year up to 年 or 년, the month up to 月 or 월, the day up to 日 or 일.
int qvDate::ParseEra(const qvString& text) {
  qvString tokens[3];
  const char16_t ends[3][2] = {{u'年', u'년'}, {u'月', u'월'}, {u'日', u'일'}};
  uint32_t pos = 0;
  for (int i = 0; i < 3; ++i) {
    uint32_t at = pos;
    while (at < text.Length() && text[at] != ends[i][0] && text[at] != ends[i][1]) ++at;
    // All three end signs must be present and in order. Either script is taken for each sign, and
    // text after the day sign is ignored.
    if (at >= text.Length()) return 0;
    tokens[i] = text.Substring(pos, at - pos);
    tokens[i].TrimStart();
    tokens[i].Trim();
    pos = at + 1;
  }
  int32_t year = 0, month = 0, day = 0;
  // A token of digits alone is taken as the year itself; only other text is looked up as an era
  // name with a number.
  if (!SmallNumber(tokens[0], &year)) {
    year = GetYearFromAltCalendar(tokens[0]);
    if (year < 0) return 0;
  }
  if (!SmallNumber(tokens[1], &month) || month < 1 || month > 12) return 0;
  if (!SmallNumber(tokens[2], &day) || day < 1 || day > 31) return 0;
  year = Year4(year);
  // A day past the month's end is refused like any other bad text, not raised.
  if (day > DaysInMonth(year, month) || year > 214747) return 0;
  // Set is reached only when every field has passed, so a refused text changes nothing. The limit
  // on the year keeps the packed form within int32_t: 214747 * 10000 + 1231 is 2147471231.
  Set(year, month, day);
  return 1;
}
