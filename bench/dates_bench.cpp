// Dates through pictures against the C library: 1M dates formatted with "MMMM D, YYYY"
// (LcDate) and with format 20 (qvDate) against strftime_l, 1M ISO date-times parsed
// against strptime, qvDate::Add of months and qvCurrencyOpt reading formatted amounts.
// Each benchmark handles 1M items per iteration; divide the time by 1M for ns per item.
#include <benchmark/benchmark.h>

#include <locale.h>

#include <ctime>
#include <string>
#include <vector>

#include "lib/core/iso_date.h"
#include "lib/core/lc_date.h"
#include "lib/core/qvcurrency.h"
#include "lib/core/qvdate.h"

namespace {

// With this count, milliseconds per iteration read directly as nanoseconds per item: 85 ms for 1M
// items is 85 ns each.
constexpr int kItems = 1000000;

// 1M day numbers from 1 January 1990 on, a day apart, wrapping after 40 years.
int32_t DayAt(int i) { return 32874 + i % 14610; }

// The LcDate is built inside the timed loop, so the figure covers making the date from its day
// number and locale as well as formatting it. The picture and the locale are made once, outside.
void LcDateFormatMonthName(benchmark::State& state) {
  const qvString picture(u"MMMM D, YYYY");
  const qvString locale("en-us");
  for (auto _ : state) {
    for (int i = 0; i < kItems; ++i) {
      const LcDate d(DayAt(i), locale, 30);
      benchmark::DoNotOptimize(d.format(picture));
    }
  }
  state.SetItemsProcessed(state.iterations() * kItems);
}
BENCHMARK(LcDateFormatMonthName)->Unit(benchmark::kMillisecond);

// The dates are built before timing starts, so the loop measures Format alone. They follow one
// another without the 40-year wrap that DayAt applies.
void QvDateFormat20(benchmark::State& state) {
  std::vector<qvDate> dates;
  dates.reserve(kItems);
  qvDate d(1990, 1, 1);
  for (int i = 0; i < kItems; ++i, ++d) dates.push_back(d);
  for (auto _ : state) {
    for (const qvDate& x : dates) benchmark::DoNotOptimize(x.Format(20));
  }
  state.SetItemsProcessed(state.iterations() * kItems);
}
BENCHMARK(QvDateFormat20)->Unit(benchmark::kMillisecond);

// The C library's own formatting of the same dates.
void Strftime(benchmark::State& state, const char* format) {
  // An explicit C locale makes the result independent of the process's own locale. It is freed
  // after the loop.
  const locale_t loc = newlocale(LC_ALL_MASK, "C", nullptr);
  // Year, month and day are the fields filled in below, which is enough for the two formats
  // registered here. The weekday stays 0, so a format with %a would print Sunday for each date.
  std::tm t{};
  char buf[64];
  for (auto _ : state) {
    for (int i = 0; i < kItems; ++i) {
      // tm_year counts from 1900 and tm_mon from 0, so i = 0 is January 1990 and the years run to
      // 2029. Days stop at 28, which exists in every month.
      t.tm_year = 90 + i % 40;
      t.tm_mon = i % 12;
      t.tm_mday = 1 + i % 28;
      benchmark::DoNotOptimize(strftime_l(buf, sizeof buf, format, &t, loc));
    }
  }
  freelocale(loc);
  state.SetItemsProcessed(state.iterations() * kItems);
}
// The minus in %-d is a glibc extension that drops the leading zero, to match the single D of the
// picture.
BENCHMARK_CAPTURE(Strftime, MonthName, "%B %-d, %Y")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Strftime, Format20, "%m/%d/%Y")->Unit(benchmark::kMillisecond);

// Builds the input shared by both parsers. For i = 100 the parts are 1990 + 20, 1 + 4, 1 + 16, 4,
// 40 and 1, giving 2010-05-17T04:40:01Z.
std::vector<std::string> IsoTexts() {
  std::vector<std::string> texts;
  texts.reserve(kItems);
  for (int i = 0; i < kItems; ++i) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02dZ", 1990 + i % 40, 1 + i % 12, 1 + i % 28, i % 24,
                  i % 60, (i / 60) % 60);
    texts.push_back(buf);
  }
  return texts;
}

// The texts are converted to qvString before timing. The date and the time are each constructed
// from the full text, and their sum keeps both results in use.
void IsoDateTimeParse(benchmark::State& state) {
  std::vector<qvString> texts;
  for (const std::string& s : IsoTexts()) texts.push_back(qvString(s.c_str()));
  for (auto _ : state) {
    for (const qvString& s : texts) {
      const ISODate d(s);
      const ISOTime t(s);
      benchmark::DoNotOptimize(d.dayNumber() + t.value());
    }
  }
  state.SetItemsProcessed(state.iterations() * kItems);
}
BENCHMARK(IsoDateTimeParse)->Unit(benchmark::kMillisecond);

void StrptimeParse(benchmark::State& state) {
  const std::vector<std::string> texts = IsoTexts();
  for (auto _ : state) {
    for (const std::string& s : texts) {
      // strptime stores just the fields its format names, so t is cleared for each text to leave
      // nothing from the one before.
      std::tm t{};
      benchmark::DoNotOptimize(strptime(s.c_str(), "%Y-%m-%dT%H:%M:%SZ", &t));
      benchmark::DoNotOptimize(t);
    }
  }
  state.SetItemsProcessed(state.iterations() * kItems);
}
BENCHMARK(StrptimeParse)->Unit(benchmark::kMillisecond);

void QvDateAddMonths(benchmark::State& state) {
  for (auto _ : state) {
    // Starting on the 31st makes the first addition aim at a day February does not have, so
    // month-end handling is part of the work.
    qvDate d(1990, 1, 31);
    for (int i = 0; i < kItems; ++i) {
      // Add changes its object, so it runs on a copy and d keeps its own steady walk through the
      // calendar.
      qvDate x(d);
      x.Add(0, 1 + i % 24, 0);
      benchmark::DoNotOptimize(x);
      ++d;
      if (d.Year() > 2100) d.Set(1990, 1, 31);
    }
  }
  state.SetItemsProcessed(state.iterations() * kItems);
}
BENCHMARK(QvDateAddMonths)->Unit(benchmark::kMillisecond);

void CurrencyValue(benchmark::State& state) {
  const qvCurrencyOpt opt;
  std::vector<qvString> texts;
  texts.reserve(kItems);
  for (int i = 0; i < kItems; ++i) {
    char buf[32];
    // Odd items use parentheses and a dollar sign, even ones a trailing CR: 1235 gives ($1,235.35)
    // and 1234 gives 1,234.34CR. The thousands group is printed even when it is zero, as in
    // ($0,005.05) for 5.
    std::snprintf(buf, sizeof buf, i % 2 ? "($%d,%03d.%02d)" : "%d,%03d.%02dCR", i / 1000, i % 1000, i % 100);
    texts.push_back(qvString(buf));
  }
  for (auto _ : state) {
    for (const qvString& s : texts) {
      double amount = 0;
      benchmark::DoNotOptimize(opt.Value(s, amount));
    }
  }
  state.SetItemsProcessed(state.iterations() * kItems);
}
BENCHMARK(CurrencyValue)->Unit(benchmark::kMillisecond);

}  // namespace
