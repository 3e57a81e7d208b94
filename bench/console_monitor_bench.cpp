// The console's log viewer: indexing a 2,000,000-line log (against wc -l on the same
// file), and a page at a random line (one seek and at most 99 lines skipped).
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <random>
#include <string>

#include "port/process.h"
#include "qvserver/qvcntrl/log_index.h"

namespace {

constexpr long kBenchLogLines = 2000000;

// A log of numbered lines of about 60 bytes, removed at the end.
struct BigLog {
  BigLog() {
    char tmpl[] = "/tmp/qvbench-log-XXXXXX";
    const int fd = ::mkstemp(tmpl);
    path = tmpl;
    std::FILE* f = ::fdopen(fd, "w");
    for (long i = 0; i < kBenchLogLines; ++i)
      std::fprintf(f, "2026-12-17 10:00:00 qvserver: job %08ld printed on the laser printer\n", i);
    std::fclose(f);
  }
  ~BigLog() { ::unlink(path.c_str()); }
  std::string path;
};

const BigLog& Log() {
  static const BigLog log;
  return log;
}

void BM_IndexLogLines(benchmark::State& state) {
  LogIndex index{Log().path, 0, {}};
  for (auto _ : state) {
    if (!IndexLogLines(index)) state.SkipWithError("index failed");
    benchmark::DoNotOptimize(index.lines);
  }
  state.counters["lines/s"] = benchmark::Counter(static_cast<double>(kBenchLogLines), benchmark::Counter::kIsIterationInvariantRate);
  state.counters["index bytes"] = static_cast<double>(index.offsets.capacity() * sizeof(index.offsets[0]));
}
BENCHMARK(BM_IndexLogLines)->Unit(benchmark::kMillisecond);

void BM_WcLines(benchmark::State& state) {
  const std::string path = Log().path;
  for (auto _ : state) {
    int error = 0;
    // The count goes nowhere: only the pass over the file is measured.
    auto p = port::Process::Spawn({"sh", "-c", "wc -l < '" + path + "' > /dev/null"}, error);
    if (!p || !p->Wait(-1)) state.SkipWithError("wc failed");
  }
  state.counters["lines/s"] = benchmark::Counter(static_cast<double>(kBenchLogLines), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_WcLines)->Unit(benchmark::kMillisecond);

void BM_ShowLogPage(benchmark::State& state) {
  LogIndex index{Log().path, 0, {}};
  IndexLogLines(index);
  LogPager pager(index);
  std::mt19937 random(17);
  std::uniform_int_distribution<long> line(0, kBenchLogLines - kLogPageLines);
  for (auto _ : state)
    if (!pager.ShowPage(line(random))) state.SkipWithError("page failed");
}
BENCHMARK(BM_ShowLogPage)->Unit(benchmark::kMicrosecond);

}  // namespace
