// The mail agents as whole processes: the mail reader draining 1,000 messages with a
// 10 KB .dat attachment each from a private Dovecot into job files (every message taken
// and deleted; messages/s and the reader's peak memory) beside mpop draining the same
// mailbox, filled the same way, into a Maildir (--keep=off); 1,000 qvemsend runs sending
// a 200 KB attachment to a private OpenSMTPD (runs/s, and ms per run for start-up alone,
// for start-up with the plug-in loaded and logged in, and for the whole send) beside
// 1,000 msmtp runs sending the same message.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>

#include "port/process.h"
#include "port/testing/private_mail.h"

namespace {

namespace fs = std::filesystem;

// Messages each sender benchmark sends.
constexpr int kSends = 1000;

// The programs beside the benchmark, or in $QV_BENCH_MAIL_BIN (an optimised build's bin/
// directory: the sanitizer build measures the sanitizers as much as the programs).
fs::path MailAgentsBin() {
  if (const char* dir = std::getenv("QV_BENCH_MAIL_BIN"); dir && *dir) return dir;
  return fs::read_symlink("/proc/self/exe").parent_path();
}

int MailAgentsRun(const std::vector<std::string>& argv, int stdinFd = -1) {
  int error = 0;
  auto p = port::Process::Spawn(argv, error, stdinFd);
  if (!p || !p->Wait(600000)) return -1;
  return p->Exit()->signal ? -2 : p->Exit()->code;
}

std::string MailAgentsRandom(std::size_t n, unsigned seed) {
  std::mt19937 gen(seed);
  std::string s(n, '\0');
  for (char& c : s) c = static_cast<char>('a' + gen() % 26);
  return s;
}

// A private work directory with the program's INI (the settings, then the built [Messages]).
struct MailAgentsDir {
  MailAgentsDir() {
    std::string pattern = (fs::temp_directory_path() / "qv_mailbench_XXXXXX").string();
    path = ::mkdtemp(pattern.data());
    ::setenv("QV_STATE_DIR", (path / "state").c_str(), 1);
  }
  ~MailAgentsDir() {
    std::error_code ec;
    fs::remove_all(path, ec);
  }
  std::string Ini(const std::string& program, const std::string& sections) const {
    std::ifstream in(MailAgentsBin() / (program + ".ini"));
    const std::string built((std::istreambuf_iterator<char>(in)), {});
    const std::string ini = (path / (program + ".ini")).string();
    std::ofstream(ini) << sections << "\n" << built.substr(built.find("\n[Messages]\n") + 1);
    ::chmod(ini.c_str(), 0600);
    return ini;
  }
  fs::path path;
};

// A private Dovecot for "jo", whose mailbox Fill() makes 1,000 messages, each with a 10 KB
// .dat attachment.
struct MailAgentsMailbox {
  MailAgentsMailbox() { ok = dovecot.ok() && dovecot.AddUser("jo", "pw"); }
  bool Fill() {
    for (int i = 0; i < 1000; ++i) {
      const std::string data = MailAgentsRandom(10 * 1024, static_cast<unsigned>(i));
      std::string message = "From: a@example.org\r\nTo: jo@example.org\r\nSubject: ^job BENCH " + std::to_string(i) +
                            "\r\nMIME-Version: 1.0\r\nContent-Type: multipart/mixed; boundary=\"BB\"\r\n\r\n--BB\r\n"
                            "Content-Type: text/plain\r\n\r\nThe job.\r\n--BB\r\nContent-Type: application/octet-stream; "
                            "name=\"job.dat\"\r\nContent-Disposition: attachment; filename=\"job.dat\"\r\n\r\n";
      for (size_t at = 0; at < data.size(); at += 76) message += data.substr(at, 76) + "\r\n";
      message += "--BB--\r\n";
      if (!dovecot.Deliver("jo", message)) return false;
    }
    return true;
  }
  bool Empty() const { return dovecot.MailFiles("jo").empty(); }
  port::PrivateDovecot dovecot;
  bool ok = false;
};

long MailAgentsPeakKb(int pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
  return 0;
}

void BM_MailReader1000(benchmark::State& state) {
  MailAgentsMailbox box;
  if (!box.ok) {
    state.SkipWithError(box.dovecot.error().c_str());
    return;
  }
  long peak = 0;
  for (auto _ : state) {
    state.PauseTiming();
    if (!box.Fill()) {
      state.SkipWithError("the mailbox could not be filled");
      return;
    }
    MailAgentsDir dir;
    fs::create_directories(dir.path / "collector");
    // The password as a site gives it: a file of the user's own that nobody else may read,
    // never the INI file itself.
    const std::string password = (dir.path / "password").string();
    std::ofstream(password) << "pw\n";
    ::chmod(password.c_str(), 0600);
    const std::string ini = dir.Ini("qvemsrvr", "[email]\nsystem=smtp\nuser=jo\npasswordfile=" + password +
                                                    "\n[SMTP/POP3]\nPOP3Server=127.0.0.1:" + std::to_string(box.dovecot.port()) +
                                                    "\n[server]\nCycleTime=1\n[settings]\nPath=" +
                                                    (dir.path / "collector").string() + "\nAllowedSenders=*\nDeleteAfterRead=yes\n");
    state.ResumeTiming();
    int error = 0;
    auto reader = port::Process::Spawn({(MailAgentsBin() / "qvemsrvr").string(), "-aii" + ini,
                                        "-all" + (dir.path / "qvemsrvr.log").string(), "-n0"},
                                       error);
    if (!reader) {
      state.SkipWithError("qvemsrvr did not start");
      return;
    }
    auto count = [&] {
      size_t n = 0;
      for (const auto& e : fs::directory_iterator(dir.path / "collector"))
        if (e.is_regular_file()) ++n;
      return n;
    };
    // Drained: every message a job and the mailbox empty (a reader that takes nothing in
    // five minutes takes nothing at all).
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(5);
    while ((count() < 1000 || !box.Empty()) && reader->IsAlive() && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    state.PauseTiming();
    peak = std::max(peak, MailAgentsPeakKb(reader->pid()));
    ::kill(reader->pid(), SIGTERM);
    reader->Wait(60000);
    if (count() != 1000 || !box.Empty()) {
      // What the reader said last: why it stopped or what it refused.
      std::ifstream in(dir.path / "qvemsrvr.log");
      std::string line, last;
      while (std::getline(in, line)) last = line;
      state.SkipWithError(("not every message became a job and left the mailbox: " + last).c_str());
      // The round ends here: timing is not resumed after an error.
      return;
    }
    state.ResumeTiming();
  }
  state.counters["messages_per_s"] =
      benchmark::Counter(1000.0 * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["peak_kb"] = static_cast<double>(peak);
}

void BM_MpopMaildir1000(benchmark::State& state) {
  MailAgentsMailbox box;
  if (!box.ok) {
    state.SkipWithError(box.dovecot.error().c_str());
    return;
  }
  for (auto _ : state) {
    state.PauseTiming();
    if (!box.Fill()) {
      state.SkipWithError("the mailbox could not be filled");
      return;
    }
    MailAgentsDir dir;
    for (const char* sub : {"cur", "new", "tmp"}) fs::create_directories(dir.path / "box" / sub);
    state.ResumeTiming();
    const int rc = MailAgentsRun({"mpop", "--host=127.0.0.1", "--port=" + std::to_string(box.dovecot.port()),
                                  "--auth=user", "--user=jo", "--passwordeval=echo pw", "--tls=off", "--keep=off",
                                  "--quiet", "--uidls-file=" + (dir.path / "uidls").string(),
                                  "--delivery=maildir," + (dir.path / "box").string()});
    if (rc != 0 || !box.Empty()) state.SkipWithError("mpop failed or left messages");
  }
  state.counters["messages_per_s"] =
      benchmark::Counter(1000.0 * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

// 1,000 qvemsend runs; range(0): 0 start-up only (-emskip=yes), 1 start-up, plug-in and
// log-in (the SMTP server refuses at once), 2 the whole send.
void BM_Qvemsend1000(benchmark::State& state) {
  port::PrivateSmtpd smtpd;
  if (!smtpd.ok()) {
    state.SkipWithError(smtpd.error().c_str());
    return;
  }
  MailAgentsDir dir;
  const std::string pdf = (dir.path / "report.pdf").string();
  std::ofstream(pdf, std::ios::binary) << "%PDF-1.4\n" << MailAgentsRandom(200 * 1024, 7);
  const int port = state.range(0) == 1 ? port::FreeLoopbackPort() : smtpd.port();
  const std::string ini = dir.Ini("qvemsend", "[email]\nsystem=smtp\n[SMTP/POP3]\nSMTPServer=127.0.0.1:" +
                                                  std::to_string(port) + "\nSenderAddress=a@example.org\nMIME=yes\n");
  std::vector<std::string> argv{(MailAgentsBin() / "qvemsend").string(), "-aii" + ini,
                                "-all" + (dir.path / "qvemsend.log").string(), "-jno", "-emto=b@example.org",
                                "-emsub=report", "*", "*", pdf};
  if (state.range(0) == 0) argv.insert(argv.begin() + 1, "-emskip=yes");
  double seconds = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kSends; ++i) {
      const int rc = MailAgentsRun(argv);
      if (rc != (state.range(0) == 1 ? 255 : 0)) {
        state.SkipWithError("qvemsend ended otherwise");
        return;
      }
    }
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  const size_t sent = kSends * static_cast<size_t>(state.iterations());
  if (state.range(0) == 2 && smtpd.WaitForMail("b", sent, 60000).size() != sent)
    state.SkipWithError("not every message arrived");
  state.counters["runs_per_s"] =
      benchmark::Counter(kSends * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["ms_per_run"] = seconds * 1000.0 / (kSends * static_cast<double>(state.iterations()));
}

void BM_Msmtp1000(benchmark::State& state) {
  port::PrivateSmtpd smtpd;
  if (!smtpd.ok()) {
    state.SkipWithError(smtpd.error().c_str());
    return;
  }
  MailAgentsDir dir;
  const std::string file = (dir.path / "message.eml").string();
  {
    // The same message as qvemsend sends: a text part and the 200 KB attachment in base64.
    const std::string pdf = "%PDF-1.4\n" + MailAgentsRandom(200 * 1024, 7);
    std::ofstream((dir.path / "report.pdf").string(), std::ios::binary) << pdf;
    MailAgentsRun({"python3", "-c",
                   "import sys\nfrom email.message import EmailMessage\nm=EmailMessage()\nm['From']='a@example.org'\n"
                   "m['To']='b@example.org'\nm['Subject']='report'\nm.set_content('')\n"
                   "m.add_attachment(open(sys.argv[1],'rb').read(),maintype='application',subtype='pdf',"
                   "filename='report.pdf')\nopen(sys.argv[2],'wb').write(m.as_bytes())",
                   (dir.path / "report.pdf").string(), file});
  }
  const std::vector<std::string> argv = {"msmtp", "--host=127.0.0.1", "--port=" + std::to_string(smtpd.port()),
                                         "--auth=off", "--tls=off", "--from=a@example.org", "b@example.org"};
  for (auto _ : state)
    for (int i = 0; i < kSends; ++i) {
      const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
      const int rc = MailAgentsRun(argv, fd);
      ::close(fd);
      if (rc != 0) {
        state.SkipWithError("msmtp failed");
        return;
      }
    }
  state.counters["runs_per_s"] =
      benchmark::Counter(kSends * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

BENCHMARK(BM_MailReader1000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_MpopMaildir1000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_Qvemsend1000)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_Msmtp1000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace
