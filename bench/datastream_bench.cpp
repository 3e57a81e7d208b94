// The data stream: records per second through the record reader on a generated
// field-nominated file (about 20 MB), with and without the conversion of each record to
// UTF-8, and the cost of substituting a field value with 20 @ references.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "port/file.h"
#include "port/tempfile.h"
#include "printagent/merge/data_input.h"
#include "printagent/merge/jobstate.h"
#include "printagent/merge/substitute_vars.h"
#include "printagent/merge/variables.h"
#include "runtime/symset.h"
#include "runtime/symset_convert.h"

namespace {

// 20 MiB, or 20,971,520 bytes. DataFile writes whole blocks until it reaches this size, so the
// file may run over by less than one block.
constexpr std::size_t kFileBytes = std::size_t{20} << 20;

// The initializer of the static runs on the first call alone, so both record benchmarks read one
// and the same file. ReadAll calls this ahead of its timed loop, which keeps the generation out of
// the figures.
const std::string& DataFile() {
  static std::string path = [] {
    auto tmp = port::TempFile::Create("", "qvbench", ".dat");
    std::string name = tmp->Keep();
    port::File f = port::File::Open(name, "w");
    std::string block;
    // The block grows to at least 64 KiB. Field names repeat after 50 records, so record 50 is
    // Name0 again. The byte 0xFC is a u umlaut in Latin-1 and takes two bytes in UTF-8, so the
    // conversion has real work in each record.
    for (int i = 0; block.size() < (std::size_t{1} << 16); ++i)
      block += "^field Name" + std::to_string(i % 50) + "\nM\xfcller value line number " + std::to_string(i) + "\n";
    for (std::size_t n = 0; n < kFileBytes; n += block.size()) f.Write(block);
    f.Close();
    return name;
  }();
  return path;
}

void ReadAll(benchmark::State& state, bool toUtf8) {
  const std::string& path = DataFile();
  int64_t records = 0;
  for (auto _ : state) {
    InitJobState();
    // This assignment replaces the whole active state, so the symbol set must be chosen after it.
    Job().active = Job().def;
    Job().active.inputsymbolset = kSymSetWinLatin1;
    ResetRecordReader();
    OpenDataInput(path, 0, 0);
    std::string record, out;
    bool lf = false;
    // A negative result ends the loop; a result of zero still counts as a record.
    while (ReadRecord(record, '~', lf) >= 0) {
      if (toUtf8) SymSetConvertAlloc(kSymSetWinLatin1, kSymSetUTF8, record.data(), record.size(), out);
      ++records;
    }
    CloseAllInputs();
  }
  state.counters["records/s"] = benchmark::Counter(static_cast<double>(records), benchmark::Counter::kIsRate);
}

void BM_ReadRecords(benchmark::State& state) { ReadAll(state, false); }
void BM_ReadRecordsUtf8(benchmark::State& state) { ReadAll(state, true); }

void BM_Substitute20References(benchmark::State& state) {
  InitJobState();
  Job().active = Job().def;
  std::string text;
  for (int i = 0; i < 20; ++i) {
    SetGlobalVar("v" + std::to_string(i), ("value " + std::to_string(i)).c_str());
    text += "x @v" + std::to_string(i) + ". ";
  }
  for (auto _ : state) {
    // A fresh copy for each pass, because SubstituteVars works on h itself and a second pass over
    // the same holder would not start from the 20 references.
    TextHolder h = text;
    SubstituteVars(h);
    benchmark::DoNotOptimize(h);
  }
}

}  // namespace

BENCHMARK(BM_ReadRecords)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_ReadRecordsUtf8)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_Substitute20References);
