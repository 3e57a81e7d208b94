// Fetching URLs from a loopback server (python's http.server): a 50 MB body through the
// print agent's fetch against the curl program writing the same file, and a cache hit
// (HEAD answered 304) in milliseconds per fetch.
#include <benchmark/benchmark.h>
#include <sched.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "port/testing/loopback_port.h"
#include "printagent/merge/url_fetch.h"
#include "printagent/merge/url_refs.h"

namespace {

namespace fs = std::filesystem;
// 50 MiB is 52,428,800 bytes, a whole multiple of the 1 MiB block written below, so the loop
// writes exactly 50 blocks and the byte rates match the file's real size.
constexpr std::size_t kFetchBytes = 50u * 1024 * 1024;

// One loopback file server for the whole run, stopped by its pid at exit.
class LoopbackServer {
 public:
  // Built on the first call, by whichever benchmark runs first, so a filtered run still gets its
  // server and later benchmarks reuse it.
  static LoopbackServer& Get() {
    static LoopbackServer s;
    return s;
  }
  std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
  const fs::path& dir() const { return dir_; }

 private:
  LoopbackServer() {
    char tmpl[] = "/tmp/qvurlbench-XXXXXX";
    dir_ = mkdtemp(tmpl);
    fs::create_directories(dir_ / "www");
    {
      std::ofstream big(dir_ / "www" / "big.bin", std::ios::binary);
      std::string block(1 << 20, 'x');
      for (std::size_t i = 0; i < kFetchBytes / block.size(); ++i) big << block;
    }
    std::ofstream(dir_ / "www" / "logo.pcx") << "logo";
    // Chosen before the fork so that parent and child hold the same number.
    port_ = loopback::FreePort();
    pid_ = fork();
    // The child leaves only through exec or _exit: a normal exit would run the static destructors
    // and flush stdio buffers copied from the parent.
    if (pid_ == 0) {
      // The server is not the measured process: it may run on any core.
      cpu_set_t all;
      CPU_ZERO(&all);
      for (int c = 0; c < CPU_SETSIZE; ++c) CPU_SET(c, &all);
      sched_setaffinity(0, sizeof all, &all);
      const std::string port = std::to_string(port_), www = (dir_ / "www").string();
      if (std::freopen("/dev/null", "w", stderr) == nullptr) _exit(127);
      execlp("python3", "python3", "-m", "http.server", "--bind", "127.0.0.1", port.c_str(), "--directory",
             www.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    // Waits until the port accepts, at most 500 tries of 20 ms, about 10 seconds of sleep, because
    // the interpreter needs time to start listening.
    for (int i = 0; i < 500 && !loopback::Accepts(port_); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ~LoopbackServer() {
    // A failed fork leaves -1 here, and kill(-1) would signal every process the user may signal.
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      // Reaps the server before its directory is removed, so it is no longer serving from there.
      waitpid(pid_, nullptr, 0);
    }
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  fs::path dir_;
  int port_ = 0;
  pid_t pid_ = -1;
};

void BM_UrlFetch50MB(benchmark::State& state) {
  auto& server = LoopbackServer::Get();
  const auto url = UrlParse(server.Url("/big.bin"));
  setenv("TMPDIR", server.dir().c_str(), 1);
  for (auto _ : state) {
    const UrlFetchOutcome out = UrlClientFetch(*url, UrlFetchSettings{});
    if (!out.ok) state.SkipWithError(out.cause.c_str());
    // Deleted inside the timed loop, so the removal counts in the figure, but 50 MB copies do not
    // pile up.
    fs::remove(out.localFile);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kFetchBytes));
}
// Wall time, since the server's share of the work is not in this process's CPU time.
BENCHMARK(BM_UrlFetch50MB)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CurlProgram50MB(benchmark::State& state) {
  auto& server = LoopbackServer::Get();
  const std::string out = (server.dir() / "curl.bin").string();
  // Each run overwrites the same file, and its time includes starting the shell and curl.
  const std::string command = "curl -s -o '" + out + "' '" + server.Url("/big.bin") + "'";
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) state.SkipWithError("curl failed");
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kFetchBytes));
}
BENCHMARK(BM_CurlProgram50MB)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_UrlCacheHit(benchmark::State& state) {
  auto& server = LoopbackServer::Get();
  const auto url = UrlParse(server.Url("/logo.pcx"));
  UrlFetchSettings settings;
  settings.cacheDir = (server.dir() / "cache").string();
  // Fills the cache before timing starts; if it fails, the loop below runs no iterations.
  if (!UrlClientFetch(*url, settings).ok) state.SkipWithError("first fetch failed");
  for (auto _ : state) {
    const UrlFetchOutcome out = UrlClientFetch(*url, settings);
    if (!out.ok) state.SkipWithError(out.cause.c_str());
  }
}
BENCHMARK(BM_UrlCacheHit)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
