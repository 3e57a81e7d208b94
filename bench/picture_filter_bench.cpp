// Pictures of 50 megapixels (8,660 x 5,774) through the import filters: BMP (24 bits),
// GIF (256 colours), JPEG (quality 90) and TIFF (uncompressed RGB) loaded by
// qvGfxMsLogo::LoadBitmapA into a bitmap of the screen, as a driver loads them, beside
// ImageMagick's `convert FILE ppm:-` on the same file. MB/s counts the file's bytes; the
// peak memory of a load is that of a whole process (bench/filter_import, or convert),
// through /usr/bin/time. The pictures are made once per run by ImageMagick from a pattern.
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
    const HDC screen = GetDC(0);
    HBITMAP bitmap = 0;
    try {
      bitmap = logo.LoadBitmapA(screen);
    } catch (const qvExFull&) {
      state.SkipWithError("the filter refused the picture");
    }
    ReleaseDC(0, screen);
    if (bitmap == 0) break;
    DeleteObject(bitmap);
  }
  Finish(state, file, {(wholeprocess::ProgramDir() / "qv_filter_import").string(), file.string()});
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

void Formats(benchmark::internal::Benchmark* b) {
  b->ArgNames({"format"})->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
}

BENCHMARK(BM_FilterLoad)->Apply(Formats);
BENCHMARK(BM_ConvertToPpm)->Apply(Formats);

}  // namespace
