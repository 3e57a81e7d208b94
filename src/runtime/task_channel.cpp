// Starting a task, handing it a command line and waiting for its answer.
//
// Channel of a task (server = this server's name, task = the program's file name without
// directory and extension; neither may be "." or hold '/', '\' or ".."):
//
//   name                                      what
//   <runtime dir>/Vorlane/<server>.DIR/<task> Unix stream socket ("\\.\pipe\Vorlane\%s.DIR\%s");
//                                             the task listens on it while it stays resident
//   <runtime dir>/Vorlane.<server>.<task>     named event ("Vorlane.%s.%s", port/named_event.h);
//                                             made by the runner, clear, before the task starts
//
// Protocol of a resident task, as the runner speaks it:
//
//   step  side    what
//   1     runner  deletes ./vorlane.rsp, clears the event, starts the program with the
//                 command line as its arguments (current directory and environment its own)
//   2     task    runs the command, writes ./vorlane.rsp (status, message), then either
//                 ends (exit code = status) or sets the event and stays to serve its socket
//   3     runner  for a later command line of the same program: deletes ./vorlane.rsp,
//                 clears the event and connects to the socket
//   4     task    accepts the connection and writes one byte 0x06: ready for a command
//   5     runner  reads that byte, then writes the command line and one NUL byte in one
//                 write; steps 3 to 5 have 10 seconds in all, else the task counts as not
//                 answering: the connection is dropped before any command went over, and
//                 a new process is started for the command line
//   6     task    reads up to the NUL (a connection that closes before it carries no
//                 command) and runs the command line (program name first, as in step 1),
//                 split into arguments and never expanded ("@file" is an argument like
//                 any other); then as in step 2
//   7     runner  waits for the task's end or its event, then closes the connection
//
// The runner trusts the response file over the exit code. A task that dies by a signal,
// or ends with exit code 0 or sets its event without a readable response file, has failed.
// So has one that runs past the time limit (TaskSetTimeLimit), which the runner ends.
#include <signal.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <vector>

#include "port/paths.h"
#include "runtime/cmdline.h"
#include "runtime/log.h"
#include "runtime/pathutil.h"
#include "runtime/startup.h"
#include "runtime/task.h"
#include "runtime/task_table.h"

namespace {

constexpr char kTaskReady = '\x06';
int g_pipeWaitMs = kTaskPipeWaitMs;
bool g_outcomeKept = false;
std::string g_startFailure;  // TaskLastStartFailure

bool ValidTaskIndex(int index) { return index >= 0 && index < TaskGetHighWater(); }

// "<what>: Error: <number>. <system text>"
void LogSystemError(const char* what, int error) {
  LogPrint(0, std::string(what) + ": Error: " + std::to_string(error) + ". " + std::strerror(error));
}

// A name that becomes one path component under the runtime directory.
bool ChannelNameOk(std::string_view name) {
  return !name.empty() && name != "." && name.find_first_of(std::string_view("/\\\0", 3)) == std::string_view::npos &&
         name.find("..") == std::string_view::npos;
}

}  // namespace

void TaskSetPipeWait(int milliseconds) { g_pipeWaitMs = milliseconds; }

void TaskSetOutcomeKept(bool kept) { g_outcomeKept = kept; }

std::string TaskNameOf(std::string_view programName) {
  return PathGetBaseName(programName.substr(0, kTaskMaxName));
}

bool TaskChannelNames(std::string_view serverName, std::string_view taskName, std::string& pipePath,
                      std::string& eventPath) {
  if (!ChannelNameOk(serverName) || !ChannelNameOk(taskName)) return false;
  const std::string server(serverName), task(taskName);
  pipePath = port::MapPath("\\\\.\\pipe\\Vorlane\\" + server + ".DIR\\" + task);
  eventPath = port::RuntimeDir() + "/Vorlane." + server + "." + task;
  // Both stay in the runtime directory with links resolved: a link planted on the way (the
  // server's directory, the socket, the event) must not lead the runner elsewhere.
  return port::AllInsideDir({pipePath, eventPath}, port::RuntimeDir());
}

int TaskCreateProcess(std::string_view commandLine, int index) {
  std::vector<std::string> args;
  if (CmdLineTokenize(std::string(commandLine), args) != 0) return 255;
  return TaskCreateProcessArgs(std::move(args), index);
}

const std::string& TaskLastStartFailure() { return g_startFailure; }

int TaskCreateProcessArgs(std::vector<std::string> args, int index) {
  g_startFailure.clear();
  if (!ValidTaskIndex(index) || args.empty()) return 255;
  const std::string task = TaskNameOf(args[0]);
  std::string pipePath, eventPath;
  if (!TaskChannelNames(StartupGetServerName(), task, pipePath, eventPath)) {
    const std::string& bad = ChannelNameOk(task) ? StartupGetServerName() : task;
    MsgReportStr(-622, bad.c_str());
    return 255;
  }
  // The event is there before the task, which may finish before we could make it.
  int error = 0;
  auto event = port::NamedEvent::Create(eventPath, error);
  if (!event) {
    LogSystemError("Create event", error);
    return 255;
  }
  event->Reset();
  args[0] = port::MapPath(args[0]);
  // The arguments are final: the task's start-up reads no indirect argument file in them.
  std::vector<std::string> environment{std::string(kTaskArgsFinalEnv) + "=1"};
  if (g_outcomeKept) {
    const std::string& answer = TaskAnswerFile();
    environment.push_back(std::string(kTaskOutcomeKeptEnv) + "=" + (answer.empty() ? "1" : answer));
  }
  // Its own temporary directory, whose lock it holds while it runs, so that the directory
  // stays while a task outlives its entry or the server; without one it has the server's.
  std::optional<port::LockedTempDir> tempDir = port::LockedTempDir::Create("", kTaskTempPrefix);
  if (tempDir) environment.push_back("TMPDIR=" + tempDir->path());
  auto process = port::Process::Spawn(args, error, -1, environment, tempDir ? tempDir->lockFd() : -1);
  if (!process) {
    MsgReportStr2(-625, args[0].c_str(), std::strerror(error));
    g_startFailure = MsgTextWithParams(625, args[0], std::strerror(error));
    return 255;
  }
  TaskSlot& s = TaskSlotAt(index);
  s.pipeName = std::move(pipePath);
  s.process = std::move(*process);
  s.event = std::move(*event);
  if (tempDir) s.tempDir.emplace(std::move(*tempDir));
  return 0;
}

int TaskStart(std::string_view commandLine, int index, int /*flags*/) {
  return TaskCreateProcess(commandLine, index) == 0 ? 0 : -1;
}

int TaskSendCommand(int index, std::string_view commandLine) {
  if (!TaskIsAlive(index) || !TaskSlotAt(index).event) {
    LogPrint(0, "Internal error: not a task");
    TaskCloseSlot(index);
    return -1;
  }
  TaskSlot& s = TaskSlotAt(index);
  s.event->Reset();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(g_pipeWaitMs);
  // The wait goes in short slices so that a task that ends meanwhile is noticed at once.
  auto slice = [&] {
    auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    return static_cast<int>(std::clamp<long long>(left.count(), 0, 100));
  };
  auto gaveUp = [&](int error) {
    LogSystemError("Wait Named Pipe", TaskIsAlive(index) ? error : ESRCH);
    return -1;
  };

  int error = 0;
  std::optional<port::LocalSocket> pipe;
  while (!(pipe = port::LocalSocket::Connect(s.pipeName, slice(), error))) {
    if (error != ETIMEDOUT) {
      LogSystemError("Create named pipe", error);
      return -1;
    }
    if (slice() == 0 || !TaskIsAlive(index)) return gaveUp(ETIMEDOUT);
  }
  // A socket that somebody else put in our task's place gets no command line.
  if (!pipe->PeerIsSameUser()) {
    LogSystemError("Create named pipe", EACCES);
    return -1;
  }
  // Connecting only puts us in the task's queue; the ready byte says it took us.
  char ready = 0;
  long n;
  while ((n = pipe->Read(&ready, 1, slice(), error)) < 0) {
    if (error != ETIMEDOUT) return gaveUp(error);
    if (slice() == 0 || !TaskIsAlive(index)) return gaveUp(ETIMEDOUT);
  }
  if (n != 1 || ready != kTaskReady) return gaveUp(n == 0 ? ECONNRESET : EPROTO);

  std::string message(commandLine);
  message.push_back('\0');
  if (!pipe->Write(message, g_pipeWaitMs, error)) {
    LogSystemError("Communications Error", error);
    return -1;
  }
  s.pipe = std::move(*pipe);
  return 0;
}

namespace {

int g_timeLimitSeconds = 0;
std::string g_timeLimitSetting;

}  // namespace

void TaskSetTimeLimit(int seconds, std::string_view setting) {
  g_timeLimitSeconds = seconds > 0 ? seconds : 0;
  g_timeLimitSetting = setting;
}

int TaskTimeLimit() { return g_timeLimitSeconds; }
const std::string& TaskTimeLimitSetting() { return g_timeLimitSetting; }

TaskEnd TaskWait(int index) {
  TaskEnd end;
  if (!ValidTaskIndex(index)) return end;
  TaskSlot& s = TaskSlotAt(index);
  if (!s.process || !s.event) return end;
  const int limitMs = g_timeLimitSeconds > 0 ? g_timeLimitSeconds * 1000 : -1;
  port::WaitOutcome outcome = port::WaitForProcessOrEvent(*s.process, *s.event, limitMs);
  if (outcome == port::WaitOutcome::kTimeout && limitMs >= 0) {
    // Past its time: asked to end, then made to.
    ::kill(s.process->pid(), SIGTERM);
    if (!s.process->Wait(kTaskEndGraceMs)) {
      ::kill(s.process->pid(), SIGKILL);
      s.process->Wait(-1);
    }
    end.overTime = true;
    outcome = port::WaitOutcome::kProcessEnded;
  }
  switch (outcome) {
    case port::WaitOutcome::kProcessEnded: {
      const port::ProcessExit exit = s.process->Exit().value_or(port::ProcessExit{255, 0});
      end.result = exit.code;
      end.signal = exit.signal;
      TaskCloseSlot(index);
      break;
    }
    case port::WaitOutcome::kEventSet:
      end.result = 0;
      break;
    case port::WaitOutcome::kTimeout:
    case port::WaitOutcome::kFailed:
      end.result = 1;
      break;
  }
  return end;
}

TaskEnd TaskWaitResult(int index) {
  TaskEnd end = TaskWait(index);
  if (ValidTaskIndex(index)) TaskSlotAt(index).pipe.reset();
  return end;
}
