#include "port/process.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string_view>
#include <thread>

#include "port/paths.h"

extern char** environ;

namespace port {

namespace {

// Children whose Process was dropped while they ran: collected by the next Spawn. Never
// destroyed, since a Process may be dropped while the program exits.
struct Detached {
  std::mutex mutex;
  std::vector<int> pids;
};
Detached& DetachedChildren() {
  static Detached* d = new Detached;
  return *d;
}

void CollectDetached() {
  Detached& d = DetachedChildren();
  std::lock_guard<std::mutex> lock(d.mutex);
  std::erase_if(d.pids, [](int pid) {
    int st = 0;
    pid_t r = ::waitpid(pid, &st, WNOHANG);
    return r == pid || (r < 0 && errno == ECHILD);
  });
}

bool IsExecutableFile(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

// The file to run for argv[0]: as it stands when it names a directory, else the first
// executable of that name in the program's directory or along PATH.
std::optional<std::string> ResolveProgram(const std::string& name) {
  if (name.empty()) return std::nullopt;
  if (name.find('/') != std::string::npos) return name;
  std::vector<std::string> dirs;
  if (std::string own = ProgramDirectory(); !own.empty()) dirs.push_back(own);
  const char* pathVar = std::getenv("PATH");
  std::string_view rest = (pathVar && *pathVar) ? pathVar : "/usr/local/bin:/usr/bin:/bin";
  while (!rest.empty()) {
    std::size_t colon = rest.find(':');
    std::string_view one = rest.substr(0, colon);
    // An empty entry would mean the current directory, which is never searched.
    if (!one.empty()) dirs.emplace_back(one);
    if (colon == std::string_view::npos) break;
    rest.remove_prefix(colon + 1);
  }
  for (const auto& d : dirs) {
    std::string candidate = d + "/" + name;
    if (IsExecutableFile(candidate)) return candidate;
  }
  return std::nullopt;
}

// posix_spawn attributes, destroyed on every path out.
struct SpawnAttr {
  posix_spawnattr_t attr;
  bool ok;
  SpawnAttr() { ok = ::posix_spawnattr_init(&attr) == 0; }
  ~SpawnAttr() {
    if (ok) ::posix_spawnattr_destroy(&attr);
  }
};

ProcessExit FromWaitStatus(int st) {
  if (WIFSIGNALED(st)) return ProcessExit{0, WTERMSIG(st)};
  if (WIFEXITED(st)) return ProcessExit{WEXITSTATUS(st), 0};
  return ProcessExit{255, 0};
}

}  // namespace

std::optional<Process> Process::Spawn(const std::vector<std::string>& argv, int& error) {
  return Spawn(argv, error, -1);
}

std::optional<Process> Process::Spawn(const std::vector<std::string>& argv, int& error, int stdinFd) {
  return Spawn(argv, error, stdinFd, {});
}

std::optional<Process> Process::Spawn(const std::vector<std::string>& argv, int& error, int stdinFd,
                                      const std::vector<std::string>& environment, int keepFd) {
  CollectDetached();
  error = 0;
  if (argv.empty()) {
    error = EINVAL;
    return std::nullopt;
  }
  auto path = ResolveProgram(argv[0]);
  if (!path) {
    error = ENOENT;
    return std::nullopt;
  }
  SpawnAttr sa;
  if (!sa.ok) {
    error = ENOMEM;
    return std::nullopt;
  }
  // The child starts clean whatever this process blocks or ignores.
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  ::posix_spawnattr_setsigmask(&sa.attr, &none);
  ::posix_spawnattr_setsigdefault(&sa.attr, &all);
  ::posix_spawnattr_setflags(&sa.attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

  std::vector<char*> args;
  args.reserve(argv.size() + 1);
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);

  // The inherited environment, less the names given, then the entries given.
  std::vector<char*> env;
  if (!environment.empty()) {
    auto given = [&](std::string_view entry) {
      const std::string_view name = entry.substr(0, entry.find('='));
      for (const std::string& e : environment)
        if (std::string_view(e).substr(0, e.find('=')) == name) return true;
      return false;
    };
    for (char** e = environ; e && *e; ++e)
      if (!given(*e)) env.push_back(*e);
    for (const std::string& e : environment) env.push_back(const_cast<char*>(e.c_str()));
    env.push_back(nullptr);
  }

  pid_t pid = -1;
  // glibc reports a failed exec here, so a program that cannot run never looks started.
  posix_spawn_file_actions_t actions;
  const bool redirect = stdinFd >= 0 || keepFd >= 0;
  if (redirect) ::posix_spawn_file_actions_init(&actions);
  if (stdinFd >= 0) {
    ::posix_spawn_file_actions_adddup2(&actions, stdinFd, 0);
    if (stdinFd != 0 && stdinFd != keepFd) ::posix_spawn_file_actions_addclose(&actions, stdinFd);
  }
  // A descriptor duplicated onto itself loses its close-on-exec mark in the child.
  if (keepFd >= 0) ::posix_spawn_file_actions_adddup2(&actions, keepFd, keepFd);
  int rc = ::posix_spawn(&pid, path->c_str(), redirect ? &actions : nullptr, &sa.attr, args.data(),
                           env.empty() ? environ : env.data());
  if (redirect) ::posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) {
    error = rc;
    return std::nullopt;
  }
  int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
  return Process(pid, pidfd < 0 ? -1 : pidfd);
}

Process::Process(Process&& o) noexcept : pid_(o.pid_), pidfd_(o.pidfd_), exit_(o.exit_) {
  o.pid_ = -1;
  o.pidfd_ = -1;
}

Process& Process::operator=(Process&& o) noexcept {
  if (this != &o) {
    Release();
    pid_ = o.pid_;
    pidfd_ = o.pidfd_;
    exit_ = o.exit_;
    o.pid_ = -1;
    o.pidfd_ = -1;
  }
  return *this;
}

Process::~Process() { Release(); }

void Process::Release() {
  if (pidfd_ >= 0) ::close(pidfd_);
  pidfd_ = -1;
  if (pid_ > 0 && IsAlive()) {
    Detached& d = DetachedChildren();
    std::lock_guard<std::mutex> lock(d.mutex);
    d.pids.push_back(pid_);
  }
  pid_ = -1;
}

bool Process::IsAlive() {
  if (exit_) return false;
  if (pid_ <= 0) return false;
  for (;;) {
    int st = 0;
    pid_t r = ::waitpid(pid_, &st, WNOHANG);
    if (r == 0) return true;
    if (r == pid_) {
      exit_ = FromWaitStatus(st);
      return false;
    }
    if (errno == EINTR) continue;
    // Somebody else collected it (SIGCHLD ignored): it has ended, how is unknown, and an
    // unknown end is never a success.
    exit_ = ProcessExit{255, 0};
    return false;
  }
}

bool Process::Wait(int timeoutMs) {
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + std::chrono::milliseconds(std::max(timeoutMs, 0));
  for (;;) {
    if (!IsAlive()) return true;
    int slice = -1;
    if (timeoutMs >= 0) {
      auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
      if (left <= 0) return false;
      slice = static_cast<int>(left);
    }
    if (pidfd_ >= 0) {
      pollfd p{pidfd_, POLLIN, 0};
      if (::poll(&p, 1, slice) < 0 && errno != EINTR) return !IsAlive();
    } else {
      // Without a pidfd the end can only be polled for.
      std::this_thread::sleep_for(std::chrono::milliseconds(slice < 0 ? 10 : std::min(slice, 10)));
    }
  }
}

std::optional<unsigned long long> ProcessStartTime(int pid) {
  if (pid <= 0) return std::nullopt;
  // The line is made whole at the open and is far shorter than the buffer (52 numbers and
  // a name of at most 64 bytes): one read that comes back short has all of it.
  const std::string path = "/proc/" + std::to_string(pid) + "/stat";
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::string text(4096, '\0');
  std::size_t got = 0;
  for (;;) {
    const std::size_t want = text.size() - got;
    const ssize_t n = ::read(fd, text.data() + got, want);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
    if (static_cast<std::size_t>(n) < want || got == text.size()) break;
  }
  ::close(fd);
  text.resize(got);
  // "pid (name) state ppid ... starttime": the name may hold anything but ends at the last
  // ')'; the start time is the 22nd field, the 20th after the name.
  const std::size_t close = text.rfind(')');
  if (close == std::string::npos) return std::nullopt;
  // The fields are split at blanks where they stand, without a stream (this is asked for
  // every task the job server starts).
  std::string_view rest = std::string_view(text).substr(close + 1);
  auto nextField = [&rest] {
    const std::size_t from = rest.find_first_not_of(" \t\n");
    if (from == std::string_view::npos) return std::string_view();
    rest.remove_prefix(from);
    const std::string_view field = rest.substr(0, rest.find_first_of(" \t\n"));
    rest.remove_prefix(field.size());
    return field;
  };
  const std::string_view state = nextField();
  if (state.empty() || state == "Z" || state == "X") return std::nullopt;
  for (int i = 0; i < 18; ++i) nextField();
  const std::string_view field = nextField();
  unsigned long long start = 0;
  const auto [end, ec] = std::from_chars(field.data(), field.data() + field.size(), start);
  if (field.empty() || ec != std::errc() || end == field.data()) return std::nullopt;
  return start;
}

std::optional<int> FindProcessByArguments(const std::vector<std::string>& argv) {
  if (argv.empty()) return std::nullopt;
  std::string wanted;
  for (const std::string& a : argv) wanted += a + '\0';
  std::error_code ec;
  for (auto it = std::filesystem::directory_iterator("/proc", ec); !ec && it != std::filesystem::directory_iterator();
       it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
    // Read with plain calls: a process that ends meanwhile fails the read (ESRCH), which
    // a stream would throw for.
    std::string args;
    if (const int fd = ::open((it->path() / "cmdline").c_str(), O_RDONLY | O_CLOEXEC); fd >= 0) {
      char buffer[4096];
      for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0 && args.size() <= wanted.size();)
        args.append(buffer, static_cast<std::size_t>(n));
      ::close(fd);
    }
    if (args != wanted) continue;
    const int pid = std::atoi(name.c_str());
    if (ProcessStartTime(pid)) return pid;
  }
  return std::nullopt;
}


}  // namespace port
