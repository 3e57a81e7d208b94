// The console's status window: one refresh of an instance with 10,000 queued files
// (listing, the modification time of each, the merge by age), against `ls -tr | wc -l`
// on the same directory.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "port/process.h"
#include "qvserver/qvcntrl/monitor.h"
#include "runtime/log.h"
#include "runtime/profile.h"

namespace {

constexpr int kQueuedFiles = 10000;

// A console INI, an install INI and an instance whose collector holds the files, each
// with its own modification time; removed at the end.
struct QueuedInstance {
  QueuedInstance() {
    char tmpl[] = "/tmp/qvbench-queue-XXXXXX";
    dir = ::mkdtemp(tmpl);
    data = dir + "/data";
    std::filesystem::create_directories(data);
    const auto now = std::filesystem::file_time_type::clock::now();
    for (int i = 0; i < kQueuedFiles; ++i) {
      // Names and ages in different orders, so the merge has work to do.
      const std::string name = data + "/f" + std::to_string((i * 7919) % kQueuedFiles) + ".dat";
      std::ofstream(name) << "^job GOOD\n";
      std::filesystem::last_write_time(name, now - std::chrono::seconds(i));
    }
    std::ofstream(dir + "/main.ini") << "[Vorlane]\nWindowTitle=Bench\nStatusFile=" << dir << "/main.sts\n"
                                     << "[Options]\nFileSpec=*.dat\n[Paths]\nDataPath=" << data << "\n";
    std::ofstream(dir + "/main.sts") << "Idle\n";
    std::ofstream(dir + "/install.ini") << "[Configuration]\nmain=" << dir << "/main.ini\n";
    std::ofstream(dir + "/qvcntrl.ini") << "[Vorlane]\nInstall=" << dir << "/install.ini\n";
    ProfileFreeCache();
    ProfileSetFile(dir + "/qvcntrl.ini");
  }
  ~QueuedInstance() {
    ProfileFreeCache();
    LogClose();
    std::filesystem::remove_all(dir);
  }
  std::string dir, data;
};

const QueuedInstance& Instance() {
  static const QueuedInstance instance;
  return instance;
}

void BM_StatusRefresh(benchmark::State& state) {
  Instance();
  std::size_t lines = 0;
  for (auto _ : state) {
    std::vector<std::string> block;
    ListInstanceStatus(block, "main");
    lines = block.size();
    benchmark::DoNotOptimize(block.data());
  }
  if (lines != kQueuedFiles + 2) state.SkipWithError("not every file listed");
  state.counters["files"] = kQueuedFiles;
}
BENCHMARK(BM_StatusRefresh)->Unit(benchmark::kMillisecond);

void BM_LsByTime(benchmark::State& state) {
  const std::string data = Instance().data;
  for (auto _ : state) {
    int error = 0;
    auto p = port::Process::Spawn({"sh", "-c", "ls -tr '" + data + "' | wc -l > /dev/null"}, error);
    if (!p || !p->Wait(-1)) state.SkipWithError("ls failed");
  }
  state.counters["files"] = kQueuedFiles;
}
BENCHMARK(BM_LsByTime)->Unit(benchmark::kMillisecond);

}  // namespace
