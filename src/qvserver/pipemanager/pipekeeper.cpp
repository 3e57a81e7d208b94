// The pipe manager's program.
//
// States of one serving thread:
//   listening  -- a client connects (taken from the shared socket)    --> connected
//   connected  -- the first data arrives: a temporary file is made in
//                 "<spool dir>/.spool/"                                --> spooling
//              -- the client closes without data                       --> listening
//   spooling   -- data is appended; the client closes: the file is synced and renamed to
//                 the next free "sp%06u.<ext>", the server is kicked   --> listening
//              -- a read or write fails, or the program stops: the temporary file is
//                 removed, nothing reaches the collector               --> listening
// The program: starting -- serving (threads grow by 32 while at most four are idle, up
// to 256) -- the terminate event "TerminateVorlanePipeKeeper<server>" or SIGTERM/SIGINT
// -- end (threads joined, spool id saved).
//
// Temporary files live in a subdirectory, which the server never lists, so a spool file
// appears in the collector only complete and under its final name.
#include "qvserver/pipemanager/pipekeeper.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "port/clock.h"
#include "port/file.h"
#include "port/file_claim.h"
#include "port/local_socket.h"
#include "port/named_event.h"
#include "port/paths.h"
#include "port/registry.h"
#include "port/signals.h"
#include "port/stream_listener.h"
#include "port/wait_any.h"

namespace {

constexpr int kPollMs = 200;
constexpr int kGrowBy = 32;
constexpr int kKickWaitMs = 10000;
constexpr std::size_t kBufferSize = 4096;
// Names tried before a spool file gives up: far more than a collector holds.
constexpr int kMaxNameTries = 1000;

// An errno value as the log shows it: the number and the system's words for it.
std::string Reason(int error) { return std::to_string(error) + " (" + std::strerror(error) + ")"; }

std::string TimeOfDay() {
  std::tm t = port::LocalTime(port::Now());
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", t.tm_hour, t.tm_min, t.tm_sec);
  return buf;
}

struct Keeper {
  std::string server, dir, ext, tracePath;
  std::mutex lock;  // guards total, inUse, spoolId and the two log files
  int total = 0;
  int inUse = 0;
  std::uint32_t spoolId = 0;
  std::atomic<bool> stop{false};
  std::atomic<int> kicksPending{0};
  std::atomic<bool> createMore{false};
  std::atomic<unsigned> tempCounter{0};
  std::optional<port::StreamListener> listener;
  std::vector<std::thread> threads;

  void ErrorLog(const std::string& text) {
    std::lock_guard<std::mutex> g(lock);
    if (port::File f = port::File::Open(dir + "/../PipeKeeper.log", "a")) f.Write(TimeOfDay() + " PipeKeeper-> " + text + "\n");
  }
  void Trace(const std::string& text) {
    if (tracePath.empty()) return;
    std::lock_guard<std::mutex> g(lock);
    if (port::File f = port::File::Open(tracePath, "a")) f.Write(TimeOfDay() + "-> " + text + "\n");
  }

  void Spool(port::StreamConnection& conn, int index);
  void Serve(int index);
  void StartThreads(int first, int count);
};

void Keeper::Spool(port::StreamConnection& conn, int index) {
  std::string tempPath;
  port::File out;
  bool failed = false;
  char buffer[kBufferSize];
  for (;;) {
    int error = 0;
    long n = conn.Read(buffer, sizeof buffer, kPollMs, error);
    if (n < 0 && error == ETIMEDOUT) {
      if (stop) {
        failed = true;
        break;
      }
      continue;
    }
    if (n < 0) {
      ErrorLog("Read of pipe failed: " + std::to_string(error) + ".");
      failed = true;
      break;
    }
    if (n == 0) break;
    if (!out) {
      {
        std::lock_guard<std::mutex> g(lock);
        ++inUse;
        if (inUse > total - 2) createMore = true;
      }
      Trace("Num In use (+) " + std::to_string(inUse));
      std::error_code ec;
      std::filesystem::create_directories(dir + "/.spool", ec);
      tempPath = dir + "/.spool/sp" + std::to_string(port::ProcessId()) + "_" + std::to_string(index) + "_" +
                 std::to_string(tempCounter++) + ".part";
      out = port::File::Open(tempPath, "wx");
      if (!out) {
        ErrorLog("File Open of " + tempPath + " Failed: " + Reason(errno) + ". Terminating");
        failed = true;
        break;
      }
    }
    if (!out.Write(std::string_view(buffer, static_cast<std::size_t>(n)))) {
      ErrorLog("File Write of " + tempPath + " Failed: " + Reason(errno) + ". Terminating");
      failed = true;
      break;
    }
  }
  Trace("Thread " + std::to_string(index) + " closing connection");
  if (!out && tempPath.empty()) return;  // connected and left without data
  errno = 0;
  bool closed = out ? out.Close() : false;
  bool done = false;
  int syncError = 0;
  const bool synced = !failed && closed && (port::SyncFile(tempPath) || ((syncError = errno), false));
  if (synced) {
    for (int i = 0; i < kMaxNameTries && !done; ++i) {
      std::string name;
      {
        std::lock_guard<std::mutex> g(lock);
        spoolId = NextSpoolId(spoolId);
        name = SpoolFileName(dir, spoolId, ext);
      }
      int rc = port::RenameNoReplace(tempPath, name);
      if (rc == 0) {
        done = true;
      } else if (rc != EEXIST) {
        ErrorLog("File Open of " + name + " Failed: " + Reason(rc) + ". Terminating");
        break;
      }
    }
  } else if (!failed) {
    const int error = syncError != 0 ? syncError : errno != 0 ? errno : EIO;
    ErrorLog("File Write of " + tempPath + " Failed: " + Reason(error) + ". Terminating");
  }
  if (!done) port::RemoveFile(tempPath);
  {
    std::lock_guard<std::mutex> g(lock);
    --inUse;
  }
  Trace("Num In use (- " + std::to_string(inUse) + ")");
  if (done) ++kicksPending;
}

void Keeper::Serve(int index) {
  while (!stop) {
    if (port::WaitAnyReadable({listener->fd()}, kPollMs) != 0) continue;
    if (auto conn = listener->TryAccept()) Spool(*conn, index);
  }
}

void Keeper::StartThreads(int first, int count) {
  Trace("Create pipe and threads: start " + std::to_string(first) + " num to start " + std::to_string(count) +
        ", current: " + std::to_string(total));
  for (int i = first; i < first + count && i < kPipeMaxInstances; ++i) {
    try {
      threads.emplace_back([this, i] { Serve(i); });
    } catch (const std::system_error&) {
      break;
    }
    std::lock_guard<std::mutex> g(lock);
    total = static_cast<int>(threads.size());
  }
}

void KickServer(const std::string& server) {
  int error = 0;
  // Connecting is the whole signal; nothing is written.
  auto s = port::LocalSocket::Connect(port::MapPath("\\\\.\\pipe\\Vorlane\\" + server + ".ctr"), kKickWaitMs, error);
  (void)s;
}

bool PlainName(const std::string& n) {
  return !n.empty() && n != "." && n != ".." && n.find_first_of("/\\") == std::string::npos;
}

}  // namespace

int ClampInstanceCount(int n) { return n < 1 ? 10 : n > kPipeMaxInstances ? kPipeMaxInstances : n; }

std::uint32_t NextSpoolId(std::uint32_t id) { return id >= kSpoolIdMax ? 0 : id + 1; }

std::string SpoolFileName(const std::string& dir, std::uint32_t id, const std::string& ext) {
  char name[32];
  std::snprintf(name, sizeof name, "sp%06u.", static_cast<unsigned>(id % (kSpoolIdMax + 1)));
  return dir + "/" + name + ext;
}

std::string SpoolExtension(const std::string& ext, bool& changed) {
  std::string e = !ext.empty() && ext[0] == '.' ? ext.substr(1) : ext;
  changed = e.size() > 63 || e.find_first_of("*<>:/\\|?'") != std::string::npos;
  return changed ? "dat" : e;
}

std::string SpoolRegistryKey(const std::string& server) {
  return "SYSTEM\\CurrentControlSet\\Services\\VorlaneOrbanel\\Servers\\" + server;
}

int PipeKeeperMain(int argc, char** argv) {
  if (argc < 5) {
    std::fprintf(stderr, "%s\n", kPipeKeeperUsage);
    return 1;
  }
  Keeper k;
  k.server = std::string(argv[1]).substr(0, 63);
  k.dir = port::MapPath(std::string(argv[2]).substr(0, 260));
  if (argc > 5) k.tracePath = argv[5];
  if (!k.tracePath.empty()) port::File::Open(k.tracePath, "w");
  k.Trace("Server name: `" + k.server + "'");
  k.Trace("Spool dir: `" + k.dir + "'");
  bool changed = false;
  k.ext = SpoolExtension(argv[3], changed);
  k.Trace("Ext: `" + k.ext + "'");
  if (changed) k.ErrorLog(std::string("File extension changed from '") + argv[3] + "' to 'dat'");
  if (!PlainName(k.server)) {
    k.ErrorLog("Server name '" + k.server + "' cannot name a pipe. Terminating");
    return 1;
  }
  auto signals = port::StopSignals::Create();
  int error = 0;
  auto terminate = port::NamedEvent::Create(port::RuntimeDir() + "/Vorlane/TerminateVorlanePipeKeeper" + k.server, error);
  if (terminate) terminate->Reset();
  k.spoolId = port::RegistryGetDword(SpoolRegistryKey(k.server), "SpoolId").value_or(0) % (kSpoolIdMax + 1);
  if (auto l = port::StreamListener::Listen(port::MapPath("\\\\.\\pipe\\Vorlane\\" + k.server), 0660, error))
    k.listener.emplace(std::move(*l));
  if (!k.listener) {
    k.ErrorLog("Unable to create the spool pipe: " + std::to_string(error) + ". Terminating");
    return 1;
  }
  k.StartThreads(0, ClampInstanceCount(std::atoi(argv[4])));
  k.Trace("Waiting for Event");
  int kicks = 0;
  for (;;) {
    int r = port::WaitAnyReadable({terminate ? terminate->fd() : -1, signals ? signals->fd() : -1}, kPollMs);
    if (r == 0 && terminate->Wait(0)) break;
    if (r == 1 && signals->Take()) break;
    for (int n = k.kicksPending.exchange(0); n > 0; --n) {
      KickServer(k.server);
      ++kicks;
      k.Trace("Wake up count: " + std::to_string(kicks));
    }
    if (k.createMore.exchange(false)) {
      int total, inUse;
      {
        std::lock_guard<std::mutex> g(k.lock);
        total = k.total;
        inUse = k.inUse;
      }
      k.Trace("Wake up to create more. have: " + std::to_string(total) + " in use: " + std::to_string(inUse));
      if (inUse > total - 5 && total < kPipeMaxInstances) {
        k.Trace("Will create more");
        k.StartThreads(total, kGrowBy);
      }
    }
  }
  k.Trace("Woke up Cleaning up. Number of kicks: " + std::to_string(kicks));
  k.stop = true;
  for (std::thread& t : k.threads) t.join();
  // Files finished while stopping still wake the server once.
  if (k.kicksPending.exchange(0) > 0) KickServer(k.server);
  // A spool id that is not kept would have the next start name files after an older one.
  errno = 0;
  if (!port::RegistrySetDword(SpoolRegistryKey(k.server), "SpoolId", k.spoolId)) {
    k.ErrorLog("Unable to keep spool id " + std::to_string(k.spoolId) + " in " + port::RegistryKeyPath(SpoolRegistryKey(k.server)) +
               ": " + Reason(errno != 0 ? errno : EIO));
    return 1;
  }
  return 0;
}
