// The device-context layer: a 1,000-page document of an overlay and 50 text fields a
// page recorded into an enhanced metafile, then played into a PDF file (pages per second,
// the process's peak memory); the font list a printer document builds at its start (fonts
// listed, time per listing); emf2svg-conv on the same file as a rough reference when it
// is installed; a one-page metafile of 10,000 records played into a PNG page beside
// emf2svg-conv and rsvg-convert making a PNG of the same size from it, in the same run.
#include <benchmark/benchmark.h>
#include <chrono>
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "port/gdi/device_context.h"
#include "port/gdi/metafile.h"
#include "port/tempfile.h"

namespace {

using namespace port::gdi;

constexpr int kPages = 1000;
constexpr int kFields = 50;

double PeakMegabytes() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_maxrss) / 1024.0;
}

// The form's fixed content: boxes, rules and captions, drawn as a converted overlay would.
void DrawOverlay(DeviceContext& dc, GdiObject caption) {
  dc.SelectObject(caption);
  for (int i = 0; i < 12; ++i) {
    dc.FillRect({300, 600 + i * 400, 4800, 606 + i * 400}, kStockBlackBrush);
    dc.TextOutA(320, 560 + i * 400, "Description");
  }
  dc.SelectObject(kStockNullBrush);
  dc.Rectangle(300, 300, 4800, 5400);
}

void DrawFields(DeviceContext& dc, GdiObject field, int page) {
  dc.SelectObject(field);
  for (int f = 0; f < kFields; ++f) {
    dc.MoveToEx(400 + (f % 2) * 2200, 700 + f * 95);
    const std::string text = "Item " + std::to_string(page * kFields + f) + "  quantity 12  price 1,234.50";
    dc.TextOutA(0, 0, text);
  }
}

// The caption and field fonts, transparent text on the baseline moving the position.
std::pair<GdiObject, GdiObject> SetUpText(DeviceContext& dc) {
  LogFont lf;
  lf.faceName = "Arial";
  lf.height = -50;
  const GdiObject caption = dc.CreateFontIndirect(lf);
  lf.height = -42;
  lf.faceName = "Courier New";
  const GdiObject field = dc.CreateFontIndirect(lf);
  dc.SetBkMode(kBkTransparent);
  dc.SetTextAlign(kTaBaseline | kTaUpdateCp);
  return {caption, field};
}

std::string Record(const std::string& dir, int pages) {
  GdiError e;
  auto ref = CreateRasterDC(600, DevMode{.fields = kDmPaperSize, .paperSize = 1}, e);
  const std::string path = dir + "/job.emf";
  auto rec = CreateEnhMetaFile(*ref, path, u"bench", e);
  const auto [caption, field] = SetUpText(*rec);
  for (int p = 0; p < pages; ++p) {
    const uint8_t begin[] = {'Q', 'V', 'E', 'M', 2, 0, 0, 0};
    rec->GdiComment(begin);
    DrawOverlay(*rec, caption);
    DrawFields(*rec, field, p);
    const uint8_t end[] = {'Q', 'V', 'E', 'M', 3, 0, 0, 0};
    rec->GdiComment(end);
  }
  rec->SelectObject(kStockSystemFont);
  if (!CloseEnhMetaFile(std::move(rec), e)) return {};
  return path;
}

struct BenchDir {
  std::string path;
  BenchDir() {
    char tmpl[] = "/tmp/qvgdi-bench-XXXXXX";
    path = mkdtemp(tmpl) != nullptr ? tmpl : "/tmp";
  }
  ~BenchDir() {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
};

void BM_GdiRecordEmf(benchmark::State& state) {
  BenchDir dir;
  for (auto _ : state) {
    if (Record(dir.path, kPages).empty()) state.SkipWithError("recording failed");
  }
  state.counters["pages/s"] = benchmark::Counter(static_cast<double>(kPages) * state.iterations(), benchmark::Counter::kIsRate);
  state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(dir.path + "/job.emf"));
  state.counters["peak_MB"] = PeakMegabytes();
}
BENCHMARK(BM_GdiRecordEmf)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_GdiPlayEmfToPdf(benchmark::State& state) {
  BenchDir dir;
  const std::string emfPath = Record(dir.path, kPages);
  GdiError e;
  std::optional<EnhMetaFile> emf = EnhMetaFile::FromFile(emfPath, e);
  if (!emf) {
    state.SkipWithError(e.text.c_str());
    return;
  }
  // The pages of the file, between its page marks (comments "QVEM" of kind 2 and 3).
  std::vector<std::pair<std::size_t, std::size_t>> pages;
  const auto& records = emf->records();
  for (std::size_t i = 0; i < records.size(); ++i) {
    const auto& d = records[i].data;
    if (records[i].type != kEmrGdiComment || d.size() < 20 || std::memcmp(d.data() + 12, "QVEM", 4) != 0) continue;
    if (d[16] == 2) pages.emplace_back(i + 1, i + 1);
    if (d[16] == 3 && !pages.empty()) pages.back().second = i;
  }
  for (auto _ : state) {
    auto dc = CreateFileDC(600, DevMode{.fields = kDmPaperSize, .paperSize = 1}, e);
    if (!dc || dc->StartDoc({"bench", dir.path + "/job.pdf"}) <= 0) {
      state.SkipWithError("no document");
      return;
    }
    EmfPagePlayer player(*dc, *emf);
    for (const auto& [first, last] : pages) {
      dc->StartPage();
      const PlayResult r = player.Play(first, last);
      if (!r.ok) state.SkipWithError(r.error.text.c_str());
      dc->EndPage();
    }
    if (dc->EndDoc() <= 0) state.SkipWithError(dc->lastError().text.c_str());
  }
  state.counters["pages/s"] = benchmark::Counter(static_cast<double>(kPages) * state.iterations(), benchmark::Counter::kIsRate);
  state.counters["pdf_bytes"] = static_cast<double>(std::filesystem::file_size(dir.path + "/job.pdf"));
  state.counters["peak_MB"] = PeakMegabytes();
}
BENCHMARK(BM_GdiPlayEmfToPdf)->Unit(benchmark::kMillisecond)->Iterations(1);

// Per page into the PDF, as a printer document draws it: pages/s for drawing, not replay.
void BM_GdiPrintPagesToPdf(benchmark::State& state) {
  BenchDir dir;
  GdiError e;
  for (auto _ : state) {
    auto dc = CreateFileDC(600, DevMode{.fields = kDmPaperSize, .paperSize = 1}, e);
    dc->StartDoc({"bench", dir.path + "/pages.pdf"});
    const auto [caption, field] = SetUpText(*dc);
    for (int p = 0; p < kPages; ++p) {
      dc->StartPage();
      DrawOverlay(*dc, caption);
      DrawFields(*dc, field, p);
      dc->EndPage();
    }
    dc->SelectObject(kStockSystemFont);
    if (dc->EndDoc() <= 0) state.SkipWithError(dc->lastError().text.c_str());
  }
  state.counters["pages/s"] = benchmark::Counter(static_cast<double>(kPages) * state.iterations(), benchmark::Counter::kIsRate);
  state.counters["peak_MB"] = PeakMegabytes();
}
BENCHMARK(BM_GdiPrintPagesToPdf)->Unit(benchmark::kMillisecond)->Iterations(1);

// The font list a document builds: every family, then every font of each.
void BM_GdiFontList(benchmark::State& state) {
  GdiError e;
  auto dc = CreateRasterDC(600, DevMode{}, e);
  std::size_t fonts = 0;
  for (auto _ : state) {
    fonts = 0;
    for (const EnumeratedFont& family : dc->EnumFontFamilies(""))
      fonts += dc->EnumFontFamilies(family.logFont.faceName).size();
    benchmark::DoNotOptimize(fonts);
  }
  state.counters["fonts"] = static_cast<double>(fonts);
}
BENCHMARK(BM_GdiFontList)->Unit(benchmark::kMillisecond);

// The same metafile through emf2svg-conv, when it is installed, as a rough reference.
void BM_GdiEmf2SvgReference(benchmark::State& state) {
  if (std::system("command -v emf2svg-conv >/dev/null 2>&1") != 0) {
    state.SkipWithError("emf2svg-conv is not installed");
    return;
  }
  BenchDir dir;
  const std::string emf = Record(dir.path, kPages);
  const std::string command = "emf2svg-conv -i '" + emf + "' -o '" + dir.path + "/job.svg' >/dev/null 2>&1";
  for (auto _ : state)
    if (std::system(command.c_str()) != 0) state.SkipWithError("emf2svg-conv failed");
  state.counters["pages/s"] = benchmark::Counter(static_cast<double>(kPages) * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_GdiEmf2SvgReference)->Unit(benchmark::kMillisecond)->Iterations(1);

// A page of 10,000 records at 150 dpi on Letter: rectangles, ellipses, lines and short
// texts in a grid, a pen and a brush of their own. Played by the layer as a user's print
// reads it (the file read, placed onto the page, played, the page written as PNG), and
// the same file through emf2svg-conv and then rsvg-convert to a PNG of the page's pixel
// size, each timed as a whole in the same run (ours_ms, emf2svg_ms, rsvg_ms); ratio is
// ours over the two tools together. records is the file's count, header and end
// included. Without either tool the benchmark says which is missing.
constexpr int kPlaybackDpi = 150;
constexpr int kShapes = 9991;

std::string RecordShapes(const std::string& dir) {
  GdiError e;
  auto ref = CreateRasterDC(kPlaybackDpi, DevMode{.fields = kDmPaperSize, .paperSize = 1}, e);
  if (!ref) return {};
  const std::string path = dir + "/shapes.emf";
  auto rec = CreateEnhMetaFile(*ref, path, u"bench", e);
  if (!rec) return {};
  LogFont lf;
  lf.faceName = "Arial";
  lf.height = -14;
  rec->SelectObject(rec->CreateFontIndirect(lf));
  rec->SelectObject(rec->CreatePenIndirect(LogPen{.style = kPenSolid, .width = 1, .color = 0x00802000}));
  rec->SelectObject(rec->CreateSolidBrush(0x0020C0F0));
  rec->SetBkMode(kBkTransparent);
  for (int i = 0; i < kShapes; ++i) {
    const int cell = i / 5, x = 40 + cell % 40 * 29, y = 40 + cell / 40 % 50 * 30;
    switch (i % 5) {
      case 0: rec->Rectangle(x, y, x + 20, y + 12); break;
      case 1: rec->Ellipse(x + 2, y + 14, x + 18, y + 26); break;
      case 2: rec->MoveToEx(x, y + 27); break;
      case 3: rec->LineTo(x + 24, y + 2); break;
      case 4: rec->TextOutA(x + 1, y + 10, std::to_string(i % 1000)); break;
    }
  }
  if (!CloseEnhMetaFile(std::move(rec), e)) return {};
  return path;
}

double MillisecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

void BM_GdiPlayEmfBesideEmf2svgRsvg(benchmark::State& state) {
  for (const auto& [tool, package] : {std::pair{"emf2svg-conv", "emf2svg"}, std::pair{"rsvg-convert", "librsvg2-bin"}})
    if (std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) != 0) {
      state.SkipWithError((std::string(tool) + " is not installed (Debian package " + package + ")").c_str());
      return;
    }
  BenchDir dir;
  const std::string emfPath = RecordShapes(dir.path);
  GdiError e;
  std::optional<EnhMetaFile> probe = emfPath.empty() ? std::nullopt : EnhMetaFile::FromFile(emfPath, e);
  if (!probe) {
    state.SkipWithError("the metafile was not recorded");
    return;
  }
  const std::string ours = dir.path + "/ours.png", svg = dir.path + "/shapes.svg", theirs = dir.path + "/theirs.png";
  int width = 0, height = 0;
  double oursMs = 0, emf2svgMs = 0, rsvgMs = 0;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    {
      std::optional<EnhMetaFile> emf = EnhMetaFile::FromFile(emfPath, e);
      auto dc = CreateRasterDC(kPlaybackDpi, DevMode{.fields = kDmPaperSize, .paperSize = 1}, e);
      if (!emf || !dc || dc->StartDoc(DocInfo{}) <= 0 || dc->StartPage() <= 0) {
        state.SkipWithError("no page to play into");
        return;
      }
      width = dc->GetDeviceCaps(DeviceCap::kPhysicalWidth);
      height = dc->GetDeviceCaps(DeviceCap::kPhysicalHeight);
      const int ox = dc->GetDeviceCaps(DeviceCap::kPhysicalOffsetX), oy = dc->GetDeviceCaps(DeviceCap::kPhysicalOffsetY);
      if (!PlaceEnhMetaFile(*dc, *emf, Rect{-ox, -oy, width - ox, height - oy})) state.SkipWithError("not placed");
      const PlayResult r = PlayEnhMetaFile(*dc, *emf);
      if (!r.ok) state.SkipWithError(r.error.text.c_str());
      if (dc->EndPage() <= 0 || !WritePagePng(*dc, 0, ours, e)) state.SkipWithError("page not written");
    }
    oursMs += MillisecondsSince(start);
    start = std::chrono::steady_clock::now();
    if (std::system(("emf2svg-conv -i '" + emfPath + "' -o '" + svg + "' >/dev/null 2>&1").c_str()) != 0)
      state.SkipWithError("emf2svg-conv failed");
    emf2svgMs += MillisecondsSince(start);
    start = std::chrono::steady_clock::now();
    const std::string rsvg = "rsvg-convert -w " + std::to_string(width) + " -h " + std::to_string(height) + " -o '" + theirs + "' '" + svg + "' >/dev/null 2>&1";
    if (std::system(rsvg.c_str()) != 0) state.SkipWithError("rsvg-convert failed");
    rsvgMs += MillisecondsSince(start);
  }
  const double runs = static_cast<double>(state.iterations());
  state.counters["records"] = static_cast<double>(probe->records().size());
  state.counters["ours_ms"] = oursMs / runs;
  state.counters["emf2svg_ms"] = emf2svgMs / runs;
  state.counters["rsvg_ms"] = rsvgMs / runs;
  state.counters["ratio"] = emf2svgMs + rsvgMs > 0 ? oursMs / (emf2svgMs + rsvgMs) : 0;
}
// The tools run in children: wall clock.
BENCHMARK(BM_GdiPlayEmfBesideEmf2svgRsvg)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

}  // namespace
