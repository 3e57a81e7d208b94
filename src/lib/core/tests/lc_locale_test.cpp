// LcLocale look-ups, the thread's locale, and the system's date and time pictures taken
// from glibc's locale data.
#include "lib/core/lc_locale.h"

#include <gtest/gtest.h>

#include <clocale>
#include <thread>

#include "lib/core/lc_date.h"
#include "lib/core/lc_os_formats.h"
#include "lib/core/lc_time.h"
#include "lib/core/locale_dates.h"
#include "lib/core/qvexception.h"
#include "lib/core/tests/locales.h"
#include "lib/core/tests/oracle.h"
#include "lib/core/tests/text.h"

namespace {

// Checks how locale names resolve to entries, how a thread's locale is set and read back, and how
// date and time pictures are made from the system's data. The picture tests follow the path of
// that data: strftime formats become system letters, the candidates are sorted into numbered
// slots, and one slot is chosen and turned into the library's own letters. Tests that set the
// thread's locale do so in a thread of their own, so the setting does not reach later tests.
TEST(LcLocale, LookUps) {
  struct Case {
    const char* name;
    bool asString;  // through the qvString constructor, which also cuts at "."
    const char* entry;
    unsigned long id;
    const char* library;
  } cases[] = {
      {.name = "EN_us", .asString = false, .entry = "en-us", .id = 0x409, .library = "en_US.UTF-8"},
      {.name = "en-US.1252", .asString = true, .entry = "en-us", .id = 0x409, .library = "en_US.UTF-8"},
      {.name = "fr_FR.UTF-8", .asString = true, .entry = "fr-fr", .id = 0x40c, .library = "fr_FR.UTF-8"},
      {.name = "ja", .asString = false, .entry = "ja", .id = 0x411, .library = "ja_JP.UTF-8"},
      {.name = "xx", .asString = true, .entry = "", .id = 0x400, .library = "C"},
      {.name = "gd", .asString = false, .entry = "gd", .id = 0, .library = "C"},
      {.name = "sr", .asString = false, .entry = "sr", .id = 0x81a, .library = "sr_RS.UTF-8@latin"},
      {.name = "af", .asString = false, .entry = "af", .id = 0x436, .library = "af_ZA.UTF-8"},
      {.name = "zu", .asString = false, .entry = "zu", .id = 0, .library = "C"},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    const LcLocale l = c.asString ? LcLocale(qvString(c.name)) : LcLocale(c.name);
    // An unknown name such as "xx" gives an empty entry with id 0x400, while "gd" and "zu" are
    // known entries with id 0. The library locale is "C" in both situations, so it does not tell
    // them apart.
    EXPECT_STREQ(l.getName(), c.entry) << "case " << i;
    EXPECT_EQ(l.getWinLCID(), c.id) << "case " << i;
    EXPECT_STREQ(l.getWinName(), c.library) << "case " << i;
  }
  EXPECT_TRUE(LcLocale("en-us") == LcLocale("EN-US"));
  EXPECT_FALSE(LcLocale("en") == LcLocale("en-us"));
}

TEST(LcLocale, ThreadLocaleNamesTheLastEntryOfItsIdentifier) {
  struct Case {
    const char* set;
    const char16_t* reads;
  } cases[] = {
      {"en", u"en-us"}, {"ja", u"ja-ja"}, {"fr-fr", u"fr-fr"}, {"de", u"de-de"}, {"xx", u""}, {"gd", u""},
  };
  std::thread([&] {
    // All rows run in one thread, so each also shows that the earlier setting is replaced: "xx"
    // after "de" reads back empty, not "de-de".
    for (size_t i = 0; i < std::size(cases); ++i) {
      // The name read back can differ from the one set, as "en" returns "en-us". Unknown names,
      // and entries with id 0 such as "gd", return an empty text.
      LcLocale::setLocale(qvString(cases[i].set));
      EXPECT_EQ(U(LcLocale::getLocale()), cases[i].reads) << "case " << i;
    }
  }).join();
}

TEST(LcLocale, SetLocaleChangesTheCallingThreadOnly) {
  QV_NEED_LOCALES();
  std::string there;
  std::thread([&] {
    LcLocale::setLocale(qvString("de"));
    there = static_cast<const char*>(qvString::SystemDecimal());
  }).join();
  // The string is written by the other thread and may be read only after join().
  EXPECT_EQ(there, ",");
  EXPECT_EQ(U(qvString::SystemDecimal()), u".");
  // A null second argument asks for the locale without changing it. The process-wide setting must
  // still be "C", although the other thread used a decimal comma.
  EXPECT_STREQ(std::setlocale(LC_NUMERIC, nullptr), "C");
}

TEST(LcLocale, SystemPictureConversion) {
  struct Case {
    const char16_t* system;
    const char16_t* picture;
  } cases[] = {
      {u"dd/MM/yyyy", u"DD/MM/YYYY"},
      {u"dddd, MMMM d, yyyy", u"EEEE, MMMM D, YYYY"},
      {u"h:mm:ss tt", u"h:MM:SS A"},
      {u"HH'h'mm", u"HH'h'MM"},
      {u"'it''s' d", u"'it''s' D"},
      {u"y yyy ggg g t", u"      "},  // lone y, g and t are blanks; other counts vanish
      {u"ddddd MMMMM HHH x", u"   x"},
      {u"gg yy", u"  YY"},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    // Months and minutes both end up as M, so "h:mm:ss tt" gives "h:MM:SS A". Runs of an unknown
    // length, such as ddddd, leave nothing, but the blanks around them stay.
    EXPECT_EQ(U(lc_os::ConvertPicture(qvString(cases[i].system))), cases[i].picture) << "case " << i;
  }
}

TEST(LcLocale, StrftimeFormatsInSystemLetters) {
  struct Case {
    const char16_t* format;
    bool datePart;
    const char16_t* system;
  } cases[] = {
      {u"%d/%m/%Y", false, u"dd/MM/yyyy"},
      {u"%-d. %B %Y", false, u"d. MMMM yyyy"},
      {u"%r", false, u"hh:mm:ss tt"},
      {u"%Hh%M", false, u"HH'h'mm"},
      {u"%a %b %e %r %Z %Y", true, u"ddd MMM d yyyy"},
      {u"%a %-d. %b %H:%M:%S %Z %Y", true, u"ddd d. MMM yyyy"},
      {u"%a %d %b %Y %T %Z", true, u"ddd dd MMM yyyy"},
      {u"%A %d %B %Y, %H:%M:%S (UTC%z)", true, u"dddd dd MMMM yyyy"},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    const qvString f(cases[i].format);
    // DatePart first takes out the time and zone conversions along with their punctuation, so "%Y,
    // %H:%M:%S (UTC%z)" ends at the year. A literal letter comes out quoted, as in HH'h'mm, since
    // a bare h would be read as an hour.
    EXPECT_EQ(U(lc_os::FromStrftime(cases[i].datePart ? lc_os::DatePart(f) : f)), cases[i].system) << "case " << i;
  }
}

TEST(LcLocale, SlotRules) {
  const std::vector<qvString> shortOnes = {u"d/M/yy", u"dd/MM/yyyy", u"dd-MMM-yy", u"d/M/y", u"dd-MMM-yyyy"};
  const std::vector<qvString> longOnes = {u"d MMMM yyyy", u"dddd d MMMM yyyy", u"d MMM yyyy"};
  const lc_os::Slots d = lc_os::DateSlots(shortOnes, longOnes);
  EXPECT_EQ(U(d.slot[1]), u"d/M/y");        // the shortest
  EXPECT_EQ(U(d.slot[2]), u"dd-MMM-yyyy");  // the longest with month names
  // From the long formats, slot 3 gets the shortest and slot 4 the longest.
  EXPECT_EQ(U(d.slot[3]), u"d MMM yyyy");
  EXPECT_EQ(U(d.slot[4]), u"dddd d MMMM yyyy");
  const lc_os::Slots t = lc_os::TimeSlots({u"HH:mm:ss", u"H:mm", u"h:mm:ss tt", u"HH'h'mm", u"HH:mm"});
  EXPECT_EQ(U(t.slot[1]), u"H:mm");
  EXPECT_EQ(U(t.slot[2]), u"HH:mm");
  // Slot 3 gets the twelve-hour picture although it is the longest but for none shorter in its
  // kind; slot 1 above got the shortest of all.
  EXPECT_EQ(U(t.slot[3]), u"h:mm:ss tt");
  EXPECT_EQ(U(t.slot[4]), u"HH'h'mm");

  lc_os::Slots only;
  // An empty slot counts as absent, so every slot is cleared before the one under test is filled.
  for (qvString& s : only.slot) s.Empty();
  only.slot[1] = u"dd.MM.yyyy";
  const qvString fallback(u"MMM D, YYYY");
  struct Case {
    int style;
    const char16_t* locale;
    const char16_t* picture;
  } cases[] = {
      {0, u"en", u"MMM D, YYYY"}, {0, u"EN-US", u"MMM D, YYYY"}, {0, u"de", u"DD.MM.YYYY"},
      {4, u"de", u"DD.MM.YYYY"},  {9, u"en", u"MMM D, YYYY"},    {1, u"en", u"DD.MM.YYYY"},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    // Style 0 in English takes the fallback even though slot 1 is filled, while German takes the
    // slot. Style 4 is empty here and drops to slot 1, and style 9 with "en" gives the same as
    // style 0. The fallback is already in the library's letters, whereas a slot is converted:
    // dd.MM.yyyy becomes DD.MM.YYYY.
    EXPECT_EQ(U(lc_os::Choose(only, c.style, qvString(c.locale), fallback)), c.picture) << "case " << i;
  }
  lc_os::Slots none;
  for (qvString& s : none.slot) s.Empty();
  // With no slot filled the fallback is used for other languages as well.
  EXPECT_EQ(U(lc_os::Choose(none, 3, qvString(u"de"), fallback)), u"MMM D, YYYY");
}

TEST(LcLocale, PicturesOfTheLocales) {
  QV_NEED_LOCALES();
  struct Case {
    bool date;
    int style;
    const char16_t* locale;
    const char16_t* picture;
  } cases[] = {
      {true, 0, u"en-us", u"MMM D, YYYY"},  // whatever the locale offers
      {true, 1, u"fr", u"DD/MM/YYYY"},
      {true, 1, u"de", u"DD.MM.YYYY"},
      {true, 1, u"en-us", u"MM/DD/YYYY"},
      {true, 3, u"de", u"EEE D. MMM YYYY"},
      {true, 4, u"en", u"EEE MMM D YYYY"},
      {true, 1, u"ja", u"YYYY年MM月DD日"},
      {true, 1, u"xx", u"MM/DD/YY"},  // the C locale
      {false, 0, u"en", u"h:MM:SS A"},
      {false, 1, u"de", u"HH:MM:SS"},
      {false, 3, u"en-us", u"hh:MM:SS A"},
      {false, 3, u"fr", u"HH:MM:SS"},  // no twelve-hour picture: down to slot 1
      {false, 1, u"ja", u"HH時MM分SS秒"},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    const qvString locale(c.locale);
    EXPECT_EQ(U(c.date ? LcDate::getDateFormat(c.style, locale) : LcTime::getTimeFormat(c.style, locale)), c.picture)
        << "case " << i;
  }
}

// Runs f and returns the first id of the qvExFull it throws, or 0 when it returns normally. Other
// exception types pass through to the test framework.
int ErrorId(auto&& f) {
  try {
    f();
  } catch (const qvExFull& e) {
    return e.FirstResId();
  }
  return 0;
}

TEST(LcLocale, UserLocaleDates) {
  QV_NEED_LOCALES();
  const char* old = std::getenv("LC_ALL");
  // The text is copied before setenv, which may invalidate the pointer from getenv. The pointer
  // itself then only tells whether the variable was set at all.
  const std::string saved = old ? old : "";
  setenv("LC_ALL", "de_DE.UTF-8", 1);
  struct Case {
    const char16_t* text;
    int32_t date;  // 0: raises 17188
  } cases[] = {
      {u"04.07.2001", 20010704},   {u"2001-07-04", 20010704}, {u"31.12.1979", 0},
      {u"1979-12-31", 0},          {u"kein Datum", 0},        {u"01.01.1980", 19800101},
      {u"Mi 4. Jul 2001", 20010704},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    // When the call raises, the assignment does not happen and this 0 remains, which is why
    // refused rows expect 0 for the date too.
    int32_t got = 0;
    // The ISO form is read besides the locale's own. The earliest date accepted lies between the
    // two neighbours in the table: 31.12.1979 raises 17188 and 01.01.1980 is read.
    const int id = ErrorId([&] { got = QvLocaleStringToDate(qvString(c.text)).Number(); });
    EXPECT_EQ(id, c.date ? 0 : 17188) << "case " << i;
    EXPECT_EQ(got, c.date) << "case " << i;
  }
  // Written as strftime's %x of the same locale writes it (checked against date).
  const auto expected = oracle::Run({"env", "LC_ALL=de_DE.UTF-8", "date", "-d", "2040-02-29", "+%x"}, "");
  ASSERT_TRUE(expected.has_value());
  // The date command ends its line with a newline, so one is added before comparing.
  EXPECT_EQ(std::string(static_cast<const char*>(QvLocaleDateToString(qvDate(2040, 2, 29), 1))) + "\n", *expected);
  if (old) {
    setenv("LC_ALL", saved.c_str(), 1);
  } else {
    // A variable that was not set before is removed, not left behind as an empty one.
    unsetenv("LC_ALL");
  }
}

TEST(LcLocale, TimeZoneBias) {
  struct Case {
    const char* zone;
    // Minutes to add to local time to get UTC, so zones west of Greenwich are positive: New York
    // 300, Berlin -60. The numbers are those of standard time and must hold in summer too.
    int bias;
  } cases[] = {{"America/New_York", 300}, {"Europe/Berlin", -60}, {"Asia/Tokyo", -540}, {"UTC", 0}};
  for (size_t i = 0; i < std::size(cases); ++i) {
    test_locales::ZoneScope zone(cases[i].zone);
    EXPECT_EQ(QvTimeZoneBias(), cases[i].bias) << "case " << i;
  }
}

}  // namespace
