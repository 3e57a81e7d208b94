// Field formatting: measuring a long mixed-font text, and number and date pictures.
#include <benchmark/benchmark.h>

#include <string>

#include "printagent/merge/jobstate.h"
#include "printagent/render/date_pictures.h"
#include "printagent/render/number_pictures.h"
#include "printagent/render/text_measure.h"

namespace {

// 5,000 characters measured character by character in two alternating fonts, one with a
// width table and one without.
void BM_MeasureMixedFontField(benchmark::State& state) {
  JobState& j = Job();
  j.active.fieldsymbolset = kSymSetRoman8;
  j.regularFonts.assign(2, FontDef{});
  j.regularFonts[0].charWidth = 30;
  j.regularFonts[1].widths.assign(224, 17);
  std::string text;
  for (int i = 0; i < 5000; ++i) text += static_cast<char>(i % 7 == 0 ? ' ' : 'a' + i % 26);
  for (auto _ : state) {
    long width = 0;
    for (std::size_t i = 0; i < text.size(); ++i) width += MeasureChar(std::string_view(text).substr(i), static_cast<int>(i / 100 % 2));
    benchmark::DoNotOptimize(width);
  }
}
BENCHMARK(BM_MeasureMixedFontField);

void BM_NumberAndDatePictures(benchmark::State& state) {
  CurrencySettings c;
  c.decimalPoint = ".";
  c.thousandsSeparator = ",";
  c.symbol = "$";
  c.symbolPosition = 0;
  for (auto _ : state) {
    for (int i = 0; i < 50000; ++i) {
      std::string out;
      FormatNumberMask(i * 1.25, out, "$ZZZ,ZZ9.99CR", c, -1);
      benchmark::DoNotOptimize(out);
      std::string date = "1225" + std::to_string(1950 + i % 100);
      FormatDateTimePicture(date, "dateqvDD MMMM YYYY");
      benchmark::DoNotOptimize(date);
    }
  }
}
BENCHMARK(BM_NumberAndDatePictures)->Unit(benchmark::kMillisecond);

}  // namespace
