// The transformation agent: a 50 MB line-printer report (half a million lines, form-feed
// pages, three sections recognised by text and by regular expression, ten items by
// columns) in MB/s with the process's peak memory; a delimited file of a million records
// with quoted fields in records per second; and loading a definition whose form statement
// expands a 50-page form of 2,000 fields.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "printagent/merge/testing/mdf_builder.h"
#include "runtime/expr.h"
#include "transform/context.h"
#include "transform/definition.h"
#include "transform/engine.h"
#include "transform/output.h"

namespace {

namespace fs = std::filesystem;

fs::path BenchDir() {
  static const fs::path dir = [] {
    fs::path d = fs::temp_directory_path() / "qv_transform_bench";
    fs::create_directories(d);
    return d;
  }();
  return dir;
}

// Pages of 50 lines: a heading (section INV by text), a customer line (section CUS by a
// regular expression), 46 item lines, a total line (section TOT by text), a form feed.
const fs::path& Report() {
  static const fs::path path = [] {
    const fs::path p = BenchDir() / "report.txt";
    std::ofstream out(p, std::ios::binary);
    char line[160];
    for (int page = 0; page < 10000; ++page) {
      if (page > 0) out << "\f\n";
      std::snprintf(line, sizeof line, "INVOICE    No. INV-%07d    Date 2026-12-%02d    Branch %04d    Page %05d of the run\n",
                    page, page % 28 + 1, page % 97, page + 1);
      out << line;
      std::snprintf(line, sizeof line, "CUST %06d  %-30s  %-30s  Account %08d\n", page, "Orvex Instruments Ltd",
                    "12 Quay Street, Harbour Town", page * 7);
      out << line;
      for (int item = 0; item < 46; ++item) {
        std::snprintf(line, sizeof line, "  %04d  %-32s %6d  %10.2f  %12.2f  VAT %5.2f  %-12s\n", item + 1,
                      "Calibration service, pressure", item % 9 + 1, 12.5 + item, (item % 9 + 1) * (12.5 + item), 19.0,
                      "WAREHOUSE-7");
        out << line;
      }
      std::snprintf(line, sizeof line, "TOTAL %40.2f  VAT %12.2f  Due 2027-01-%02d  %-30s\n", page * 3.5, page * 0.7,
                    page % 28 + 1, "Payable within 30 days");
      out << line;
    }
    return p;
  }();
  return path;
}

constexpr char kReportDefinition[] =
    "O ' N 0 N N Y Y O\n"
    "S * INV 'INVOICE' 1 1 1 7\n"
    "S INV CUS '/^CUST [0-9]+ /' 1 *\n"
    "S CUS TOT 'TOTAL' 1 * 1 5\n"
    "E invno INV 'No. ' 1 +0 +0 4 14 0 0 ''\n"
    "E date INV 'Date ' 1 +0 +0 5 14 0 0 ''\n"
    "E custno CUS '' 1 +0 +0 6 11 0 0 ''\n"
    "E name CUS '' 1 +0 +0 14 43 0 0 ''\n"
    "E pos CUS '' 1 +1 * 3 6 0 0 ''\n"
    "E desc CUS '' 1 +1 * 9 40 0 0 ''\n"
    "E qty CUS '' 1 +1 * 42 47 0 0 ''\n"
    "E amount CUS '' 1 +1 * 62 73 0 0 ''\n"
    "E total TOT 'TOTAL' 1 +0 +0 6 45 0 0 ''\n"
    "E due TOT 'Due ' 1 +0 +0 4 13 0 0 ''\n"
    "#startscript INV\n^job invoice\n^field INVNO\n@invno.\n^field DATE\n@date.\n#endscript\n"
    "#startscript CUS\n^field CUSTNO\n@custno.\n^field NAME\n@name.\n^field ITEMS\n#for desc\n"
    "@pos.|@desc.|@qty.|@amount.\n#endfor\n#endscript\n"
    "#startscript TOT\n^field TOTAL\n@total[1,+-].\n^field DUE\n@due.\n^page\n#endscript\n";

// Loads text as the definition of a fresh context; 0 or the result.
int LoadDefinition(TransContext& c, const std::string& text) {
  ExprResetOperatorChars();
  std::FILE* f = fmemopen(const_cast<char*>(text.data()), text.size(), "r");
  const int rc = TransLoadDefinition(c, f);
  std::fclose(f);
  return rc;
}

// One whole run: the definition, the input and one output file.
int RunOnce(const std::string& definition, const fs::path& input, int32_t recordSize = 4096) {
  TransContext c;
  c.recordSize = recordSize;
  if (int rc = LoadDefinition(c, definition); rc != 0) return rc;
  std::FILE* in = std::fopen(input.c_str(), "rb");
  c.input = TransTextReader(in);
  OutputSink sink;
  sink.Open((BenchDir() / "out.dat").string());
  c.output = &sink;
  int rc = TransRunLoop(c);
  if (rc == 3) rc = sink.Commit();
  std::fclose(in);
  return rc;
}

void PeakMemory(benchmark::State& state) {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  state.counters["peak_MiB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
}

void BM_TransReport50MB(benchmark::State& state) {
  const fs::path& report = Report();
  const auto bytes = static_cast<int64_t>(fs::file_size(report));
  for (auto _ : state)
    if (RunOnce(kReportDefinition, report) != 0) state.SkipWithError("run failed");
  state.SetBytesProcessed(bytes * state.iterations());
  PeakMemory(state);
}
BENCHMARK(BM_TransReport50MB)->Unit(benchmark::kMillisecond)->Iterations(3);

// A million records of four fields, two of them quoted (one with the delimiter inside).
const fs::path& Delimited() {
  static const fs::path path = [] {
    const fs::path p = BenchDir() / "records.csv";
    std::ofstream out(p, std::ios::binary);
    char line[128];
    for (int i = 0; i < 1000000; ++i) {
      std::snprintf(line, sizeof line, "%d;'Customer %d; branch %d';'%d.%02d';DE%08d\n", i, i % 5000, i % 17,
                    i % 1000, i % 100, i);
      out << line;
    }
    return p;
  }();
  return path;
}

constexpr char kDelimitedDefinition[] =
    "O ' N 1 N N Y N C;\nE id\nE name\nE amount\nE account\n"
    "#startscript *\n^field ID\n@id.\n^field NAME\n@name.\n^field AMOUNT\n@amount.\n^field ACCOUNT\n@account.\n"
    "#endscript\n";

void BM_TransDelimitedRecords(benchmark::State& state) {
  const fs::path& records = Delimited();
  for (auto _ : state)
    if (RunOnce(kDelimitedDefinition, records) != 0) state.SkipWithError("run failed");
  state.SetItemsProcessed(1000000 * state.iterations());
}
BENCHMARK(BM_TransDelimitedRecords)->Unit(benchmark::kMillisecond)->Iterations(3);

// A 50-page form with 40 fields a page: the form statement's expansion is the load.
void BM_TransFormExpansion(benchmark::State& state) {
  const fs::path form = BenchDir() / "big.mdf";
  MdfSpec s;
  s.fonts = {{}, {"0 50 30 0 2 0", "", ""}};
  for (int p = 0; p < 50; ++p) {
    MdfPageSpec page;
    for (int f = 0; f < 40; ++f)
      page.fields.push_back({"F" + std::to_string(p) + "_" + std::to_string(f), "100 200 20 1 1 0 0 0 0"});
    s.pages.push_back(page);
  }
  WriteMdfFile(form.string(), s);
  const std::string definition =
      "O ' N 0 N N Y N O\nE x * '' 1 1 * 1 5 0 0 ''\n#startscript *\n#form " + form.string() + "\n#endscript\n";
  for (auto _ : state) {
    TransContext c;
    if (LoadDefinition(c, definition) != 0 || c.scripts.empty() || c.scripts[0].lines.size() != 4049)
      state.SkipWithError("load failed");
  }
}
BENCHMARK(BM_TransFormExpansion)->Unit(benchmark::kMillisecond);

}  // namespace
