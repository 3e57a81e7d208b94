// The pipe manager's program.
//
// One serving thread waits on the listening socket and on every open connection at once,
// so a client that connects and sends nothing holds no thread, and new clients are taken
// while others stall. States of one connection:
//   connected  -- the first data arrives: a temporary file is made in
//                 "<spool dir>/.spool/", the pipe manager's own directory    --> spooling
//              -- the client closes without data                            --> closed
//   spooling   -- data is appended; the client closes (or shuts its sending
//                 side): the file goes to a finishing thread, which syncs it
//                 and renames it to the next free "sp%06u.<ext>", tells the
//                 client it is stored (one byte 0x06) and kicks the server   --> closed
//   either     -- nothing arrives for the idle time, the data passes the size
//                 limit, a read fails, the temporary file cannot be made or
//                 written, or the program stops: the temporary file is
//                 removed, nothing reaches the collector and the client is
//                 told nothing (its connection is closed)                   --> closed
// The program: starting -- serving (up to as many connections as its descriptors allow)
// -- the terminate event "TerminateVorlanePipeKeeper<server>" or SIGTERM/SIGINT (said in
// the error log with the signal; SIGHUP is said and ignored) -- end
// (threads joined, files whose client had finished stored, spool id saved).
//
// Temporary files live in a subdirectory, which the server never lists, so a spool file
// appears in the collector only complete and under its final name. The subdirectory must
// be the pipe manager's own (a directory of its user, mode 0700): anything else found under
// its name is moved aside and the directory made anew before a file is made in it.
#include "qvserver/pipemanager/pipekeeper.h"

#include <poll.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <memory>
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
constexpr int kKickWaitMs = 10000;
constexpr std::size_t kBufferSize = 65536;
// Reads of one connection in one round, so that a fast client does not starve the others.
constexpr int kReadsPerRound = 16;
// Names tried before a spool file gives up: far more than a collector holds.
constexpr int kMaxNameTries = 1000;
// Finishing threads at most, whatever COUNT asks for: each mostly waits for a sync.
constexpr int kMaxFinishers = 16;
using Clock = std::chrono::steady_clock;

// An errno value as the log shows it: the number and the system's words for it.
std::string Reason(int error) { return std::to_string(error) + " (" + std::strerror(error) + ")"; }

std::string TimeOfDay() {
  std::tm t = port::LocalTime(port::Now());
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", t.tm_hour, t.tm_min, t.tm_sec);
  return buf;
}

// One client's connection and what it sent so far.
struct Client {
  explicit Client(port::StreamConnection c) : conn(std::move(c)), last(Clock::now()) {}
  port::StreamConnection conn;
  std::string tempPath;
  port::File out;
  std::uint64_t size = 0;
  Clock::time_point last;  // when it last sent data (or connected)
};

struct Keeper {
  std::string server, dir, ext, tracePath;
  std::mutex lock;  // guards inUse, spoolId, reservedLeft and the two log files
  int inUse = 0;
  std::uint32_t spoolId = 0;
  // Ids after spoolId that the registry value already covers.
  std::uint32_t reservedLeft = 0;
  std::atomic<bool> stop{false};
  std::atomic<int> kicksPending{0};
  std::atomic<unsigned> tempCounter{0};
  std::optional<port::StreamListener> listener;
  std::size_t maxClients = 64;
  int idleMs = kPipeIdleMs;
  // Connections whose client has finished, for the finishing threads.
  std::mutex queueLock;
  std::condition_variable queued;
  std::deque<std::unique_ptr<Client>> finished;
  bool servingDone = false;  // under queueLock: nothing more will be queued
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

  bool SpoolDirReady();
  // The next spool file name, its id covered by the synced registry value first; nothing
  // when that value cannot be written (said in the error log).
  std::optional<std::string> TakeSpoolName();
  bool Store(Client& c, const char* data, std::size_t n);
  void Drop(Client& c);
  void Finish(Client& c);
  // Reads what the client sent; false when the connection is done with (finished or dropped).
  bool Take(std::unique_ptr<Client>& c, char* buffer);
  void ServeAll();
  void FinishQueued();
  void StartThreads(int count);
};

bool Keeper::SpoolDirReady() {
  const std::string work = dir + "/.spool";
  struct stat st {};
  if (::lstat(work.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0) return true;
    // Not the pipe manager's own: a file, a link or a directory somebody else made there.
    const std::string aside = work + ".refused." + std::to_string(port::ProcessId()) + "." + std::to_string(tempCounter++);
    if (::rename(work.c_str(), aside.c_str()) != 0) {
      ErrorLog("The spool's work directory " + work + " is not the pipe manager's own and cannot be moved aside: " +
               Reason(errno));
      return false;
    }
    ErrorLog("The spool's work directory " + work + " was not the pipe manager's own: moved aside to " + aside);
  } else if (errno != ENOENT) {
    ErrorLog("The spool's work directory " + work + " cannot be examined: " + Reason(errno));
    return false;
  }
  if (::mkdir(work.c_str(), 0700) != 0 && errno != EEXIST) {
    ErrorLog("The spool's work directory " + work + " cannot be made: " + Reason(errno));
    return false;
  }
  // Made now, or by a thread beside; checked as found.
  if (::lstat(work.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid() ||
      (st.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
    ErrorLog("The spool's work directory " + work + " is not the pipe manager's own");
    return false;
  }
  return true;
}

std::optional<std::string> Keeper::TakeSpoolName() {
  std::unique_lock<std::mutex> g(lock);
  if (reservedLeft == 0) {
    const std::uint32_t last = SpoolIdAfter(spoolId, kSpoolIdBlock);
    errno = 0;
    if (!port::RegistrySetDword(SpoolRegistryKey(server), "SpoolId", last)) {
      const int error = errno != 0 ? errno : EIO;
      g.unlock();  // the error log takes the same lock
      ErrorLog("Unable to keep spool id " + std::to_string(last) + " in " +
               port::RegistryKeyPath(SpoolRegistryKey(server)) + ": " + Reason(error) + ". The job is refused");
      return std::nullopt;
    }
    reservedLeft = kSpoolIdBlock;
  }
  --reservedLeft;
  spoolId = NextSpoolId(spoolId);
  return SpoolFileName(dir, spoolId, ext);
}

bool Keeper::Store(Client& c, const char* data, std::size_t n) {
  if (!c.out) {
    if (!SpoolDirReady()) return false;
    {
      std::lock_guard<std::mutex> g(lock);
      ++inUse;
    }
    Trace("Num In use (+) " + std::to_string(inUse));
    c.tempPath = dir + "/.spool/sp" + std::to_string(port::ProcessId()) + "_" + std::to_string(tempCounter++) + ".part";
    c.out = port::File::Open(c.tempPath, "wx");
    if (!c.out) {
      ErrorLog("File Open of " + c.tempPath + " Failed: " + Reason(errno) + ". The job is refused");
      return false;
    }
  }
  if (c.size + n > kPipeMaxSpoolBytes) {
    ErrorLog("The data of the connection spooled to " + c.tempPath + " is over " + std::to_string(kPipeMaxSpoolBytes) +
             " bytes. The job is refused");
    return false;
  }
  c.size += n;
  if (!c.out.Write(std::string_view(data, n))) {
    ErrorLog("File Write of " + c.tempPath + " Failed: " + Reason(errno) + ". The job is refused");
    return false;
  }
  return true;
}

// The connection ends without its data reaching the collector, and without a word to the
// client: its temporary file goes.
void Keeper::Drop(Client& c) {
  if (c.out) c.out.Close();
  if (!c.tempPath.empty()) {
    port::RemoveFile(c.tempPath);
    std::lock_guard<std::mutex> g(lock);
    --inUse;
  }
  c.tempPath.clear();
}

void Keeper::Finish(Client& c) {
  errno = 0;
  const bool closed = c.out.Close();
  bool done = false;
  int syncError = 0;
  const bool synced = closed && (port::SyncFile(c.tempPath) || ((syncError = errno), false));
  if (synced) {
    for (int i = 0; i < kMaxNameTries && !done; ++i) {
      const std::optional<std::string> taken = TakeSpoolName();
      if (!taken) break;
      const std::string& name = *taken;
      int rc = port::RenameNoReplace(c.tempPath, name);
      if (rc == 0) {
        done = true;
      } else if (rc != EEXIST) {
        ErrorLog("File Open of " + name + " Failed: " + Reason(rc) + ". The job is refused");
        break;
      }
    }
  } else {
    const int error = syncError != 0 ? syncError : errno != 0 ? errno : EIO;
    ErrorLog("File Write of " + c.tempPath + " Failed: " + Reason(error) + ". The job is refused");
  }
  if (!done) port::RemoveFile(c.tempPath);
  {
    std::lock_guard<std::mutex> g(lock);
    --inUse;
  }
  c.tempPath.clear();
  Trace("Num In use (- " + std::to_string(inUse) + ")");
  if (!done) return;
  // Only a stored job is acknowledged; a client that has gone does not hear it.
  c.conn.SendNow(std::string_view(&kPipeStored, 1));
  ++kicksPending;
}

bool Keeper::Take(std::unique_ptr<Client>& c, char* buffer) {
  for (int round = 0; round < kReadsPerRound; ++round) {
    int error = 0;
    const long n = c->conn.Read(buffer, kBufferSize, 0, error);
    if (n < 0 && error == ETIMEDOUT) return true;  // nothing more now
    if (n < 0) {
      ErrorLog("Read of pipe failed: " + std::to_string(error) + ".");
      Drop(*c);
      return false;
    }
    if (n == 0) {
      Trace("Closing connection");
      if (c->tempPath.empty()) return false;  // connected and left without data
      {
        std::lock_guard<std::mutex> g(queueLock);
        finished.push_back(std::move(c));
      }
      queued.notify_one();
      return false;
    }
    c->last = Clock::now();
    if (!Store(*c, buffer, static_cast<std::size_t>(n))) {
      Drop(*c);
      return false;
    }
  }
  return true;
}

void Keeper::ServeAll() {
  std::vector<std::unique_ptr<Client>> clients;
  std::vector<pollfd> fds;
  std::vector<char> buffer(kBufferSize);
  while (!stop) {
    fds.clear();
    const bool room = clients.size() < maxClients;
    fds.push_back({room ? listener->fd() : -1, POLLIN, 0});
    for (const auto& c : clients) fds.push_back({c->conn.fd(), POLLIN, 0});
    if (::poll(fds.data(), fds.size(), kPollMs) < 0 && errno != EINTR) continue;
    const std::size_t polled = clients.size();
    if (room && (fds[0].revents & POLLIN) != 0) {
      while (clients.size() < maxClients) {
        std::optional<port::StreamConnection> conn = listener->TryAccept();
        if (!conn) break;
        clients.push_back(std::make_unique<Client>(std::move(*conn)));
      }
    }
    const Clock::time_point now = Clock::now();
    std::size_t kept = 0;
    for (std::size_t i = 0; i < clients.size(); ++i) {
      std::unique_ptr<Client>& c = clients[i];
      bool open = true;
      if (i < polled && (fds[i + 1].revents & (POLLIN | POLLHUP | POLLERR)) != 0) open = Take(c, buffer.data());
      if (open && now - c->last > std::chrono::milliseconds(idleMs)) {
        ErrorLog("A connection sent nothing for " + std::to_string(idleMs / 1000) +
                 " seconds and is closed; its job is refused");
        Drop(*c);
        open = false;
      }
      if (open) clients[kept++] = std::move(c);
    }
    clients.resize(kept);
  }
  for (auto& c : clients) Drop(*c);
  {
    std::lock_guard<std::mutex> g(queueLock);
    servingDone = true;
  }
  queued.notify_all();
}

// Until serving has ended and nothing waits: a client that finished before the stop has
// its file stored.
void Keeper::FinishQueued() {
  for (;;) {
    std::unique_ptr<Client> c;
    {
      std::unique_lock<std::mutex> g(queueLock);
      queued.wait(g, [&] { return !finished.empty() || servingDone; });
      if (finished.empty()) return;
      c = std::move(finished.front());
      finished.pop_front();
    }
    Finish(*c);
  }
}

void Keeper::StartThreads(int count) {
  const int finishers = count < kMaxFinishers ? count : kMaxFinishers;
  Trace("Create threads: " + std::to_string(finishers) + " finishing, one serving up to " +
        std::to_string(maxClients) + " connections");
  for (int i = 0; i < finishers; ++i) {
    try {
      threads.emplace_back([this] { FinishQueued(); });
    } catch (const std::system_error&) {
      break;
    }
  }
  threads.emplace_back([this] { ServeAll(); });
}

// As many connections as the descriptors allow (two each: the socket and its file), the
// limit raised to what the system permits.
std::size_t ConnectionLimit() {
  rlimit r{};
  if (::getrlimit(RLIMIT_NOFILE, &r) != 0) return 64;
  if (r.rlim_cur < r.rlim_max) {
    rlimit raised = r;
    raised.rlim_cur = r.rlim_max == RLIM_INFINITY ? 65536 : r.rlim_max;
    if (::setrlimit(RLIMIT_NOFILE, &raised) == 0) r = raised;
  }
  const std::uint64_t fds = r.rlim_cur == RLIM_INFINITY ? 65536 : r.rlim_cur;
  const std::uint64_t n = fds > 96 ? (fds - 64) / 2 : 16;
  return static_cast<std::size_t>(n > kPipeMaxConnections ? kPipeMaxConnections : n);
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

std::uint32_t SpoolIdAfter(std::uint32_t id, std::uint32_t n) {
  return static_cast<std::uint32_t>((static_cast<std::uint64_t>(id % (kSpoolIdMax + 1)) + n) % (kSpoolIdMax + 1));
}

std::optional<std::uint32_t> HighestSpoolNumber(const std::vector<std::string>& dirs) {
  std::optional<std::uint32_t> highest;
  for (const std::string& d : dirs) {
    std::error_code ec;
    for (auto it = std::filesystem::directory_iterator(d, ec); !ec && it != std::filesystem::directory_iterator();
         it.increment(ec)) {
      const std::string name = it->path().filename().string();
      if (name.size() < 8 || name.compare(0, 2, "sp") != 0) continue;
      if (!std::all_of(name.begin() + 2, name.begin() + 8, [](char c) { return c >= '0' && c <= '9'; })) continue;
      // "sp0000123" is no spool name: six digits, then the end or the extension.
      if (name.size() > 8 && name[8] != '.') continue;
      const auto n = static_cast<std::uint32_t>(std::stoul(name.substr(2, 6)));
      if (!highest || n > *highest) highest = n;
    }
  }
  return highest;
}

std::vector<std::string> SpoolNameDirs(const std::string& collector) {
  std::vector<std::string> dirs{collector};
  std::filesystem::path here = std::filesystem::path(collector).lexically_normal();
  if (!here.has_filename()) here = here.parent_path();  // "collector/" is "collector"
  const std::filesystem::path parent = here.parent_path();
  for (const char* beside : {"backup", "error", "output"}) dirs.push_back((parent / beside).string());
  return dirs;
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
  auto signals = port::StopSignals::Create(true);
  int error = 0;
  auto terminate = port::NamedEvent::Create(port::RuntimeDir() + "/Vorlane/TerminateVorlanePipeKeeper" + k.server, error);
  if (terminate) terminate->Reset();
  k.spoolId = port::RegistryGetDword(SpoolRegistryKey(k.server), "SpoolId").value_or(0) % (kSpoolIdMax + 1);
  if (std::optional<std::uint32_t> found = HighestSpoolNumber(SpoolNameDirs(k.dir)); found && *found > k.spoolId) {
    k.Trace("Spool id raised from " + std::to_string(k.spoolId) + " to the highest spool name found, " +
            std::to_string(*found));
    k.spoolId = *found;
  }
  if (auto l = port::StreamListener::Listen(port::MapPath("\\\\.\\pipe\\Vorlane\\" + k.server), 0660, error))
    k.listener.emplace(std::move(*l));
  if (!k.listener) {
    k.ErrorLog("Unable to create the spool pipe: " + std::to_string(error) + ". Terminating");
    return 1;
  }
  k.maxClients = ConnectionLimit();
  if (const char* idle = std::getenv(kPipeIdleEnv); idle != nullptr && std::atoi(idle) > 0) k.idleMs = std::atoi(idle);
  k.SpoolDirReady();
  k.StartThreads(ClampInstanceCount(std::atoi(argv[4])));
  k.Trace("Waiting for Event");
  int kicks = 0;
  for (;;) {
    int r = port::WaitAnyReadable({terminate ? terminate->fd() : -1, signals ? signals->fd() : -1}, kPollMs);
    if (r == 0 && terminate->Wait(0)) break;
    if (r == 1) {
      const bool stop = signals->Take();
      if (signals->TakeHangUp()) k.ErrorLog("Hang-up signal (SIGHUP) received and ignored");
      if (stop) {
        k.ErrorLog("Stopping on signal " + std::to_string(signals->stopSignal()) + " (" +
                   strsignal(signals->stopSignal()) + ")");
        break;
      }
    }
    for (int n = k.kicksPending.exchange(0); n > 0; --n) {
      KickServer(k.server);
      ++kicks;
      k.Trace("Wake up count: " + std::to_string(kicks));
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
