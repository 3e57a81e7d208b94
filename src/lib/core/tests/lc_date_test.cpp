// LcDate: day numbers, the century split, picture letters and quotes, and the month and
// weekday names of glibc's locales checked against date(1) of the same locales.
#include "lib/core/lc_date.h"

#include <gtest/gtest.h>

#include <random>
#include <sstream>

#include "lib/core/charconv.h"
#include "lib/core/tests/locales.h"
#include "lib/core/tests/oracle.h"
#include "lib/core/tests/text.h"

namespace {

// 2001-07-04 as a day number: 1 January 2001 is 36891 (36525 + 366), plus 184 days.
constexpr int32_t k20010704 = 36891 + 184;

TEST(LcDate, DayNumbers) {
  struct Case {
    const char16_t* text;
    int32_t days;  // 0: invalid
    int32_t weekDay;
  } cases[] = {
      {u"1900-01-01", 1, 2},        {u"2000-01-01", 36525, 7}, {u"2001-07-04", k20010704, 4},
      {u"1900-12-31", 365, 2},      {u"2000-02-29", 36584, 3}, {u"1900-02-29", 0, -1},
      {u"2001-13-01", 0, -1},       {u"1899-12-31", 0, -1},    {u"2400-12-31", 182987, 1},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    const LcDate d(qvString(c.text), LcDate::KIVO_DATE_FMT2(), qvString("C"), 30);
    EXPECT_EQ(d.dayNumber(), c.days) << "case " << i;
    EXPECT_EQ(d.isValid(), c.days > 0) << "case " << i;
    EXPECT_EQ(d.getWeekDay(), c.weekDay) << "case " << i;
    if (c.days) {
      EXPECT_EQ(U(d.format(LcDate::KIVO_DATE_FMT2())), c.text) << "case " << i;
    }
    if (!c.days) {
      EXPECT_EQ(d.getYear(), -1) << "case " << i;
    }
  }
  // Day numbers and weekdays as Python's date.toordinal() counts them from 1900-01-01.
  const LcDate leap(36584, qvString("C"), 30);
  EXPECT_EQ(leap.getYearDay(), 60);
  EXPECT_EQ(leap.getMonth(), 2);
  EXPECT_EQ(leap.getMonthDay(), 29);
}

TEST(LcDate, PictureLetters) {
  struct Case {
    const char16_t* picture;
    const char16_t* text;  // 4 July 2001 printed with the picture in the C locale
    bool parses;           // the text reads back to the same day
  } cases[] = {
      {u"D/M/YYYY", u"4/7/2001", true},
      {u"DD/MM/YYYY", u"04/07/2001", true},
      {u"DMYYYY", u"472001", false},  // D reads two digits: see the refusals
      {u"MMM D, YYYY", u"Jul 4, 2001", true},
      {u"EEEE, MMMM D, YYYY", u"Wednesday, July 4, 2001", true},
      {u"EEE E JJJ J", u"Wed 4 185 185", false},  // no year
      {u"JJJ/YYYY", u"185/2001", true},
      {u"YY?MM?DD", u"01 07 04", true},
      {u"'Day' D 'of' M, YYYY", u"Day 4 of 7, 2001", true},
      {u"'it''s' YYYY-MM-DD", u"it's 2001-07-04", true},
      {u"YYYY-MM-DDx", u"2001-07-04x", true},  // another letter stands for itself
      {u"MMMMM D YYYY", u"", false},
      {u"YYY MM DD", u"", false},
      {u"DDD", u"", false},
      {u"YYYY 'open", u"", false},
  };
  const LcDate day(k20010704, qvString("C"), 30);
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    const qvString picture(c.picture);
    EXPECT_EQ(U(day.format(picture)), c.text) << "case " << i;
    if (!c.parses) continue;
    const LcDate back(qvString(c.text), picture, qvString("C"), 30);
    EXPECT_EQ(back.dayNumber(), k20010704) << "case " << i;
  }
}

TEST(LcDate, ParsingRefuses) {
  struct Case {
    const char16_t* text;
    const char16_t* picture;
    int32_t days;  // 0: refused
  } cases[] = {
      {u"4/7/2001", u"DD/MM/YYYY", 0},
      {u"4/7/2001", u"D/M/YYYY", k20010704},
      {u"  4/7/2001 ", u"D/M/YYYY", k20010704},  // trimmed
      {u"04/07/20011", u"DD/MM/YYYY", 0},       // a longer number than the picture allows
      {u"004/07/2001", u"D/MM/YYYY", 0},
      {u"04/07/2001", u"DD/MM/YYYY'", 0},       // the picture ends inside a quote
      {u"04/07", u"DD/MM/YYYY", 0},
      {u"04/07/2001/", u"DD/MM/YYYY", 0},
      {u"04-07-2001", u"DD/MM/YYYY", 0},
      {u"Jul 4, 2001", u"MMM D, YYYY", k20010704},
      {u"jul 4, 2001", u"MMM D, YYYY", 0},  // names match in case
      {u"4 4 2001", u"D D YYYY", 0},        // a field given twice
      {u"185 7 2001", u"JJJ M YYYY", 0},
      {u"31/02/2001", u"DD/MM/YYYY", 0},
      {u"", u"", 0},
      {u"472001", u"DMYYYY", 0},
      {u"14122001", u"DMYYYY", k20010704 + 163},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    const LcDate d(qvString(c.text), qvString(c.picture), qvString("C"), 30);
    EXPECT_EQ(d.dayNumber(), c.days) << "case " << i;
  }
}

TEST(LcDate, CenturySplit) {
  struct Case {
    const char16_t* text;
    int split;
    int32_t year;
  } cases[] = {
      {u"29", 30, 2029}, {u"30", 30, 1930}, {u"99", 0, 2099}, {u"00", 0, 2000},
      {u"99", 50, 1999}, {u"49", 50, 2049}, {u"00", 1, 2000}, {u"01", 1, 1901},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    const LcDate d(qvString(c.text) + qvString(u"0101"), qvString(u"YYMMDD"), qvString("C"), c.split);
    EXPECT_EQ(d.getYear(), c.year) << "case " << i;
  }
}

// 200 dates spread evenly over 1900 to 2099, as date(1) reads them.
std::vector<std::string> SpreadDates() {
  std::vector<std::string> dates;
  for (int i = 0; i < 200; ++i) {
    const int32_t days = 1 + i * 365;  // about a year apart, wandering through the months
    const LcDate d(days, qvString("C"), 30);
    dates.push_back(static_cast<const char*>(d.format(LcDate::KIVO_DATE_FMT2())));
  }
  return dates;
}

TEST(LcDate, NamesMatchDate) {
  QV_NEED_LOCALES();
  const std::vector<std::string> dates = SpreadDates();
  const qvMsCharConverter utf8(u"UTF-8");
  std::string input;
  for (const std::string& d : dates) input += d + "\n";
  struct Case {
    const char* locale;
    const char* library;
  } cases[] = {{"en-us", "en_US.UTF-8"}, {"fr", "fr_FR.UTF-8"}, {"de", "de_DE.UTF-8"}, {"ja", "ja_JP.UTF-8"}};
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    const auto expected = oracle::Run(
        {"env", std::string("LC_ALL=") + c.library, "TZ=UTC", "date", "-f", "-", "+%A, %B %-d, %Y|%a %b"}, input);
    ASSERT_TRUE(expected.has_value()) << "case " << i;
    std::istringstream lines(*expected);
    std::string line;
    for (const std::string& d : dates) {
      ASSERT_TRUE(std::getline(lines, line)) << "case " << i;
      const LcDate day(qvString(d.c_str()), LcDate::KIVO_DATE_FMT2(), qvString(c.locale), 30);
      const qvString got = day.format(qvString(u"EEEE, MMMM D, YYYY|EEE MMM"));
      EXPECT_EQ(U(got), U(qvString(line.c_str(), &utf8))) << "case " << i << " " << d;
      // The names read back to the same day.
      uint32_t bar = 0;
      got.CharInString(u'|', bar, 0);
      const LcDate back(got.Substring(0, bar), qvString(u"EEEE, MMMM D, YYYY"), qvString(c.locale), 30);
      EXPECT_EQ(back.dayNumber(), day.dayNumber()) << "case " << i << " " << d;
    }
  }
}

}  // namespace
