/*
 * Rewrites a string of digits as date or time text by turning a picture into a strftime format. A
 * picture name at the front picks the style and says whether the value is a date or a time; tokens
 * then become conversions, backslashes are resolved and strftime writes the result. "date" alone
 * or with a layout number, and values that are not six or eight digits, go through the day numbers
 * and numbered layouts of dates.h instead. The value is replaced only on success, so an error code
 * leaves it as it was.
 */
#include "printagent/render/date_pictures.h"

#include <cstdlib>
#include <ctime>

#include "port/clock.h"
#include "printagent/render/dates.h"
#include "runtime/strutil.h"

namespace {

struct PictureName {
  const char* name;
  int style;
  bool date;
};
// The first prefix match wins, so the longer names must stand before "date" and "time"; otherwise
// "dateqv" would be taken as "date" with "qv" left in the format.
constexpr PictureName kNames[] = {
    {"dateqv", 0, true}, {"datexpg", 1, true}, {"datejx", 2, true}, {"date", 0, true},
    {"timeqv", 0, false}, {"timexpg", 1, false}, {"timejx", 2, false}, {"time", 0, false},
};

// Applied from first to last, so a longer token must come before the shorter one it contains: with
// DD first, DDDD would become "%d%d". Case matters here: MM is the month, mm the minutes.
constexpr std::pair<const char*, const char*> kTokens[] = {
    {"DDDD", "%A"}, {"DDD", "%a"}, {"DD", "%d"},  {"MMMM", "%B"}, {"MMM", "%b"}, {"MM", "%m"},
    {"YYYY", "%Y"}, {"YY", "%y"},  {"HH", "%H"},  {"hh", "%I"},   {"mm", "%M"},  {"ss", "%S"},
    {"XM", "%p"},   {"WKS", "%U"}, {"WKM", "%W"}, {"JJJ", "%j"},  {"TZ", "%Z"},  {"\\ ", ""},
};

// strftime output is bounded by its format: no conversion writes more than this.
constexpr std::size_t kMaxPerFormatChar = 128;

void ReplaceAll(std::string& s, std::string_view find, std::string_view with) {
  std::string out;
  std::size_t i = 0;
  while (i < s.size()) {
    if (s.compare(i, find.size(), find) == 0) {
      out += with;
      i += find.size();
    } else {
      out += s[i++];
    }
  }
  s = std::move(out);
}

// An empty text passes, so the caller has to test the length as well.
bool AllDigits(std::string_view s) {
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

int Number(std::string_view s) { return std::atoi(std::string(s).c_str()); }

// A day number from the value, written again in a numbered layout.
int FormatByLayoutNumber(std::string& value, std::string_view picture) {
  if (!StrStartsNoCase(picture, "date")) return -1070;
  std::string rest(picture.substr(4));
  StrTrim(rest);
  // A bare "date" means layout 2, MM/DD/YY.
  int layout = 2;
  if (!rest.empty()) {
    layout = 0;
    for (std::size_t i = 0; i < rest.size() && rest[i] >= '0' && rest[i] <= '9'; ++i) {
      layout = layout * 10 + (rest[i] - '0');
      // Checked after each digit, so a long run of digits cannot overflow the number.
      if (layout > 27) return -1070;
    }
  }
  if (!IsValidDateFormat(layout)) return -1070;
  std::optional<std::string> text = value;
  const int day = DateTextToDayNumber(text, value.size() == 8 ? 22 : 0);
  if (day == 0) return -1071;
  return DayNumberToDateText(day, value, layout);
}

}  // namespace

int FormatDateTimePicture(std::string& value, std::string_view picture) {
  if (!AllDigits(value) || (value.size() != 6 && value.size() != 8)) return FormatByLayoutNumber(value, picture);

  int style = 0;
  bool date = true;
  const PictureName* found = nullptr;
  for (const PictureName& n : kNames)
    if (StrStartsNoCase(picture, n.name)) {
      found = &n;
      break;
    }
  std::string format;
  if (found != nullptr) {
    // The length test comes first because "date" alone has no character at index 4.
    if (found->date && (picture.size() == 4 || (picture[4] >= '0' && picture[4] <= '9')))
      return FormatByLayoutNumber(value, picture);
    style = found->style;
    date = found->date;
    format = std::string(picture.substr(std::string_view(found->name).size()));
  } else {
    format = std::string(picture);
    // Without a picture name, minutes mark a time: "HH:mm" is a time, "DD.MM" a date.
    date = format.find("mm") == std::string::npos && format.find("%M") == std::string::npos;
  }

  // Literal percent signs are doubled before the tokens bring in their own; the other way round,
  // "%d" would print as text.
  if (style == 0) ReplaceAll(format, "%", "%%");
  if (style == 0 || style == 2)
    for (auto [token, conversion] : kTokens) ReplaceAll(format, token, conversion);
  std::string converted;
  for (std::size_t i = 0; i < format.size(); ++i) {
    if (format[i] == '\\') {
      if (++i >= format.size()) break;
    }
    converted += format[i];
  }
  // A picture without a conversion is not a date or time picture.
  if (converted.find('%') == std::string::npos) return -1070;

  std::tm t{};
  if (date) {
    int month = Number(value.substr(0, 2)), day = Number(value.substr(2, 2)), year = 0;
    if (value.size() == 8) {
      year = Number(value.substr(4, 4));
    } else {
      year = Number(value.substr(4, 2));
      const std::string& split = GetCenturySplit();
      // With split "10", year 09 becomes 2009 and 10 becomes 1910; "AA" puts every two-digit year
      // in 20YY.
      year += split == "AA" || year < Number(split) ? 2000 : 1900;
    }
    if (!IsValidDate(month, day, year)) return -1071;
    t = DateToTm(month, day, year);
  } else {
    const int hour = Number(value.substr(0, 2)), minute = Number(value.substr(2, 2)),
              second = Number(value.substr(4, 2));
    if (hour > 23 || minute > 59 || second > 59) return -1071;
    // Date conversions in a time picture print today's date; the clock time that DateToTm fills in
    // is overwritten below.
    const DateBytes today = GetTodayDate();
    t = DateToTm(today[1] + 1, today[2], today[0] + 1900);
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
  }

  // strftime gives 0 both for "too small" and for an empty result: a leading blank that
  // is cut off again makes every fitting result nonempty. The buffer doubles up to a bound
  // that no format can pass.
  const std::string withLead = " " + converted;
  const std::size_t limit = (withLead.size() + 1) * kMaxPerFormatChar;
  for (std::size_t size = withLead.size() * 2 + 16;; size *= 2) {
    if (size > limit) size = limit;
    std::string buffer(size, '\0');
    std::size_t n = std::strftime(buffer.data(), buffer.size(), withLead.c_str(), &t);
    if (n > 0) {
      value.assign(buffer, 1, n - 1);
      return 0;
    }
    if (size == limit) return -1070;
  }
}
