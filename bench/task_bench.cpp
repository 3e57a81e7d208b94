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
  const std::string task = PathGetBaseName(args[0]);
  const std::string rt = port::RuntimeDir();
  int error = 0;
  auto event = port::NamedEvent::Open(rt + "/Vorlane." + kServer + "." + task, error);
  auto listener = port::LocalListener::Listen(rt + "/Vorlane/" + kServer + ".DIR/" + task, error);
  for (;;) {
    if (auto f = port::AtomicFile::Open(kTaskResponseFile)) {
      f->Write("^field status\n0\n^field message\nok\n");
      f->Commit(false);
    }
    if (args.size() < 3 || args[2] != "reply" || !event || !listener) return 0;
    event->Set();
    std::string text;
    while (text.find('\0') == std::string::npos) {
      auto conn = listener->Accept(10000, error);
      if (!conn) return 0;
      conn->Write(std::string_view("\x06", 1), 1000, error);
      text.clear();
      char buf[512];
      long n;
      while (text.find('\0') == std::string::npos && (n = conn->Read(buf, sizeof buf, 5000, error)) > 0)
        text.append(buf, static_cast<std::size_t>(n));
    }
    CmdLineTokenize(text.substr(0, text.find('\0')), args);
  }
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
