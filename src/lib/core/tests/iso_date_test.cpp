// ISO 8601 dates and times: the forms accepted and refused, zones and local time.
#include "lib/core/iso_date.h"

#include <gtest/gtest.h>

#include "lib/core/tests/locales.h"
#include "lib/core/tests/text.h"

namespace {

TEST(ISODate, FormsAcceptedAndRefused) {
  struct Case {
    const char16_t* text;
    const char16_t* date;  // as YYYY-MM-DD; none: refused
  } cases[] = {
      {u"2001", u"2001-01-01"},
      {u"2001-07", u"2001-07-01"},
      {u"200107", u"2001-07-01"},
      {u"2001-07-04", u"2001-07-04"},
      {u"20010704", u"2001-07-04"},
      {u"2001-07-04T10:00:00", u"2001-07-04"},
      {u" 2001-07-04 ", u"2001-07-04"},
      {u"01-07-04", nullptr},
      {u"2001-7-4", nullptr},
      {u"2001-0704", nullptr},
      {u"2001/07/04", nullptr},
      {u"2001-07-04Z", nullptr},
      {u"2001-02-29", nullptr},  // read, but no such day
      {u"2001-13", nullptr},
      {u"200", nullptr},
      {u"", nullptr},
      {u"T2001", nullptr},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    const ISODate d{qvString(c.text)};
    EXPECT_EQ(d.isValid(), c.date != nullptr) << "case " << i;
    EXPECT_EQ(U(d.format(LcDate::KIVO_DATE_FMT2())), c.date ? c.date : u"") << "case " << i;
  }
  EXPECT_EQ(U(ISODate(qvString(u"20010704")).format(LcDate::KIVO_DATE_FMT1())), u"20010704");
  EXPECT_EQ(ISODate(37075).getYearDay(), 185);
}

TEST(ISOTime, FormsAcceptedAndRefused) {
  test_locales::ZoneScope zone("UTC");  // texts without a zone are local time
  struct Case {
    const char16_t* text;
    const char16_t* utc;  // as HH:MM:SS.FFFzz; none: refused
  } cases[] = {
      {u"10", u"10:00:00.000Z"},
      {u"10:30", u"10:30:00.000Z"},
      {u"1030", u"10:30:00.000Z"},
      {u"10:30:15", u"10:30:15.000Z"},
      {u"103015", u"10:30:15.000Z"},
      {u"10:30:15.250", u"10:30:15.250Z"},
      {u"10:30:15Z", u"10:30:15.000Z"},
      {u"10:30:15+01:00", u"09:30:15.000Z"},
      {u"10:30:15.250-05:00", u"15:30:15.250Z"},
      {u"103015+0100", u"09:30:15.000Z"},
      {u"103015-05", u"15:30:15.000Z"},
      {u"2001-07-04T10:30:15Z", u"10:30:15.000Z"},
      {u"10:00:00+01:00 ", u"09:00:00.000Z"},
      {u"00:30:00+01:00", u"23:30:00.000Z"},  // before midnight UTC: the day before
      {u"1:30", nullptr},
      {u"10:3", nullptr},
      {u"10:30:15.25", nullptr},
      {u"10:30+01:00", nullptr},  // a zone only after the seconds
      {u"10:30:15+1300", nullptr},
      {u"10:30:15+01:60", nullptr},
      {u"10:30:15Zx", nullptr},
      {u"25:00", nullptr},
      {u"1", nullptr},
      {u"", nullptr},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    const ISOTime t{qvString(c.text)};
    EXPECT_EQ(t.isValid(), c.utc != nullptr) << "case " << i;
    EXPECT_EQ(U(t.format(LcTime::KIVO_TIME_FMT2())), c.utc ? c.utc : u"") << "case " << i;
  }
  EXPECT_EQ(U(ISOTime(qvString(u"10:30:15+01:00")).format(LcTime::KIVO_TIME_FMT1())), u"093015.000Z");
}

TEST(ISOTime, LocalTimeAndOffsets) {
  test_locales::ZoneScope zone("CET-1");
  ISOTime t{qvString(u"10:00:00+01:00")};
  EXPECT_EQ(t.getHour(), 9);
  EXPECT_EQ(U(t.format(qvString(u"zz"))), u"Z");
  t.setLocalTime();
  EXPECT_EQ(U(t.format(LcTime::KIVO_TIME_FMT2())), u"10:00:00.000+01:00");
  // Without a zone the text is the local time of the process.
  const ISOTime local{qvString(u"10:00")};
  EXPECT_EQ(local.getHour(), 9);
}

// A time without a zone takes the offset in force on its own date at that hour, whatever
// the date is now: in Berlin 10:00 is 09:00 UTC in January and 08:00 UTC in July, and on
// the day summer time begins (25 March 2001, at 02:00) the hours before and after differ.
TEST(ISOTime, LocalTimeTakesTheOffsetOfItsDate) {
  test_locales::ZoneScope zone("Europe/Berlin");
  struct Case {
    const char16_t* text;
    int32_t utcHour;
  } cases[] = {
      {u"2001-01-15T10:00:00", 9}, {u"2001-07-15T10:00:00", 8}, {u"20010715T1000", 8},
      {u"2001-03-25T01:30:00", 0}, {u"2001-03-25T03:30:00", 1}, {u"2001-07-15T10:00:00Z", 10},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    const ISOTime t{qvString(cases[i].text)};
    EXPECT_TRUE(t.isValid()) << "case " << i;
    EXPECT_EQ(t.getHour(), cases[i].utcHour) << "case " << i;
  }
}

}  // namespace
