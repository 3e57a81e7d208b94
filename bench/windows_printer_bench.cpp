// The Windows printer language (6) as a whole qvmerge process: the bulk invoice form (one
// page of 99 text fields) with an overlay on its page, a 16-bit metafile of a shaded
// heading band, two rules and a text, and 1,000 invoices, one page each; recorded into a
// page-marked metafile, and printed into a PDF file through a queue of a private CUPS
// scheduler. Beside them, in process: the font list that opening the document builds.
//
//   BM_WindowsPrinter/emf|pdf   pages_per_s over the wall time of the process, start-up
//                               included; peak_rss_mb (by /usr/bin/time); output_mb
//   BM_WindowsFontList           ms per list; fonts: the fonts listed
//
// Run pinned to one core (taskset -c N qv_bench --benchmark_filter=Windows).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

#include "port/gdi/device_context.h"
#include "port/testing/private_cupsd.h"
#include "printagent/drivers/testing/wmf_builder.h"
#include "printagent/drivers/windows_document.h"
#include "printagent/drivers/windows_fonts.h"
#include "printagent/merge/jobstate.h"
#include "printagent/merge/testing/sample_invoice.h"
#include "whole_process.h"

namespace {

constexpr int kInvoices = 1000;

std::string InvoiceOverlay() {
  WmfBuilder b;
  const int grey = b.CreateBrush(0xC0C0C0);
  b.Select(grey);
  b.Rectangle(150, 180, 2400, 260);
  const int pen = b.CreatePen(4, 0x000000);
  b.Select(pen);
  b.MoveTo(150, 600);
  b.LineTo(2400, 600);
  b.MoveTo(150, 2800);
  b.LineTo(2400, 2800);
  b.TextOut(160, 240, "INVOICE");
  return WindowsOverlay({"SourceXDPI=300", "SourceYDPI=300"}, b.Bytes());
}

struct WindowsJob {
  wholeprocess::ScratchDir dir;
  bool ready = false;
  WindowsJob() {
    if (!dir.ok()) return;
    MdfSpec form = BulkInvoiceForm(InvoicePrinter::kPdf);
    form.deviceType = 6;
    form.prologue.clear();
    form.pageStart.clear();
    form.pageEnd.clear();
    form.epilogue.clear();
    for (MdfFontSpec& f : form.fonts) f.download.clear(), f.descriptor.clear();
    form.pages[0].content = InvoiceOverlay();
    std::ofstream data(dir.path() / "bulk.dat", std::ios::binary);
    data << BulkInvoiceData(kInvoices);
    ready = WriteMdfFile((dir.path() / "bulk.mdf").string(), form) && static_cast<bool>(data);
  }
};

void BM_WindowsPrinter(benchmark::State& state, bool record) {
  const std::filesystem::path qvmerge = wholeprocess::ProgramDir() / "qvmerge";
  if (!std::filesystem::exists(qvmerge) || !std::filesystem::exists(wholeprocess::kTimeProgram)) {
    state.SkipWithError("qvmerge beside the benchmarks and /usr/bin/time are needed");
    return;
  }
  port::TcpSink sink;
  port::PrivateCupsd cupsd;
  if (!cupsd.ok() || !cupsd.AddRawQueue("forms", sink.port())) {
    state.SkipWithError("the private CUPS scheduler does not start");
    return;
  }
  WindowsJob job;
  if (!job.ready) {
    state.SkipWithError("cannot write the form and data");
    return;
  }
  const std::filesystem::path& dir = job.dir.path();
  const std::filesystem::path out = dir / (record ? "out.emf" : "out.pdf");
  const std::vector<std::string> argv = {qvmerge.string(), "bulk", (dir / "bulk.dat").string(),
                                         "-afp" + dir.string() + "/",
                                         "-z" + std::string("forms/") + (record ? "EMF=" : "FILE=") + out.string(),
                                         "-arx" + (dir / "job.rsp").string()};
  const std::vector<std::string> env = {"CUPS_SERVER=" + cupsd.socket()};
  long peakKb = 0;
  for (auto _ : state) {
    const wholeprocess::RunResult r = wholeprocess::RunWhole(argv, dir, env, true);
    if (!r.started || r.exitCode != 0) {
      const std::string why = "qvmerge failed: " + wholeprocess::FileText(dir / "job.rsp");
      state.SkipWithError(why.c_str());
      return;
    }
    state.SetIterationTime(r.seconds);
    peakKb = std::max(peakKb, r.peakKb);
  }
  state.counters["pages_per_s"] = benchmark::Counter(static_cast<double>(kInvoices) * static_cast<double>(state.iterations()),
                                                     benchmark::Counter::kIsRate);
  state.counters["peak_rss_mb"] = static_cast<double>(peakKb) / 1024;
  state.counters["output_mb"] = static_cast<double>(std::filesystem::file_size(out)) / (1024 * 1024);
}
BENCHMARK_CAPTURE(BM_WindowsPrinter, emf, true)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_WindowsPrinter, pdf, false)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

// The list GdiOpen builds, on a raster device at 600 dpi.
void BM_WindowsFontList(benchmark::State& state) {
  port::gdi::GdiError error;
  port::gdi::DevMode dm;
  winprint::WindowsPrinter& w = winprint::Printer();
  w = winprint::WindowsPrinter{};
  w.printer = port::gdi::CreateRasterDC(600, dm, error);
  if (!w.printer) {
    state.SkipWithError("no raster device");
    return;
  }
  w.dc = w.printer.get();
  for (auto _ : state) benchmark::DoNotOptimize(winprint::BuildWindowsFontList());
  state.counters["fonts"] = static_cast<double>(w.fonts.entries.size());
  w = winprint::WindowsPrinter{};
}
BENCHMARK(BM_WindowsFontList)->Unit(benchmark::kMillisecond);

}  // namespace
