// The data services library: a 50 MB field-nominated file (100,000 records of 20 fields)
// parsed into the tree and written as types 1 and 2 (MB/s, peak memory), the file opened
// lazily and the last record's Number() asked, and a million field names legalized. The
// references: grep -c over the same file (line-scan speed) and the print agent's record
// reader of datastream_bench.cpp.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "lib/data/qvdtl52.h"
#include "port/file.h"
#include "port/tempfile.h"
#include "printagent/merge/data_input.h"
#include "printagent/merge/jobstate.h"

namespace qv_data_bench {

constexpr int kRecords = 100000;
constexpr int kFields = 20;

const std::string& DataPath() {
  static std::string path = [] {
    auto tmp = port::TempFile::Create("", "qvdatabench", ".dat");
    std::string name = tmp->Keep();
    port::File f = port::File::Open(name, "w");
    std::string block;
    for (int r = 0; r < kRecords; ++r) {
      for (int i = 0; i < kFields; ++i)
        block += "^field Name" + std::to_string(i) + "\nvalue of record " + std::to_string(r) + "\n";
      block += "^eject\n";
      if (block.size() > (1u << 16)) {
        f.Write(block);
        block.clear();
      }
    }
    f.Write(block);
    f.Close();
    return name;
  }();
  return path;
}

double FileBytes() {
  FILE* f = std::fopen(DataPath().c_str(), "rb");
  std::fseek(f, 0, SEEK_END);
  const double n = static_cast<double>(std::ftell(f));
  std::fclose(f);
  return n;
}

double PeakMiB() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_maxrss) / 1024.0;
}

qvFileId Id(const std::string& path) {
  const std::unique_ptr<qvCharConverter> utf8(qvCharConverter::Default()->Clone(u"UTF-8"));
  return qvFileId(qvString(path.c_str(), static_cast<uint32_t>(path.size()), utf8.get()));
}

// Opening reads every record into the tree; the walk that counts them loads the rest.
void BM_DataParse(benchmark::State& state) {
  const double bytes = FileBytes();
  for (auto _ : state) {
    qvDataFile file(Id(DataPath()), nullptr);
    benchmark::DoNotOptimize(file.DataSet()->FindTransaction(kRecords - 1)->Number());
  }
  state.counters["MB/s"] = benchmark::Counter(bytes / 1e6 * state.iterations(), benchmark::Counter::kIsRate);
  state.counters["peak MiB"] = PeakMiB();
}

void Write(benchmark::State& state, qvDataFileType type) {
  const double bytes = FileBytes();
  qvDataFile file(Id(DataPath()), nullptr);
  file.SaveStructured(0);
  file.DataSet()->FindTransaction(kRecords - 1)->Number();
  auto out = port::TempFile::Create("", "qvdatabench_out", ".dat");
  const std::string target = out->Keep();
  for (auto _ : state) file.SaveCopy(Id(target), type);
  std::remove(target.c_str());
  state.counters["MB/s"] = benchmark::Counter(bytes / 1e6 * state.iterations(), benchmark::Counter::kIsRate);
  state.counters["peak MiB"] = PeakMiB();
}

void BM_DataWriteType1(benchmark::State& state) { Write(state, kDataFileImplicit); }
void BM_DataWriteType2(benchmark::State& state) { Write(state, kDataFileExplicit); }

// Lazily: the open reads the records, Number() walks the list to the last one.
void BM_DataLastRecordNumber(benchmark::State& state) {
  qvDataFile file(Id(DataPath()), nullptr);
  qvDataTrans* last = file.DataSet()->FindTransaction(kRecords - 1);
  for (auto _ : state) benchmark::DoNotOptimize(last->Number());
}

void BM_DataLegalizeNames(benchmark::State& state) {
  const std::unique_ptr<qvCharConverter> utf8(qvCharConverter::Default()->Clone(u"UTF-8"));
  std::vector<qvString> names;
  const char* samples[] = {"Customer Name", "Form", "Total-Price", "0x12 odd", "Rate%", "ÄÖÜ name", "select"};
  for (int i = 0; i < 1000; ++i) {
    const std::string s = std::string(samples[i % 7]) + std::to_string(i % 10);
    names.emplace_back(s.c_str(), static_cast<uint32_t>(s.size()), utf8.get());
  }
  int64_t done = 0;
  for (auto _ : state) {
    for (int round = 0; round < 1000; ++round) {
      for (const qvString& n : names) {
        qvString name = n;
        QvDataLegalFieldName(name);
        benchmark::DoNotOptimize(name);
      }
    }
    done += 1000 * static_cast<int64_t>(names.size());
  }
  state.counters["names/s"] = benchmark::Counter(static_cast<double>(done), benchmark::Counter::kIsRate);
}

// References on the same file.
void BM_DataRefGrepCount(benchmark::State& state) {
  const double bytes = FileBytes();
  const std::string cmd = "grep -c '^\\^field' '" + DataPath() + "' >/dev/null";
  for (auto _ : state) benchmark::DoNotOptimize(std::system(cmd.c_str()));
  state.counters["MB/s"] = benchmark::Counter(bytes / 1e6 * state.iterations(), benchmark::Counter::kIsRate);
}

void BM_DataRefPrintAgentReader(benchmark::State& state) {
  const double bytes = FileBytes();
  for (auto _ : state) {
    InitJobState();
    Job().active = Job().def;
    ResetRecordReader();
    OpenDataInput(DataPath(), 0, 0);
    std::string record;
    bool lf = false;
    int64_t records = 0;
    while (ReadRecord(record, '~', lf) >= 0) ++records;
    CloseAllInputs();
    benchmark::DoNotOptimize(records);
  }
  state.counters["MB/s"] = benchmark::Counter(bytes / 1e6 * state.iterations(), benchmark::Counter::kIsRate);
}

}  // namespace qv_data_bench

using namespace qv_data_bench;

BENCHMARK(BM_DataParse)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_DataWriteType1)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_DataWriteType2)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_DataLastRecordNumber)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DataLegalizeNames)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_DataRefGrepCount)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_DataRefPrintAgentReader)->Unit(benchmark::kMillisecond)->Iterations(2);
