// qvDate and qvDateTime: the 31 formats, the calendar, arithmetic across month ends,
// differences, the era calendar (checked against date(1) in ja_JP) and day numbers and
// weekdays checked against Python's datetime.
#include "lib/core/qvdate.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "lib/core/charconv.h"
#include "lib/core/qvexception.h"
#include "lib/core/tests/locales.h"
#include "lib/core/tests/oracle.h"
#include "lib/core/tests/text.h"
#include "lib/platform/stream_file.h"

namespace {

// Runs the callable and turns a thrown qvExFull into its first message id. Zero means that nothing
// was thrown; an exception of another type passes through and fails the test.
int DateErrorId(auto&& f) {
  try {
    f();
  } catch (const qvExFull& e) {
    return e.FirstResId();
  }
  return 0;
}

// Sets the locale explicitly on each date, so the expected texts do not hang on a default locale.
qvDate On(int32_t y, int32_t m, int32_t d, const char* locale = "C") {
  qvDate date(y, m, d);
  date.Locale(qvString(locale));
  return date;
}

// The id tells which part was refused: 17185 the year, 17186 the month, 17187 the day. Year 0 is
// accepted and -1 is not. Century years are leap only when divisible by 400, so 29 February passes
// in 2000 and 2400 but not in 1900 and 2100.
TEST(QvDate, SetRefusesImpossibleDates) {
  struct Case {
    int32_t y, m, d;
    int id;
  } cases[] = {
      {2000, 2, 29, 0},     {1900, 2, 29, 17187}, {2001, 13, 1, 17186}, {2001, 0, 1, 17186}, {-1, 1, 1, 17185},
      {2001, 4, 31, 17187}, {2001, 4, 0, 17187},  {0, 1, 1, 0},         {2400, 2, 29, 0},    {2100, 2, 29, 17187},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    qvDate d(2001, 1, 1);
    EXPECT_EQ(DateErrorId([&] { d.Set(c.y, c.m, c.d); }), c.id) << "case " << i;
    if (!c.id) {
      // Number() packs the date as decimal digits: 2000, 2, 29 gives 20000000 + 200 + 29 =
      // 20000229.
      EXPECT_EQ(d.Number(), c.y * 10000 + c.m * 100 + c.d) << "case " << i;
    }
  }
}

// A month outside 1 to 12 has the length -1 instead of raising an error, as the rows for months 0
// and 13 show.
TEST(QvDate, Calendar) {
  struct Case {
    int32_t year, month, length;
    int leap;
  } cases[] = {
      {2000, 2, 29, 1}, {1900, 2, 28, 0}, {2004, 2, 29, 1}, {2001, 2, 28, 0}, {2001, 4, 30, 0},
      {2001, 12, 31, 0}, {2001, 0, -1, 0}, {2001, 13, -1, 0}, {2400, 2, 29, 1},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    EXPECT_EQ(qvDate::DaysInMonth(c.year, c.month), c.length) << "case " << i;
    EXPECT_EQ(qvDate::LeapYear(c.year), c.leap) << "case " << i;
  }
  // Weekdays count from Sunday as 0: 1 January 1900 was a Monday, hence 1, and 1 January 2000 a
  // Saturday, hence 6.
  EXPECT_EQ(On(1900, 1, 1).DayOfWeekIndex(), 1);
  EXPECT_EQ(On(2000, 1, 1).DayOfWeekIndex(), 6);
  // The day of the year counts from 0, so 1 March 2000 is 31 + 29 = 60.
  EXPECT_EQ(On(2000, 3, 1).JulianDate(), 60);
  EXPECT_EQ(On(2001, 1, 1).JulianDate(), 0);
  qvDate d = On(2001, 1, 1);
  // With an argument the call sets the split and returns whether it was taken; without one it
  // reads the split. -1 is refused, 150 is accepted, and the split then reads 50.
  EXPECT_EQ(d.CenturySplit(-1), 0);
  EXPECT_EQ(d.CenturySplit(150), 1);
  EXPECT_EQ(d.CenturySplit(), 50);
}

TEST(QvDate, Year4) {
  // Two-digit years are placed relative to today's century, so the expected years are built from
  // it rather than written out. In the 2000s a split of 50 turns 49 into 2049, 50 into 1950 and 99
  // into 1999, a split of 0 turns 99 into 2099, and 101 and 2001 come back unchanged.
  const int32_t century = qvDate().Year() / 100;
  struct Case {
    int32_t split, y, four;  // four: relative to the current century's first year
  } cases[] = {{50, 49, 49}, {50, 50, -50}, {50, 99, -1}, {0, 99, 99}, {50, 100, 0}, {50, 101, 101 - century * 100}, {30, 2001, 2001 - century * 100}};
  for (size_t i = 0; i < std::size(cases); ++i) {
    qvDate d = On(2001, 1, 1);
    d.CenturySplit(cases[i].split);
    EXPECT_EQ(d.Year4(cases[i].y), century * 100 + cases[i].four) << "case " << i;
  }
}

TEST(QvDate, TheFormats) {
  // 4 July 2001 (a Wednesday) in locale "en" where names are the C locale's.
  struct Case {
    int fmt;
    const char16_t* text;
  } cases[] = {
      {0, u"20010704"},           {1, u"010704"},          {2, u"07/04/01"},         {3, u"07-04-01"},
      {4, u"Jul 4, 2001"},        {5, u"July 4, 2001"},    {6, u"4 Jul 01"},         {7, u"4 Jul 2001"},
      {8, u"04/07/01"},           {9, u"04-07-01"},        {15, u"01/07/04"},        {16, u"07.04.01"},
      {17, u"04.07.01"},          {18, u"01.07.04"},       {19, u"04.07.2001"},      {20, u"07/04/2001"},
      {21, u"2001-07-04"},        {22, u"07042001"},       {23, u"070401"},          {24, u"2001年07月04日"},
      {25, u"2001年07月04日"},    {26, u"2001年07月04日"}, {27, u"Wednesday July 4, 2001"},
      {29, u"04/07/2001"},        {31, u"2001/07/04"},     {32, u"20010704"},        {-3, u"20010704"},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    const qvDate d = On(2001, 7, 4, "xx");
    EXPECT_EQ(U(d.Format(c.fmt)), c.text) << "case " << i;
    // Formats 0, -3 and 32 lie outside the numbered range. They write the plain eight digits, but
    // their texts are not parsed back here.
    if (c.fmt <= 0 || c.fmt >= 32) continue;
    // The target starts at another date, so a parse that stores nothing cannot pass. The split of
    // 50 puts the year "01" of the short formats into the current century.
    qvDate back = On(1999, 1, 1, "xx");
    back.CenturySplit(50);
    EXPECT_EQ(back.Parse(qvString(c.text), c.fmt), 1) << "case " << i;
    EXPECT_EQ(back.Number(), 20010704) << "case " << i;
  }
  qvDate korean = On(2001, 7, 4, "ko");
  EXPECT_EQ(U(korean.Format(26)), u"2001년07월04일");
  EXPECT_EQ(U(korean.Format(25)), u"2001년07월04일");
  qvDate none(2001, 7, 4);
  none.Parse(qvString(u"x"), 0);
  // A date built from an empty text formats as an empty text.
  EXPECT_EQ(U(qvDate(u"", 5, 0, qvString("en")).Format(5)), u"");
}

// Fields need their full width: "02/29/2000" parses in format 20 and "2/29/2000" does not. The
// split decides the century of short years, so "12/31/99" is 1999 with a split of 50 and 2099 with
// 0. Impossible dates are refused through the return value, not by an exception.
TEST(QvDate, ParsingAndTheSplit) {
  struct Case {
    const char16_t* text;
    int fmt, split;
    int32_t date;  // 0: refused, the date left at 19990101
  } cases[] = {
      {u"12/31/99", 2, 50, 19991231}, {u"12/31/99", 2, 0, 20991231}, {u"12/31/49", 2, 50, 20491231},
      {u"13/31/99", 2, 50, 0},        {u"02/29/01", 2, 50, 0},       {u"2/29/2000", 20, 0, 0},
      {u"02/29/2000", 20, 0, 20000229}, {u"", 21, 0, 0},            {u"2001-07-04", 0, 0, 0},
      {u"2001-07-04", 32, 0, 0},      {u"2001年13月04日", 25, 0, 0}, {u"2001年07月32日", 25, 0, 0},
      {u"2001年02月30日", 25, 0, 0},   {u"99年12月31日", 25, 50, 19991231},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    qvDate d = On(1999, 1, 1);
    d.CenturySplit(c.split);
    EXPECT_EQ(d.Parse(qvString(c.text), c.fmt), c.date ? 1 : 0) << "case " << i;
    EXPECT_EQ(d.Number(), c.date ? c.date : 19990101) << "case " << i;
  }
}

// Days that do not fit the target month run on into the next one: 31 January 2001 plus a month is
// 31 February, which becomes 3 March, or 2 March in the leap year 2000. Years and months move
// first, then days: 15 January 2001 less 1 year, 14 months and 20 days goes through 15 January
// 2000 and 15 November 1998 to 26 October 1998.
TEST(QvDate, AddAndSubtract) {
  struct Case {
    int32_t from;
    int32_t years, months, days;
    bool subtract;
    int32_t to;
  } cases[] = {
      {20010131, 0, 1, 0, false, 20010303}, {20000131, 0, 1, 0, false, 20000302}, {20010301, 0, 0, 1, true, 20010228},
      {20000301, 0, 0, 1, true, 20000229},  {20011231, 0, 0, 1, false, 20020101}, {20010115, 0, 13, 0, false, 20020215},
      {20010331, 0, 1, 0, true, 20010303},  {20000229, 1, 0, 0, false, 20010301}, {20010115, 0, 0, 365, false, 20020115},
      {20010115, 1, 14, 20, true, 19981026}, {19000101, 0, 0, 1, true, 18991231}, {20380119, 0, 0, 1, false, 20380120},
      {20401231, 60, 0, 0, false, 21001231},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    qvDate d = On(c.from / 10000, c.from / 100 % 100, c.from % 100);
    if (c.subtract) {
      d.Subtract(c.years, c.months, c.days);
    } else {
      d.Add(c.years, c.months, c.days);
    }
    EXPECT_EQ(d.Number(), c.to) << "case " << i;
  }
  // The increment and decrement change the date itself, while + and - give a new one, so both sums
  // below start from 28 February 2001.
  qvDate d = On(2001, 2, 28);
  EXPECT_EQ((++d).Number(), 20010301);
  EXPECT_EQ((--d).Number(), 20010228);
  EXPECT_EQ((d + 366).Number(), 20020301);
  EXPECT_EQ((d - 59).Number(), 20001231);
  // Both calls leave the supported years: the first reaches year -1, the second adds more days
  // than the calendar holds. Each raises the year's id, and the date must keep its old value
  // afterwards.
  EXPECT_EQ(DateErrorId([&] { d.Subtract(2002, 0, 0); }), 17185);
  EXPECT_EQ(DateErrorId([&] { d.Add(0, 0, INT32_MAX); }), 17185);
  EXPECT_EQ(d.Number(), 20010228);
}

// The sign is in the return value alone; the parts are not negative. From 15 March to 10 May is
// one month to 15 April and 25 days more, or 56 days in all. Unlike in Add, month ends are matched
// up: 31 January to 28 February 2001 counts as one whole month, though it is 28 days.
TEST(QvDate, Differences) {
  struct Case {
    int32_t a, b;
    int result;
    int32_t years, months, days, dayCount;
  } cases[] = {
      {20010131, 20010228, -1, 0, 1, 0, 28}, {20010510, 20010315, 1, 0, 1, 25, 56}, {20010704, 20010704, 0, 0, 0, 0, 0},
      {20000229, 20010228, -1, 1, 0, 0, 365}, {19991231, 20010101, -1, 1, 0, 1, 367}, {20010301, 20000229, 1, 1, 0, 0, 366},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    const qvDate a = On(c.a / 10000, c.a / 100 % 100, c.a % 100), b = On(c.b / 10000, c.b / 100 % 100, c.b % 100);
    // No row expects -1, so an output left unwritten fails, also for equal dates, where zeros must
    // be stored.
    int32_t y = -1, m = -1, d = -1, n = -1;
    EXPECT_EQ(a.Difference(b, y, m, d), c.result) << "case " << i;
    EXPECT_EQ(y, c.years) << "case " << i;
    EXPECT_EQ(m, c.months) << "case " << i;
    EXPECT_EQ(d, c.days) << "case " << i;
    EXPECT_EQ(a.DaysDifference(b, n), c.result) << "case " << i;
    EXPECT_EQ(n, c.dayCount) << "case " << i;
    EXPECT_EQ(a < b, c.result < 0) << "case " << i;
    EXPECT_EQ(a == b, c.result == 0) << "case " << i;
  }
}

// 1,000 random dates from 1900 to 2400: their day numbers and weekdays as Python's
// date.toordinal() and weekday() give them.
TEST(QvDate, DayNumbersMatchPython) {
  // The fixed seed gives the same engine sequence on every run, so a failure can be repeated.
  std::mt19937 random(1900);
  // The upper bound is 501 years of 365 days, 182865, plus 122 leap days; 2100, 2200 and 2300 have
  // none.
  std::uniform_int_distribution<int32_t> pick(1, 182987);  // 1900-01-01 to 2400-12-31
  std::vector<int32_t> numbers;
  std::string input;
  for (int i = 0; i < 1000; ++i) {
    qvDate d = On(2001, 1, 1);
    d.DaysSince1900(pick(random));
    numbers.push_back(d.Number());
    input += std::to_string(d.Number()) + "\n";
  }
  // The script brings Python's numbers to the conventions of qvDate: 1 January 1900 is day 1,
  // hence the + 1, and Python's Monday-based weekday is shifted so that Sunday is 0.
  const char* script =
      "import sys, datetime\n"
      "base = datetime.date(1900, 1, 1).toordinal()\n"
      "for line in sys.stdin:\n"
      "    n = int(line)\n"
      "    d = datetime.date(n // 10000, n // 100 % 100, n % 100)\n"
      "    print(d.toordinal() - base + 1, (d.weekday() + 1) % 7)\n";
  // All the dates go to one Python process. When python3 cannot run, the test fails rather than
  // skips.
  const auto expected = oracle::Run({"python3", "-c", script}, input);
  ASSERT_TRUE(expected.has_value());
  std::istringstream lines(*expected);
  for (size_t i = 0; i < numbers.size(); ++i) {
    int32_t days = 0, weekday = 0;
    // Each date takes one pair from the output, which keeps the two lists in step; output that
    // ends early stops the test.
    ASSERT_TRUE(lines >> days >> weekday) << i;
    const qvDate d = On(numbers[i] / 10000, numbers[i] / 100 % 100, numbers[i] % 100);
    EXPECT_EQ(d.DaysSince1900(), days) << numbers[i];
    EXPECT_EQ(d.DayOfWeekIndex(), weekday) << numbers[i];
  }
}

TEST(QvDate, EraCalendarMatchesDate) {
  QV_NEED_LOCALES();
  const qvMsCharConverter utf8(u"UTF-8");
  // The days lie on both sides of the era changes of 1989 and 2019, where an error of one day
  // would give the wrong era name.
  for (const char* day : {"2019-05-01", "2019-04-30", "1989-01-08", "1989-01-07", "2001-07-04", "1912-07-30"}) {
    SCOPED_TRACE(day);
    const auto expected = oracle::Run({"env", "LC_ALL=ja_JP.UTF-8", "date", "-d", day, "+%EC %Ey %m %d"}, "");
    ASSERT_TRUE(expected.has_value());
    std::istringstream fields(*expected);
    std::string era;
    int year = 0;
    std::string month, dayOfMonth;
    // The era year is read as a number, which drops any leading zero, while month and day stay
    // texts and keep theirs, as format 25 writes them.
    fields >> era >> year >> month >> dayOfMonth;
    const std::string y(day, 4);
    qvDate d = On(std::stoi(y), std::stoi(month), std::stoi(dayOfMonth), "ja");
    const std::string want = era + " " + std::to_string(year) + "年" + month + "月" + dayOfMonth + "日";
    EXPECT_EQ(U(d.Format(25)), U(qvString(want.c_str(), &utf8)));
    qvDate back = On(1999, 1, 1, "ja");
    EXPECT_EQ(back.Parse(d.Format(25), 25), 1);
    EXPECT_EQ(back.Number(), d.Number());
  }
  // For this day in 1868 no era name is written, only the western year. A year of three digits is
  // padded with a space to four places.
  EXPECT_EQ(U(On(1868, 9, 7, "ja").Format(25)), u"1868年09月07日");
  EXPECT_EQ(U(On(812, 1, 2, "jpn").Format(25)), u" 812年01月02日");
  // Spaces around the text are ignored. 1989 is the first year of 平成, so its year 13 is 1988 + 13
  // = 2001. An unknown era name, or a date whose locale is not Japanese, gives -1.
  EXPECT_EQ(On(2001, 1, 1, "ja").GetYearFromAltCalendar(qvString(u" 平成 13 ")), 2001);
  EXPECT_EQ(On(2001, 1, 1, "ja").GetYearFromAltCalendar(qvString(u"未知 13")), -1);
  EXPECT_EQ(On(2001, 1, 1, "en").GetYearFromAltCalendar(qvString(u"平成 13")), -1);
}

TEST(QvDate, NamesAndSystemFormats) {
  QV_NEED_LOCALES();
  const qvDate d = On(2001, 7, 4, "de");
  EXPECT_EQ(U(d.DayOfWeek(5)), u"Mittwoch");
  // Month 0 stands for the date's own month, here July; another number names that month, so 3
  // gives March.
  EXPECT_EQ(U(d.MonthName(0, 5)), u"Juli");
  EXPECT_EQ(U(d.ShortMonthName(3, 5)), u"Mär");
  // The French names do not follow the locale: this date is German, and format 11 below writes the
  // French month too.
  EXPECT_EQ(U(d.MonthNameFr(2)), u"février");
  EXPECT_EQ(U(d.ShortMonthNameFr(0)), u"juil.");
  EXPECT_EQ(U(d.Format(11)), u"juillet 4, 2001");
  EXPECT_EQ(U(d.Format(27)), u"Mittwoch Juli 4, 2001");
  EXPECT_EQ(U(d.Format(30)), u"04.07.2001");
  EXPECT_EQ(U(d.Format(28)), u"04.07.2001");
  EXPECT_EQ(U(On(2001, 7, 4, "en").Format(28)), u"Jul 4, 2001");
  EXPECT_EQ(U(On(2001, 7, 4, "ko").Format(24)), U(On(2001, 7, 4, "ja").Format(24)));
}

// 25,626 days are 2,214,086,400 seconds, more than a signed 32-bit number holds, so the time value
// must stay wide all the way into the date.
TEST(QvDate, TimeValuesAfter2038) {
  // 2040-02-29 00:00 UTC: 25,626 days after 1970-01-01.
  const time_t t = time_t{25626} * 86400;
  EXPECT_EQ(qvDate(t, 0).Number(), 20400229);
  // 3661 seconds are one hour, one minute and one second, so each field of the time reads 01.
  EXPECT_EQ(qvDateTime(t + 3661, 0).Format(21, 2, 0, 0).Length(), 19u);
  EXPECT_EQ(U(qvDateTime(t + 3661, 0).Format(21, 2, 0, 0)), u"2040-02-29 01:01:01");
}

TEST(QvDateTime, ArithmeticAndDifference) {
  qvDateTime a(2001, 1, 1, 23, 0, 0, 0), b(2001, 1, 2, 1, 0, 0, 0);
  int32_t y, mo, d, h, mi, s, ms;
  // The calendar dates are a day apart but the moments only two hours, so the difference has to
  // borrow the day across midnight. Swapping the operands changes the sign and not the parts.
  EXPECT_EQ(a.Difference(b, y, mo, d, h, mi, s, ms), -1);
  EXPECT_EQ(std::vector<int32_t>({y, mo, d, h, mi, s, ms}), std::vector<int32_t>({0, 0, 0, 2, 0, 0, 0}));
  EXPECT_EQ(b.Difference(a, y, mo, d, h, mi, s, ms), 1);
  EXPECT_EQ(std::vector<int32_t>({y, mo, d, h, mi, s, ms}), std::vector<int32_t>({0, 0, 0, 2, 0, 0, 0}));
  qvDateTime c(2001, 1, 31, 22, 30, 0, 0);
  c.Add(0, 1, 0, 2, 0, 0, 0);  // midnight passes: one more day after the month
  EXPECT_EQ(c.Date().Number(), 20010304);
  // The packed time has the digits of hours, minutes, seconds and milliseconds: 00:30:00.000 is 30
  // * 100000 = 3000000.
  EXPECT_EQ(c.Time().Packed(), 3000000);
  // One hour back from 00:30 crosses midnight again, so the date steps back with the time.
  c.Subtract(0, 0, 0, 1, 0, 0, 0);
  EXPECT_EQ(c.Date().Number(), 20010303);
  EXPECT_EQ(c.Time().Hour(), 23);
  EXPECT_LT(a, b);
  // The third argument puts the time before the date; with 0, as in the test above, the date comes
  // first.
  EXPECT_EQ(U(a.Format(21, 3, 1, 0)), u"23:00 2001-01-01");
  test_locales::ZoneScope zone("EST5");
  // The stored value counts as UTC. EST5 is five hours behind it, so 01:00 on 2 January shows as
  // 20:00 on the day before.
  EXPECT_EQ(U(b.FormatAsLocal(21, 3, 0)), u"2001-01-01 20:00");
}

TEST(QvDate, ArchiveRecords) {
  // mkdtemp writes the chosen name over the X's, so this has to be a writable array.
  char dir[] = "/tmp/qvdate-XXXXXX";
  ASSERT_NE(::mkdtemp(dir), nullptr);
  const qvString name((std::string(dir) + "/d").c_str());
  qvDate d = On(2040, 2, 29);
  d.CenturySplit(30);
  {
    qvStreamFile s;
    s.Open(name, qvFileMode::WriteBinary());
    qvDateTime(d, qvTime(12, 34, 56, 789)).Serialize(&s, 0);
    s.Close();
  }
  std::ifstream in(std::string(dir) + "/d", std::ios::binary);
  // The file is read as raw bytes to pin the stored layout. The leading 0x11 counts the 17 bytes
  // after it: a version byte, 1 + 9 for the date's record and 1 + 5 for the time's. The expected
  // text is given its length of 18 because the split's zero bytes would otherwise end it early.
  const std::string bytes(std::istreambuf_iterator<char>(in), {});
  // A record of 17 bytes: version 1, the date's record (length 9, version 1, 20400229 =
  // 0x01374865 and the split 30, least significant byte first) and the time's record
  // (length 5, version 1, 123456789 = 0x075BCD15).
  EXPECT_EQ(bytes, std::string("\x11\x01\x09\x01\x65\x48\x37\x01\x1E\x00\x00\x00\x05\x01\x15\xCD\x5B\x07", 18));
  qvStreamFile s;
  s.Open(name, qvFileMode::ReadBinary());
  // The target starts with another date and time, so the values checked below can only come from
  // the file.
  qvDateTime back(qvDate(2001, 1, 1), qvTime(0, 0, 0, 0));
  back.Deserialize(&s);
  s.Close();
  std::filesystem::remove_all(dir);
  EXPECT_EQ(back.Date().Number(), 20400229);
  // The split travels with the date in the record.
  EXPECT_EQ(back.Date().CenturySplit(), 30);
  EXPECT_EQ(back.Time().Packed(), 123456789);
}

}  // namespace
