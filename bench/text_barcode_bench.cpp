// The text library's barcode symbologies: validating a data text and building its
// elements (a 40-character Code 128, a 13-digit EAN, a ZIP+4), and, side by side, zint
// making PNG files of 10,000 data lines in one --batch run.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "lib/textlayout/bc_code128_symbols.h"
#include "lib/textlayout/bc_postal_symbols.h"
#include "lib/textlayout/bc_upcean_symbols.h"

namespace {

void BM_TextBarcodeCode128(benchmark::State& state) {
  const std::u16string data = u"ORDER 2026-000123456789 TO BAY 0042/77 X";  // 40 characters
  for (auto _ : state) {
    std::u16string valid;
    for (char16_t c : data)
      if (qvbc::Code128ValidChar(qvbc::Code128Set::B, c)) valid.push_back(c);
    benchmark::DoNotOptimize(qvbc::Code128Elements(qvbc::Code128Values(qvbc::Code128Set::B, valid)));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TextBarcodeCode128);

void BM_TextBarcodeEan13(benchmark::State& state) {
  for (auto _ : state) {
    const std::u16string valid = qvbc::UpcEanValid(qvbc::UpcEanKind::kEan13, u"400638133393");
    benchmark::DoNotOptimize(qvbc::UpcEanElements(qvbc::UpcEanKind::kEan13, valid));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TextBarcodeEan13);

void BM_TextBarcodeZip4(benchmark::State& state) {
  for (auto _ : state) {
    const std::u16string valid = qvbc::PostalValid(qvbc::PostalKind::kZip4, u"55555-1237");
    benchmark::DoNotOptimize(qvbc::PostalElements(valid));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TextBarcodeZip4);

// zint --batch: one PNG file a line, 10,000 EAN-13 data lines (items: symbols).
void BM_ZintBatchEan13Png(benchmark::State& state) {
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("qvbench-zint-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  {
    std::ofstream lines(dir / "data.txt");
    for (int i = 0; i < 10000; ++i) lines << 400000000000LL + i << "\n";
  }
  const std::string command = "cd '" + dir.string() + "' && zint -b 13 --batch --filetype=png -o '~~~~~.png' -i data.txt >/dev/null 2>&1";
  for (auto _ : state)
    if (std::system(command.c_str()) != 0) state.SkipWithError("zint --batch failed");
  state.SetItemsProcessed(state.iterations() * 10000);
  std::filesystem::remove_all(dir);
}
// zint runs in a child process: its time is the wall clock.
BENCHMARK(BM_ZintBatchEan13Png)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

}  // namespace
