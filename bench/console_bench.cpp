// The console: the INI writer setting one key of a 10,000-line file (against crudini on
// the same file), the rewrite alone without the disk, and the headless kit filling a list
// box with a JMD editor page of 1,000 lines.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "port/kit/headless.h"
#include "port/process.h"
#include "qvserver/qvcntrl/profile_write.h"
#include "runtime/profile.h"

namespace {

// 100 sections of 99 keys and a header each: 10,000 lines.
std::string TenThousandLines() {
  std::string text;
  for (int s = 0; s < 100; ++s) {
    text += "[Section" + std::to_string(s) + "]\n";
    for (int k = 0; k < 99; ++k) text += "Key" + std::to_string(k) + "=value of key " + std::to_string(k) + "\n";
  }
  return text;
}

struct IniFile {
  IniFile() {
    char tmpl[] = "/tmp/qvbench-ini-XXXXXX";
    dir = ::mkdtemp(tmpl);
    path = dir + "/big.ini";
    std::ofstream(path) << TenThousandLines();
  }
  ~IniFile() { std::filesystem::remove_all(dir); }
  std::string dir, path;
};

void BM_IniWriterSetKey(benchmark::State& state) {
  IniFile ini;
  std::int64_t bytes = 0;
  int n = 0;
  for (auto _ : state) {
    if (!ProfileWriteString("Section50", "Key42", (n++ % 2) ? "one" : "two", ini.path.c_str())) {
      state.SkipWithError("write failed");
      break;
    }
    bytes += static_cast<std::int64_t>(std::filesystem::file_size(ini.path));
  }
  state.SetItemsProcessed(state.iterations());
  state.SetBytesProcessed(bytes);
  state.counters["bytes_per_write"] = static_cast<double>(bytes) / static_cast<double>(std::max<std::int64_t>(1, n));
  ProfileFreeCache();
}
// Wall-clock time: the write waits for the disk (fsync) and the reference for its own process.
BENCHMARK(BM_IniWriterSetKey)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_CrudiniSetKey(benchmark::State& state) {
  IniFile ini;
  int n = 0;
  for (auto _ : state) {
    int error = 0;
    auto p = port::Process::Spawn({"crudini", "--set", ini.path, "Section50", "Key42", (n++ % 2) ? "one" : "two"}, error);
    if (!p || !p->Wait(-1) || !p->Exit() || p->Exit()->code != 0) {
      state.SkipWithError("crudini failed");
      break;
    }
  }
  state.SetItemsProcessed(state.iterations());
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(std::filesystem::file_size(ini.path)));
}
BENCHMARK(BM_CrudiniSetKey)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_IniRewriteText(benchmark::State& state) {
  const std::string text = TenThousandLines();
  for (auto _ : state) benchmark::DoNotOptimize(ProfileRewriteText(text, "Section50", "Key42", "one"));
  state.SetItemsProcessed(state.iterations());
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_IniRewriteText)->Unit(benchmark::kMicrosecond);

void BM_KitListBoxPage(benchmark::State& state) {
  kit::InstallHeadless();
  const kit::WindowRes res{.id = 1, .kind = kit::WinKind::kDocument, .controls = {{5, kit::Ctl::kListBoxMulti, "", {}}}};
  const kit::Window w = kit::WinCreate(res, kit::kNoWindow, [](kit::Window, const kit::Event&) { return true; });
  std::vector<std::string> lines;
  for (int i = 0; i < 1000; ++i) lines.push_back("JOB" + std::to_string(i) + "\tstep 1\tqvmerge -f form" + std::to_string(i));
  for (auto _ : state) {
    kit::ListSuspend(w, 5);
    kit::ListClear(w, 5);
    for (const std::string& l : lines) kit::ListAdd(w, 5, l);
    kit::ListResume(w, 5);
  }
  state.SetItemsProcessed(state.iterations() * 1000);
  kit::KitReset();
}
BENCHMARK(BM_KitListBoxPage)->Iterations(1000)->Unit(benchmark::kMicrosecond);

}  // namespace
