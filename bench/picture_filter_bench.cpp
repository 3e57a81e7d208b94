// Pictures of 50 megapixels (8,660 x 5,774) through the import filters: BMP (24 bits),
// GIF (256 colours), JPEG (quality 90) and TIFF (uncompressed RGB) loaded by
// qvGfxMsLogo::LoadBitmapA into a bitmap at 300 dpi (where a pixel of them is one pixel),
// as a printer driver loads them, beside ImageMagick's `convert FILE ppm:-` on the same
// file. MB/s counts the file's bytes; the peak memory of a load is that of a whole
// process (bench/filter_import, or convert), through /usr/bin/time. The pictures are made
// once per run by ImageMagick from a pattern. A drawing LibreOffice writes as a WMF (16 x
// 12 cm, 280 discs: about 270 KB) rendered into a bitmap at 300 dpi as well: time, the
// bitmap's size, the peak memory of a load.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "picture_pattern.h"
#include "whole_process.h"
#include "lib/core/qvexception.h"
#include "lib/graphics/mslogo.h"

namespace {

constexpr int kWidth = 8660, kHeight = 5774;

struct PictureBench {
  wholeprocess::ScratchDir dir;
  // The pattern of the image benchmarks (picture_pattern.h), made once.
  bool Pattern() {
    const std::filesystem::path p = dir.path() / "pattern.ppm";
    return std::filesystem::exists(p) || WritePatternPpm(p, kWidth, kHeight);
  }
};

PictureBench& PictureFixture() {
  static PictureBench bench;
  return bench;
}

struct Format {
  const char* name;
  std::vector<std::string> make;
};

const Format kFormats[] = {
    {"big.bmp", {"-compress", "none", "BMP3:"}},
    {"big.gif", {"-colors", "256", "GIF:"}},
    {"big.jpg", {"-quality", "90", "JPEG:"}},
    {"big.tif", {"-depth", "8", "-compress", "none", "TIFF:"}},
};

// The format of the benchmark's argument, its picture made once; null when ImageMagick
// cannot make it.
const Format* Prepared(benchmark::State& state) {
  const Format& f = kFormats[state.range(0)];
  PictureBench& b = PictureFixture();
  const std::filesystem::path out = b.dir.path() / f.name;
  if (std::filesystem::exists(out)) return &f;
  if (!b.Pattern()) return nullptr;
  // The last argument is the coder, written in front of the output's name.
  std::vector<std::string> command = {"/usr/bin/convert", (b.dir.path() / "pattern.ppm").string()};
  command.insert(command.end(), f.make.begin(), f.make.end() - 1);
  command.push_back(f.make.back() + out.string());
  return wholeprocess::RunWhole(command, b.dir.path()).exitCode == 0 ? &f : nullptr;
}

void Finish(benchmark::State& state, const std::filesystem::path& file, const std::vector<std::string>& argv) {
  const auto bytes = static_cast<int64_t>(std::filesystem::file_size(file));
  state.SetBytesProcessed(state.iterations() * bytes);
  const wholeprocess::RunResult once = wholeprocess::RunWhole(argv, PictureFixture().dir.path(), {}, true);
  state.counters["peak_rss_mb"] = static_cast<double>(once.peakKb) / 1024.0;
  state.counters["file_mb"] = static_cast<double>(bytes) / (1024.0 * 1024.0);
}

void BM_FilterLoad(benchmark::State& state) {
  const Format* f = Prepared(state);
  if (f == nullptr) {
    state.SkipWithError("ImageMagick could not make the picture");
    return;
  }
  const std::filesystem::path file = PictureFixture().dir.path() / f->name;
  for (auto _ : state) {
    qvGfxMsLogo logo(qvFileId(qvString(file.c_str())), nullptr, nullptr, nullptr, 0, nullptr);
    const HDC page = qvCreateRasterDC(300, 9);
    HBITMAP bitmap = 0;
    try {
      bitmap = logo.LoadBitmapA(page);
    } catch (const qvExFull&) {
      state.SkipWithError("the filter refused the picture");
    }
    DeleteDC(page);
    if (bitmap == 0) break;
    DeleteObject(bitmap);
  }
  Finish(state, file, {(wholeprocess::ProgramDir() / "qv_filter_import").string(), file.string(), "300"});
}

void BM_ConvertToPpm(benchmark::State& state) {
  const Format* f = Prepared(state);
  if (f == nullptr) {
    state.SkipWithError("ImageMagick could not make the picture");
    return;
  }
  const std::filesystem::path file = PictureFixture().dir.path() / f->name;
  const std::vector<std::string> argv = {"/usr/bin/convert", file.string(), "ppm:-"};
  for (auto _ : state)
    if (wholeprocess::RunWhole(argv, PictureFixture().dir.path()).exitCode != 0) state.SkipWithError("convert failed");
  Finish(state, file, argv);
}

// The drawing as LibreOffice writes it (soffice --convert-to wmf of an SVG, with a
// private profile), made once; empty when soffice cannot make it.
std::filesystem::path LibreOfficeWmf() {
  PictureBench& b = PictureFixture();
  const std::filesystem::path wmf = b.dir.path() / "discs.wmf";
  if (std::filesystem::exists(wmf)) return wmf;
  std::ofstream svg(b.dir.path() / "discs.svg");
  svg << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"16cm\" height=\"12cm\" viewBox=\"0 0 1600 1200\">\n"
      << "<rect width=\"1600\" height=\"1200\" fill=\"#ffffee\"/>\n";
  for (int row = 0; row < 14; ++row)
    for (int column = 0; column < 20; ++column)
      svg << "<circle cx=\"" << 40 + 80 * column << "\" cy=\"" << 43 + 80 * row << "\" r=\"36\" fill=\"rgb(" << 12 * column
          << "," << 18 * row << ",160)\"/>\n";
  svg << "</svg>\n";
  svg.close();
  const std::vector<std::string> argv = {"/usr/bin/soffice", "-env:UserInstallation=file://" + (b.dir.path() / "lo").string(),
                                         "--headless", "--convert-to", "wmf", "--outdir", b.dir.path().string(),
                                         (b.dir.path() / "discs.svg").string()};
  return wholeprocess::RunWhole(argv, b.dir.path()).exitCode == 0 && std::filesystem::exists(wmf) ? wmf
                                                                                                   : std::filesystem::path();
}

void BM_LibreOfficeWmfBitmap(benchmark::State& state) {
  const std::filesystem::path file = LibreOfficeWmf();
  if (file.empty()) {
    state.SkipWithError("soffice could not make the drawing");
    return;
  }
  const HDC page = qvCreateRasterDC(300, 9);
  BITMAP made{};
  for (auto _ : state) {
    qvGfxMsLogo logo(qvFileId(qvString(file.c_str())), nullptr, nullptr, nullptr, 0, nullptr);
    HBITMAP bitmap = 0;
    try {
      bitmap = logo.LoadBitmapA(page);
    } catch (const qvExFull&) {
      state.SkipWithError("the picture was refused");
    }
    if (bitmap == 0) break;
    GetObjectA(bitmap, sizeof made, &made);
    DeleteObject(bitmap);
  }
  DeleteDC(page);
  state.counters["bitmap_w"] = made.bmWidth;
  state.counters["bitmap_h"] = made.bmHeight;
  Finish(state, file, {(wholeprocess::ProgramDir() / "qv_filter_import").string(), file.string(), "300"});
}

BENCHMARK(BM_LibreOfficeWmfBitmap)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void Formats(benchmark::internal::Benchmark* b) {
  b->ArgNames({"format"})->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
}

BENCHMARK(BM_FilterLoad)->Apply(Formats);
BENCHMARK(BM_ConvertToPpm)->Apply(Formats);

}  // namespace
