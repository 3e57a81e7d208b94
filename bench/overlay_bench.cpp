// Form overlays kept in the printer: a 1,000-page PCL job over a four-page form read from
// a form file, with each page's overlay a macro defined just in time (letter T, every
// job) or resident by the status table (letter P, the first job downloads, later ones
// only call); overlays of 256 KB and of 64 MB (sent in pieces, never held whole).
// Reported: pages per second, overlay megabytes sent per second and the process's peak
// memory. Then the status table: MstRead and MstWrite of 10,000 entries and
// ChooseEviction over them, time per call.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <filesystem>
#include <string>

#include "port/file.h"
#include "port/tempfile.h"
#include "printagent/drivers/device_driver.h"
#include "printagent/drivers/driver_state.h"
#include "printagent/drivers/macro_status.h"
#include "printagent/drivers/output_channel.h"
#include "printagent/drivers/output_languages.h"
#include "printagent/drivers/overlay_macros.h"
#include "printagent/drivers/page_start.h"
#include "printagent/merge/jobstate.h"

namespace {

constexpr int kOverlayPages = 1000;
constexpr int kFormPages = 4;

// The form file: 8 bytes, then four overlays of size bytes (a rule and blanks).
const std::string& FormFile(int64_t size) {
  // One path serves both sizes: a call with a different size overwrites the file, and made is set
  // only after Close, so the early return never hands out a half-written form.
  static std::string path;
  static int64_t made = -1;
  if (made == size) return path;
  path = (std::filesystem::temp_directory_path() / "qvbench-overlays.bin").string();
  port::File f = port::File::Open(path, "wb");
  f.Write("FORMHEAD");
  const std::string piece(1 << 20, ' ');
  for (int p = 0; p < kFormPages; ++p) {
    // The two escape sequences take 9 + 12 = 21 bytes, hence size - 21 blanks below: each overlay
    // is exactly size bytes, as the offsets in OverlayJob assume.
    f.Write("\x1b*p75x75Y\x1b*c2400a3b0P");
    for (int64_t left = size - 21; left > 0; left -= static_cast<int64_t>(piece.size()))
      f.Write(std::string_view(piece).substr(0, static_cast<std::size_t>(std::min<int64_t>(left, piece.size()))));
  }
  f.Close();
  made = size;
  return path;
}

void OverlayJob(benchmark::State& state, char letter) {
  const int64_t size = state.range(0);
  const std::string& form = FormFile(size);
  DeviceDriver driver;
  ScopedDriverServices installed(driver);
  std::optional<port::TempFile> out = port::TempFile::Create("", "qvbench", ".pcl");
  std::optional<port::TempFile> table = port::TempFile::Create("", "qvbench", ".mst");
  // Only the name is wanted: with the file gone, the first iteration starts without a status
  // table, and what it leaves there serves the later ones.
  std::filesystem::remove(table->path());
  int64_t sent = 0;
  for (auto _ : state) {
    InitJobState();
    ResetDriverJobState();
    JobState& j = Job();
    j.OutputLanguage = kLangPCL;
    j.formstream = port::File::Open(form, "rb");
    j.formpages.assign(kFormPages, FormPage{});
    for (int p = 0; p < kFormPages; ++p) {
      // The 8 skips FORMHEAD. With 256 KB overlays, page 2 starts at 8 + 2 * 262144 = 524296.
      j.formpages[static_cast<std::size_t>(p)].dataOffset = 8 + p * size;
      j.formpages[static_cast<std::size_t>(p)].dataSize = static_cast<int32_t>(size);
    }
    LoadedForm& lf = j.loadedForm;
    lf.fileSize = 8 + kFormPages * size;
    lf.path = "bench.mdf";
    lf.timestamp = "202612170930";
    lf.macroBegin = FormBlob{true, "\x1b&f%dY\x1b&f0X"};
    lf.macroEnd = FormBlob{true, "\x1b&f1X"};
    j.active.macronum = 1;
    j.active.macrotype = letter;
    j.JustInTimeMacros = 1;
    j.active.downloadmacros = letter == 'T' ? 1 : 0;
    if (letter != 'T') j.active.outmst = table->path();
    j.active.outloc = out->path();
    j.outputstream = kOutputClosed;
    drivers::OpenOutputDestination(j.outputstream);
    // Form pages 0 to 3 become macros 1 to 4. This comes after the output is opened and before the
    // first page is started.
    for (int p = 0; p < kFormPages; ++p) drivers::PrepareFormMacro(1 + p, p, letter != 'T', letter, 0, true);
    for (int page = 0; page < kOverlayPages; ++page) drivers::StartFormPage(page % kFormPages, 0);
    // Closed before the size is taken, so that file_size below sees the whole output.
    drivers::CloseOutputDestination();
    const int64_t written = static_cast<int64_t>(std::filesystem::file_size(out->path()));
    // Whether the overlays were sent is inferred from the output's size. At 256 KB the threshold
    // is 524288 bytes: a job above it counts as 1048576 sent, one that only calls its macros as 0.
    sent += written > kFormPages * size / 2 ? kFormPages * size : 0;
    j.formstream = port::File{};
  }
  state.counters["pages/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * kOverlayPages, benchmark::Counter::kIsRate);
  state.counters["overlay_MB/s"] = benchmark::Counter(static_cast<double>(sent) / 1e6, benchmark::Counter::kIsRate);
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  // ru_maxrss is in kilobytes on Linux and is the high-water mark of the whole process, so a
  // benchmark also shows the peak of those run before it.
  state.counters["peak_MB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
}

void BM_OverlaysJustInTime(benchmark::State& state) { OverlayJob(state, 'T'); }
void BM_OverlaysResident(benchmark::State& state) { OverlayJob(state, 'P'); }
BENCHMARK(BM_OverlaysJustInTime)->Arg(256 << 10)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OverlaysResident)->Arg(256 << 10)->UseRealTime()->Unit(benchmark::kMillisecond);
// Three fixed iterations: for letter P that is one job that downloads and two that can call.
BENCHMARK(BM_OverlaysJustInTime)->Arg(64 << 20)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OverlaysResident)->Arg(64 << 20)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);

constexpr int kTableEntries = 10000;

// Writes the table on the first call only. Entry n = 1 ends in "1 8919": 1 % 4, then 1000 + 7919.
// Adding 10 to n % 90 keeps the timestamp's last part at two digits.
std::string TableFile() {
  static const std::string path = [] {
    const std::string p = (std::filesystem::temp_directory_path() / "qvbench-table.mst").string();
    std::string text = "Vorlane Macro&Font Status Table version 2\n";
    for (int n = 0; n < kTableEntries; ++n)
      text += std::to_string(n + 1) + " JM form" + std::to_string(n % 97) + ".mdf 2026121709" + std::to_string(n % 90 + 10) +
              " " + std::to_string(n % 4) + " " + std::to_string(1000 + (n * 7919) % 50000) + "\n";
    port::File f = port::File::Open(p, "wb");
    f.Write(text);
    f.Close();
    return p;
  }();
  return path;
}

void BM_StatusTableReadWrite(benchmark::State& state) {
  const std::string path = TableFile();
  const std::string copy = path + ".copy";
  for (auto _ : state) {
    drivers::MstRead(path);
    // Written to a copy, so each iteration reads the same input.
    drivers::MstWrite(copy);
  }
  state.SetItemsProcessed(state.iterations() * kTableEntries);
}
BENCHMARK(BM_StatusTableReadWrite)->Unit(benchmark::kMicrosecond);

void BM_ChooseEviction(benchmark::State& state) {
  // Read once, outside the timed loop, into the list that ChooseEviction works on.
  drivers::MstRead(TableFile());
  int32_t victim = 0;
  for (auto _ : state) {
    // The form name and timestamp are those of table entries 2 and 8732, where n % 97 and n % 90
    // are both 1.
    drivers::ChooseEviction(30000, 100000, "form1.mdf", "202612170911", true, victim);
    benchmark::DoNotOptimize(victim);
  }
  // The list is global and would otherwise keep its entries after this benchmark.
  drivers::MacroStatusList().clear();
}
BENCHMARK(BM_ChooseEviction)->Unit(benchmark::kMicrosecond);

}  // namespace
