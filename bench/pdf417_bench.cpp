// PDF417 symbols in a whole qvmerge run beside zint making the same symbols, in one run.
//
// The form: one PCL 5 page of 12 PDF417 fields (six data columns, security level 2, rows
// three modules high, modules of 3 dots at 300 dpi: 3 pixels). A page's first four fields
// carry the invoice's payment data, different on every page; the other eight carry what
// an invoice repeats on every page (the company's bank details, its registration, the
// return address). 1,000 pages: 12,000 symbols, 4,000 + 8 of them different.
//
// zint gets the 12,000 values as lines of `zint --batch` with the same symbology and
// settings and writes each symbol as a PCX file at 3 pixels a module, as the agent does.
//
//   BM_PDF417FormAgainstZint   ours_s, zint_s: each program's wall time per run (the
//                              agent's start-up included); ratio_min, ratio_median,
//                              ratio_max: ours over zint's, over the runs
//
// Run pinned to one core (taskset -c N qv_bench ...): the children inherit it.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "printagent/merge/testing/mdf_builder.h"
#include "whole_process.h"

namespace {

constexpr int kPdf417Pages = 1000;
constexpr int kPdf417Fields = 12;
constexpr int kChangingFields = 4;
constexpr int kPdf417Runs = 7;

std::string FieldName(int field) {
  char name[8];
  std::snprintf(name, sizeof name, "P%02d", field + 1);
  return name;
}

// The value of a field on a page (from 0): payment data of the page's invoice, or a text
// the invoice repeats.
std::string Pdf417Value(int page, int field) {
  char text[160];
  if (field < kChangingFields) {
    std::snprintf(text, sizeof text,
                  "BCD|002|1|SCT|BUKBGB22|Orvex Instruments Ltd|GB33BUKB20201555555555|EUR%d.%02d|INV-2026-%06d|%d",
                  100 + (page * 37 + field * 11) % 9000, (page * 7) % 100, page + 1, field);
  } else {
    std::snprintf(text, sizeof text, "ORVEX INSTRUMENTS LTD|12 Quay Street|Harbour Town HT1 4QX|GB 123 4567 89|%d",
                  field);
  }
  return text;
}

MdfSpec Pdf417Form() {
  MdfSpec s;
  s.deviceType = 1;  // PCL 5
  s.xdpi = s.ydpi = 300;
  s.macronum = -1;
  s.prologue = "\x1b" "E";
  s.pageEnd = "\x0c";
  MdfPageSpec p;
  for (int f = 0; f < kPdf417Fields; ++f) {
    // Three columns of four symbols.
    const int x = 150 + (f % 3) * 800, y = 150 + (f / 3) * 700;
    p.fields.push_back({FieldName(f), std::to_string(x) + " " + std::to_string(y) + " 200 1 2 0 0 0 0"});
  }
  s.pages.push_back(p);
  MdfFontSpec none, text, pdf417;
  text.numbers = "0 50 30 0 5 0";
  pdf417.numbers = "0 50 30 0 5 0";
  // PDF417, explicit size (mode 3: rows 3 modules high), X 3, level 2, six columns.
  pdf417.barcode = "21 0 3 3 2 6 0 0 0 0 0";
  s.fonts = {none, text, pdf417};
  return s;
}

double Seconds(const std::vector<std::string>& argv, const std::filesystem::path& dir, bool& ok) {
  const wholeprocess::RunResult r = wholeprocess::RunWhole(argv, dir, {}, false);
  ok = r.started && r.exitCode == 0;
  return r.seconds;
}

void BM_PDF417FormAgainstZint(benchmark::State& state) {
  const std::filesystem::path qvmerge = wholeprocess::ProgramDir() / "qvmerge";
  if (!std::filesystem::exists(qvmerge)) {
    state.SkipWithError("qvmerge is not built beside the benchmarks");
    return;
  }
  std::filesystem::path zintProgram;
  for (const char* d : {"/usr/bin", "/usr/local/bin", "/bin"})
    if (std::filesystem::exists(std::filesystem::path(d) / "zint")) {
      zintProgram = std::filesystem::path(d) / "zint";
      break;
    }
  if (zintProgram.empty()) {
    state.SkipWithError("zint is not installed (Debian package zint)");
    return;
  }
  wholeprocess::ScratchDir scratch;
  const std::filesystem::path& dir = scratch.path();
  std::ofstream data(dir / "pdf.dat", std::ios::binary);
  std::ofstream lines(dir / "lines.txt", std::ios::binary);
  data << "^job pdf\n";
  for (int page = 0; page < kPdf417Pages; ++page) {
    if (page > 0) data << "^eject\n";
    for (int f = 0; f < kPdf417Fields; ++f) {
      data << "^field " << FieldName(f) << "\n" << Pdf417Value(page, f) << "\n";
      lines << Pdf417Value(page, f) << "\n";
    }
  }
  data.close();
  lines.close();
  if (!scratch.ok() || !data || !lines || !WriteMdfFile((dir / "pdf.mdf").string(), Pdf417Form())) {
    state.SkipWithError("cannot write the form, its data and zint's lines");
    return;
  }
  std::filesystem::create_directories(dir / "zint");
  const std::vector<std::string> ours = {qvmerge.string(),
                                         "pdf",
                                         (dir / "pdf.dat").string(),
                                         "-afp" + dir.string() + "/",
                                         "-z" + (dir / "out.pcl").string(),
                                         "-arx" + (dir / "job.rsp").string()};
  const std::vector<std::string> zint = {zintProgram.string(), "-b", "55", "--cols=6", "--secure=2", "--binary",
                                         "--scale=1.5", "--batch", "--filetype=pcx", "-o",
                                         (dir / "zint" / "z~~~~~.pcx").string(), "-i", (dir / "lines.txt").string()};
  std::vector<double> ratios;
  double oursTotal = 0, zintTotal = 0;
  for (auto _ : state) {
    bool ok = false;
    const double o = Seconds(ours, dir, ok);
    if (!ok) {
      state.SkipWithError(("qvmerge failed: " + wholeprocess::FileText(dir / "job.rsp")).c_str());
      return;
    }
    const double z = Seconds(zint, dir, ok);
    if (!ok) {
      state.SkipWithError("zint failed");
      return;
    }
    state.SetIterationTime(o);
    oursTotal += o;
    zintTotal += z;
    ratios.push_back(o / z);
  }
  std::sort(ratios.begin(), ratios.end());
  const double n = static_cast<double>(ratios.size());
  state.counters["ours_s"] = oursTotal / n;
  state.counters["zint_s"] = zintTotal / n;
  state.counters["ratio_min"] = ratios.front();
  state.counters["ratio_median"] = ratios[ratios.size() / 2];
  state.counters["ratio_max"] = ratios.back();
  state.counters["symbols"] = kPdf417Pages * kPdf417Fields;
}

BENCHMARK(BM_PDF417FormAgainstZint)->UseManualTime()->Iterations(kPdf417Runs)->Unit(benchmark::kMillisecond);

}  // namespace
