// qvCurrencyOpt: stripping, negative markers, separators, writing amounts and the record.
#include "lib/core/qvcurrency.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "lib/core/lc_locale.h"
#include "lib/core/tests/locales.h"
#include "lib/core/tests/text.h"
#include "lib/platform/stream_file.h"

namespace {

struct Setting {
  const char16_t* dot;
  const char16_t* comma;
};

TEST(QvCurrencyOpt, ReadingAmounts) {
  // The process keeps the C locale: its decimal separator is the full stop.
  struct Case {
    Setting s;
    const char16_t* text;
    int result;
    double amount;
    unsigned negatives;
    const char16_t* stripped;
  } cases[] = {
      {{u".", u","}, u"($1,234.50)", 1, -1234.5, 1, u"1234.50"},
      {{u".", u","}, u"1,234.50CR", 1, -1234.5, 1, u"1234.50"},
      {{u".", u","}, u"1,234.50cr", 1, -1234.5, 1, u"1234.50"},
      {{u".", u","}, u"1,234.50DB", 1, 1234.5, 0, u"1234.50"},  // a debit marker is no sign
      {{u".", u","}, u"--5", 1, 5, 2, u"5"},
      {{u".", u","}, u"-5", 1, -5, 1, u"5"},
      {{u".", u","}, u"  -$0  ", 1, 0, 1, u"0"},
      {{u".", u","}, u"$ 12", 1, 12, 0, u" 12"},              // the blank stays and is read
      // The trailing blank is not read: refused, with what the conversion left, signed.
      {{u".", u","}, u"1,234.50 CR", 0, -1234.5, 1, u"1234.50 "},
      {{u".", u","}, u"", 0, 0, 0, u""},
      {{u".", u","}, u"12x", 0, 12, 0, u"12x"},
      {{u",", u"."}, u"1.234,50", 1, 1234.5, 0, u"1234,50"},
      {{u",", u" "}, u"1234.50", 0, 1234.5, 0, u"1234.50"},  // the system's separator: refused
      {{u",", u" "}, u"1 234,50-", 1, -1234.5, 1, u"1234,50"},
      // A separator of two characters goes until none is left, also one that taking
      // another out joins (case ignored).
      {{u".", u"ab"}, u"1aABb2", 1, 12, 0, u"12"},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    qvCurrencyOpt opt;
    opt.Dot(qvString(c.s.dot));
    opt.Comma(qvString(c.s.comma));
    unsigned negatives = 99;
    EXPECT_EQ(U(opt.Value(qvString(c.text), negatives)), c.stripped) << "case " << i;
    EXPECT_EQ(negatives, c.negatives) << "case " << i;
    double amount = -1;
    EXPECT_EQ(opt.Value(qvString(c.text), amount), c.result) << "case " << i;
    EXPECT_DOUBLE_EQ(amount, c.amount) << "case " << i;
  }
  // Text of tens of thousands of separators and signs, as a data file's value may be: all
  // of them go.
  qvCurrencyOpt opt;
  opt.Dot(qvString(u"."));
  opt.Comma(qvString(u","));
  std::u16string many = u"1";
  for (int i = 0; i < 25000; ++i) many += u",-";
  many += u"5";
  unsigned negatives = 0;
  EXPECT_EQ(U(opt.Value(qvString(many.c_str()), negatives)), u"15");
  EXPECT_EQ(negatives, 25000u);
}

TEST(QvCurrencyOpt, WritingAmounts) {
  struct Case {
    const char16_t* dot;
    double amount;
    unsigned digits;
    int trim;
    const char16_t* text;
  } cases[] = {
      {u",", 2.5, 2, 0, u"2,50"}, {u".", 2.5, 2, 0, u"2.50"}, {u",", 2.5, 3, 1, u"2,5"},
      {u",", -1234.5, 0, 0, u"-1234"}, {u"<>", 0.25, 2, 0, u"0<>25"},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    qvCurrencyOpt opt;
    opt.Dot(qvString(cases[i].dot));
    EXPECT_EQ(U(opt.Value(cases[i].amount, cases[i].digits, cases[i].trim)), cases[i].text) << "case " << i;
  }
}

TEST(QvCurrencyOpt, DefaultsFollowTheThreadsLocale) {
  QV_NEED_LOCALES();
  std::u16string dot;
  std::thread([&] {
    LcLocale::setLocale(qvString("de"));
    qvCurrencyOpt opt;
    dot = U(opt.Dot());
    // The amount is read by the thread's C library, with its decimal comma.
    opt.Comma(qvString(u"."));
    double amount = 0;
    EXPECT_EQ(opt.Value(qvString(u"1.234,50"), amount), 1);
    EXPECT_DOUBLE_EQ(amount, 1234.5);
  }).join();
  EXPECT_EQ(dot, u",");
  const qvCurrencyOpt here;
  EXPECT_EQ(U(here.Dot()), u".");
  EXPECT_EQ(U(here.Symbol()), u"$");
  EXPECT_EQ(here.LeftParen(), u'(');
}

TEST(QvCurrencyOpt, RecordAndPrototype) {
  char dir[] = "/tmp/qvcurrency-XXXXXX";
  ASSERT_NE(::mkdtemp(dir), nullptr);
  const qvString name((std::string(dir) + "/c").c_str());
  qvCurrencyOpt opt;
  opt.Dot(qvString(u","));
  opt.Comma(qvString(u"."));
  opt.Symbol(qvString(u"€"));
  opt.CreditSymbol(qvString(u"H"));
  opt.DebitSymbol(qvString(u"S"));
  opt.LeftParen(u'[');
  opt.RightParen(u']');
  opt.Location(7);
  EXPECT_EQ(opt.Location(), 0);
  opt.Location(1);
  {
    qvStreamFile s;
    s.Open(name, qvFileMode::WriteBinary());
    opt.Serialize(&s, 0);
    s.Close();
  }
  std::ifstream in(std::string(dir) + "/c", std::ios::binary);
  const std::string bytes(std::istreambuf_iterator<char>(in), {});
  // Record of 30 bytes: version 1; "," and "." as records (length 3: version 0, length 1,
  // the unit); location 1 in 4 bytes; "€" (U+20AC as the compact number C1 2C), "H" and
  // "S"; "[" and "]" in 2 bytes each.
  EXPECT_EQ(bytes, std::string("\x1E\x01\x03\x00\x01\x2C\x03\x00\x01\x2E\x01\x00\x00\x00\x04\x00\x01\xC1\x2C"
                               "\x03\x00\x01\x48\x03\x00\x01\x53\x5B\x00\x5D\x00",
                               31));
  qvStreamFile s;
  s.Open(name, qvFileMode::ReadBinary());
  qvCurrencyOpt back;
  back.Deserialize(&s);
  s.Close();
  std::filesystem::remove_all(dir);
  EXPECT_EQ(U(back.Dot()), u",");
  EXPECT_EQ(U(back.Comma()), u".");
  EXPECT_EQ(U(back.Symbol()), u"€");
  EXPECT_EQ(U(back.CreditSymbol()), u"H");
  EXPECT_EQ(U(back.DebitSymbol()), u"S");
  EXPECT_EQ(back.LeftParen(), u'[');
  EXPECT_EQ(back.RightParen(), u']');
  EXPECT_EQ(back.Location(), 1);

  // The library's own prototype registers while it loads.
  const qvObj* prototype = qvObj::RegistryLookup(qvCurrencyOpt::kTypeId);
  ASSERT_NE(prototype, nullptr);
  std::unique_ptr<qvObj> made(prototype->NewInstance());
  EXPECT_EQ(made->Type(), 16578);
  EXPECT_TRUE(made->IsDerivedFrom(qvArchObj::kTypeId));
}

}  // namespace
