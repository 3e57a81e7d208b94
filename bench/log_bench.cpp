// The job server's lines as it logs everything (verbosity -10): a job's lines of level -10
// each reach the log alone, with one write to the kept log and the check that the log was
// not removed. LogLines writes them to a log of its own in a fresh directory under /tmp;
// LogLinesStatus sends every fourth line to the status file too, as the job server's
// progress messages (level 0) go there. Each iteration writes 1,000 lines: divide the time
// by 1,000 for a line. The log is emptied after each iteration, untimed.
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "runtime/log.h"
#include "runtime/profile.h"

namespace {

constexpr int kLines = 1000;

// A directory under /tmp with the INI file of the messages; removed with everything in it.
class LogDir {
 public:
  LogDir() {
    char name[] = "/tmp/qv-log-bench-XXXXXX";
    if (::mkdtemp(name) != nullptr) dir_ = name;
    std::ofstream(dir_ / "bench.ini") << "[Messages]\nMsg400=-10 @P1.\nMsg306=0 Processing file @P1 with job card @P2\n";
    ProfileSetFile((dir_ / "bench.ini").string());
    LogSetFile((dir_ / "bench.log").string());
    LogSetProgramName("/usr/lib/vorlane/bin/qvserver");
    LogInit("qvserver");
    LogSetVerbosity(-10);
  }
  ~LogDir() {
    LogClose();
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  LogDir(const LogDir&) = delete;
  LogDir& operator=(const LogDir&) = delete;
  std::string Path(const char* name) const { return (dir_ / name).string(); }

 private:
  std::filesystem::path dir_;
};

// A line as long as the job server's task lines.
const std::string kText = "Task parms after substitution 'bulk /tmp/qv/collector/i000001.dat -afp/tmp/qv/forms/ "
                          "-z/tmp/qv/output,u.pdf -aii/usr/lib/vorlane/bin/qvmerge.ini'";

void LogLines(benchmark::State& state, bool withStatus) {
  LogDir dir;
  if (withStatus) LogSetStatusFile(dir.Path("QvServer.sts"));
  int n = 0;
  for (auto _ : state) {
    for (int i = 0; i < kLines; ++i, ++n) {
      if (withStatus && n % 4 == 0)
        MsgReportStr2(-306, ("i" + std::to_string(n) + ".dat").c_str(), "^job bulk");
      else
        MsgReportStr(-400, kText.c_str());
    }
    // The log is emptied between the rounds (it is appended to, so the next line lands at
    // its new end): every round writes to a log of the same size.
    state.PauseTiming();
    std::filesystem::resize_file(dir.Path("bench.log"), 0);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kLines);
}
BENCHMARK_CAPTURE(LogLines, Log, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(LogLines, LogAndStatus, true)->Unit(benchmark::kMillisecond);

}  // namespace
