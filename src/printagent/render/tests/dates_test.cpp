#include "printagent/render/dates.h"

#include "printagent/render/date_pictures.h"
#include "printagent/render/tests/render_fixture.h"
#include "runtime/symset.h"

namespace {

class DatesTest : public RenderTest {
 protected:
  void TearDown() override {
    SetCenturySplit("10");
    for (int l = 1; l <= 2; ++l)
      for (int m = 1; m <= 12; ++m)
        for (bool full : {false, true}) SetMonthName(l, m, full, nullptr);
    RenderTest::TearDown();
  }
};

const DateBytes kChristmas2001 = {101, 11, 25};

TEST_F(DatesTest, EveryLayoutOfChristmas2001) {
  // The French names are PC-850 bytes while the field symbol set is none.
  const char* want[28] = {"122501",           "011225",           "12/25/01",      "12-25-01",
                          "Dec 25, 2001",     "December 25, 2001", "25 Dec 01",     "25 Dec 2001",
                          "25/12/01",         "25-12-01",         "d\x82" "c  25, 2001", "d\x82" "cembre 25, 2001",
                          "25 d\x82" "c  01", "25 d\x82" "c  2001", "25 d\x82" "cembre 2001", "01/12/25",
                          "12.25.01",         "25.12.01",         "01.12.25",      "25.12.2001",
                          "12/25/2001",       "2001-12-25",       "12252001",      "122501",
                          "",                 "",                 "",              "25/12/2001"};
  for (int layout = 0; layout < 28; ++layout) {
    std::string out = "x";
    const bool written = FormatDateByNumber(kChristmas2001, out, layout);
    EXPECT_EQ(out, want[layout]) << "layout " << layout;
    EXPECT_EQ(written, layout < 24 || layout > 26) << "layout " << layout;
    EXPECT_TRUE(IsValidDateFormat(layout));
  }
  std::string out = "x";
  EXPECT_FALSE(FormatDateByNumber(kChristmas2001, out, 28));
  EXPECT_EQ(out, "");
}

TEST_F(DatesTest, UserMonthNames) {
  std::string out;
  // One user name takes the whole table out of its built-in state: the other names are
  // then copied without conversion from PC-850.
  Job().active.fieldsymbolset = -1;
  SetMonthName(2, 1, false, "jan.");
  FormatDateByNumber({101, 0, 5}, out, 12);
  EXPECT_EQ(out, "05 jan. 01");
  FormatDateByNumber(kChristmas2001, out, 12);
  EXPECT_EQ(out, "25 d\x82" "c  01");
}

TEST_F(DatesTest, TimeLayouts) {
  struct Case {
    TimeBytes time;
    int layout;
    const char* want;
  } cases[] = {
      {{14, 5, 9}, 1, "140509"},  {{14, 5, 9}, 2, "14:05:09"},    {{14, 5, 9}, 3, "14050900"},
      {{14, 5, 9}, 4, "14:05:09.00"}, {{14, 5, 9}, 5, "14:05"},   {{14, 5, 9}, 6, "02:05:09 PM"},
      {{14, 5, 9}, 7, "02:05 PM"}, {{0, 30, 0}, 6, "00:30:00 AM"}, {{12, 30, 0}, 6, "12:30:00 PM"},
      {{14, 5, 9}, 8, ""},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    std::string out;
    FormatTimeByNumber(cases[i].time, out, cases[i].layout);
    EXPECT_EQ(out, cases[i].want) << "case " << i;
  }
  std::string raw;
  ASSERT_TRUE(FormatTimeByNumber({14, 5, 9}, raw, 0));
  EXPECT_EQ(raw, std::string("\x0e\x05\x09", 3));
}

TEST_F(DatesTest, ParsingAndDayNumbers) {
  struct Case {
    const char* text;
    int layout;
    const char* split;
    const char* normalised;
  } cases[] = {
      {"010599", 0, "10", "01/05/1999"},   {"010509", 0, "10", "01/05/2009"},  {"010599", 0, "AA", "01/05/2099"},
      {"011225", 23, "10", "12/25/2001"},  {"2001-25-12", 21, "10", "12/25/2001"}, {"1/5/99", 2, "10", "01/05/1999"},
      {"25.12.2001", 19, "10", "12/25/2001"}, {"12252001", 22, "10", "12/25/2001"}, {"12-25-01", 2, "10", "12/00/2000"},
      {"12x501", 0, "10", "00/00/2000"},   {"25 Dec 01", 6, "10", "00/00/2000"},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SetCenturySplit(cases[i].split);
    EXPECT_EQ(ParseDateByNumber(cases[i].text, cases[i].layout), cases[i].normalised) << "case " << i;
  }
  SetCenturySplit("10");
  EXPECT_EQ(SetCenturySplit("7"), 0);
  EXPECT_EQ(GetCenturySplit(), "07");
  EXPECT_EQ(SetCenturySplit("aa"), -99);
  EXPECT_EQ(GetCenturySplit(), "10");

  EXPECT_TRUE(IsValidDate(2, 29, 2000));
  EXPECT_TRUE(IsValidDate(2, 29, 2004));
  EXPECT_FALSE(IsValidDate(2, 29, 1900));
  EXPECT_FALSE(IsValidDate(2, 29, 2100));
  EXPECT_FALSE(IsValidDate(1, 1, 2156));
  EXPECT_TRUE(IsValidDate(12, 31, 2155));
  EXPECT_EQ(DayNumberOf(1, 1, 1900), 1);
  std::optional<std::string> text = "12/25/2001";
  EXPECT_EQ(DateTextToDayNumber(text, 20), 37249);  // Python: (date(2001,12,25) - date(1900,1,1)).days + 1
  text = "02/30/2001";
  EXPECT_EQ(DateTextToDayNumber(text, 20), 0);
  std::optional<std::string> none;
  EXPECT_GT(DateTextToDayNumber(none, 20), 0);
  ASSERT_TRUE(none.has_value());
  EXPECT_EQ(none->size(), 10u);

  // Every day of the range converts to a date and back.
  for (int day = 1; day <= DayNumberOf(12, 31, 2155); day += 37) {
    std::string t;
    DayNumberToDateText(day, t, 21);
    std::optional<std::string> back = t.substr(0, 4) + "-" + t.substr(8, 2) + "-" + t.substr(5, 2);
    ASSERT_EQ(DateTextToDayNumber(back, 21), day) << t;
  }
  std::string t = "x";
  DayNumberToDateText(DayNumberOf(12, 31, 2155) + 1, t, 20);
  EXPECT_EQ(t, "");
  DayNumberToDateText(0, t, 20);
  EXPECT_EQ(t, "");

  std::tm tm{};
  text = "12/25/2001";
  ASSERT_TRUE(DateTextToTm(text, 20, tm));
  EXPECT_EQ(tm.tm_wday, 2);  // a Tuesday
  EXPECT_EQ(tm.tm_yday, 358);
  int m = 0, d = 0, y = 0, wd = 0;
  JulianDayToDate(DateToJulianDay(1, 1, 1900), m, d, y, wd);
  EXPECT_EQ(wd, 1);  // a Monday
}

TEST_F(DatesTest, DateAndTimePictures) {
  struct Case {
    const char* picture;
    const char* value;
    int result;
    const char* want;
  } cases[] = {
      {"dateqvDD MMMM YYYY", "12252001", 0, "25 December 2001"},
      {"dateqvDDDD, DD MMM YY", "122501", 0, "Tuesday, 25 Dec 01"},
      {"date5", "122501", 0, "December 25, 2001"},
      {"date", "122501", 0, "12/25/01"},
      {"date 21", "12252001", -1070, "12252001"},  // the blank makes "date" a picture name
      {"date24", "122501", 0, ""},
      {"date30", "122501", -1070, "122501"},
      {"dateqvDD", "12/25/2001", -1071, "12/25/2001"},
      {"XXX", "12/25/2001", -1070, "12/25/2001"},
      {"dateqvtoday", "122501", -1070, "122501"},
      {"dateqvDD", "133101", -1071, "133101"},
      {"datexpg%d.%m.%Y", "122501", 0, "25.12.2001"},
      {"datexpgDD", "122501", -1070, "122501"},
      {"datejx%j DD", "122501", 0, "359 25"},
      {"dateqv50% JJJ", "122501", 0, "50% 359"},
      {"dateqvDD\\D", "122501", 0, "25D"},
      {"timeqvHH:mm:ss XM", "143005", 0, "14:30:05 PM"},
      {"timeqvhh:mm", "003005", 0, "12:30"},
      {"HH:mm", "143005", 0, "14:30"},
      {"timeqvHH", "246000", -1071, "246000"},
      {"MM/DD", "122501", 0, "12/25"},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    std::string v = cases[i].value;
    EXPECT_EQ(FormatDateTimePicture(v, cases[i].picture), cases[i].result) << "case " << i;
    EXPECT_EQ(v, cases[i].want) << "case " << i;
  }
}

}  // namespace
