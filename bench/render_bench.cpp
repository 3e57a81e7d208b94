// Field formatting: measuring and laying out a long mixed-font text, and number and date
// pictures.
#include <benchmark/benchmark.h>

#include <string>

#include "printagent/merge/jobstate.h"
#include "printagent/render/date_pictures.h"
#include "printagent/render/line_break.h"
#include "printagent/render/number_pictures.h"
#include "printagent/render/text_measure.h"

namespace {

// 5,000 characters in two fonts that alternate every 100 characters, one with a width
// table and one without: measured character by character, then laid out into wrapped
// lines of a 2,000-dot field and each line split into runs.
void BM_MeasureMixedFontField(benchmark::State& state) {
  JobState& j = Job();
  j.active.fieldsymbolset = kSymSetRoman8;
  j.AutoFontSymbolSet = 0;
  j.regularFonts.assign(2, FontDef{});
  j.regularFonts[0].charWidth = 30;
  j.regularFonts[0].height = 50;
  j.regularFonts[1].widths.assign(224, 17);
  j.regularFonts[1].height = 60;
  std::string text;
  for (int i = 0; i < 5000; ++i) text += static_cast<char>(i % 7 == 0 ? ' ' : 'a' + i % 26);
  LayoutAttributes attrs;
  for (int i = 0; i < 50; ++i) attrs.fonts.push_back({100, i % 2});
  LayoutRequest request;
  request.resolution = 300;
  request.wrap = true;
  request.boxWidth = 2000;
  request.boxHeight = 1000000;
  request.advanceMode = 1;
  request.attributes = &attrs;
  for (auto _ : state) {
    long width = 0;
    for (std::size_t i = 0; i < text.size(); ++i) width += MeasureChar(std::string_view(text).substr(i), static_cast<int>(i / 100 % 2));
    benchmark::DoNotOptimize(width);
    Layout layout;
    if (BreakLines(text, request, layout) == 0) state.SkipWithError("layout failed");
    for (int n = 0; n < layout.current; ++n) SplitLineIntoRuns(text, layout.lines[static_cast<std::size_t>(n)], request, layout);
    benchmark::DoNotOptimize(layout.runs.data());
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
