// Start-up as whole processes, each run timed from its spawn to its end.
//
//   BM_StartupQvmergeUsage       qvmerge -?: the common start-up, the usage lines, the
//                                response file, the exit
//   BM_StartupQvserverEmpty/0    qvserver -e (a single scan) on an empty collector with no
//                                pipe manager: start-up, one pass that finds nothing,
//                                cleanup, the exit
//   BM_StartupQvserverEmpty/1    the same with its pipe manager (pipekeeper) started and
//                                stopped
//   BM_StartupTrue               /bin/true, the floor of a process start on this machine,
//                                in the same run: the goals are ratios to it
//
// Each program's first run is made once more with the dynamic loader's statistics on
// (LD_DEBUG=files,statistics): the counters "objects" (shared objects mapped, those
// loaded later by dlopen included), "relocs" and "relative" say what the loader did.
//
// The start-up, shut-down and error jobs of the server's job management database are
// switched off, so no task runs. The programs are started directly (no /usr/bin/time in
// between, whose own start would be in the figure). Run pinned to one core
// (taskset -c N qv_bench ...).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>

#include "whole_process.h"

namespace {

namespace fs = std::filesystem;

// Times runs of argv in cwd; every run must end with exit code 0.
void TimeRuns(benchmark::State& state, const std::vector<std::string>& argv, const fs::path& cwd,
              const std::vector<std::string>& env = {}) {
  for (auto _ : state) {
    const wholeprocess::RunResult r = wholeprocess::RunWhole(argv, cwd, env);
    if (!r.started || r.exitCode != 0) {
      state.SkipWithError((fs::path(argv[0]).filename().string() + " did not end with exit code 0").c_str());
      return;
    }
    state.SetIterationTime(r.seconds);
  }
}

// Runs argv once with the loader's statistics written beside it, and sets the counters.
void CountLoaderWork(benchmark::State& state, const std::vector<std::string>& argv, const fs::path& cwd,
                     std::vector<std::string> env = {}) {
  const fs::path out = cwd / "ld-debug";
  env.push_back("LD_DEBUG=files,statistics");
  env.push_back("LD_DEBUG_OUTPUT=" + out.string());
  if (!wholeprocess::RunWhole(argv, cwd, env).started) return;
  double objects = 0, relocs = 0, relative = 0;
  const std::regex count(R"(number of (relative )?relocations: (\d+))");
  for (const auto& e : fs::directory_iterator(cwd)) {
    if (e.path().filename().string().rfind("ld-debug.", 0) != 0) continue;
    std::ifstream in(e.path());
    for (std::string line; std::getline(in, line);) {
      std::smatch m;
      if (line.find("generating link map") != std::string::npos) ++objects;
      else if (std::regex_search(line, m, count) && line.find("final") == std::string::npos && line.find("cache") == std::string::npos)
        (m[1].matched ? relative : relocs) += std::stod(m[2]);
    }
    fs::remove(e.path());
  }
  state.counters["objects"] = objects;
  state.counters["relocs"] = relocs;
  state.counters["relative"] = relative;
}

void BM_StartupTrue(benchmark::State& state) {
  wholeprocess::ScratchDir dir;
  if (!dir.ok()) {
    state.SkipWithError("no scratch directory");
    return;
  }
  TimeRuns(state, {"/bin/true"}, dir.path());
  CountLoaderWork(state, {"/bin/true"}, dir.path());
}
BENCHMARK(BM_StartupTrue)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_StartupQvmergeUsage(benchmark::State& state) {
  const fs::path qvmerge = wholeprocess::ProgramDir() / "qvmerge";
  wholeprocess::ScratchDir dir;
  if (!fs::exists(qvmerge) || !dir.ok()) {
    state.SkipWithError("qvmerge is not built beside the benchmarks");
    return;
  }
  TimeRuns(state, {qvmerge.string(), "-?"}, dir.path());
  CountLoaderWork(state, {qvmerge.string(), "-?"}, dir.path());
}
BENCHMARK(BM_StartupQvmergeUsage)->UseManualTime()->Unit(benchmark::kMillisecond);

// An instance with nothing to do: empty collector and control directories, a JMD of the
// default printer (the server checks it at start) and the switched-off special jobs, the INI with the built file's [Messages]; its sockets and
// state under the scratch directory.
void WriteIdleInstance(const fs::path& dir, bool pipeManager) {
  for (const char* d : {"collector", "control", "backup", "error", "run", "state"}) fs::create_directories(dir / d);
  std::ofstream(dir / "jobs.jmd") << "# Vorlane Job Management Database (JMD) file\n"
                                     "!p DEFAULT DEF nul * 0\n!x QvStartUp * * * *\n!x QvShutDn * * * *\n!x QvError * * * *\n";
  const std::string built = wholeprocess::FileText(wholeprocess::ProgramDir() / "qvserver.ini");
  const std::size_t messages = built.find("\n[Messages]");
  std::ofstream(dir / "qvserver.ini")
      << "[Vorlane]\nLogFile=" << (dir / "server.log").string() << "\nSecurityLevel=1\n"
      << "[QvServer]\nServerName=BenchStartup\n"
      << "[Options]\nPauseTime=5\nBackupFiles=no\nFileSpec=*.dat\nUseDirectoryNotify=yes\nLogFileSize=0\n"
      << "JMDFileName=" << (dir / "jobs.jmd").string() << "\n"
      << "[Paths]\nDataPath=" << (dir / "collector").string() << "\nBackupPath=" << (dir / "backup").string()
      << "\nErrorPath=" << (dir / "error").string() << "\nControlPath=" << (dir / "control").string()
      << "\nExePath=" << (pipeManager ? wholeprocess::ProgramDir().string() : std::string()) << "\n"
      << (messages == std::string::npos ? std::string() : built.substr(messages + 1));
}

void BM_StartupQvserverEmpty(benchmark::State& state) {
  const bool pipeManager = state.range(0) != 0;
  const fs::path bin = wholeprocess::ProgramDir();
  wholeprocess::ScratchDir dir;
  if (!fs::exists(bin / "qvserver") || !fs::exists(bin / "qvserver.ini") ||
      (pipeManager && !fs::exists(bin / "pipekeeper")) || !dir.ok()) {
    state.SkipWithError("qvserver (and pipekeeper) are not built beside the benchmarks");
    return;
  }
  WriteIdleInstance(dir.path(), pipeManager);
  const std::vector<std::string> argv = {(bin / "qvserver").string(), "-aii" + (dir.path() / "qvserver.ini").string(), "-e"};
  const std::vector<std::string> env = {"QV_RUNTIME_DIR=" + (dir.path() / "run").string(),
                                        "QV_STATE_DIR=" + (dir.path() / "state").string()};
  TimeRuns(state, argv, dir.path(), env);
  CountLoaderWork(state, argv, dir.path(), env);
}
BENCHMARK(BM_StartupQvserverEmpty)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
