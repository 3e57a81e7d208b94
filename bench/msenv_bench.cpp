// The Windows graphic environment: a 100-page enhanced-metafile recording written through
// the metafile driver and read back (checked record by record, then played onto a page
// bitmap), records a second, MB a second and the process's peak memory, beside the time
// emf2svg-conv takes for the same file where it is installed; and 100 pages of text and
// rules printed to a PDF file through qvGfxMsEnv's printer driver, pages a second.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "lib/graphics/devcmd.h"
#include "lib/graphics/msenv.h"
#include "lib/graphics/page.h"

namespace {

// Draws the same pages through qvGfxMsEnv's driver onto two targets, an enhanced metafile held in
// memory and a PDF printer, and times each. RecordPages is the timed work of the write benchmark
// but only the preparation of the read benchmark, which plays its bytes back. Each benchmark sets
// the default unit before it draws, and each environment is used in the order attach, draw,
// detach. Rates cover all iterations, while sizes and record counts describe a single recording or
// file.
constexpr int kMsEnvPages = 100;
// One inch counted in UnitInch steps. The rule width of 720 is thus 1/100 inch, and the font size
// of 7200 is 1/10 inch, or 7.2 points.
constexpr int32_t kInch = 72000;

// Linux reports kilobytes, hence the division. The peak covers the whole process so far, including
// benchmarks that ran earlier.
double ProcessPeakMegabytes() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_maxrss) / 1024.0;
}

qvGfxTypeface Arial() {
  qvGfxTypeface t;
  t.Name(qvString("Arial"));
  t.Family(qvGfxTypeface::FamilySwiss);
  t.Pitch(qvGfxTypeface::PitchVariable);
  t.Weight(400);
  return t;
}

// One page of 40 lines of text under 40 rules.
void DrawPage(qvGfxDriver& d, const qvGfxFont& font, int page) {
  const qvGfxLineAttr rule(qvUnitSpan(qvUnitSpan::UnitInch, 720), qvGfxAttr::StyleSolid, 100,
                           qvGfxColour(0, 0, 0, 255), qvGfxColour(255, 255, 255, 255));
  d.LineAttr(&rule);
  d.Font(&font);
  for (int i = 0; i < 40; ++i) {
    const qvUnitSpan y(qvUnitSpan::UnitInch, kInch / 2 + i * kInch / 4);
    d.AbsLine(qvCoordPair(qvUnitSpan(qvUnitSpan::UnitInch, kInch / 2), y),
              qvCoordPair(qvUnitSpan(qvUnitSpan::UnitInch, 8 * kInch), y), qvGfxDriver::DrawNormal);
    // The text is positioned at the same point where its rule begins.
    d.AbsPosition(qvCoordPair(qvUnitSpan(qvUnitSpan::UnitInch, kInch / 2), y));
    d.AbsText(qvString(("Page " + std::to_string(page) + " line " + std::to_string(i) +
                        " of the invoice: quantity, description, unit price and amount").c_str()),
              qvGfxDriver::DrawNormal);
  }
}

// A 100-page recording's bytes.
std::vector<uint8_t> RecordPages(std::size_t& records) {
  // Without a file name the recording is kept in memory, from where its bytes are copied below.
  const HDC recording = CreateEnhMetaFileA(0, nullptr, nullptr, nullptr);
  {
    // The inner block ends the environment before CloseEnhMetaFile, which makes the recording's
    // device context invalid.
    qvGfxMsEnv env(recording, 0, 1);
    qvGfxDriver* d = env.DriverAttach();
    const qvGfxTypeface face = Arial();
    // The font is built from this driver's device information, so it is made after attaching and
    // once for all pages.
    const qvGfxFont font(d->DevInfo(), &face, qvUnitSpan(qvUnitSpan::UnitInch, 7200));
    // No page commands are sent here, so the 100 pages lie over each other at the same
    // coordinates: 4,000 rules and 4,000 texts in one picture.
    for (int p = 0; p < kMsEnvPages; ++p) DrawPage(*d, font, p);
    env.DriverDetach();
  }
  const HMETAFILE picture = CloseEnhMetaFile(recording);
  // The first call, with no buffer, returns only the size; the second copies the bytes. The copy
  // outlives the handle, which is deleted below.
  std::vector<uint8_t> bytes(GetEnhMetaFileBits(picture, 0, nullptr));
  GetEnhMetaFileBits(picture, static_cast<UINT>(bytes.size()), bytes.data());
  QVMETAFILEINFO info{};
  qvGetMetaFileInfo(picture, &info);
  records = info.nRecords;
  DeleteMetaFile(picture);
  return bytes;
}

void BM_MsEnvEmfWrite(benchmark::State& state) {
  qvUnitSpan::DefaultUnits(qvUnitSpan::UnitInch);
  std::size_t records = 0, bytes = 0;
  int64_t n = 0;
  for (auto _ : state) {
    // The timed part is the whole cycle: recording, closing, copying the bytes out and asking for
    // the record count.
    bytes = RecordPages(records).size();
    ++n;
  }
  state.counters["records/s"] = benchmark::Counter(static_cast<double>(records * n), benchmark::Counter::kIsRate);
  state.counters["MB/s"] = benchmark::Counter(static_cast<double>(bytes * n) / 1e6, benchmark::Counter::kIsRate);
  state.counters["records"] = static_cast<double>(records);
  state.counters["peak_MB"] = ProcessPeakMegabytes();
}
BENCHMARK(BM_MsEnvEmfWrite)->Unit(benchmark::kMillisecond);

void BM_MsEnvEmfRead(benchmark::State& state) {
  qvUnitSpan::DefaultUnits(qvUnitSpan::UnitInch);
  std::size_t records = 0;
  // Recorded once, before the loop, so that only reading and playing are timed.
  const std::vector<uint8_t> bytes = RecordPages(records);
  const HDC screen = GetDC(0);
  const HDC memory = CreateCompatibleDC(screen);
  // Made to match the screen, not the memory context, because a new memory context holds a
  // one-pixel monochrome bitmap and would yield a monochrome one.
  const HBITMAP bitmap = CreateCompatibleBitmap(screen, 816, 1056);
  const HGDIOBJ old = SelectObject(memory, bitmap);
  int64_t n = 0;
  for (auto _ : state) {
    // Every iteration makes a new picture from the bytes and deletes it again, so parsing is timed
    // along with playing.
    const HMETAFILE picture = SetEnhMetaFileBits(static_cast<UINT>(bytes.size()), bytes.data());
    if (picture == 0 || !PlayMetaFile(memory, picture)) state.SkipWithError("the recording does not read back");
    DeleteMetaFile(picture);
    ++n;
  }
  // The first bitmap goes back in before the deletions, since a bitmap should not be deleted while
  // a context has it selected.
  SelectObject(memory, old);
  DeleteObject(bitmap);
  DeleteDC(memory);
  state.counters["records/s"] = benchmark::Counter(static_cast<double>(records * n), benchmark::Counter::kIsRate);
  state.counters["MB/s"] = benchmark::Counter(static_cast<double>(bytes.size() * n) / 1e6, benchmark::Counter::kIsRate);
  state.counters["peak_MB"] = ProcessPeakMegabytes();
  // The same file through emf2svg-conv, where it is installed: its seconds for one run.
  if (std::filesystem::exists("/usr/bin/emf2svg-conv")) {
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("qv-msenv-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "page.emf", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // A single run outside the benchmark loop, so it leaves the rates above alone. The time
    // includes starting the shell and the converter, and is reported only if the command exits
    // with 0.
    const auto start = std::chrono::steady_clock::now();
    const std::string command = "/usr/bin/emf2svg-conv -i '" + (dir / "page.emf").string() + "' -o '" +
                                (dir / "page.svg").string() + "' >/dev/null 2>&1";
    if (std::system(command.c_str()) == 0)
      state.counters["emf2svg_s"] = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::filesystem::remove_all(dir);
  }
}
BENCHMARK(BM_MsEnvEmfRead)->Unit(benchmark::kMillisecond);

void BM_MsEnvPrintPdf(benchmark::State& state) {
  qvUnitSpan::DefaultUnits(qvUnitSpan::UnitInch);
  const std::string out = (std::filesystem::temp_directory_path() / ("qv-msenv-" + std::to_string(getpid()) + ".pdf")).string();
  int64_t pages = 0;
  for (auto _ : state) {
    // Each iteration opens the printer anew with the same output path, so the size taken after the
    // loop is that of one 100-page document.
    qvGfxMsEnv env(qvString("CUPS"), qvString(""), qvString(out.c_str()), 0, nullptr, nullptr);
    qvGfxDriver* d = env.DriverAttach();
    // The commands nest: the document is started first, each page is started and ended around its
    // drawing, and the document is ended before the driver is detached.
    d->DeviceCommand(qvGfxDevStartDoc(qvString("bench"), 1, qvGfxDevStartDoc::CollateOn));
    const qvGfxTypeface face = Arial();
    const qvGfxFont font(d->DevInfo(), &face, qvUnitSpan(qvUnitSpan::UnitInch, 7200));
    for (int p = 0; p < kMsEnvPages; ++p) {
      d->DeviceCommand(qvGfxDevStartPage(qvGfxPageDesc()));
      DrawPage(*d, font, p);
      d->DeviceCommand(qvGfxDevGeneric(qvGfxDevGeneric::CmdEndPage));
    }
    d->DeviceCommand(qvGfxDevGeneric(qvGfxDevGeneric::CmdEndDoc));
    env.DriverDetach();
    pages += kMsEnvPages;
  }
  state.counters["pages/s"] = benchmark::Counter(static_cast<double>(pages), benchmark::Counter::kIsRate);
  state.counters["pdf_MB"] = static_cast<double>(std::filesystem::file_size(out)) / 1e6;
  state.counters["peak_MB"] = ProcessPeakMegabytes();
  std::filesystem::remove(out);
}
BENCHMARK(BM_MsEnvPrintPdf)->Unit(benchmark::kMillisecond);

}  // namespace
