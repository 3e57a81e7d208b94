// The printer language drivers: a job of 10,000 pages with 50 fields a page written to a
// file in PostScript and in PCL, through the page start and end, the field text writer
// and the output channel. Reported: pages per second, the process's peak memory and the
// write system calls the channel made (its sends to the file).
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <string>

#include "port/file.h"
#include "port/tempfile.h"
#include "printagent/drivers/device_driver.h"
#include "printagent/drivers/document_end.h"
#include "printagent/drivers/driver_state.h"
#include "printagent/drivers/field_text.h"
#include "printagent/drivers/job_prologue.h"
#include "printagent/drivers/output_channel.h"
#include "printagent/drivers/output_languages.h"
#include "printagent/drivers/page_end.h"
#include "printagent/drivers/page_start.h"
#include "printagent/drivers/text_output.h"
#include "printagent/merge/jobstate.h"

namespace {

constexpr int kDriverPages = 10000;
constexpr int kDriverFields = 50;

// A one-page form held in the job state: the language's prologue, page start, page end
// and cursor template, and one font.
void SetUpJob(int lang, const std::string& out) {
  InitJobState();
  ResetDriverJobState();
  JobState& j = Job();
  j.OutputLanguage = lang;
  j.xdpi = j.ydpi = 300;
  j.active.fieldsymbolset = 2;
  j.formstream = port::File::Open("/dev/null", "rb");
  j.formpages.resize(1);
  j.formpages[0].macro = lang == kLangPCL ? 1 : -1;
  j.regularFonts.resize(2);
  j.regularFonts[1].symbolSet = 2;
  j.regularFonts[1].height = 42;
  LoadedForm& lf = j.loadedForm;
  if (lang == kLangPostScript) {
    lf.prologue = {true, "%!PS-Adobe-3.0\r\n/un {72 mul 300 div} bind def\r\nsave\r\n"};
    lf.macroCall = {true, "0 792 translate\r\n"};
    lf.pageEnd = {true, "restore showpage\r\n"};
    lf.cursorTemplate = {true, "%d un %d un neg moveto\r\n"};
    j.regularFonts[1].descriptor = "/Courier findfont 10 scalefont setfont\r\n";
  } else {
    lf.prologue = {true, "\x1b%-12345X@PJL ENTER LANGUAGE = PCL\r\n\x1b" "E"};
    lf.macroCall = {true, "\x1b&f%dY\x1b&f2X"};
    lf.pageEnd = {true, "\x0c"};
    j.regularFonts[1].descriptor = "\x1b(10U\x1b(s0p10h12v0s0b3T";
  }
  lf.epilogue = lf.prologue;
  j.active.outloc = out;
  j.outputstream = kOutputClosed;
  drivers::OpenOutputDestination(j.outputstream);
  drivers::StartDocument();
}

void Job10000Pages(benchmark::State& state, int lang) {
  std::string values[kDriverFields];
  for (int f = 0; f < kDriverFields; ++f) values[f] = "Field value number " + std::to_string(f) + " (x)";
  DeviceDriver driver;
  ScopedDriverServices installed(driver);
  std::optional<port::TempFile> tmp = port::TempFile::Create("", "qvbench", ".out");
  const std::string out = tmp->path();
  uint64_t sends = 0, bytes = 0;
  for (auto _ : state) {
    SetUpJob(lang, out);
    const drivers::PortCounters before = drivers::GetPortCounters();
    drivers::BeginPage(0, 0);
    for (int page = 0; page < kDriverPages; ++page) {
      drivers::SelectDeviceFont(1);
      for (int f = 0; f < kDriverFields; ++f)
        drivers::OutputFieldText(values[f].data(), values[f].size(), 150 + (f % 2) * 1200, 150 + f * 60, 0, 0);
      if (page + 1 < kDriverPages) drivers::EndPage(0);
    }
    drivers::EndDocument();
    drivers::CloseOutputDestination();
    const drivers::PortCounters after = drivers::GetPortCounters();
    sends += after.sends - before.sends;
    bytes += after.bytes - before.bytes;
    Job().formstream = port::File{};
    FreeJobState();
  }
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  state.counters["pages/s"] = benchmark::Counter(static_cast<double>(kDriverPages) * static_cast<double>(state.iterations()),
                                                 benchmark::Counter::kIsRate);
  state.counters["peak_KiB"] = static_cast<double>(usage.ru_maxrss);
  state.counters["writes/job"] = static_cast<double>(sends) / static_cast<double>(state.iterations());
  state.counters["MiB/job"] = static_cast<double>(bytes) / static_cast<double>(state.iterations()) / (1 << 20);
}

void BM_PostScriptJob(benchmark::State& state) { Job10000Pages(state, kLangPostScript); }
void BM_PclJob(benchmark::State& state) { Job10000Pages(state, kLangPCL); }

BENCHMARK(BM_PostScriptJob)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PclJob)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
