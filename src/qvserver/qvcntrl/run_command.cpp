#include "qvserver/qvcntrl/run_command.h"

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

int RunAndWait(std::string_view commandLine) {
  std::fflush(nullptr);
  auto p = SpawnCommandLine(commandLine);
  if (!p) return 255;
  while (!p->Wait(kPumpEveryMs))
    if (g_pump) g_pump();
  return ExitCodeOf(*p);
}

int RunNoWait(std::string_view commandLine) { return RunCommandLine(commandLine, false); }

bool RunDetached(const std::vector<std::string>& argv) {
  int error = 0;
  return argv.empty() ? false : port::Process::Spawn(argv, error).has_value();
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
