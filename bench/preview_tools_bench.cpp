// The command-line tools: emfprint's page loop on 100 marked pages printed once per tray
// of three into a PDF file (sheets per second); QvMucs on 65,536 pairs each way (text to
// table file, table file to text); dsparse converting a 50 MB input (MB/s) beside
// `cut -f` reading the same file.
// Preview: the transfer of a 100 MB file over loopback,
// agent to receiver in this process (MB/s), beside CUPS' lpd backend sending the same file
// to CUPS' LPD server cups-lpd (started per connection by systemd-socket-activate, printing
// into a private scheduler's raw queue).
#include <benchmark/benchmark.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "port/gdi/device_context.h"
#include "port/gdi/metafile.h"
#include "port/net_socket.h"
#include "port/process.h"
#include "port/testing/loopback_port.h"
#include "port/testing/private_cupsd.h"
#include "preview/agent.h"
#include "preview/receiver.h"
#include "runtime/symset_tablefile.h"
#include "tools/dsparse.h"
#include "tools/emf_pages.h"
#include "tools/emfprint.h"
#include "tools/mucs.h"

namespace {

using namespace port::gdi;

// A directory of the benchmark's own, removed at the end of the process.
const std::filesystem::path& ToolsBenchDir() {
  static const std::filesystem::path dir = [] {
    char tmpl[] = "/tmp/qvtools-bench-XXXXXX";
    std::filesystem::path made = ::mkdtemp(tmpl) != nullptr ? tmpl : "/tmp";
    std::atexit([] {
      std::error_code ec;
      std::filesystem::remove_all(ToolsBenchDir(), ec);
    });
    return made;
  }();
  return dir;
}

// 100 pages between page markers, each a heading, ten lines of text and a box.
const EnhMetaFile& MarkedPages() {
  static const EnhMetaFile emf = [] {
    GdiError e;
    auto ref = CreateFileDC(600, DevMode{}, e);
    const std::string path = (ToolsBenchDir() / "pages.emf").string();
    auto rec = CreateEnhMetaFile(*ref, path, u"Pages", e);
    LogFont lf;
    lf.height = -50;
    lf.faceName = "Arial";
    const GdiObject font = rec->CreateFontIndirect(lf);
    rec->SelectObject(font);
    rec->SetBkMode(kBkTransparent);
    for (int page = 1; page <= 100; ++page) {
      const uint8_t begin[8] = {'Q', 'V', 'E', 'M', kQvemPageBegin, 0, 0, 0};
      rec->GdiComment(begin);
      rec->TextOutA(600, 600, "Page " + std::to_string(page));
      for (int line = 0; line < 10; ++line)
        rec->TextOutA(600, 900 + line * 120, "Item " + std::to_string(line) + "  Calibration service  120.00");
      rec->Rectangle(500, 500, 4500, 2400);
      const uint8_t end[8] = {'Q', 'V', 'E', 'M', kQvemPageEnd, 0, 0, 0};
      rec->GdiComment(end);
    }
    CloseEnhMetaFile(std::move(rec), e);
    return *EnhMetaFile::FromFile(path, e);
  }();
  return emf;
}

void BM_EmfPrint100PagesThreeTrays(benchmark::State& state) {
  const EnhMetaFile& emf = MarkedPages();
  EmfLog log;
  log.SetFile((ToolsBenchDir() / "emfprint.log").string());
  const std::vector<EmfTray> trays = EmfTrays({"1", "2", "3"}, {}, log);
  const std::string out = (ToolsBenchDir() / "sheets.pdf").string();
  for (auto _ : state) {
    GdiError e;
    auto dc = CreateFileDC(600, DevMode{}, e);
    dc->StartDoc({"EmfPrint Output", out});
    int pages = 0;
    benchmark::DoNotOptimize(EmfPrintPages(*dc, emf, trays, log, pages));
    dc->EndDoc();
  }
  state.counters["sheets/s"] = benchmark::Counter(300.0 * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_EmfPrint100PagesThreeTrays)->Unit(benchmark::kMillisecond)->UseRealTime();

std::string MucsText() {
  std::string text;
  char line[32];
  for (unsigned s = 0; s < 65536; ++s) {
    std::snprintf(line, sizeof line, "0x%04X=0x%04X\n", s, (s * 7 + 1) % 0xFFFF);
    text += line;
  }
  return text;
}

void BM_MucsTextToTable(benchmark::State& state) {
  const std::string text = MucsText();
  MucsOptions options;
  for (auto _ : state) benchmark::DoNotOptimize(MucsTableFileText(MucsTextPairs(text, options)));
  state.counters["pairs"] = 65536;
}
BENCHMARK(BM_MucsTextToTable)->Unit(benchmark::kMillisecond);

void BM_MucsTableToText(benchmark::State& state) {
  MucsOptions options;
  const std::string table = MucsTableFileText(MucsTextPairs(MucsText(), options));
  for (auto _ : state) {
    std::size_t pos = 0;
    const int count = SymSetTableFileCount(table, pos);
    std::vector<SymSetPair> pairs;
    std::string error;
    SymSetReadTableFile(table, pos, count, pairs, error);
    std::string out;
    for (const SymSetPair& p : pairs) out += MucsPairLine(p, options);
    benchmark::DoNotOptimize(out);
  }
  state.counters["pairs"] = 65536;
}
BENCHMARK(BM_MucsTableToText)->Unit(benchmark::kMillisecond);

// About 50 MB of records: definitions once, then detail records of a field group with
// six values, a global and a form record now and then.
const std::string& DsInputPath() {
  static const std::string path = [] {
    const std::string p = (ToolsBenchDir() / "records.txt").string();
    std::ofstream out(p, std::ios::binary);
    out << "JOBXXXXDEF\tQUEUE\tCOPIES\t\nJOBXXXXDET\tinvoice\t1\t\nFORMXXXDEF\tFORM\t\nHDRXXXXDEF\tRUNDATE\t\n"
           "LINEXXXDEF\tSKU\tITEM\tQTY\tPRICE\tAMOUNT\tNOTE\t\n";
    std::size_t written = 0;
    for (int n = 0; written < (std::size_t{50} << 20); ++n) {
      std::string r;
      if (n % 500 == 0) r += "FORMXXXDET\tINVOICE\t\nHDRXXXXDET\t2026-12-18\t\n";
      r += "LINEXXXDET\tSKU-" + std::to_string(n) + "\tCalibration service for pressure gauges\t" +
           std::to_string(n % 17 + 1) + "\t120.00\t" + std::to_string((n % 17 + 1) * 120) + ".00\tdelivered on site\t\n";
      out << r;
      written += r.size();
    }
    return p;
  }();
  return path;
}

void BM_DsParse50MB(benchmark::State& state) {
  const std::string& path = DsInputPath();
  const auto size = static_cast<int64_t>(std::filesystem::file_size(path));
  for (auto _ : state) {
    std::FILE* in = std::fopen(path.c_str(), "rb");
    DsOptions options;
    options.formPath = ToolsBenchDir().string();
    DsConverter converter(options);
    std::string out, message;
    benchmark::DoNotOptimize(converter.Run(in, out, message));
    std::fclose(in);
  }
  state.SetBytesProcessed(size * static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_DsParse50MB)->Unit(benchmark::kMillisecond)->UseRealTime();

// The outside reference: cut splitting the same file's fields.
void BM_CutFields50MB(benchmark::State& state) {
  const std::string& path = DsInputPath();
  const auto size = static_cast<int64_t>(std::filesystem::file_size(path));
  const std::string cmd = "cut -f1,2,3,4,5,6,7 '" + path + "' > /dev/null";
  for (auto _ : state) benchmark::DoNotOptimize(std::system(cmd.c_str()));
  state.SetBytesProcessed(size * static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_CutFields50MB)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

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
                                         // cups-lpd spools each job into $TMPDIR and leaves the files there.
                                         "-E", "TMPDIR=" + scratch.dir.string(), "/usr/lib/cups/daemon/cups-lpd"},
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
