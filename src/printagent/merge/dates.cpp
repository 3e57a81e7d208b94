/*
 * Holds the job's century split and user-supplied month names in one process-wide record, and
 * reads today's date from the clock. Setters check their input first, so a bad language or month
 * changes nothing, while a bad century split falls back to the default. Month names live in four
 * tables, picked by language and by long or short form.
 */
#include "printagent/merge/dates.h"

#include <cctype>
#include <cstring>

#include "port/clock.h"

namespace {

struct MonthTable {
  bool builtIn = true;
  std::array<std::optional<std::string>, 12> names;
};

struct DateSettings {
  std::string centurySplit = "10";
  // [language - 1][long ? 1 : 0]
  std::array<std::array<MonthTable, 2>, 2> months;
};
DateSettings g_dates;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

int SetCenturySplit(const char* text) {
  std::string t = text != nullptr ? text : "";
  if (t.size() == 1 && IsDigit(t[0])) {
    g_dates.centurySplit = "0" + t;
    return 0;
  }
  // "7" was stored above as "07"; here "45" and "AA" are stored as they are, while "4x" falls
  // through to the default.
  if (t.size() == 2 && (t == "AA" || (IsDigit(t[0]) && IsDigit(t[1])))) {
    g_dates.centurySplit = t;
    return 0;
  }
  g_dates.centurySplit = "10";
  return -99;
}

const std::string& GetCenturySplit() { return g_dates.centurySplit; }

int SetMonthName(int language, int month, bool longName, const char* text) {
  if (language < 1 || language > 2 || month < 1 || month > 12) return -99;
  MonthTable& t = g_dates.months[static_cast<std::size_t>(language - 1)][longName ? 1 : 0];
  if (text == nullptr) {
    t.names[static_cast<std::size_t>(month - 1)].reset();
    return 0;
  }
  t.names[static_cast<std::size_t>(month - 1)] = std::string(text);
  t.builtIn = false;
  return 0;
}

const std::optional<std::string>& GetMonthName(int language, int month, bool longName) {
  // Static because the function returns a reference, which must outlive the call.
  static const std::optional<std::string> kNone;
  if (language < 1 || language > 2 || month < 1 || month > 12) return kNone;
  return g_dates.months[static_cast<std::size_t>(language - 1)][longName ? 1 : 0]
      .names[static_cast<std::size_t>(month - 1)];
}

// The year 2024 comes back as 124; one byte holds years up to 2155.
std::array<uint8_t, 3> GetTodayDate() {
  std::tm t = port::LocalTime(port::Now());
  return {static_cast<uint8_t>(t.tm_year), static_cast<uint8_t>(t.tm_mon), static_cast<uint8_t>(t.tm_mday)};
}
