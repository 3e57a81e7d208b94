#include <gtest/gtest.h>

#include <ctime>
#include <string>

#include "runtime/log.h"

namespace {

std::tm At(int year, int month, int day, int hour, int minute, int second) {
  std::tm t{};
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_hour = hour;
  t.tm_min = minute;
  t.tm_sec = second;
  std::tm copy = t;
  std::mktime(&copy);  // the day of the week and of the year
  t.tm_wday = copy.tm_wday;
  t.tm_yday = copy.tm_yday;
  return t;
}

std::string Direct(const std::string& format, const std::tm& t) {
  char out[129];
  const std::size_t n = std::strftime(out, sizeof out, format.c_str(), &t);
  return std::string(out, n);
}

// One memo through a run of lines: every stamp is the text strftime gives for its own
// time and format, whatever came before it (the same second again, the next second, a
// format changed in the same second, a format with names that is not kept, a stamp too
// long for the buffer).
TEST(LogStamp, EveryStampIsStrftimesText) {
  struct Case {
    std::string format;
    std::tm time;
  };
  const std::string numbers = "%y%m%d %H:%M:%S";
  const std::string names = "%a %d %b %Y %H:%M:%S";
  const std::string tooLong(130, 'x');
  const Case cases[] = {
      {.format = numbers, .time = At(2026, 12, 20, 0, 3, 9)},
      {.format = numbers, .time = At(2026, 12, 20, 0, 3, 9)},
      {.format = numbers, .time = At(2026, 12, 20, 0, 3, 10)},
      {.format = "%Y-%m-%d %H.%M.%S %j", .time = At(2026, 12, 20, 0, 3, 10)},
      {.format = numbers, .time = At(2026, 12, 20, 0, 3, 10)},
      {.format = numbers, .time = At(2027, 12, 20, 0, 3, 10)},
      {.format = names, .time = At(2027, 12, 20, 0, 3, 10)},
      {.format = names, .time = At(2027, 12, 20, 0, 3, 10)},
      {.format = numbers, .time = At(2027, 12, 20, 0, 3, 10)},
      {.format = "100%% %e", .time = At(2027, 1, 2, 0, 3, 10)},
      {.format = tooLong, .time = At(2027, 1, 2, 0, 3, 10)},
      {.format = numbers, .time = At(2027, 1, 2, 0, 3, 10)},
      {.format = "%", .time = At(2027, 1, 2, 0, 3, 10)},
  };
  LogStampMemo memo;
  for (std::size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(LogStampText(memo, cases[i].format, cases[i].time), Direct(cases[i].format, cases[i].time))
        << "case " << i;
}

}  // namespace
