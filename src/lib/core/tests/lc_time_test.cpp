// LcTime: time values, picture letters, the zone letters and the local display, with the
// zones' offsets and names checked against date(1) under the same TZ.
#include "lib/core/lc_time.h"

#include <gtest/gtest.h>

#include "lib/core/tests/locales.h"
#include "lib/core/tests/oracle.h"
#include "lib/core/tests/text.h"
#include "lib/core/local_zone.h"

namespace {

constexpr int32_t kHour = LcTime::MILLISPERHOUR;

// Central European time with daylight saving all year round: at any moment it reads as
// Berlin does in July.
constexpr const char* kSummerAllYear = "CET-1CEST,0/0,J365/25";

std::string SummerAsTable(std::string s) {
  // date names Central European summer time CEST; the zone table of "de" calls it CEDT.
  const auto at = s.find("CEST");
  if (at != std::string::npos) s.replace(at, 4, "CEDT");
  return s;
}

TEST(LcTime, PictureLetters) {
  struct Case {
    int32_t value;  // epoch(...) of the time
    const char16_t* picture;
    const char16_t* text;
  } cases[] = {
      {LcTime::epoch(13, 5, 9, 7, 0), u"h:MM:SS A", u"1:05:09 PM"},
      {LcTime::epoch(0, 15, 0, 0, 0), u"h:MM A", u"12:15 AM"},
      {LcTime::epoch(13, 5, 9, 7, 0), u"HH:MM:SS.FFF", u"13:05:09.007"},
      {LcTime::epoch(13, 5, 9, 7, 0), u"H K k kk hh", u"13 14 1 01 01"},
      {LcTime::epoch(9, 0, 0, 0, 0), u"HH'h'MM?zz", u"09h00 Z"},
      {LcTime::epoch(9, 0, 0, 0, 0), u"HHMMSS.FFFz", u"090000.000Z"},
      {LcTime::epoch(9, 0, 0, 0, 0), u"HH:MM Z", u"09:00 GMT"},
      {LcTime::epoch(9, 0, 0, 0, 0), u"HHH", u""},
      {LcTime::epoch(9, 0, 0, 0, 0), u"HH:MM:SS.FF", u""},
      {LcTime::epoch(9, 0, 0, 0, 0), u"HH 'open", u""},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    const LcTime t(c.value, qvString("C"));
    EXPECT_EQ(U(t.format(qvString(c.picture))), c.text) << "case " << i;
  }
}

TEST(LcTime, Parsing) {
  test_locales::ZoneScope zone("UTC");  // texts without a zone are local time
  struct Case {
    const char16_t* text;
    const char16_t* picture;
    int32_t utcHour, minute;  // -1: refused
  } cases[] = {
      {u"10:00 GMT+01:00", u"HH:MM Z", 9, 0},
      {u"10:00 GMT-05:30", u"HH:MM Z", 15, 30},
      {u"10:00 gmt", u"HH:MM Z", 10, 0},
      {u"10:00 CEDT", u"HH:MM Z", 8, 0},
      {u"10:00 EST", u"HH:MM Z", 15, 0},
      {u"10:00 GMT+13:00", u"HH:MM Z", -1, -1},
      {u"10:00 XYZ", u"HH:MM Z", -1, -1},
      {u"00:30:00+01:00", u"HH:MM:SSzz", 23, 30},
      {u"10:30+0100", u"HH:MMz", 9, 30},
      {u"10:30-05", u"HH:MMz", 15, 30},
      {u"10:30Z", u"HH:MMzz", 10, 30},
      {u"10:30Z Z", u"HH:MMzz?z", -1, -1},  // a second zone field
      {u"1:05 PM", u"h:MM A", 13, 5},
      {u"12:05 AM", u"h:MM A", 0, 5},
      {u"12:05 PM", u"h:MM A", 12, 5},
      {u"1:05", u"h:MM", -1, -1},  // a twelve-hour hour needs its AM or PM
      {u"24:00", u"K:MM", 23, 0},
      {u"24:00", u"HH:MM", -1, -1},
      {u"10", u"HH", -1, -1},  // the minute is needed
      {u"10:5", u"HH:MM", -1, -1},
      {u"10:05:07.5", u"HH:MM:SS.FFF", -1, -1},
      {u"10:05 ", u"HH:MM", 10, 5},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    const LcTime t(qvString(c.text), qvString(c.picture), qvString("C"));
    EXPECT_EQ(t.isValid(), c.utcHour >= 0) << "case " << i;
    EXPECT_EQ(t.getHour(), c.utcHour) << "case " << i;
    EXPECT_EQ(t.getMinute(), c.minute) << "case " << i;
  }
  // Before midnight UTC with milliseconds: the fields are those of the day before.
  const LcTime early(qvString(u"00:30:00.500+01:00"), qvString(u"HH:MM:SS.FFFzz"), qvString("C"));
  EXPECT_EQ(U(early.format(qvString(u"HH:MM:SS.FFF"))), u"23:30:00.500");
}

TEST(LcTime, LocalDisplayAndZonesMatchDate) {
  QV_NEED_LOCALES();
  for (const char* zoneName : {"Europe/Berlin", kSummerAllYear}) {
    SCOPED_TRACE(zoneName);
    test_locales::ZoneScope zone(zoneName);
    LcTime t(qvString(u"12:00Z"), qvString(u"HH:MMzz"), qvString("de"));
    EXPECT_EQ(U(t.format(qvString(u"zz"))), u"Z");
    t.setLocalTime();
    // The same moment of today, as date(1) shows it in the zone.
    const auto expected =
        oracle::Run({"env", std::string("TZ=") + zoneName, "date", "-d", "12:00Z", "+%H:%M %:z %Z"}, "");
    ASSERT_TRUE(expected.has_value());
    EXPECT_EQ(std::string(static_cast<const char*>(t.format(qvString(u"HH:MM zz Z")))) + "\n", SummerAsTable(*expected));
  }
  // A zone the locale has no row for writes the GMT form.
  test_locales::ZoneScope zone("JST-9");
  LcTime tokyo(qvString(u"12:00Z"), qvString(u"HH:MMzz"), qvString("de"));
  tokyo.setLocalTime();
  EXPECT_EQ(U(tokyo.format(qvString(u"HH:MM Z z"))), u"21:00 GMT+09:00 +0900");
  LcTime inJapan(qvString(u"12:00Z"), qvString(u"HH:MMzz"), qvString("ja"));
  inJapan.setLocalTime();
  EXPECT_EQ(U(inJapan.format(qvString(u"Z"))), u"JST");
}

TEST(LcTime, LocalZoneOfAMoment) {
  struct Case {
    const char* zone;
    int month;
    int32_t standardEast;
    int daylightNow, observes;
  } cases[] = {
      {"Europe/Berlin", 1, 3600, 0, 1},       {"Europe/Berlin", 7, 3600, 1, 1}, {"America/New_York", 1, -18000, 0, 1},
      {"America/New_York", 7, -18000, 1, 1}, {"Asia/Tokyo", 7, 32400, 0, 0},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    test_locales::ZoneScope zone(c.zone);
    std::tm t{};
    t.tm_year = 101;
    t.tm_mon = c.month - 1;
    t.tm_mday = 15;
    t.tm_hour = 12;
    const LocalZone z = LocalZoneAt(timegm(&t));
    EXPECT_EQ(z.standardEast, c.standardEast) << "case " << i;
    EXPECT_EQ(z.daylightNow, c.daylightNow) << "case " << i;
    EXPECT_EQ(z.observesDaylight, c.observes) << "case " << i;
  }
}

TEST(LcTime, TextWithoutZoneIsLocalTime) {
  struct Case {
    const char* zone;
    int32_t utcHour;
  } cases[] = {{"UTC", 10}, {"EST5", 15}, {"JST-9", 1}, {kSummerAllYear, 8}};
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    test_locales::ZoneScope zone(c.zone);
    const LcTime t(qvString(u"10:00"), qvString(u"HH:MM"), qvString("C"));
    EXPECT_EQ(t.getHour(), c.utcHour) << "case " << i;
    EXPECT_EQ(t.value() - 1, c.utcHour * kHour) << "case " << i;
  }
}

}  // namespace
