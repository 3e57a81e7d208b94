// The PDF writer's pass over a job of 10,000 pages (one form with a font and an overlay,
// 20 text fields a page), at the default deflate level and at level 1. Reported: pages
// per second and the preparation file read per second (bytes_per_second, MB/s).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "port/file.h"
#include "port/spill_file.h"
#include "port/tempfile.h"
#include "printagent/drivers/pdf_writer.h"

namespace {

constexpr int kPdfPages = 10000;
constexpr int kPdfFields = 20;

std::string Body(const std::string& kind, const std::string& body, const std::string& more = "") {
  return "![" + kind + "] " + std::to_string(body.size()) + (more.empty() ? "" : " " + more) + "\n" + body;
}

// The preparation file and the form resource file of the job, in dir.
std::string MakeJob(const std::string& dir) {
  const std::string ops = "0 0 1 rg 36 36 540 720 re S\n";
  std::string resources = Body("HEDR", "%PDF-1.4\n%Vorlane PDF Support Version 2.3.0\n") +
                          Body("ENCD", "2 0 obj\n<< /Type /Encoding /BaseEncoding /WinAnsiEncoding >>\nendobj\n") +
                          Body("FONT", "/Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding 2 0 R\n", "/F1") +
                          Body("XOBJ",
                               "/Type /XObject /Subtype /Form /BBox [0 0 612 792] /Name /Fm0001 /Length " +
                                   std::to_string(ops.size()) + ">>\r\nstream\r\n" + ops + "endstream\r\n",
                               "/Fm0001");
  const std::string form = dir + "/QVRbench";
  port::File f = port::File::Open(form, "wb");
  f.Write(resources);
  f.Close();
  std::string prep = "![FORM] invoice " + form + "\n";
  prep.reserve(static_cast<std::size_t>(kPdfPages) * (kPdfFields * 80 + 120));
  for (int p = 0; p < kPdfPages; ++p) {
    prep += "![PAGE] 0 0 612 792\n1 0 0 -1 0 792 cm\r\n![PREF] 0000000000 Fm0001 invoice\r\n";
    for (int i = 0; i < kPdfFields; ++i)
      prep += "![FELD] F" + std::to_string(i) + " 5 \nBT 1 0 0 -1 72 " + std::to_string(60 + i * 30) +
              " Tm /F1 10 Tf\r\n(Customer " + std::to_string(p * kPdfFields + i) + " value) Tj ET\r\n";
    prep += "![PGCT]\n";
  }
  return prep;
}

void BM_PDFPass(benchmark::State& state) {
  const std::string dir = port::TempDirectory();
  const std::string prepName = dir + "/QVMbench";
  const std::string prep = MakeJob(dir);
  {
    port::File f = port::File::Open(prepName, "wb");
    f.Write(prep);
    f.Close();
  }
  pdf::PDFPassSettings s;
  s.prepFileName = prepName;
  s.pdfFileName = dir + "/bench.pdf";
  s.pdfCompression = static_cast<int32_t>(state.range(0));
  for (auto _ : state) {
    if (pdf::PDFWritePass(s) != 0) state.SkipWithError("the PDF pass failed");
  }
  state.counters["pages/s"] = benchmark::Counter(static_cast<double>(kPdfPages) * static_cast<double>(state.iterations()),
                                                 benchmark::Counter::kIsRate);
  state.SetBytesProcessed(static_cast<int64_t>(prep.size()) * static_cast<int64_t>(state.iterations()));
  std::remove(prepName.c_str());
  std::remove((dir + "/QVRbench").c_str());
  std::remove(s.pdfFileName.c_str());
}

BENCHMARK(BM_PDFPass)->Arg(9)->Arg(1)->ArgName("level")->Unit(benchmark::kMillisecond);

// The same job's text as a large job leaves it: spilled to a temporary file by the
// preparation sink, and read from mapped windows of the given size (0: through the read
// buffer), at deflate level 1, where the input's share of the pass is largest.
void BM_PDFPassSpilled(benchmark::State& state) {
  const std::string dir = port::TempDirectory();
  const std::string prep = MakeJob(dir);
  port::SpillFile spilled(dir, "QVMbench", 0);
  if (!spilled.Write(prep) || !spilled.Flush()) {
    state.SkipWithError("the preparation text could not be spilled");
    return;
  }
  pdf::PDFPassSettings s;
  s.prepFileName = spilled.path();
  s.prepText = &spilled;
  s.pdfFileName = dir + "/bench.pdf";
  s.pdfCompression = 1;
  s.prepWindow = static_cast<std::size_t>(state.range(0)) << 20;
  for (auto _ : state) {
    if (pdf::PDFWritePass(s) != 0) state.SkipWithError("the PDF pass failed");
  }
  state.counters["pages/s"] = benchmark::Counter(static_cast<double>(kPdfPages) * static_cast<double>(state.iterations()),
                                                 benchmark::Counter::kIsRate);
  state.SetBytesProcessed(static_cast<int64_t>(prep.size()) * static_cast<int64_t>(state.iterations()));
  std::remove((dir + "/QVRbench").c_str());
  std::remove(s.pdfFileName.c_str());
}

BENCHMARK(BM_PDFPassSpilled)->Arg(0)->Arg(4)->ArgName("window_MiB")->Unit(benchmark::kMillisecond);

}  // namespace
