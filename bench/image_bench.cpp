// Images: an A4 page at 300 and 600 dpi through each grey-scale method and through a
// quarter turn with half scaling, a Group 4 fax page, full pages in GIF, PNG and JPEG,
// and 50 MB sets of TIFF and JPEG beside ImageMagick; rows go to the recording driver,
// which keeps none of them. And the image
// writers of PCL, PCL XL, PostScript and PDF with an A4 page at 300 dpi, monochrome and
// RGB, written through the output channel to a file. The test pictures are
// made once per run in a temporary directory by libtiff, ImageMagick and netpbm; the
// peak resident size of the process so far is given as a counter.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <tiffio.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "picture_pattern.h"
#include "printagent/drivers/image_output.h"
#include "printagent/drivers/output_channel.h"
#include "printagent/drivers/testing/recording_driver.h"
#include "printagent/merge/jobstate.h"
#include "printagent/render/image_dither.h"
#include "printagent/render/image_readers.h"
#include "printagent/render/image_row.h"
#include "printagent/drivers/driver_state.h"
#include "runtime/profile.h"

namespace {

using Reader = int(const char*, int, int, ImageRecord&);

// A4 in dots.
int A4Width(int dpi) { return dpi * 827 / 100; }
int A4Height(int dpi) { return dpi * 1169 / 100; }

// The process-wide bench set-up: a trusted directory for the test pictures and the
// recording driver.
struct ImageBench {
  std::filesystem::path dir;
  RecordingDriver driver;
  ImageBench() {
    char tmpl[] = "/tmp/qvbench-img-XXXXXX";
    dir = mkdtemp(tmpl);
    std::ofstream(dir / "qvmerge.ini") << "";
    ProfileSetFile((dir / "qvmerge.ini").string());
    driver.SetKeepImageRows(false);
    InstallDriverServices(&driver);
  }
  ~ImageBench() {
    InstallDriverServices(nullptr);
    std::filesystem::remove_all(dir);
  }
  std::string Path(const std::string& name) const { return (dir / name).string(); }
  // Makes a file once with a command run in the directory; false when it fails.
  bool Make(const std::string& name, const std::string& command) {
    if (std::filesystem::exists(dir / name)) return true;
    return std::system(("cd " + dir.string() + " && " + command + " 2>/dev/null").c_str()) == 0;
  }
  // A full-page colour pattern as a PPM (picture_pattern.h), made once.
  bool Pattern(const std::string& name, int w, int h) {
    return std::filesystem::exists(dir / name) || WritePatternPpm(dir / name, w, h);
  }
};

ImageBench& Bench() {
  static ImageBench bench;
  return bench;
}

void PeakMemory(benchmark::State& state) {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  state.counters["peak_rss_mb"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
}

void Reset(int language) {
  Bench().driver.Clear();
  JobState& j = Job();
  j.curpage = -1;
  j.curfield = -1;
  j.OutputLanguage = language;
  j.deviceFlags = 0;
}

// An A4 grey page (a horizontal ramp with darker bands) through one grey-scale method
// to bilevel rows.
void BM_DitherA4(benchmark::State& state) {
  const int dpi = static_cast<int>(state.range(0));
  const int method = static_cast<int>(state.range(1));
  const int w = A4Width(dpi), h = A4Height(dpi);
  std::vector<std::vector<uint8_t>> rows(64, std::vector<uint8_t>(static_cast<std::size_t>(w)));
  for (std::size_t k = 0; k < rows.size(); ++k)
    for (int x = 0; x < w; ++x) rows[k][static_cast<std::size_t>(x)] = static_cast<uint8_t>((x * 255 / w + k * 3) % 256);
  Bench();
  for (auto _ : state) {
    Reset(0);
    Job().active.greyscale = {method, 50, 50, 50};
    ImageRecord r;
    r.kind = kImageGrey;
    r.invert = 1;
    r.bitsPerPixel = 8;
    r.width = w;
    r.bytesPerRow = w;
    r.height = h;
    r.resolution = dpi;
    ImageRow(kImageBegin, {.name = "page"}, 0, 0, r);
    for (int y = 0; y < h; ++y) {
      std::vector<uint8_t> row = rows[static_cast<std::size_t>(y) % rows.size()];
      ImageRow(kImageRow, {.row = &row}, 0, 0, r);
    }
    ImageRow(kImageEnd, {}, 0, 0, r);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(w) * h);
  PeakMemory(state);
}
BENCHMARK(BM_DitherA4)
    ->ArgsProduct({{300, 600}, {kGreyThreshold, kGreyDither, kGreyBlueNoise}})
    ->ArgNames({"dpi", "method"})
    ->Unit(benchmark::kMillisecond);

// An A4 bilevel page turned by 90 degrees and scaled by 0.5 in the pipeline (a language
// whose writer can do neither).
void BM_RotateScaleA4(benchmark::State& state) {
  const int dpi = static_cast<int>(state.range(0));
  const int w = A4Width(dpi), h = A4Height(dpi);
  const int rowBytes = (w + 7) / 8;
  std::vector<uint8_t> pattern(static_cast<std::size_t>(rowBytes));
  for (int i = 0; i < rowBytes; ++i) pattern[static_cast<std::size_t>(i)] = static_cast<uint8_t>(i * 37);
  Bench().driver.SetImageScale(0.5);
  for (auto _ : state) {
    Reset(0);
    ImageRecord r;
    r.kind = kImageBilevel;
    r.bitsPerPixel = 1;
    r.width = w;
    r.bytesPerRow = rowBytes;
    r.height = h;
    r.rotation = 90;
    ImageRow(kImageBegin, {.name = "page"}, 0, 0, r);
    for (int y = 0; y < h; ++y) {
      std::vector<uint8_t> row = pattern;
      ImageRow(kImageRow, {.row = &row}, 0, 0, r);
    }
    if (ImageRow(kImageEnd, {}, 0, 0, r) != 1) state.SkipWithError("transform failed");
  }
  Bench().driver.SetImageScale(1.0);
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(w) * h);
  PeakMemory(state);
}
BENCHMARK(BM_RotateScaleA4)->Arg(300)->Arg(600)->ArgName("dpi")->Unit(benchmark::kMillisecond);

// A Group 4 fax page (1728 x 2200 at 200 dpi) written by libtiff, read back through the
// TIFF reader and the library's decoder.
void BM_FaxPageG4(benchmark::State& state) {
  const std::string path = Bench().Path("fax.tif");
  if (!std::filesystem::exists(path)) {
    TIFF* t = TIFFOpen(path.c_str(), "w");
    if (t == nullptr) {
      state.SkipWithError("cannot write the fax page");
      return;
    }
    const int w = 1728, h = 2200;
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, w);
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, h);
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 1);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX4);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, h);
    std::vector<uint8_t> row(w / 8);
    for (int y = 0; y < h; ++y) {
      for (int i = 0; i < w / 8; ++i)
        row[static_cast<std::size_t>(i)] = (y / 24) % 3 == 0 && (i / 5) % 4 != 0 ? static_cast<uint8_t>(0x3C ^ y) : 0;
      TIFFWriteScanline(t, row.data(), static_cast<uint32_t>(y), 0);
    }
    TIFFClose(t);
  }
  for (auto _ : state) {
    Reset(0);
    ImageRecord r;
    if (PrintTIFF(path.c_str(), 0, 0, r) != 1) state.SkipWithError("the fax page did not print");
  }
  PeakMemory(state);
}
BENCHMARK(BM_FaxPageG4)->Unit(benchmark::kMillisecond);

// A full A4 colour page at 300 dpi in each format, read to colour rows (PostScript).
void BM_FullPage(benchmark::State& state, const char* file, const char* command, Reader* reader) {
  ImageBench& b = Bench();
  if (!b.Pattern("page.ppm", A4Width(300), A4Height(300)) || !b.Make(file, command)) {
    state.SkipWithError("cannot make the test page (ImageMagick, netpbm)");
    return;
  }
  const std::string path = b.Path(file);
  for (auto _ : state) {
    Reset(1);
    ImageRecord r;
    reader(path.c_str(), 0, 0, r);
    if (b.driver.Count("OutputColourImage") != A4Height(300) + 2) state.SkipWithError("the page did not print");
  }
  PeakMemory(state);
}
BENCHMARK_CAPTURE(BM_FullPage, gif, "page.gif", "convert page.ppm -colors 256 page.gif", PrintGIF)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FullPage, png, "page.png", "convert page.ppm PNG24:page.png", PrintPNG)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FullPage, jpeg, "page.jpg", "pnmtojpeg page.ppm > page.jpg", PrintJPEG)
    ->Unit(benchmark::kMillisecond);

// About 50 MB of TIFF (uncompressed, LZW with a predictor, Deflate, tiled LZW) or of JPEG
// (one A4 page at 300 dpi, quality 95, read as many times as make 50 MB), read to colour
// rows, beside ImageMagick decoding the same files to raw RGB (`convert FILE rgb:-`, one
// thread, as our readers use) in the same run: ours_ms and imagemagick_ms a set, ratio
// ours / ImageMagick.
void BM_DecodeSet(benchmark::State& state, const char* format) {
  ImageBench& b = Bench();
  if (!b.Pattern("page.ppm", A4Width(300), A4Height(300))) {
    state.SkipWithError("cannot make the test page");
    return;
  }
  struct Made {
    const char* file;
    const char* command;
  };
  const bool tiff = std::string(format) == "tiff";
  const std::vector<Made> files =
      tiff ? std::vector<Made>{{"set-none.tif", "convert page.ppm -compress none set-none.tif"},
                               {"set-lzw.tif", "convert page.ppm -compress lzw -define tiff:predictor=2 set-lzw.tif"},
                               {"set-zip.tif", "convert page.ppm -compress zip set-zip.tif"},
                               {"set-tiles.tif",
                                "convert page.ppm -compress lzw -define tiff:tile-geometry=256x256 set-tiles.tif"}}
           : std::vector<Made>{{"set.jpg", "convert page.ppm -quality 95 set.jpg"}};
  std::vector<std::string> paths;
  for (const Made& m : files) {
    if (!b.Make(m.file, m.command)) {
      state.SkipWithError("cannot make the test files (ImageMagick)");
      return;
    }
    paths.push_back(b.Path(m.file));
  }
  // The set: the files in turn until 50 MB are read.
  std::vector<std::string> set;
  uintmax_t total = 0;
  for (std::size_t i = 0; total < 50u * 1000 * 1000; ++i) {
    set.push_back(paths[i % paths.size()]);
    total += std::filesystem::file_size(set.back());
  }
  Reader* reader = tiff ? PrintTIFF : PrintJPEG;
  double ours = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    for (const std::string& path : set) {
      Reset(1);
      ImageRecord r;
      reader(path.c_str(), 0, 0, r);
      if (b.driver.Count("OutputColourImage") != A4Height(300) + 2) state.SkipWithError("a page did not print");
    }
    ours += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  }
  ours /= static_cast<double>(state.iterations());
  const auto start = std::chrono::steady_clock::now();
  for (const std::string& path : set)
    if (std::system(("convert -limit thread 1 '" + path + "' rgb:- > /dev/null 2>&1").c_str()) != 0)
      state.SkipWithError("ImageMagick failed");
  const double magick = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  state.counters["MB"] = static_cast<double>(total) / 1e6;
  state.counters["ours_ms"] = ours;
  state.counters["imagemagick_ms"] = magick;
  state.counters["ratio"] = magick > 0 ? ours / magick : 0;
  PeakMemory(state);
}
BENCHMARK_CAPTURE(BM_DecodeSet, tiff, "tiff")->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(BM_DecodeSet, jpeg, "jpeg")->Unit(benchmark::kMillisecond)->Iterations(3);

// One A4 page at 300 dpi (2480 x 3508) through a language's writer, into a file: MB/s
// of source raster (bytes a row x rows) in wall time, the file's writes included.
void BM_WriterA4(benchmark::State& state) {
  const int language = static_cast<int>(state.range(0));
  const bool rgb = state.range(1) != 0;
  const int w = 2480, h = 3508;
  ImageRecord r;
  r.kind = rgb ? kImageRGB : kImageBilevel;
  r.bitsPerPixel = rgb ? 24 : 1;
  r.width = w;
  r.bytesPerRow = rgb ? w * 3 : (w + 7) / 8;
  r.height = h;
  r.resolution = 300;
  std::vector<std::vector<uint8_t>> rows(64, std::vector<uint8_t>(static_cast<std::size_t>(r.bytesPerRow)));
  for (std::size_t k = 0; k < rows.size(); ++k)
    for (std::size_t i = 0; i < rows[k].size(); ++i) rows[k][i] = static_cast<uint8_t>(i * 7 + k * 13);
  ImageBench& b = Bench();
  JobState& j = Job();
  for (auto _ : state) {
    Reset(language);
    j.xdpi = j.ydpi = 300;
    j.deviceFlags = 0x80;
    j.active.outloc = b.Path("writer.out");
    j.outputstream = kOutputClosed;
    if (drivers::OpenOutputDestination(j.outputstream) != 1) {
      state.SkipWithError("cannot open the output");
      break;
    }
    ImageRecord im = r;
    auto write = rgb ? drivers::OutputColourImage : drivers::OutputImage;
    write(kImageBegin, reinterpret_cast<const uint8_t*>("page"), 0, 0, im);
    for (int y = 0; y < h; ++y) write(kImageRow, rows[static_cast<std::size_t>(y) % rows.size()].data(), 0, 0, im);
    write(kImageEnd, nullptr, 0, 0, im);
    drivers::CloseOutputDestination();
    if (language == 98) Drivers().pdfPrep.reset();
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(r.bytesPerRow) * h);
  PeakMemory(state);
}
BENCHMARK(BM_WriterA4)
    ->ArgsProduct({{0, 13, 1, 98}, {0, 1}})
    ->ArgNames({"language", "rgb"})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
