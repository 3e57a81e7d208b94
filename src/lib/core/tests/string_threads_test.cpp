// Number texts made by several threads at once: each thread's texts are its own, whatever
// the others format at the same moment.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "lib/core/lc_locale.h"
#include "lib/core/qvstring.h"
#include "lib/core/qvunitspan.h"
#include "lib/core/tests/locales.h"
#include "lib/core/tests/text.h"

namespace {

constexpr int kThreadRounds = 40000;

std::u16string Widen(const std::string& s) { return std::u16string(s.begin(), s.end()); }

// The C library's text of v with two decimals, its full stop replaced by point.
std::u16string Expected(double v, const char* format, char16_t point) {
  char buf[64];
  std::snprintf(buf, sizeof buf, format, v);
  std::u16string out = Widen(buf);
  for (char16_t& c : out)
    if (c == u'.') c = point;
  return out;
}

// Formats numbers of its own (base + i + 0.25), copies the system decimal and writes unit
// texts, keeping the first few texts that are not what the C library makes.
struct NumberWorker {
  double base;
  char16_t point;
  const char* locale = nullptr;  // the thread's locale, when not the process's
  std::vector<std::u16string> wrong;

  void Note(int round, const std::u16string& got, const std::u16string& want) {
    if (wrong.size() < 5) wrong.push_back(u"round " + Widen(std::to_string(round)) + u": " + got + u" for " + want);
  }

  void Run() {
    if (locale) LcLocale::setLocale(qvString(locale));
    for (int i = 0; i < kThreadRounds; ++i) {
      const double v = base + i + 0.25;
      qvString number;
      number.Number(v, 2, 0);
      const std::u16string want = Expected(v, "%.2f", point);
      if (U(number) != want) Note(i, U(number), want);
      const qvString decimal(qvString::SystemDecimal());
      if (U(decimal) != std::u16string(1, point)) Note(i, U(decimal), std::u16string(1, point));
      // Half inches: (2i + 1) / 2 in.
      const qvUnitSpan span(qvUnitSpan::UnitInch, 36000 * (2 * (i % 1000) + 1));
      qvString unit;
      span.Text(unit, 2, 0);
      const std::u16string wantUnit = Expected((2 * (i % 1000) + 1) / 2.0, "%.2fin", point);
      if (U(unit) != wantUnit) Note(i, U(unit), wantUnit);
    }
  }
};

// The texts a worker got wrong, for the failure message.
std::string Report(const NumberWorker& w) {
  std::string out;
  for (const std::u16string& line : w.wrong) out += std::string(line.begin(), line.end()) + "\n";
  return out;
}

void RunTogether(NumberWorker& a, NumberWorker& b) {
  qvString::EstablishEnvironment();
  std::thread one([&] { a.Run(); }), two([&] { b.Run(); });
  one.join();
  two.join();
}

TEST(QvStringThreads, TwoThreadsFormatTheirOwnNumbers) {
  NumberWorker a{1000000.0, u'.', nullptr, {}}, b{2000000.0, u'.', nullptr, {}};
  RunTogether(a, b);
  EXPECT_TRUE(a.wrong.empty()) << Report(a);
  EXPECT_TRUE(b.wrong.empty()) << Report(b);
}

// A thread in a locale with a decimal comma and one in the C locale: each text carries its
// own thread's separator.
TEST(QvStringThreads, EachThreadKeepsItsLocalesSeparator) {
  QV_NEED_LOCALES();
  NumberWorker c{1000.0, u'.', "C", {}}, german{2000.0, u',', "de", {}};
  RunTogether(c, german);
  EXPECT_TRUE(c.wrong.empty()) << Report(c);
  EXPECT_TRUE(german.wrong.empty()) << Report(german);
}

// Strings made on one thread and let go on another, short ones (the thread's small blocks)
// and long ones (the shared cache), plain and thread-safe: every text stays whole, and the
// blocks given back serve the strings made next on either thread.
TEST(QvStringThreads, BlocksMadeOnOneThreadGoOnAnother) {
  qvString::EstablishEnvironment();
  const uint32_t lengths[] = {1, 8, 9, 64, 65, 300};
  for (size_t i = 0; i < std::size(lengths); ++i) {
    const uint32_t n = lengths[i];
    std::vector<qvString> made;
    std::thread maker([&] {
      for (int j = 0; j < 2000; ++j) {
        qvString s;
        s.Set(n, static_cast<char16_t>(u'a' + j % 26));
        if (j % 2) made.push_back(qvThreadSafeString(s));
        else made.push_back(s);
      }
    });
    maker.join();
    int wrong = 0;
    std::thread user([&] {
      for (size_t j = 0; j < made.size(); ++j)
        if (U(made[j]) != std::u16string(n, static_cast<char16_t>(u'a' + j % 26))) ++wrong;
      made.clear();
      for (int j = 0; j < 2000; ++j) {
        qvString s;
        s.Set(n, u'z');
        if (U(s) != std::u16string(n, u'z')) ++wrong;
      }
    });
    user.join();
    qvString again;
    again.Set(n, u'y');
    EXPECT_EQ(U(again), std::u16string(n, u'y')) << "case " << i;
    EXPECT_EQ(wrong, 0) << "case " << i;
  }
}

}  // namespace
