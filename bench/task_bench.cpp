// What a resident task saves: running a command line by starting a new process each time,
// against handing it to a task that is already running.
//
// The benchmark binary is its own task program: started with "--bench-task" as its first
// argument it answers "reply" (response, event, stay for the next command) and "done"
// (response, end) as a task would, and never reaches the benchmarks.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "resident_task.h"
#include "port/atomic_file.h"
#include "port/local_socket.h"
#include "port/named_event.h"
#include "port/paths.h"
#include "port/testing/self_args.h"
#include "runtime/cmdline.h"
#include "runtime/pathutil.h"
#include "runtime/startup.h"
#include "runtime/task.h"

namespace {

constexpr char kFlag[] = "--bench-task";
constexpr char kServer[] = "Bench";

// args: program, flag, action.
int TaskMain(std::vector<std::string> args) {
  return ServeAsResidentTask(kServer, std::move(args), [](const std::vector<std::string>& a) {
    if (auto f = port::AtomicFile::Open(kTaskResponseFile)) {
      f->Write("^field status\n0\n^field message\nok\n");
      f->Commit(false);
    }
    return a.size() >= 3 && a[2] == "reply";
  });
}

[[maybe_unused]] const bool kIsBenchTask = [] {
  auto args = SelfArgs();
  if (args.size() >= 2 && args[1] == kFlag) std::_Exit(TaskMain(std::move(args)));
  return false;
}();

// A private runtime and working directory for one benchmark.
class Scratch {
 public:
  Scratch() {
    char tmpl[] = "/tmp/qvbench-XXXXXX";
    dir_ = mkdtemp(tmpl);
    old_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_);
    ::setenv("QV_RUNTIME_DIR", (dir_ / "run").c_str(), 1);
    StartupSetServerName(kServer);
    TaskReset();
  }
  ~Scratch() {
    TaskReset();
    std::filesystem::current_path(old_);
    std::filesystem::remove_all(dir_);
  }
  static std::string Command(const char* action) {
    return "\"" + std::filesystem::read_symlink("/proc/self/exe").string() + "\" " + kFlag + " " + action;
  }

 private:
  std::filesystem::path dir_, old_;
};

void BM_TaskStartedEachTime(benchmark::State& state) {
  Scratch scratch;
  const std::string command = Scratch::Command("done");
  int status = 0;
  std::optional<std::string> message;
  for (auto _ : state) {
    TaskRun(command, status, message);
    if (status != 0) state.SkipWithError("task failed");
  }
}
BENCHMARK(BM_TaskStartedEachTime)->Unit(benchmark::kMicrosecond);

void BM_TaskHandedToResident(benchmark::State& state) {
  Scratch scratch;
  const std::string command = Scratch::Command("reply");
  int status = 0;
  std::optional<std::string> message;
  TaskRun(command, status, message);  // starts it
  for (auto _ : state) {
    TaskRun(command, status, message);
    if (status != 0) state.SkipWithError("task failed");
  }
  TaskRun(Scratch::Command("done"), status, message);
}
BENCHMARK(BM_TaskHandedToResident)->Unit(benchmark::kMicrosecond);

}  // namespace
