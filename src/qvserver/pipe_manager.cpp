// The pipe manager that the server starts (when [Paths] ExePath names its directory) and
// looks after:
//
//   not started  -- start-up: a pipe manager still serving the spool socket (one a killed
//                   server left) is asked to end through its terminate event and waited
//                   for (message 363, or 367 when it does not end), then ours starts --> running
//   running      -- it ends, whatever ended it: message 362 with its exit code or signal --> due
//   due          -- at once, or kRestartGapSeconds after its last start when it ended
//                   sooner than that (one that cannot start is not started in a loop);
//                   message 383 when it cannot be started, and it is tried again at the
//                   next due time                                                 --> running
//   any          -- the server's end: terminate event, bounded wait                  --> gone
//
// The server looks at it between passes and wakes for its end while idle (WaitHandle).
#include <signal.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "port/local_socket.h"
#include "port/named_event.h"
#include "port/paths.h"
#include "port/process.h"
#include "qvserver/server.h"
#include "qvserver/server_state.h"
#include "runtime/pathutil.h"

namespace {

// A pipe manager that ends sooner than this after its start is started again only this
// long after that start.
constexpr int kRestartGapSeconds = 5;
// How long an earlier server's pipe manager is given to end.
constexpr int kReclaimWaitMs = 10000;
constexpr int kReclaimPollMs = 50;

struct Supervision {
  std::vector<std::string> argv;
  std::string line;  // as message 383 names it
  std::chrono::steady_clock::time_point lastStart;
  bool due = false;  // ended (or never started for a failure) and to be started again
};

Supervision& Watched() {
  static Supervision s;
  return s;
}

std::string SpoolSocket() { return port::MapPath("\\\\.\\pipe\\Vorlane\\" + ParamGet("ServerName")); }
std::string TerminateEvent() {
  return port::RuntimeDir() + "/Vorlane/TerminateVorlanePipeKeeper" + ParamGet("ServerName");
}

bool SocketServed(const std::string& path) {
  int error = 0;
  return port::LocalSocket::Connect(path, 0, error).has_value();
}

// A pipe manager of this server's name that still serves the spool socket belongs to a
// server that has gone (this one holds the name's lock): it is asked to end, and given a
// while, so that this server's own can listen there.
void ReclaimSpoolSocket() {
  const std::string socket = SpoolSocket();
  if (!SocketServed(socket)) return;
  int error = 0;
  if (auto ev = port::NamedEvent::Create(TerminateEvent(), error)) ev->Set();
  int waited = 0;
  while (SocketServed(socket) && waited < kReclaimWaitMs) {
    std::this_thread::sleep_for(std::chrono::milliseconds(kReclaimPollMs));
    waited += kReclaimPollMs;
  }
  if (SocketServed(socket))
    Report(-367, socket, std::to_string(kReclaimWaitMs / 1000));
  else
    Report(-363, socket);
}

bool Spawn() {
  Supervision& w = Watched();
  int error = 0;
  w.lastStart = std::chrono::steady_clock::now();
  Server().pipeManager = port::Process::Spawn(w.argv, error);
  w.due = !Server().pipeManager;
  if (w.due) Report(-383, w.line + ": " + std::strerror(error));
  return !w.due;
}

std::string HowItEnded(const port::ProcessExit& e) {
  if (e.signal != 0) return "signal " + std::to_string(e.signal) + " (" + strsignal(e.signal) + ")";
  return "exit code " + std::to_string(e.code);
}

}  // namespace

bool StartPipeManager() {
  std::string exe = ParamGet("ExePath");
  if (ParamIsYes("SingleScan") || exe.empty()) return true;
  std::string program = exe;
  PathAddSeparator(program);
  program += "pipekeeper";
  std::string dir = ParamGet("DataPath");
  if (!dir.empty() && PathIsSeparator(dir.back())) dir.pop_back();
  std::string spec = ParamGet("FileSpec");
  Supervision& w = Watched();
  w.argv = {program, ParamGet("ServerName"), dir, PathGetExtension(spec), "64"};
  w.line.clear();
  for (const auto& a : w.argv) w.line += (w.line.empty() ? "\"" : " \"") + a + "\"";
  ReclaimSpoolSocket();
  return Spawn();
}

void WatchPipeManager() {
  ServerState& s = Server();
  Supervision& w = Watched();
  if (w.argv.empty()) return;
  if (s.pipeManager && !s.pipeManager->IsAlive()) {
    Report(-362, HowItEnded(s.pipeManager->Exit().value_or(port::ProcessExit{})));
    s.pipeManager.reset();
    w.due = true;
  }
  if (w.due && PipeManagerRestartDelayMs() == 0) Spawn();
}

int PipeManagerWaitHandle() {
  const ServerState& s = Server();
  return s.pipeManager ? s.pipeManager->WaitHandle() : -1;
}

int PipeManagerRestartDelayMs() {
  const Supervision& w = Watched();
  if (!w.due) return -1;
  const auto since = std::chrono::steady_clock::now() - w.lastStart;
  const auto left = std::chrono::seconds(kRestartGapSeconds) - since;
  return left <= std::chrono::milliseconds(0) ? 0 : static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(left).count());
}

void StopPipeManager() {
  ServerState& s = Server();
  Watched() = Supervision{};
  if (!s.pipeManager) return;
  int error = 0;
  std::string name = TerminateEvent();
  if (auto ev = port::NamedEvent::Create(name, error)) ev->Set();
  // Once the pipe manager has ended, nobody waits on its terminate event: a clean stop
  // leaves no FIFO behind.
  if (s.pipeManager->Wait(5000)) {
    std::error_code ec;
    if (std::filesystem::is_fifo(name, ec)) std::filesystem::remove(name, ec);
  }
  s.pipeManager.reset();
}
