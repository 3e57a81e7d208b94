// The text library's barcode classes: symbols built and drawn per second through the
// Windows environment on a 300-dpi raster page (a 40-character Code 128 B, a 13-digit
// EAN, a ZIP+4), Width() alone, and 10,000 data lines made into PNG files beside
// `zint --batch` making PNGs of the same lines. zint writes one small image a line; the
// raster context writes whole pages (A5 at 300 dpi, 1,748 x 2,480 pixels, a tenth of a
// second each), so the classes lay the symbols out in a grid a quarter inch apart and
// write each full page.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "lib/graphics/driver.h"
#include "lib/graphics/msenv.h"
#include "lib/textlayout/bc_code128.h"
#include "lib/textlayout/bc_postal.h"
#include "lib/textlayout/bc_upcean.h"

namespace {

constexpr int kLines = 10000;
// A5 (paper code 11) holds the widest of the three, the 4.75 in Code 128.
constexpr int kPaperA5 = 11;

enum Kind { kCode128 = 0, kEan13 = 1, kZip4 = 2 };

// Line i of the data: 40 characters of text; 12 digits (the EAN-13 gets its check digit);
// 9 digits.
std::string DataLine(Kind kind, int i) {
  const std::string n = std::to_string(1000000 + i);
  switch (kind) {
    case kCode128: return "ORDER-" + n + "/shipped to bay " + n.substr(3) + " okay!!";
    case kEan13: return "400" + n + "12";
    case kZip4: return "12" + n;
  }
  return n;
}

std::unique_ptr<qvBarcode> MakeBarcode(Kind kind, const std::string& data) {
  const qvString text(data.c_str());
  switch (kind) {
    case kCode128: return std::make_unique<qvBc128BNORM>(text);
    case kEan13: return std::make_unique<qvBcEan13Check>(text);
    case kZip4: return std::make_unique<qvBcZip4>(text);
  }
  return nullptr;
}

// A raster page and its environment for the whole run.
class RasterPage {
 public:
  RasterPage() : dc_(qvCreateRasterDC(300, kPaperA5)), env_(std::make_unique<qvGfxMsEnv>(dc_, 0, 0)) {}
  ~RasterPage() {
    env_.reset();
    DeleteDC(dc_);
  }
  qvGfxEnv& Env() { return *env_; }
  HDC Dc() const { return dc_; }

 private:
  HDC dc_;
  std::unique_ptr<qvGfxMsEnv> env_;
};

// A symbol built from its data and drawn, per iteration.
void BM_BarcodeClassBuildAndDraw(benchmark::State& state) {
  const Kind kind = static_cast<Kind>(state.range(0));
  RasterPage page;
  int i = 0;
  for (auto _ : state) {
    const std::unique_ptr<qvBarcode> barcode = MakeBarcode(kind, DataLine(kind, i++ % kLines));
    barcode->GfxDraw(page.Env());
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BarcodeClassBuildAndDraw)->ArgName("kind")->Arg(kCode128)->Arg(kEan13)->Arg(kZip4);

// Width() of a built symbol whose valid text is cached: one measuring pass.
void BM_BarcodeClassWidth(benchmark::State& state) {
  const Kind kind = static_cast<Kind>(state.range(0));
  const std::unique_ptr<qvBarcode> barcode = MakeBarcode(kind, DataLine(kind, 0));
  for (auto _ : state) benchmark::DoNotOptimize(barcode->Width());
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BarcodeClassWidth)->ArgName("kind")->Arg(kCode128)->Arg(kEan13)->Arg(kZip4);

// A private directory with the data lines, removed at the end.
class BatchDir {
 public:
  explicit BatchDir(Kind kind) : dir_(std::filesystem::temp_directory_path() / ("qvbcbench-" + std::to_string(::getpid()))) {
    std::filesystem::create_directories(dir_);
    std::ofstream lines(Lines());
    for (int i = 0; i < kLines; ++i) lines << DataLine(kind, i) << "\n";
  }
  ~BatchDir() { std::filesystem::remove_all(dir_); }
  std::string Lines() const { return (dir_ / "lines.txt").string(); }
  std::string Png(int i) const { return (dir_ / ("qv" + std::to_string(i) + ".png")).string(); }
  std::string ZintPattern() const { return (dir_ / "zint~~~~~.png").string(); }

 private:
  std::filesystem::path dir_;
};

// 10,000 symbols in a grid on A5 pages, each page written as a PNG file when it is full.
void BM_BarcodeClassBatchPng(benchmark::State& state) {
  const Kind kind = static_cast<Kind>(state.range(0));
  const BatchDir dir(kind);
  RasterPage page;
  // The grid cell: the first symbol's size and a quarter-inch gap; the printable A5 area
  // taken as 5.5 x 8 in from half an inch in.
  const std::unique_ptr<qvBarcode> first = MakeBarcode(kind, DataLine(kind, 0));
  const int32_t gap = 18000, cellW = first->Width().ValueAsUnit(qvUnitSpan::UnitInch) + gap,
                cellH = first->Height().ValueAsUnit(qvUnitSpan::UnitInch) + gap;
  const int columns = std::max(1, 5 * 72000 / cellW), rows = std::max(1, 8 * 72000 / cellH);
  int pages = 0;
  for (auto _ : state) {
    qvGfxDriver* driver = page.Env().DriverAttach();
    for (int i = 0; i < kLines; ++i) {
      const int cell = i % (columns * rows);
      const qvCoordPair at(qvUnitSpan(qvUnitSpan::UnitInch, 36000 + cell % columns * cellW),
                           qvUnitSpan(qvUnitSpan::UnitInch, 36000 + cell / columns * cellH));
      driver->PushOffset(1, at);
      MakeBarcode(kind, DataLine(kind, i))->GfxDraw(page.Env());
      driver->PopOffset();
      if (cell + 1 == columns * rows || i + 1 == kLines) {
        if (!qvWriteRasterPng(page.Dc(), dir.Png(pages++).c_str())) state.SkipWithError("PNG not written");
      }
    }
    page.Env().DriverDetach();
  }
  state.counters["pages"] = pages;
  state.SetItemsProcessed(state.iterations() * kLines);
}
BENCHMARK(BM_BarcodeClassBatchPng)->ArgName("kind")->Arg(kCode128)->Arg(kEan13)->Arg(kZip4)->Unit(benchmark::kSecond)->Iterations(1);

// The same lines through `zint --batch`, one PNG a line.
void BM_ZintBatchPng(benchmark::State& state) {
  const Kind kind = static_cast<Kind>(state.range(0));
  const BatchDir dir(kind);
  const char* type = kind == kCode128 ? "20" : kind == kEan13 ? "13" : "40";
  const std::string command =
      std::string("zint -b ") + type + " --batch --filetype=png -o '" + dir.ZintPattern() + "' -i '" + dir.Lines() + "' >/dev/null 2>&1";
  for (auto _ : state)
    if (std::system(command.c_str()) != 0) state.SkipWithError("zint failed");
  state.SetItemsProcessed(state.iterations() * kLines);
}
// zint runs in a child process: its time is the wall clock.
BENCHMARK(BM_ZintBatchPng)->ArgName("kind")->Arg(kCode128)->Arg(kEan13)->Arg(kZip4)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

// 1,000 Code 128 symbols, each drawn by its barcode class through the Windows environment
// into a 300-dpi memory bitmap of its own bounds (1,425 x 180 pixels, bars of 3 pixels a
// module) and written as a PNG file, beside zint making a PNG of each of the same lines in
// the same run: in one child (`--batch`) at its default scale (2 pixels a module, 928 x
// 116) and at scale 1.5 (3 pixels a module, 1,392 x 174, our symbol's size), and in a child
// a line at its default scale. ours_ms and the zint figures are for the 1,000; ratio is
// ours over zint's batch at its default scale, ratio_same_size over the batch at scale 1.5,
// ratio_each over a child a line. Every 100th of our files is read back by zbarimg, which
// must give its line; without zint or zbarimg the benchmark says which is missing.
constexpr int kSymbols = 1000;

// The memory context's bitmap, made again only when a symbol of another size comes.
class SymbolCanvas {
 public:
  explicit SymbolCanvas(HDC memory) : memory_(memory) {}
  ~SymbolCanvas() { Release(); }
  // A white bitmap of w x h pixels selected.
  bool Blank(int w, int h) {
    if (bitmap_ == 0 || w != w_ || h != h_) {
      Release();
      bitmap_ = CreateBitmap(w, h, 1, 32, nullptr);
      before_ = bitmap_ != 0 ? SelectObject(memory_, bitmap_) : 0;
      if (before_ == 0) return false;
      w_ = w, h_ = h;
    }
    return PatBlt(memory_, 0, 0, w, h, WHITENESS) != 0;
  }

 private:
  void Release() {
    if (before_ != 0) SelectObject(memory_, before_);
    if (bitmap_ != 0) DeleteObject(bitmap_);
    bitmap_ = 0, before_ = 0;
  }
  HDC memory_;
  HBITMAP bitmap_ = 0;
  HGDIOBJ before_ = 0;
  int w_ = 0, h_ = 0;
};

// One symbol built from its line, drawn into a white bitmap of its size and written.
bool SymbolPng(HDC memory, SymbolCanvas& canvas, qvGfxMsEnv& env, const std::string& data, const std::string& path) {
  const std::unique_ptr<qvBarcode> barcode = MakeBarcode(kCode128, data);
  const auto pixels = [](qvUnitSpan span) {
    return static_cast<int>((int64_t{span.ValueAsUnit(qvUnitSpan::UnitInch)} * 300 + 71999) / 72000);
  };
  if (!canvas.Blank(pixels(barcode->Width()), pixels(barcode->Height()))) return false;
  env.DriverAttach();
  barcode->GfxDraw(env);
  env.DriverDetach();
  return qvWriteRasterPng(memory, path.c_str()) != 0;
}

double Milliseconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - since).count();
}

// What a command prints on its standard output.
std::string Output(const std::string& command) {
  std::string out;
  if (FILE* p = ::popen(command.c_str(), "r")) {
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, p)) > 0;) out.append(buffer, n);
    ::pclose(p);
  }
  return out;
}

void BM_Code128SymbolPngsBesideZint(benchmark::State& state) {
  for (const char* tool : {"zint", "zbarimg"})
    if (std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) != 0) {
      state.SkipWithError((std::string(tool) + " is not installed (Debian package " + (tool[1] == 'i' ? "zint" : "zbar-tools") + ")").c_str());
      return;
    }
  const BatchDir dir(kCode128);
  std::vector<std::string> lines;
  for (int i = 0; i < kSymbols; ++i) lines.push_back(DataLine(kCode128, i));
  {
    std::ofstream thousand(dir.Lines());
    for (const std::string& l : lines) thousand << l << "\n";
  }
  const HDC reference = qvCreateRasterDC(300, kPaperA5), memory = CreateCompatibleDC(reference);
  double ours = 0, zintBatch = 0, zintSameSize = 0, zintEach = 0;
  {
    SymbolCanvas canvas(memory);
    qvGfxMsEnv env(memory, 0, 0);
    const std::string batch = "zint -b 20 --batch --filetype=png -o '" + dir.ZintPattern() + "' -i '" + dir.Lines() + "' >/dev/null 2>&1";
    const std::string sameSize = "zint -b 20 --scale=1.5 --batch --filetype=png -o '" + dir.ZintPattern() + "' -i '" + dir.Lines() + "' >/dev/null 2>&1";
    const auto timed = [&state](const std::string& command, double& total) {
      const auto start = std::chrono::steady_clock::now();
      if (std::system(command.c_str()) != 0) state.SkipWithError("zint failed");
      total += Milliseconds(start);
    };
    for (auto _ : state) {
      auto start = std::chrono::steady_clock::now();
      for (int i = 0; i < kSymbols; ++i)
        if (!SymbolPng(memory, canvas, env, lines[static_cast<std::size_t>(i)], dir.Png(i))) state.SkipWithError("PNG not written");
      ours += Milliseconds(start);
      timed(batch, zintBatch);
      timed(sameSize, zintSameSize);
      start = std::chrono::steady_clock::now();
      for (int i = 0; i < kSymbols; ++i) {
        const std::string one = "exec zint -b 20 --filetype=png -o '" + dir.Png(kSymbols + i) + "' -d '" + lines[static_cast<std::size_t>(i)] + "'";
        if (std::system(one.c_str()) != 0) state.SkipWithError("zint failed");
      }
      zintEach += Milliseconds(start);
    }
  }
  DeleteDC(memory);
  DeleteDC(reference);
  for (int i = 0; i < kSymbols; i += 100) {
    const std::string read = Output("zbarimg --quiet --raw -Sdisable -Scode128.enable '" + dir.Png(i) + "' 2>/dev/null");
    if (read != lines[static_cast<std::size_t>(i)] + "\n") {
      state.SkipWithError(("zbarimg read '" + read + "' from symbol " + std::to_string(i)).c_str());
      return;
    }
  }
  const double runs = static_cast<double>(state.iterations());
  state.counters["ours_ms"] = ours / runs;
  state.counters["zint_batch_ms"] = zintBatch / runs;
  state.counters["zint_same_size_ms"] = zintSameSize / runs;
  state.counters["zint_each_ms"] = zintEach / runs;
  state.counters["ratio"] = zintBatch > 0 ? ours / zintBatch : 0;
  state.counters["ratio_same_size"] = zintSameSize > 0 ? ours / zintSameSize : 0;
  state.counters["ratio_each"] = zintEach > 0 ? ours / zintEach : 0;
  state.SetItemsProcessed(state.iterations() * kSymbols);
}
// The children's time is the wall clock.
BENCHMARK(BM_Code128SymbolPngsBesideZint)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace
