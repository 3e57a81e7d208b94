// qvTime: packing, parsing, the seven layouts and arithmetic with days carried.
#include "lib/core/qvtime.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>

#include "lib/core/qvexception.h"
#include "lib/core/tests/text.h"
#include "lib/platform/stream_file.h"

namespace {

// Runs f and hands back the first resource id of the qvExFull it raises, or 0 when it returns
// normally. An exception of another type is not caught here and passes on to the test.
int TimeErrorId(auto&& f) {
  try {
    f();
  } catch (const qvExFull& e) {
    return e.FirstResId();
  }
  return 0;
}

TEST(QvTime, SetAndRanges) {
  // Each refused row has a single field out of range, so the id tells which one was at fault:
  // 17234 the hour, 17235 the minute, 17236 the second, 17237 the millisecond.
  struct Case {
    int32_t h, m, s, ms;
    int id;  // 0: accepted
  } cases[] = {
      {23, 59, 59, 999, 0}, {0, 0, 0, 0, 0},     {24, 0, 0, 0, 17234}, {-1, 0, 0, 0, 17234},
      {10, 60, 0, 0, 17235}, {10, 0, 60, 0, 17236}, {10, 0, 0, 1000, 17237},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    qvTime t(0, 0, 0, 0);
    EXPECT_EQ(TimeErrorId([&] { t.Set(c.h, c.m, c.s, c.ms); }), c.id) << "case " << i;
    if (c.id == 0) {
      // The packed form sets the fields side by side as decimal digits, hhmmssmmm: 23:59:59.999
      // packs to 235959999, which still fits in 32 bits.
      EXPECT_EQ(t.Packed(), c.h * 10000000 + c.m * 100000 + c.s * 1000 + c.ms) << "case " << i;
      EXPECT_EQ(t.Hour(), c.h);
      EXPECT_EQ(t.Minute(), c.m);
      EXPECT_EQ(t.Second(), c.s);
      EXPECT_EQ(t.Millisec(), c.ms);
    }
  }
  // 1 * 3600 + 2 * 60 + 3 = 3723; the 4 milliseconds do not count.
  EXPECT_EQ(qvTime(1, 2, 3, 4).TotalSeconds(), 3723);
  EXPECT_LT(qvTime(9, 59, 59, 999), qvTime(10, 0, 0, 0));
  EXPECT_EQ(qvTime(9, 0, 0, 0).Compare(qvTime(8, 0, 0, 0)), 1);
}

TEST(QvTime, Parse) {
  // PM turns 2 into 14 but leaves 12 as it is. Numbers after the fourth are ignored, and an empty
  // text succeeds as midnight. A number too long to read gives result 0 without an exception,
  // while a readable one that is out of range raises the same id as Set.
  struct Case {
    const char16_t* text;
    int result;
    int32_t packed;  // after parsing; a parse that fails leaves 11:11
    int id;
  } cases[] = {
      {u"2:30 PM", 1, 143000000, 0},  {u"2:30PM", 1, 143000000, 0},  {u"12:15 PM", 1, 121500000, 0},
      {u"14.30.05", 1, 143005000, 0}, {u"", 1, 0, 0},                 {u"7:5", 1, 70500000, 0},
      {u"2:30 pm", 1, 143000000, 0},  {u"2:30 AM", 1, 23000000, 0},   {u"1 2 3 4 5", 1, 10203004, 0},
      {u"9-5_1;2", 1, 90501002, 0},   {u"3 P 45", 1, 150000000, 0},  // the first word ends the scan
      {u"99999999999:00", 0, 111100000, 0}, {u"25:00", 0, 0, 17234},  {u"10:61", 0, 0, 17235},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    // Starting at 11:11 tells a time that was left alone (111100000) from the midnight an empty
    // text gives (0).
    qvTime t(11, 11, 0, 0);
    int result = -1;
    EXPECT_EQ(TimeErrorId([&] { result = t.Parse(qvString(c.text)); }), c.id) << "case " << i;
    // When Parse raises, the assignment never happens and result is still -1, so there is nothing
    // more to compare.
    if (c.id) continue;
    EXPECT_EQ(result, c.result) << "case " << i;
    EXPECT_EQ(t.Packed(), c.packed) << "case " << i;
  }
}

TEST(QvTime, FormatsReadBack) {
  // Layouts 0, 7 and -1 all print the packed number without leading zeros, so 9:05:03.004 gives
  // eight digits and 0:00:01.002 only four.
  struct Case {
    qvTime t;
    int fmt;
    const char16_t* want;
  } cases[] = {
      {{14, 5, 9, 7}, 0, u"140509007"},    {{9, 5, 3, 4}, 0, u"90503004"},      {{14, 5, 9, 7}, 1, u"14:05:09:007"},
      {{14, 5, 9, 7}, 2, u"14:05:09"},     {{14, 5, 9, 7}, 3, u"14:05"},        {{14, 5, 9, 7}, 4, u"02:05:09:007 PM"},
      {{14, 5, 9, 7}, 5, u"02:05:09 PM"},  {{14, 5, 9, 7}, 6, u"02:05 PM"},     {{0, 30, 0, 0}, 6, u"00:30 AM"},
      {{12, 30, 0, 0}, 6, u"12:30 AM"},    {{14, 5, 9, 7}, 7, u"140509007"},    {{0, 0, 1, 2}, -1, u"1002"},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    const qvString text = c.t.Format(c.fmt);
    EXPECT_EQ(U(text), c.want) << "case " << i;
    // Every layout with separators reads back to the time it printed, to its precision.
    if (c.fmt >= 1 && c.fmt <= 6) {
      qvTime back(text);
      EXPECT_EQ(back.Hour(), c.t.Hour()) << "case " << i;
      // Layouts 3 and 6 print no seconds, so the 9 seconds of 14:05:09 cannot come back from their
      // texts.
      if (c.fmt != 3 && c.fmt != 6) {
        EXPECT_EQ(back.Second(), c.t.Second()) << "case " << i;
      }
      EXPECT_EQ(back.Minute(), c.t.Minute()) << "case " << i;
    }
  }
}

TEST(QvTime, AddSubtractDifference) {
  // The days are a count of midnights crossed and are positive in both directions: 0:30 less one
  // hour is 23:30 with 1 day, and 1:00 plus 25 hours is 2:00 with 1 day.
  struct Case {
    qvTime from;
    int add;  // 1 Add, 0 Subtract
    int32_t h, m, s, ms;
    qvTime want;
    int32_t days;
  } cases[] = {
      {{23, 59, 59, 999}, 1, 0, 0, 0, 1, {0, 0, 0, 0}, 1},
      {{0, 0, 0, 0}, 0, 0, 0, 0, 1, {23, 59, 59, 999}, 1},
      {{1, 0, 0, 0}, 1, 25, 0, 0, 0, {2, 0, 0, 0}, 1},
      {{0, 30, 0, 0}, 0, 1, 0, 0, 0, {23, 30, 0, 0}, 1},
      {{10, 0, 0, 0}, 1, 0, 0, 0, 86400000 * 3 + 1, {10, 0, 0, 1}, 3},
      {{10, 0, 0, 0}, 0, 48, 0, 0, 0, {10, 0, 0, 0}, 2},
      // The largest amounts: each carry adds to an amount already near the 32-bit limit.
      {{23, 59, 59, 999}, 1, INT32_MAX - 24, INT32_MAX - 60, INT32_MAX - 60, INT32_MAX - 1000, {0, 0, 0, 0}, 0},
      {{0, 0, 0, 0}, 0, INT32_MAX - 24, INT32_MAX - 60, INT32_MAX - 60, INT32_MAX - 1000, {0, 0, 0, 0}, 0},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    qvTime t = c.from;
    const int32_t days = c.add ? t.Add(c.h, c.m, c.s, c.ms) : t.Subtract(c.h, c.m, c.s, c.ms);
    // The last two rows are checked against results computed here; their want and days columns are
    // not read.
    if (i + 2 >= std::size(cases)) {
      // Worked in 64-bit arithmetic: the days are the total amount in days, whole.
      const int64_t total = int64_t{c.h} * 3600000 + int64_t{c.m} * 60000 + int64_t{c.s} * 1000 + c.ms;
      // These are the from times of the two rows in milliseconds, 23:59:59.999 for Add and
      // midnight for Subtract.
      const int64_t start = c.add ? 86399999 : 0;
      const int64_t end = c.add ? start + total : start - total;
      // Going back, a day begun counts whole, hence the rounding up: an end of -1 ms gives (1 +
      // 86399999) / 86400000 = 1 day.
      const int64_t wantDays = c.add ? end / 86400000 : (-end + 86399999) / 86400000;
      // In C++ the remainder of a negative number is negative or zero, so a day is added and the
      // remainder taken again: -1 becomes 86399999, the last millisecond of the day before.
      const int64_t wantMs = (end % 86400000 + 86400000) % 86400000;
      EXPECT_EQ(days, wantDays) << "case " << i;
      EXPECT_EQ(int64_t{t.Hour()} * 3600000 + t.Minute() * 60000 + t.Second() * 1000 + t.Millisec(), wantMs);
      continue;
    }
    EXPECT_EQ(t, c.want) << "case " << i << " got " << t.Packed();
    EXPECT_EQ(days, c.days) << "case " << i;
  }
  qvTime t(5, 0, 0, 0);
  // A negative amount is refused, not taken as a step the other way. The next three calls go just
  // past or well past the largest amounts of the table: INT32_MAX - 60 minutes is accepted there,
  // INT32_MAX - 59 is refused here.
  EXPECT_EQ(TimeErrorId([&] { t.Add(-1, 0, 0, 0); }), 17234);
  EXPECT_EQ(TimeErrorId([&] { t.Subtract(0, INT32_MAX - 59, 0, 0); }), 17235);
  EXPECT_EQ(TimeErrorId([&] { t.Add(0, 0, INT32_MAX, 0); }), 17236);
  EXPECT_EQ(TimeErrorId([&] { t.Subtract(0, 0, 0, INT32_MAX - 999); }), 17237);
  // The four refused calls all worked on t, which must still hold the time it had before them.
  EXPECT_EQ(t, qvTime(5, 0, 0, 0));

  int32_t h = 0, m = 0, s = 0, ms = 0;
  // The sign is in the return value alone, and the four fields hold the size of the gap: 8:00
  // against 17:30 gives -1 with 9 hours 30 minutes.
  EXPECT_EQ(qvTime(8, 0, 0, 0).Difference(qvTime(17, 30, 0, 0), h, m, s, ms), -1);
  EXPECT_EQ(h * 100 + m, 930);
  // The milliseconds borrow through every field: 17:30:00.250 less 8:00:00.500 is 9:29:59.750.
  EXPECT_EQ(qvTime(17, 30, 0, 250).Difference(qvTime(8, 0, 0, 500), h, m, s, ms), 1);
  EXPECT_EQ(h * 10000000 + m * 100000 + s * 1000 + ms, 92959750);
}

TEST(QvTime, ClockAndTimeValues) {
  // The clock read between two readings of the C library's clock within one second. time()
  // reads the coarse clock, which may still give the last second for a few milliseconds after
  // the fine clock has passed it, so the next second is right too.
  qvTime utc(0, 0, 0, 0);
  time_t before = 0, after = 0;
  do {
    before = std::time(nullptr);
    utc.CurrentTime(0);
    after = std::time(nullptr);
  } while (before != after);
  // Dividing by 1000 drops the millisecond digits, which time() cannot supply. The next second
  // below is built from before + 1, not by adding 1 to the packed number, because 10:00:59 would
  // then become 100060 instead of 100100.
  const int32_t seconds = utc.Packed() / 1000;
  EXPECT_TRUE(seconds == qvTime(before, 0).Packed() / 1000 || seconds == qvTime(before + 1, 0).Packed() / 1000)
      << utc.Packed() << " read at " << before;
  // 2026-03-04 05:06:07 UTC
  const time_t when = 1772600767;
  EXPECT_EQ(qvTime(when, 0), qvTime(5, 6, 7, 0));
  // Past 2038: the time value keeps its width.
  EXPECT_EQ(qvTime(static_cast<time_t>(4102444800) + 3661, 0), qvTime(1, 1, 1, 0));
  EXPECT_EQ(qvTime::GetMinimumInterval(), 1000);
}

TEST(QvTime, Records) {
  // mkdtemp writes the name it chose over the X characters, so this has to be a writable array.
  char dir[] = "/tmp/qvtime-XXXXXX";
  ASSERT_NE(::mkdtemp(dir), nullptr);
  const qvString name((std::string(dir) + "/t").c_str());
  {
    qvStreamFile s;
    s.Open(name, qvFileMode::WriteBinary());
    qvTime(14, 5, 9, 7).Serialize(&s, 0);
    // The stream is closed before the file is read back through a second one, so that all its
    // bytes have been written.
    s.Close();
  }
  std::ifstream in(std::string(dir) + "/t", std::ios::binary);
  // The length byte does not count itself: version and four value bytes make 5, and the file has
  // 6.
  const std::string bytes(std::istreambuf_iterator<char>(in), {});
  // 05 (length), 01 (version), 140509007 = 0x085FFF4F least significant byte first.
  EXPECT_EQ(bytes, std::string("\x05\x01\x4F\xFF\x5F\x08", 6));
  qvStreamFile s;
  s.Open(name, qvFileMode::ReadBinary());
  qvTime back(0, 0, 0, 0);
  back.Deserialize(&s);
  EXPECT_EQ(back, qvTime(14, 5, 9, 7));
  s.Close();
  {
    // The value is 0x7FFFFFFF = 2147483647, whose hour part is 214, so reading it must raise the
    // hour's id. The temporary ofstream closes the file at the end of the statement, before it is
    // opened again.
    std::ofstream(std::string(dir) + "/t", std::ios::binary) << std::string("\x05\x01\xFF\xFF\xFF\x7F", 6);
  }
  s.Open(name, qvFileMode::ReadBinary());
  EXPECT_EQ(TimeErrorId([&] { back.Deserialize(&s); }), 17234);
  s.Close();
  std::filesystem::remove_all(dir);
}

}  // namespace
