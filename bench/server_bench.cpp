// The job server and the pipe manager, measured as they run: the real qvserver and
// pipekeeper programs (found beside this binary) on a private temporary instance.
//
//   BM_ServerDrain/N           N small data files dropped before the server starts, one
//                              fast task per file: files per second, and CPU per file of
//                              the server itself and of its tasks
//   BM_ServerDrainResident/N   the same with a fast task that stays resident, so that each
//                              file's command line is handed to it: the server's own pace,
//                              without the start of a process for every file
//   BM_ServerCloseToTaskStart  an idle server; a producer writes a file and closes it:
//                              the time from the close to the first instruction of the
//                              file's task (manual time; mean and worst in the counters)
//   BM_PipeManager64Clients    64 clients at once, each sending 4 jobs through the spool
//                              socket: spool files per second, until every one is in the
//                              collector
//
// The task started for each file is qv_fast_task (bench/fast_task), which binds only the C
// library: it writes "NAME <CLOCK_MONOTONIC ns>" to RECORD (unless RECORD is "-"), answers
// status 0 in its response file and ends. The resident fast task is this binary, started
// with "--server-bench-resident SERVER RECORD NAME": it does the same and then stays as a
// resident task of the server SERVER.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "jobdb/jmd.h"
#include "port/local_socket.h"
#include "port/process.h"
#include "port/stream_listener.h"
#include "port/testing/self_args.h"
#include "port/wait_any.h"
#include "resident_task.h"

namespace {

namespace fs = std::filesystem;

constexpr char kResidentFlag[] = "--server-bench-resident";

std::int64_t MonotonicNs() {
  timespec t{};
  ::clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<std::int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

// args: program, flag, record, name.
int FastTask(const std::vector<std::string>& args) {
  const std::int64_t started = MonotonicNs();
  if (args.size() > 3 && args[2] != "-") {
    std::string line = args[3] + " " + std::to_string(started) + "\n";
    int fd = ::open(args[2].c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd >= 0) {
      if (::write(fd, line.data(), line.size()) < 0) {}
      ::close(fd);
    }
  }
  std::ofstream("vorlane.rsp.tmp") << "^field status\n0\n^field message\n\n";
  std::rename("vorlane.rsp.tmp", "vorlane.rsp");
  return 0;
}

[[maybe_unused]] const bool kIsServerTask = [] {
  std::vector<std::string> args = SelfArgs();
  if (args.size() >= 5 && args[1] == kResidentFlag) {
    const std::string server = args[2];
    std::_Exit(ServeAsResidentTask(server, std::move(args), [](const std::vector<std::string>& a) {
      // The server's other jobs run the same program: handed to the resident task, they
      // are answered as the plain fast task would answer them, which then ends.
      if (a.size() < 5 || a[1] != kResidentFlag) {
        FastTask(a);
        return false;
      }
      // args: program, flag, server, record, name; FastTask reads record and name.
      FastTask({a[0], a[1], a[3], a[4]});
      return true;
    }));
  }
  return false;
}();

std::string ReadText(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

fs::path BinDir() { return fs::read_symlink("/proc/self/exe").parent_path(); }

// CPU seconds of a live process: its own, and that of the children it has waited for.
struct Cpu {
  double self = 0, children = 0;
};
Cpu CpuOf(int pid) {
  std::string stat = ReadText("/proc/" + std::to_string(pid) + "/stat");
  std::size_t close = stat.rfind(')');
  Cpu cpu;
  if (close == std::string::npos) return cpu;
  std::istringstream in(stat.substr(close + 2));
  std::vector<std::string> f((std::istream_iterator<std::string>(in)), std::istream_iterator<std::string>());
  // After the name: state is field 3; utime, stime, cutime, cstime are fields 14 to 17.
  if (f.size() < 15) return cpu;
  const double tick = static_cast<double>(::sysconf(_SC_CLK_TCK));
  cpu.self = (std::stod(f[11]) + std::stod(f[12])) / tick;
  cpu.children = (std::stod(f[13]) + std::stod(f[14])) / tick;
  return cpu;
}

// A server instance of its own: collector, control, backup and error directories, a JMD
// whose job BENCH runs the fast task, and the INI.
class Instance {
 public:
  // resident: the job BENCH's task stays resident.
  explicit Instance(const std::string& name, bool resident = false) : name_(name) {
    char tmpl[] = "/tmp/qvsrvbench-XXXXXX";
    dir_ = ::mkdtemp(tmpl);
    for (const char* d : {"collector", "control", "backup", "error"}) fs::create_directories(dir_ / d);
    ::setenv("QV_RUNTIME_DIR", (dir_ / "run").c_str(), 1);
    ::setenv("QV_STATE_DIR", (dir_ / "state").c_str(), 1);
    const std::string self = fs::read_symlink("/proc/self/exe").string();
    // A task started for each file is the small fast task program; the resident task is
    // this binary.
    const std::string small = (BinDir() / "qv_fast_task").string();
    auto task = [&](const char* id, const std::string& record) {
      return std::string("!x ") + id + " * " + small + " \"" + record + " @InFileBase\"\n";
    };
    const std::string fast = resident ? std::string("!x FAST * ") + self + " \"" + kResidentFlag + " " + name_ + " " +
                                            Record() + " @InFileBase\"\n"
                                      : task("FAST", Record());
    std::ofstream(dir_ / "jobs.jmd") << kJMDHeader << "\n"
                                     << "!f BENCH * bench.mdf * 0 * FAST * * * *\n!p DEFAULT DEF nul * 0\n"
                                     << fast << task("QvStartUp", Record())
                                     << task("QvShutDn", "-") << task("QvError", "-");
    std::string built = ReadText(BinDir() / "qvserver.ini");
    std::size_t messages = built.find("\n[Messages]");
    std::ofstream(dir_ / "qvserver.ini")
        << "[Vorlane]\nLogFile=" << (dir_ / "server.log").string() << "\nSecurityLevel=1\n"
        << "[QvServer]\nServerName=" << name_ << "\n"
        << "[Options]\nPauseTime=10\nBackupFiles=no\nFileSpec=*.dat\nUseDirectoryNotify=yes\nLogFileSize=0\n"
        << "JMDFileName=" << (dir_ / "jobs.jmd").string() << "\n"
        << "[Paths]\nDataPath=" << Collector().string() << "\nBackupPath=" << (dir_ / "backup").string()
        << "\nErrorPath=" << (dir_ / "error").string() << "\nControlPath=" << (dir_ / "control").string()
        << "\nExePath=\n"
        << (messages == std::string::npos ? std::string() : built.substr(messages + 1));
  }
  ~Instance() {
    Stop();
    fs::remove_all(dir_);
  }
  bool Ready() const { return fs::exists(BinDir() / "qvserver") && fs::exists(BinDir() / "qvserver.ini"); }
  fs::path Collector() const { return dir_ / "collector"; }
  std::string Record() const { return (dir_ / "record.txt").string(); }
  const fs::path& dir() const { return dir_; }

  // A finished data file, renamed into place with a last-write time in the past.
  void Drop(const std::string& name, int ageSeconds) const {
    fs::path tmp = dir_ / "drop.tmp";
    std::ofstream(tmp) << "^job BENCH\n^field value\n" << name << "\n";
    fs::last_write_time(tmp, fs::file_time_type::clock::now() - std::chrono::seconds(ageSeconds));
    fs::rename(tmp, Collector() / name);
  }
  bool Start() {
    int error = 0;
    server_ = port::Process::Spawn(
        {(BinDir() / "qvserver").string(), "-aii" + (dir_ / "qvserver.ini").string()}, error);
    return server_.has_value();
  }
  // Waits until the start-up job's task has run.
  bool WaitStarted() const {
    for (int i = 0; i < 2000; ++i) {
      if (ReadText(Record()).find("\n") != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
  }
  void Stop() {
    if (server_ && server_->IsAlive()) {
      ::kill(server_->pid(), SIGTERM);
      if (!server_->Wait(20000)) {
        ::kill(server_->pid(), SIGKILL);
        server_->Wait(5000);
      }
    }
  }
  int pid() const { return server_ ? server_->pid() : -1; }
  bool Alive() { return server_ && server_->IsAlive(); }

 private:
  std::string name_;
  fs::path dir_;
  std::optional<port::Process> server_;
};

bool CollectorHasData(const fs::path& dir) {
  std::error_code ec;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
    if (it->path().extension() == ".dat") return true;
  return false;
}

void DrainCollector(benchmark::State& state, bool resident) {
  const int n = static_cast<int>(state.range(0));
  Cpu total;
  for (auto _ : state) {
    state.PauseTiming();
    auto inst = std::make_unique<Instance>("BenchDrain", resident);
    if (!inst->Ready()) {
      state.SkipWithError("qvserver is not built beside the benchmarks");
      return;
    }
    for (int i = 0; i < n; ++i) {
      char name[32];
      std::snprintf(name, sizeof name, "d%06d.dat", i);
      inst->Drop(name, 3600 - i / 10);
    }
    state.ResumeTiming();
    if (!inst->Start()) {
      state.SkipWithError("qvserver did not start");
      return;
    }
    while (CollectorHasData(inst->Collector()) && inst->Alive())
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    state.PauseTiming();
    Cpu cpu = CpuOf(inst->pid());
    total.self += cpu.self;
    total.children += cpu.children;
    if (!inst->Alive()) state.SkipWithError("the server ended before draining the collector");
    inst.reset();
    state.ResumeTiming();
  }
  const double files = static_cast<double>(n) * static_cast<double>(state.iterations());
  state.counters["files_per_s"] = benchmark::Counter(files, benchmark::Counter::kIsRate);
  state.counters["server_cpu_us_per_file"] = total.self * 1e6 / files;
  state.counters["task_cpu_us_per_file"] = total.children * 1e6 / files;
}

void BM_ServerDrain(benchmark::State& state) { DrainCollector(state, false); }
BENCHMARK(BM_ServerDrain)->Arg(1000)->Arg(10000)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

// The resident task's own CPU is not counted: it is collected only when it ends, after the
// measurement.
void BM_ServerDrainResident(benchmark::State& state) { DrainCollector(state, true); }
BENCHMARK(BM_ServerDrainResident)->Arg(1000)->Arg(10000)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_ServerCloseToTaskStart(benchmark::State& state) {
  Instance inst("BenchLatency");
  if (!inst.Ready()) {
    state.SkipWithError("qvserver is not built beside the benchmarks");
    return;
  }
  if (!inst.Start() || !inst.WaitStarted()) {
    state.SkipWithError("qvserver did not start");
    return;
  }
  int i = 0;
  double sum = 0, worst = 0;
  for (auto _ : state) {
    char stem[32];
    std::snprintf(stem, sizeof stem, "lat%06d", i++);
    const fs::path file = inst.Collector() / (std::string(stem) + ".dat");
    const std::string text = std::string("^job BENCH\n^field value\n") + stem + "\n";
    int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0 || ::write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size())) {
      state.SkipWithError("cannot write a data file");
      break;
    }
    ::close(fd);
    const std::int64_t closed = MonotonicNs();
    // The task's line in the record gives its start.
    const std::string key = "\n" + std::string(stem) + " ";
    std::int64_t started = -1;
    for (int tries = 0; tries < 60000 && started < 0; ++tries) {
      std::string record = "\n" + ReadText(inst.Record());
      if (std::size_t at = record.find(key); at != std::string::npos)
        started = std::stoll(record.substr(at + key.size()));
      else
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    if (started < 0) {
      state.SkipWithError("the file's task did not start");
      break;
    }
    const double seconds = static_cast<double>(started - closed) / 1e9;
    state.SetIterationTime(seconds);
    sum += seconds;
    worst = std::max(worst, seconds);
    // The next file comes once this one is disposed of.
    while (fs::exists(file)) std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  if (i > 0) {
    state.counters["mean_ms"] = sum * 1e3 / i;
    state.counters["worst_ms"] = worst * 1e3;
  }
}
BENCHMARK(BM_ServerCloseToTaskStart)->Iterations(100)->UseManualTime()->Unit(benchmark::kMillisecond);

// pipekeeper on its own, with a stand-in for the job server's wake socket that takes the
// kicks.
void BM_PipeManager64Clients(benchmark::State& state) {
  constexpr int kClients = 64, kJobsEach = 4;
  Instance inst("BenchPipe");
  if (!fs::exists(BinDir() / "pipekeeper")) {
    state.SkipWithError("pipekeeper is not built beside the benchmarks");
    return;
  }
  int error = 0;
  const fs::path run = inst.dir() / "run" / "Vorlane";
  auto wake = port::StreamListener::Listen((run / "BenchPipe.ctr").string(), 0660, error);
  std::atomic<bool> done{false};
  std::thread kicks([&] {
    while (!done) {
      if (wake && port::WaitAnyReadable({wake->fd()}, 50) == 0) wake->DrainConnections();
    }
  });
  auto keeper = port::Process::Spawn(
      {(BinDir() / "pipekeeper").string(), "BenchPipe", inst.Collector().string(), "dat", "64"}, error);
  const std::string socket = (run / "BenchPipe").string();
  const std::string payload = "^job BENCH\n^field value\n" + std::string(1000, 'x') + "\n";
  std::atomic<int> failures{0};
  for (auto _ : state) {
    std::vector<std::thread> clients;
    for (int c = 0; c < kClients; ++c)
      clients.emplace_back([&] {
        for (int j = 0; j < kJobsEach; ++j) {
          int e = 0;
          auto s = port::LocalSocket::Connect(socket, 10000, e);
          if (!s || !s->Write(payload, 10000, e)) ++failures;
        }
      });
    for (std::thread& t : clients) t.join();
    // Every connection is one spool file, renamed into the collector once complete.
    auto count = [&] {
      std::size_t n = 0;
      std::error_code ec;
      for (fs::directory_iterator it(inst.Collector(), ec), end; !ec && it != end; it.increment(ec))
        n += it->path().extension() == ".dat";
      return n;
    };
    while (count() < static_cast<std::size_t>(kClients * kJobsEach - failures) && keeper && keeper->IsAlive())
      std::this_thread::sleep_for(std::chrono::microseconds(500));
    state.PauseTiming();
    for (const auto& e : fs::directory_iterator(inst.Collector()))
      if (e.is_regular_file()) fs::remove(e.path());
    state.ResumeTiming();
  }
  if (failures > 0) state.SkipWithError("a client could not send its job");
  state.counters["spool_files_per_s"] =
      benchmark::Counter(static_cast<double>(kClients * kJobsEach) * static_cast<double>(state.iterations()),
                         benchmark::Counter::kIsRate);
  if (keeper && keeper->IsAlive()) {
    ::kill(keeper->pid(), SIGTERM);
    keeper->Wait(10000);
  }
  done = true;
  kicks.join();
}
BENCHMARK(BM_PipeManager64Clients)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
