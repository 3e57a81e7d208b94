// The programs around the server. Preview: the transfer of a 100 MB file over loopback,
// agent to receiver in this process (MB/s), beside CUPS' lpd backend sending the same file
// to CUPS' LPD server cups-lpd (started per connection by systemd-socket-activate, printing
// into a private scheduler's raw queue).
#include <benchmark/benchmark.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <thread>

#include "port/net_socket.h"
#include "port/process.h"
#include "port/testing/loopback_port.h"
#include "port/testing/private_cupsd.h"
#include "preview/agent.h"
#include "preview/receiver.h"

namespace {

namespace fs = std::filesystem;

constexpr std::size_t kPreviewBytes = 100u << 20;
constexpr const char* kBenchKey = "Bench_Key_013";

// A directory with one 100 MB file of varied bytes, removed at the end.
struct PreviewScratch {
  PreviewScratch() {
    char tmpl[] = "/tmp/qvpreview-bench-XXXXXX";
    dir = ::mkdtemp(tmpl);
    fs::create_directory(dir / "work");
    std::ofstream out(dir / "out.pdf", std::ios::binary);
    std::string block(1 << 20, '\0');
    for (std::size_t i = 0; i < block.size(); ++i) block[i] = static_cast<char>((i * 131) >> 3);
    for (std::size_t n = 0; n < kPreviewBytes; n += block.size()) out.write(block.data(), static_cast<std::streamsize>(block.size()));
  }
  ~PreviewScratch() {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  std::string file() const { return (dir / "out.pdf").string(); }
  fs::path dir;
};

void BM_PreviewTransfer100MB(benchmark::State& state) {
  PreviewScratch scratch;
  int error = 0;
  auto listener = port::NetListener::Listen("127.0.0.1", 0, error);
  if (!listener) return state.SkipWithError("no loopback listener");
  for (auto _ : state) {
    std::thread receiver([&] {
      int e = 0;
      const int fd = listener->Accept(30000, e);
      if (fd < 0) return;
      preview::SocketStream stream(fd, 30000);
      auto got = preview::PreviewReceive(stream, {kBenchKey, (scratch.dir / "work").string(), true, kPreviewBytes}, {});
      port::NetClose(fd);
      if (got) fs::remove(got->path);
    });
    preview::AgentSend send{"127.0.0.1", listener->port(), "q", scratch.file(), "", kBenchKey, 30000};
    std::FILE* f = std::fopen(scratch.file().c_str(), "rb");
    const bool ok = preview::PreviewSendFile(send, f);
    std::fclose(f);
    receiver.join();
    if (!ok) return state.SkipWithError("transfer failed");
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kPreviewBytes));
}
BENCHMARK(BM_PreviewTransfer100MB)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_LpdBackendToCupsLpd100MB(benchmark::State& state) {
  if (!fs::exists("/usr/lib/cups/daemon/cups-lpd")) return state.SkipWithError("cups-lpd missing (Debian cups)");
  PreviewScratch scratch;
  port::PrivateCupsd cupsd;
  if (!cupsd.ok()) return state.SkipWithError(cupsd.error().c_str());
  port::TcpSink sink;
  if (!cupsd.AddRawQueue("q", sink.port())) return state.SkipWithError(cupsd.error().c_str());
  const int lpdPort = loopback::FreePort();
  int error = 0;
  auto activator = port::Process::Spawn({"systemd-socket-activate", "--accept", "--inetd", "-l",
                                         "127.0.0.1:" + std::to_string(lpdPort), "-E", "CUPS_SERVER=" + cupsd.socket(),
                                         "/usr/lib/cups/daemon/cups-lpd"},
                                        error);
  if (!activator) return state.SkipWithError("systemd-socket-activate cannot start");
  for (int i = 0; i < 100 && !fs::exists("/proc/" + std::to_string(activator->pid()) + "/fd/3"); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  const std::string uri = "DEVICE_URI=lpd://127.0.0.1:" + std::to_string(lpdPort) + "/q?reserve=none";
  for (auto _ : state) {
    auto backend = port::Process::Spawn({"/usr/lib/cups/backend/lpd", "1", "bench", "title", "1", "", scratch.file()},
                                        error, -1, {uri});
    if (!backend || !backend->Wait(120000) || backend->Exit()->code != 0) {
      state.SkipWithError("the lpd backend failed");
      break;
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kPreviewBytes));
  ::kill(activator->pid(), SIGTERM);
  activator->Wait(5000);
}
BENCHMARK(BM_LpdBackendToCupsLpd100MB)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace
