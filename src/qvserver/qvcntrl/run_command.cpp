/*
 * Starts programs from a command line or an argument vector and reports how they ended. Command
 * lines are split by CmdLineTokenize and spawned through port::Process; 255 stands for a failure
 * to start, to wait or to end normally. RunAndWait goes through RunArgvAndWait, which calls the
 * pump held in g_pump until the program ends, while RunInOwnSession does its own double fork and
 * exec. WaitEventSeconds stands apart and waits for an event or sleeps.
 */
#include "qvserver/qvcntrl/run_command.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <optional>

#include "port/process.h"
#include "port/sleep.h"
#include "runtime/cmdline.h"

namespace {

int g_spawnMinimized = 0;
std::function<void()> g_pump;
// How often a waiting RunAndWait lets the windows redraw.
constexpr int kPumpEveryMs = 50;

std::optional<port::Process> SpawnCommandLine(std::string_view commandLine) {
  std::vector<std::string> argv;
  if (CmdLineTokenize(std::string(commandLine), argv) != 0 || argv.empty()) return std::nullopt;
  int error = 0;
  return port::Process::Spawn(argv, error);
}

// A program killed by a signal has no exit code and gives 255, the same value as one that exits
// with 255 itself.
int ExitCodeOf(port::Process& p) {
  const auto& end = p.Exit();
  if (!end || end->signal != 0) return 255;
  return end->code;
}

}  // namespace

int RunCommandLine(std::string_view commandLine, bool wait) {
  auto p = SpawnCommandLine(commandLine);
  if (!p) return 255;
  if (!wait) return 0;
  if (!p->Wait(-1)) return 255;
  return ExitCodeOf(*p);
}

int RunArgvAndWait(const std::vector<std::string>& argv) {
  std::fflush(nullptr);
  int error = 0;
  auto p = argv.empty() ? std::nullopt : port::Process::Spawn(argv, error);
  if (!p) return 255;
  // Wait gives false when 50 ms pass with the program still running, so a long run keeps calling
  // the pump.
  while (!p->Wait(kPumpEveryMs))
    if (g_pump) g_pump();
  return ExitCodeOf(*p);
}

int RunAndWait(std::string_view commandLine) {
  std::vector<std::string> argv;
  if (CmdLineTokenize(std::string(commandLine), argv) != 0) return 255;
  return RunArgvAndWait(argv);
}

int RunNoWait(std::string_view commandLine) { return RunCommandLine(commandLine, false); }

bool RunDetached(const std::vector<std::string>& argv) {
  int error = 0;
  return argv.empty() ? false : port::Process::Spawn(argv, error).has_value();
}

bool RunInOwnSession(const std::vector<std::string>& argv) {
  // Only an explicit program path: the console's current directory is never searched.
  if (argv.empty() || argv[0].find('/') == std::string::npos) return false;
  // The pointers refer to the strings in argv, and the vector is built before the fork so that the
  // child need not allocate.
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  // The grandchild reports a failed exec through this pipe; a successful exec closes it.
  int report[2];
  if (::pipe2(report, O_CLOEXEC) != 0) return false;
  const pid_t child = ::fork();
  if (child < 0) {
    ::close(report[0]);
    ::close(report[1]);
    return false;
  }
  if (child == 0) {
    // The middle process ends at once, so the program is nobody's child here and the
    // console never has to collect it.
    ::setsid();
    const pid_t grandchild = ::fork();
    if (grandchild != 0) ::_exit(grandchild < 0 ? 1 : 0);
    const int null = ::open("/dev/null", O_RDWR);
    if (null >= 0) {
      for (int fd = 0; fd <= 2; ++fd) ::dup2(null, fd);
      // If a standard stream was closed beforehand, open may return 0 to 2, and closing that would
      // undo the dup2.
      if (null > 2) ::close(null);
    }
    ::execv(args[0], args.data());
    const int error = errno;
    [[maybe_unused]] const auto n = ::write(report[1], &error, sizeof error);
    ::_exit(127);
  }
  ::close(report[1]);
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  int error = 0;
  ssize_t got;
  // The parent's write end is closed by now; left open, read would never see the end of the pipe.
  // Zero bytes mean that the exec worked, an errno that it failed.
  do got = ::read(report[0], &error, sizeof error);
  while (got < 0 && errno == EINTR);
  ::close(report[0]);
  // A failed second fork also leaves the pipe empty, so the middle process's status must be
  // checked as well.
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 && got == 0;
}

void SetSpawnMinimized(int flag) { g_spawnMinimized = flag; }

int GetSpawnMinimized() { return g_spawnMinimized; }

bool WaitEventSeconds(port::NamedEvent* event, int seconds, int& code) {
  const int ms = seconds < 0 ? -1 : seconds * 1000;
  code = 0;
  if (!event) {
    // Sleeping without a limit would hang the console for good.
    if (seconds > 0) port::SleepSeconds(seconds);
    return true;
  }
  const bool set = event->Wait(ms);
  code = set ? 0 : 258;
  event->Reset();
  return true;
}

void SetRunAndWaitPump(std::function<void()> pump) { g_pump = std::move(pump); }
