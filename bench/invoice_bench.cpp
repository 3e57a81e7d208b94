// The month-end run as a whole qvmerge process: the bulk invoice form (one page of 99 text
// fields) and a data file of 1,000 invoices, one page each, printed into each page
// language. The languages without device texts of their own print the PCL form with its
// device type changed, as the output golden test does.
//
//   BM_BulkInvoice/LANGUAGE   pages_per_s: pages over the wall time of the process, start-up
//                             included; peak_rss_mb: the process's peak resident memory (by
//                             /usr/bin/time, see whole_process.h); output_mb: what it wrote
//
// Run pinned to one core (taskset -c N qv_bench ...): the child inherits it.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

#include "printagent/merge/testing/sample_invoice.h"
#include "whole_process.h"

namespace {

constexpr int kBulkInvoices = 1000;

// A scratch directory holding bulk.mdf for the language and bulk.dat.
struct BulkInvoiceJob {
  wholeprocess::ScratchDir dir;
  bool ready = false;

  BulkInvoiceJob(InvoicePrinter printer, int deviceType) {
    if (!dir.ok()) return;
    MdfSpec form = BulkInvoiceForm(printer);
    if (deviceType != 0) form.deviceType = deviceType;
    std::ofstream data(dir.path() / "bulk.dat", std::ios::binary);
    data << BulkInvoiceData(kBulkInvoices);
    ready = WriteMdfFile((dir.path() / "bulk.mdf").string(), form) && static_cast<bool>(data);
  }
};

void BM_BulkInvoice(benchmark::State& state, InvoicePrinter printer, int deviceType) {
  const std::filesystem::path qvmerge = wholeprocess::ProgramDir() / "qvmerge";
  if (!std::filesystem::exists(qvmerge)) {
    state.SkipWithError("qvmerge is not built beside the benchmarks");
    return;
  }
  if (!std::filesystem::exists(wholeprocess::kTimeProgram)) {
    state.SkipWithError("/usr/bin/time is missing (Debian package time)");
    return;
  }
  BulkInvoiceJob job(printer, deviceType);
  if (!job.ready) {
    state.SkipWithError("cannot write the bulk invoice form and data");
    return;
  }
  const std::filesystem::path& dir = job.dir.path();
  const std::vector<std::string> argv = {qvmerge.string(), "bulk", (dir / "bulk.dat").string(),
                                         "-afp" + dir.string() + "/", "-z" + (dir / "out").string(),
                                         "-arx" + (dir / "job.rsp").string()};
  long peakKb = 0;
  for (auto _ : state) {
    const wholeprocess::RunResult r = wholeprocess::RunWhole(argv, dir, {}, true);
    if (!r.started || r.exitCode != 0) {
      const std::string why = "qvmerge failed: " + wholeprocess::FileText(dir / "job.rsp");
      state.SkipWithError(why.c_str());
      return;
    }
    state.SetIterationTime(r.seconds);
    peakKb = std::max(peakKb, r.peakKb);
  }
  state.counters["pages_per_s"] = benchmark::Counter(
      static_cast<double>(kBulkInvoices) * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["peak_rss_mb"] = static_cast<double>(peakKb) / 1024;
  state.counters["output_mb"] = static_cast<double>(std::filesystem::file_size(dir / "out")) / (1024 * 1024);
}

// Device types: PCL XL 13, XML 21, ZPL 90 (the form's own for the other three).
BENCHMARK_CAPTURE(BM_BulkInvoice, pcl5, InvoicePrinter::kPcl, 0)->UseManualTime()->MinTime(2)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_BulkInvoice, pclxl, InvoicePrinter::kPcl, 13)->UseManualTime()->MinTime(2)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_BulkInvoice, postscript, InvoicePrinter::kPostScript, 0)
    ->UseManualTime()
    ->MinTime(2)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_BulkInvoice, pdf, InvoicePrinter::kPdf, 0)->UseManualTime()->MinTime(2)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_BulkInvoice, xml, InvoicePrinter::kPcl, 21)->UseManualTime()->MinTime(2)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_BulkInvoice, zpl, InvoicePrinter::kPcl, 90)->UseManualTime()->MinTime(2)->Unit(benchmark::kMillisecond);

}  // namespace
