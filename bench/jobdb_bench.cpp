// The job management database: loading and saving JMD files of 1k, 10k and 100k rows, and
// the four look-ups the job server makes for every job step (the job's steps in !f, then
// the step's printer in !p, its task in !x and the printer's memory in !m).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <string>

#include "jobdb/gdb_query.h"
#include "jobdb/jmd.h"
#include "port/tempfile.h"

namespace {

// A JMD of `rows` rows: nine job steps to every printer, task and memory row.
const std::string& JmdFile(int rows) {
  static std::map<int, std::unique_ptr<port::TempFile>> files;
  auto& f = files[rows];
  if (!f) {
    f = std::make_unique<port::TempFile>(*port::TempFile::Create("", "qvbench", ".jmd"));
    std::ofstream out(f->path(), std::ios::binary);
    out << kJMDHeader << "\n";
    const int others = rows / 12;
    for (int i = 0; i < rows - 3 * others; ++i)
      out << "!f JOB" << i % (rows / 3 + 1) << " PR" << i % others << " form" << i << ".mdf * 0 * T" << i % others
          << " * * * \"comment " << i << "\"\n";
    for (int i = 0; i < others; ++i) {
      out << "!p PR" << i << " ID" << i << " /dev/lp" << i << " \"-opt " << i << "\" 1 *\n";
      out << "!x T" << i << " class prog" << i << " \"-aii @IniFileName -n " << i << "\" *\n";
      out << "!m ID" << i << " " << i * 1000 << " *\n";
    }
  }
  return f->path();
}

void BM_JMDOpen(benchmark::State& state) {
  const std::string& file = JmdFile(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    JMDTables* t = JMDOpen(file.c_str());
    if (!t) state.SkipWithError("load failed");
    JMDClose(t);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_JMDOpen)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_JMDSave(benchmark::State& state) {
  JMDTables* t = JMDOpen(JmdFile(static_cast<int>(state.range(0))).c_str());
  auto out = port::TempFile::Create("", "qvsaved", ".jmd");
  if (!t || !out) {
    state.SkipWithError("set-up failed");
    return;
  }
  JMDSave(t, out->path().c_str());  // the first save builds the job-step index
  for (auto _ : state)
    if (!JMDSave(t, out->path().c_str())) state.SkipWithError("save failed");
  std::remove(JMDBackupName(out->path()).c_str());
  std::remove((out->path() + ".lck").c_str());
  JMDClose(t);
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_JMDSave)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// Rows of one exact query, each read whole.
template <typename Row>
int ReadRows(GDBTable* t, int column, const char* value, Row& row) {
  int n = 0;
  GDBQuery* q = GDBQueryStart(t, column, value, true);
  while (std::int32_t r = GDBQueryNext(q)) n += GDBRowGet(t, r, &row);
  GDBQueryStop(q);
  return n;
}

void BM_JobStepLookups(benchmark::State& state) {
  const int rows = static_cast<int>(state.range(0));
  JMDTables* t = JMDOpen(JmdFile(rows).c_str());
  if (!t) {
    state.SkipWithError("load failed");
    return;
  }
  JMDJobStep step;
  JMDPrinter printer;
  JMDTask task;
  JMDManagedMemory memory;
  ReadRows(t->table[kJMDJobSteps], kJSFormName, "JOB0", step);  // builds the job-step index
  int job = 0;
  for (auto _ : state) {
    std::string name = "JOB" + std::to_string(job++ % (rows / 3 + 1));
    int found = ReadRows(t->table[kJMDJobSteps], kJSFormName, name.c_str(), step);
    found += ReadRows(t->table[kJMDPrinters], kPRPrinterName, step.PrinterName, printer);
    found += ReadRows(t->table[kJMDTasks], kTKTaskId, step.TaskId, task);
    found += ReadRows(t->table[kJMDManagedMemory], kMMPrinterId, printer.PrinterId, memory);
    benchmark::DoNotOptimize(found);
  }
  JMDClose(t);
}
BENCHMARK(BM_JobStepLookups)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

}  // namespace
