// The log lines' date stamps. strftime costs about a thousand instructions a line, and a
// job's lines come many to a second: the text of the last stamp serves again while the
// time and the format are the same. Only a format whose conversions are all numbers
// (year, month, day, hour, minute, second, day of the year) is kept, as the text of any
// other (a month's or a day's name, AM/PM, the zone) may change with the locale or the
// zone while the time stays.
#include "runtime/log.h"

#include <cstring>

namespace {

bool NumbersOnly(std::string_view format) {
  for (std::size_t i = 0; i < format.size(); ++i) {
    if (format[i] != '%') continue;
    if (++i == format.size()) return false;
    if (std::strchr("yYmdHMSje%", format[i]) == nullptr) return false;
  }
  return true;
}

bool SameTime(const std::tm& a, const std::tm& b) {
  return a.tm_sec == b.tm_sec && a.tm_min == b.tm_min && a.tm_hour == b.tm_hour && a.tm_mday == b.tm_mday &&
         a.tm_mon == b.tm_mon && a.tm_year == b.tm_year && a.tm_yday == b.tm_yday;
}

}  // namespace

const std::string& LogStampText(LogStampMemo& memo, const std::string& format, const std::tm& t) {
  if (memo.valid && SameTime(memo.time, t) && memo.format == format) return memo.text;
  char stamp[129];
  const std::size_t n = std::strftime(stamp, sizeof stamp, format.c_str(), &t);
  memo.text.assign(stamp, n);
  memo.valid = NumbersOnly(format);
  if (memo.valid) {
    memo.format = format;
    memo.time = t;
  }
  return memo.text;
}
