// The last stage of a job step: parameters substituted, the output device captured when
// the network queue settings ask for it, the launch table's uniqueness test while forms
// are downloaded, and the task run through the common task runner. The task's status
// decides TaskFailed; its returned fields reach later steps.
#include <fcntl.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <set>
#include <system_error>
#include <vector>

#include "jobdb/wildcard.h"
#include "port/paths.h"
#include "port/process.h"
#include "qvserver/server.h"
#include "qvserver/server_state.h"
#include "qvserver/task_args.h"
#include "runtime/cmdline.h"
#include "runtime/pathutil.h"
#include "runtime/profile.h"
#include "runtime/strutil.h"
#include "runtime/task.h"

namespace {

// The arguments built for the step; kept between substitution and launch.
struct StepArgs {
  TaskArgs task;
  std::vector<std::string> otherJobTokens;
  std::vector<std::string> printDirectorParms;
  std::string error;
};
StepArgs g_step;
// The command line of the task that runs now.
std::string g_line;
// The argument vector of the task about to start: handed to the runner as it stands, so
// that nothing in it (a data file's name, a value) is split or expanded again.
std::vector<std::string> g_argv;

std::string JoinPlain(const std::vector<std::string>& v) {
  std::string s;
  for (const auto& a : v) s += (s.empty() ? "" : " ") + a;
  return s;
}

void FailStep(const std::string& why) {
  std::string text = "Task " + ParamGet("@TaskName") + " not started: " + why;
  Info(text);
  ParamSet("TaskFailed", "yes");
  if (ParamGet("SpawnMessage").empty()) ParamSet("SpawnMessage", text);
}

// A data file's job whose task cannot be started as it must (its record cannot reach the
// disk: the state directory is full or failing) is held, not failed: the server stops
// saying why, the file stays in the collector, and a server started again (its unit does
// so) runs it once the disk takes the record. Failing it would send every queued job to
// the error directory within a second. False: the server stops.
bool HoldJob(const std::string& why) {
  Report(-354, ParamGet("DataFile"), why);
  Server().holdFault = true;
  return false;
}

void SubstituteTask() {
  g_step.task = BuildTaskArgs(ParamGet("RawTaskParms"), g_step.otherJobTokens, g_step.printDirectorParms);
  std::string joined = JoinPlain(g_step.task.args);
  Info("Task parms before substitution '" + ParamGet("RawTaskParms") + "'");
  Info("Task parms after substitution '" + joined + "'");
  ParamSet("@TaskParms", joined);
}

bool MatchesAny(const std::string& patterns, const std::string& device) {
  std::size_t pos = 0;
  while (pos <= patterns.size()) {
    std::size_t end = patterns.find(',', pos);
    if (end == std::string::npos) end = patterns.size();
    std::string p = patterns.substr(pos, end - pos);
    StrTrim(p);
    if (!p.empty() && WildcardCompare(p.c_str(), device.c_str(), false)) return true;
    pos = end + 1;
  }
  return false;
}

// The capture command: the setting split into arguments, "%s" replaced by the device
// literally, so the device stays one argument and nothing in it is read as a format.
void NetworkCapture() {
  std::string on = ParamGet("NetworkQueues");
  if (!StrEqualNoCase(on, "yes") && !StrEqualNoCase(on, "on") && !StrEqualNoCase(on, "true")) return;
  std::string device = ParamGet("@PhysicalDev");
  if (MatchesAny(ParamGet("NetworkExcludeQueues"), device)) return;
  if (!MatchesAny(ParamGet("NetworkIncludeQueues"), device)) return;
  std::vector<std::string> argv;
  std::string cmd = ParamGet("NetworkCaptureCmd");
  std::string error;
  if (CmdLineTokenize(cmd, argv) == 0)
    for (std::string& a : argv) StrReplace(a, "%s", device, 4096);
  std::string line = argv.empty() ? std::string() : JoinCommandLine(argv, error);
  Info("About to issue network capture command '" + line + "'");
  int status = -1;
  std::optional<std::string> message;
  if (!line.empty() && TaskRunArgs(argv, line, status, message) == 0 && status == 0) {
    ParamSet("@PhysicalDev", ParamGet("NetworkLocalDevice"));
    SubstituteTask();
    return;
  }
  Report(-377, line.empty() ? cmd : line);
}

// The file the task writes the job's result to: the step's output file, else the
// printer's device when that names one file. A queue or a port name is no file, nor is a
// device with options after a comma (a unique name in a directory, a command), nor a
// directory: the task's response names the file it made then (OutputFileName).
std::string TaskOutputFile() {
  if (std::string out = ParamGet("@OutFile"); !out.empty()) return out;
  std::string device = ParamGet("@PhysicalDev");
  if (device.find_first_of("/\\") == std::string::npos || device.find(',') != std::string::npos) return {};
  std::string path = port::MapPath(device);
  std::error_code ec;
  if (path.empty() || PathIsSeparator(path.back()) || std::filesystem::is_directory(path, ec)) return {};
  return path;
}

// The running task's process, once the runner has handed it the command line, and pid 0
// before. The process is recorded without a sync (only a crash of the machine loses it,
// and with it the server that would wait for the task); pid 0 is synced when durable, the
// record that a server started after a stop of the machine decides by whether the task
// may have started (false when it cannot be written, failure then saying why).
bool NoteTaskProcess(int pid, bool durable, std::string* failure) {
  std::error_code ec;
  std::string dir = std::filesystem::current_path(ec).string();
  if (!dir.empty() && !PathIsSeparator(dir.back())) dir += kPathSeparator;
  const unsigned long long start = pid > 0 ? port::ProcessStartTime(pid).value_or(0) : 0;
  return RunningTaskWrite({.pid = pid, .start = start, .dir = dir, .command = g_line}, durable, failure);
}
void NoteTaskProcess(int pid) { NoteTaskProcess(pid, false, nullptr); }

// The task's answer, recorded before the runner deletes its response file: a server that
// stops after this knows how the task ended.
// The record of the running task goes only then: a server that stops in between still
// knows that the task ran.
void NoteTaskEnd(int status, bool answered) {
  if (ServerState& s = Server(); s.inFlight && !s.inFlight->disposing) {
    if (answered) {
      s.inFlight->ended = true;
      s.inFlight->endStatus = status;
      s.inFlight->endMessage.clear();
      s.inFlight->endOutput.clear();
      for (const auto& [name, value] : TaskReturnFields())
        if (StrEqualNoCase(name, "OutputFileName")) s.inFlight->endOutput = value;
      InFlightNoteHandlerAnswer(*s.inFlight, status, TaskReturnFields());
    } else {
      s.inFlight->task = "unanswered";
    }
    InFlightWrite(*s.inFlight, false);
  }
  RunningTaskClear();
}

// A task whose log cannot be opened writes it to standard error instead (runtime/log.cpp):
// said here once for each such log, since the task's own words go nowhere the server keeps.
void NoteTaskLog(const std::string& line) {
  static std::set<std::string> said;
  std::vector<std::string> args;
  if (CmdLineTokenize(line, args) != 0) return;
  const std::string log = TaskLogFile(args);
  if (log.empty() || said.count(log) != 0) return;
  const int fd = ::open(log.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
  if (fd >= 0) {
    ::close(fd);
    return;
  }
  said.insert(log);
  Report(-397, log, std::strerror(errno));
}

}  // namespace

bool SubstituteTaskParms() {
  g_step = StepArgs();
  // The card's option tokens: outside input, substituted without @getprofile; none may
  // name a file of the task.
  ParamRemove("@OtherJobTokens");
  std::string rawOther = ParamGet("RawOtherJobTokens");
  TaskArgs other = SubstituteArgs(rawOther, false);
  for (const std::string& t : other.args)
    if (IsForbiddenOutsideArg(t) && other.error.empty()) other.error = "job card option not allowed: " + t;
  g_step.otherJobTokens = other.args;
  if (g_step.error.empty()) g_step.error = other.error;
  Info("Other job tokens before substitution '" + rawOther + "'");
  Info("Other job tokens after substitution'" + JoinPlain(other.args) + "'");
  ParamSet("@OtherJobTokens", JoinPlain(other.args));

  ParamRemove("@PrintDirectorParms");
  std::string rawMerge = ParamGet("RawPrintDirectorParms");
  TaskArgs merge = SubstituteArgs(rawMerge, true);
  g_step.printDirectorParms = merge.args;
  if (g_step.error.empty()) g_step.error = merge.error;
  Info("Merge parms before substitution '" + rawMerge + "'");
  Info("Merge parms after substitution'" + JoinPlain(merge.args) + "'");
  ParamSet("@PrintDirectorParms", JoinPlain(merge.args));

  SubstituteTask();
  return true;
}

bool LaunchTask() {
  ServerState& s = Server();
  NetworkCapture();
  if (g_step.error.empty()) g_step.error = g_step.task.error;
  if (!g_step.error.empty()) {
    FailStep(g_step.error);
    return true;
  }
  if (s.launchTable) {
    std::string key = Cut(ParamGet("@TaskName") + " " + ParamGet("@TaskParms"), 1023);
    std::string folded = key;
    for (char& c : folded) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    bool seen = s.launchTable->count(folded) != 0;
    Info("Uniqueness test: parms '" + key + "' " + (seen ? "already launched" : "ok"));
    if (seen) return true;
    s.launchTable->insert(folded);
  }
  std::string program = Cut(ParamGet("@TaskName"), 260);
  std::string exeDir = ParamGet("TaskExePath");
  if (!program.empty() && !PathIsAbsolute(program.c_str()) && !exeDir.empty()) PathPrependDir(program, exeDir);
  Info(ParamGet("@TaskParms"));
  std::vector<std::string> argv{program};
  argv.insert(argv.end(), g_step.task.args.begin(), g_step.task.args.end());
  std::string error;
  std::string line = program.empty() ? std::string() : JoinCommandLine(argv, error);
  if (line.empty()) {
    FailStep(program.empty() ? "no program" : error);
    return true;
  }
  g_argv = std::move(argv);
  return SpawnTask(line, ParamGet("@TaskParms"));
}

// program is the whole command line, already quoted for the runner.
bool SpawnTask(const std::string& program, const std::string& parameters) {
  (void)parameters;
  ParamSet("ReRunJob", "no");
  const std::string& line = program;
  // Before a data file's task starts, a record that it runs: a server started after a
  // crash must not run the job a second time, and says what was cut short.
  if (ServerState& s = Server(); s.inFlight && !s.inFlight->disposing) {
    // Only a job none of whose tasks has started may be run again after a stop.
    s.inFlight->first = s.inFlight->command.empty();
    s.inFlight->task.clear();
    s.inFlight->command = line;
    s.inFlight->output = TaskOutputFile();
    s.inFlight->printer = ParamGet("JobPrinterName");
    s.inFlight->final = s.lastStep;
    // A file without a card: the handler's answer decides whether the job goes on.
    s.inFlight->handler = StrEqualNoCase(ParamGet("@TaskId"), "QvNoJob") && ParamIsYes("JobCardFromFile");
    s.inFlight->ended = false;
    s.inFlight->temps.clear();
    for (const NVNode& n : s.tempFiles->entries()) s.inFlight->temps.push_back(n.name);
    // Without the record, a server started after a crash would run the job again: the
    // task is not started, and the job is held (HoldJob).
    if (std::string failure; !InFlightWrite(*s.inFlight, true, &failure)) return HoldJob(failure);
  }
  NoteTaskLog(line);
  Report(-307, line);
  int status = 0;
  std::optional<std::string> message;
  g_line = line;
  // Until this is written, a server started after a stop knows the task did not start;
  // once it is, that the task may have. For a data file's job it reaches the disk before
  // the task starts, or the task is refused as above: a stop of the machine that lost it
  // would have the job run again.
  const bool job = Server().inFlight && !Server().inFlight->disposing;
  if (std::string failure; !NoteTaskProcess(0, job, &failure)) {
    RunningTaskClear();
    if (job) return HoldJob(failure);
    FailStep(failure);
    return true;
  }
  TaskStartedHook before = TaskSetStartedHook(NoteTaskProcess);
  TaskEndedHook beforeEnd = TaskSetEndedHook(NoteTaskEnd);
  std::vector<std::string> argv = std::move(g_argv);
  g_argv.clear();
  if (argv.empty() && CmdLineTokenize(line, argv) != 0) argv.clear();
  bool ran = TaskRunArgs(argv, line, status, message) == 0;
  TaskSetStartedHook(before);
  TaskSetEndedHook(beforeEnd);
  Server().returnFields = TaskReturnFields();
  std::string text = message.value_or("");
  if (!ran) status = -99;
  if (ran && status == -1 && !message) {
    // The runner could not start the program at all: why stands first, in the log line
    // and the error report, the command line after it.
    ran = false;
    status = -99;
    const std::string& why = TaskLastStartFailure();
    text = why.empty() ? "Unable to start task " + line : why + " (task " + line + ")";
  }
  // A task that was killed may have left the temporary file of its output.
  if (status == -620) {
    if (std::string output = TaskOutputFile(); !output.empty()) RemoveWriterLeftovers(output);
  }
  if (status != 0) {
    if (text.empty()) text = MessageText(-313, "");
    ParamSet("TaskFailed", "yes");
    Report(-314, text);
  } else if (!text.empty()) {
    // A task that succeeded with a message printed with a warning (a graphic left out, a
    // field cut): the server's log says so, and the job's lines with it.
    Report(-341, text);
  }
  if (ParamGet("SpawnMessage").empty()) ParamSet("SpawnMessage", text);
  Info("spawned '" + line + "'");
  Info("--> returned [" + std::to_string(status) + "] " + text + ".");
  if (ran) ProcessReturnParms();
  return true;
}

void ProcessReturnParms() {
  constexpr char kAbsent[] = " !!!&&&NOTINLIST@#$@$#";
  const auto& fields = Server().returnFields;
  for (const auto& [rawName, rawValue] : fields) {
    std::string name = Cut(rawName, 29);
    std::string listed = ProfileGetString("ReturnParms", name, kAbsent, 513);
    if (listed == kAbsent) continue;
    std::string value = Cut(rawValue, 512);
    ParamSet("@" + name, value);
    Info(name + "=" + value);
  }
  auto get = [&](const char* n) -> const std::string* {
    for (const auto& f : fields)
      if (StrEqualNoCase(f.first, n)) return &f.second;
    return nullptr;
  };
  if (StrEqualNoCase(ParamGet("@TaskId"), "QvNoJob")) {
    if (const std::string* card = get("jobcard"); card && !card->empty() && (*card)[0] == '_') {
      std::string c = card->substr(1);
      while (!c.empty() && std::isspace(static_cast<unsigned char>(c.back()))) c.pop_back();
      ParamSet("JobCard", c);
      ParamSet("ReRunJob", "yes");
    }
  }
  std::string skip = "0";
  if (const std::string* n = get("NumTasksToSkip")) {
    skip = *n;
    while (!skip.empty() && std::isspace(static_cast<unsigned char>(skip.back()))) skip.pop_back();
  }
  ParamSet("NumTasksToSkip", skip);
}

bool LaunchTableOpen() {
  Server().launchTable.emplace();
  return true;
}

void LaunchTableClose() { Server().launchTable.reset(); }
