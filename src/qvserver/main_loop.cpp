// The job server's main loop.
//
// States and what moves between them:
//
//   starting  -- options, INI check, wake socket, JMD open, pipe manager, form download,
//                start-up job ("^job -axxQvStartUp"), the data file a stopped server
//                left in flight disposed of (inflight.h)                     --> running
//   running   -- one pass: the control directory (when in use and not skipped once),
//                then the collector; at most one data file per pass        --> running
//             -- nothing processed and nothing pending                    --> idle
//             -- "stopserv.msg", "Shut Down Server", SIGTERM/SIGINT, SingleScan with
//                nothing left, a failed job or disposal                    --> ending
//   idle      -- log rotated when due; waits for the wake socket, a change in the
//                collector or control directory, a stop signal or PauseTime  --> running
//   ending    -- shut-down job ("^job -axxQvShutDn") unless a signal stopped the server,
//                cleanup (pipe manager stopped, JMD closed, status file removed) --> exit
//
// Paused only changes what a pass takes (control files only); waits go on.
//
// The status file's first line is what the control console takes the server's state
// from: while paused it holds message 315, while stopping 309 and then 310, however many
// passes, control files and tasks follow (ReportState); running, it shows the latest
// message.
//
// Listings: each directory is listed once and then kept up to date from the names the
// directory watch reports (dirlist.h), so a full collector is worked through without
// reading it again for every file. A full listing is read again when the watch lost events,
// after an idle wait that timed out, and, without a watch, whenever the listing in hand has
// no more work (the control directory, which holds a few control files, is then listed on
// every pass). The server's own files are never listed.
//
// Waits: the wake socket "<runtime dir>/Vorlane/<server>.ctr" (a client connects and
// closes; nothing is read), one inotify instance on both directories (its events are
// applied to the listings at the start of every pass), the stop signals, and the PauseTime
// as the periodic rescan.
//
// The server's own writes into a watched directory (the status file, named relative to
// the collector it works in, is rewritten by the messages of a running server) must not
// wake it, or an idle server would pass over its directories without end: events for its
// own files are dropped. The events of the pass are applied once more just before the
// wait; when a name appeared or changed in either directory, a new pass is made instead
// of waiting. A file passed over because its writer still has it open is taken when the
// watch reports its close; one whose writer cannot be asked about is looked at again when
// it has been left alone long enough; without a watch the server looks again within a
// second.
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>
#include <map>
#include <memory>
#include <set>
#include <string_view>
#include <system_error>
#include <thread>

#include "jobdb/wildcard.h"
#include "port/dir_watch.h"
#include "port/locked_temp_dir.h"
#include "port/file.h"
#include "port/file_claim.h"
#include "port/named_event.h"
#include "port/paths.h"
#include "port/process.h"
#include "port/signals.h"
#include "port/sleep.h"
#include "port/stream_listener.h"
#include "port/wait_any.h"
#include "qvserver/collector_file.h"
#include "qvserver/job_file.h"
#include "qvserver/passed_over.h"
#include "qvserver/server.h"
#include "qvserver/server_locks.h"
#include "qvserver/server_state.h"
#include "runtime/cmdline.h"
#include "runtime/log.h"
#include "runtime/pathutil.h"
#include "runtime/profile.h"
#include "runtime/startup.h"
#include "runtime/strutil.h"
#include "runtime/task.h"

namespace {

constexpr int kWaitTimeoutCode = 258;
// The exit code of a server that stopped before its loop: no directory was worked.
constexpr int kCannotStart = 1;
constexpr int kBusyRescanSeconds = 1;
// Six hours: the longest a task may run unless [Options] TaskTimeLimit says otherwise (0:
// no limit).
constexpr int kDefaultTaskTimeLimit = 6 * 60 * 60;

// The classes of a listing: what a pass looks for, in this order.
enum ListingClass : std::size_t { kStopFiles, kControlFiles, kDataFiles };

std::vector<std::string> ListingClasses() { return {"stopserv.msg*", "qv*.msg*", ParamGet("FileSpec")}; }

struct LoopState {
  // Held from the start to the end (server_locks.h).
  std::optional<port::FileLock> nameLock;
  DirectoryLock collectorLock;
  std::optional<port::StreamListener> wake;
  std::optional<port::DirWatch> watch;
  std::optional<port::StopSignals> signals;
  int collectorWatch = -1;
  int controlWatch = -1;
  bool controlInUse = false;
  bool announce = true;
  bool worked = false;
  bool controlWork = false;
  bool collectorNext = false;
  bool pauseReported = false;
  bool lastFromCollector = false;
  // Made when the loop starts, once the settings (FileSpec) are read.
  DirListing control, collector;
  // A full listing is due at the next look at the directory.
  bool controlStale = true;
  bool collectorStale = true;
};

// A server name becomes part of socket and event paths: it must be one plain name.
bool NameIsPlain(const std::string& n) {
  return !n.empty() && n != "." && n != ".." && n.find_first_of("/\\") == std::string::npos;
}

std::string PipePath(const std::string& name) { return port::MapPath("\\\\.\\pipe\\Vorlane\\" + name); }

// The idle loop's lines ("Scanning directory", "Idle"), every PauseTime: the status file
// shows them, the log only at a verbosity of kIdleVerbosity or below, so that an idle
// server's log keeps the history of its jobs.
constexpr int kIdleVerbosity = -5;
void ReportIdle(int n, const std::string& p1) {
  const int verbosity = LogGetState().verbosity;
  if (verbosity > kIdleVerbosity) LogSetVerbosity(std::numeric_limits<int>::max());
  Report(n, p1);
  LogSetVerbosity(verbosity);
}

bool EnterDir(const std::string& dir) {
  if (dir.empty()) return true;
  std::error_code ec;
  std::filesystem::current_path(dir, ec);
  if (ec) {
    Report(-388, dir, ec.message());
    return false;
  }
  return true;
}

void RunInternalJob(const char* task) {
  ParamSet("@DataFile", "");
  ParamSet("DataFile", "INTERNAL");
  ParamSet("JobCard", std::string("^job -axx") + task);
  Server().cardFromOutside = false;
  Server().controlAllowed = false;
}

// The server's own files that may live in a scanned directory (its log and status file,
// the task's response file, a log of its log rotation) are never data, whatever FileSpec
// says: taking them would hand the server's own state to a task and move it away. Gives
// the names of those that would sit in dir.
std::vector<std::string> OwnFileNames(const std::string& dir) {
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::path here = fs::absolute(dir.empty() ? "." : dir, ec).lexically_normal();
  if (!here.has_filename()) here = here.parent_path();  // "collector/" is "collector"
  std::vector<std::string> names{kTaskResponseFile};
  std::string log = ParamGet("LogFile");
  std::vector<std::string> owned = {log, ParamGet("MsgStatusFileName"), PathGetDirectory(log) + "ServerLog.err"};
  for (const std::string& generation : LogBackupNames()) owned.push_back(generation);
  for (const std::string& own : owned) {
    if (own.empty() || StrEqualNoCase(own, "stdout") || StrEqualNoCase(own, "stderr")) continue;
    fs::path p = fs::absolute(port::MapPath(own), ec).lexically_normal();
    if (!ec && p.parent_path() == here) names.push_back(p.filename().string());
  }
  return names;
}

// A directory's listing read anew, without the server's own files.
void LoadListing(DirListing& listing, const std::string& dir) {
  listing.Ignore(OwnFileNames(dir));
  listing.Load(dir);
}

enum class ScanResult { kNothing, kProcessed, kStop };

// Processes one file of directory D; false when the server must stop.
bool ProcessFile(const std::string& dir, const std::string& name, DirListing& listing, bool fromControl,
                 LoopState& st) {
  ServerState& s = Server();
  st.pauseReported = false;
  long size = LogCurrentSize();
  Report(-306, name, ParamGet("JobCard"));
  s.cardFromOutside = true;
  // Control jobs come from the control directory; only a server without one takes them
  // from control files in the collector.
  s.controlAllowed = fromControl || (!st.controlInUse && WildcardCompare("qv*.msg*", name.c_str(), false));
  s.inFlight.emplace();
  s.inFlight->dir = dir;
  s.inFlight->name = name;
  s.inFlight->stamp = InFlightStamp(dir + name);
  s.inFlight->logSize = size;
  // The tasks read the file checked and read above, never the name again.
  if (const std::string why = JobFileHandOver(name); !why.empty()) {
    Report(-354, dir + name, "its tasks cannot be handed the file: " + why);
    s.holdFault = true;
    s.inFlight.reset();
    JobFileRelease();
    return false;
  }
  bool ok = ProcessJobCard();
  if (ok) {
    ParamSet("DataPath", dir);
    ok = PostJobFiles(name, listing, size);
  }
  s.inFlight.reset();
  s.controlAllowed = false;
  JobFileRelease();
  return ok;
}

ScanResult ScanDir(const std::string& dir, DirListing& listing, bool isControl, LoopState& st) {
  ServerState& s = Server();
  ParamSet("DataPath", dir);
  if (!EnterDir(dir)) return ScanResult::kStop;
  if (const std::string* stop = listing.Find(kStopFiles, [](const std::string&) { return true; })) {
    const std::string name = *stop;
    port::RemoveFile(dir + name);
    listing.Remove(name);
    return ScanResult::kStop;
  }
  // A file that cannot be read now is passed over; one that has gone meanwhile leaves the
  // listing.
  std::vector<std::string> gone;
  auto readable = [&](bool announce) {
    return [&, announce](const std::string& name) {
      if (announce) Info("Processing '" + name + "'");
      PassedOver why = PassedOver::kNot;
      if (ReadJobCardLine(dir + name, &why)) return true;
      if (!port::FileExists(dir + name))
        gone.push_back(name);
      else if (!isControl)
        NotePassedOver(dir, name, why);
      return false;
    };
  };
  const std::string* n = listing.Find(kControlFiles, readable(false));
  if (!n && !s.paused) n = listing.Find(kDataFiles, readable(true));
  for (const std::string& g : gone) listing.Remove(g);
  if (!n) return ScanResult::kNothing;
  const std::string name = *n;
  if (!ProcessFile(dir, name, listing, isControl, st)) return ScanResult::kStop;
  listing.Refresh(name);
  st.worked = true;
  return ScanResult::kProcessed;
}

// Applies the names the watch reported to the listings (a lost event makes both stale);
// true when a name appeared or changed in either directory.
bool ApplyWatchChanges(LoopState& st) {
  if (!st.watch) return false;
  st.watch->Drain();
  bool lost = false;
  std::vector<port::DirChange> changes = st.watch->TakeChanges(lost);
  if (lost) {
    st.controlStale = st.collectorStale = true;
    // What was written meanwhile is no longer known: files are judged by their age again.
    Server().beingWritten.clear();
    return true;
  }
  bool appeared = false;
  // The files still being written, in the order the changes happened: a write marks a
  // file, its writer's close clears it, and a move takes the mark to the new name.
  ServerState& s = Server();
  std::map<std::uint32_t, bool> movedWritten;
  for (const port::DirChange& c : changes) {
    const std::string dir = c.watch == st.collectorWatch ? ParamGet("CollectorPath")
                            : c.watch == st.controlWatch ? ParamGet("ControlPath")
                                                         : std::string();
    if (dir.empty()) continue;
    const std::string path = dir + c.name;
    if (c.written) {
      s.beingWritten.insert(path);
    } else if (c.closedWrite) {
      s.beingWritten.erase(path);
    } else if (c.gone) {
      if (c.cookie != 0) movedWritten[c.cookie] = s.beingWritten.count(path) != 0;
      s.beingWritten.erase(path);
    } else if (auto m = movedWritten.find(c.cookie); c.cookie != 0 && m != movedWritten.end() && m->second) {
      s.beingWritten.insert(path);
    }
  }
  // Only the last change of a name counts: a look at it now (or its removal) leaves the
  // listing as every earlier one would have ended, so a name made, written and closed is
  // looked at once. Names are independent of one another: the changes go from the last.
  std::set<std::pair<int, std::string_view>> later;
  for (std::size_t i = changes.size(); i-- > 0;) {
    const port::DirChange& c = changes[i];
    DirListing* listing = c.watch == st.collectorWatch ? &st.collector
                          : c.watch == st.controlWatch ? &st.control
                                                       : nullptr;
    // A write alone changes nothing a listing holds.
    if (!listing || c.written || !later.emplace(c.watch, c.name).second) continue;
    if (c.gone) {
      listing->Remove(c.name);
    } else {
      // A close without a new write time still ends a writer the server waits for.
      listing->Refresh(c.name);
      appeared = appeared || listing->Has(c.name);
    }
  }
  return appeared;
}

// Takes the signals that arrived: true for a stop (SIGTERM, SIGINT), said in the log with
// the signal; a hang-up changes nothing (the settings are read at the next start), and
// says so.
bool StopAsked(LoopState& st) {
  if (!st.signals) return false;
  const bool stop = st.signals->Take();
  if (st.signals->TakeHangUp()) Report(-338);
  if (!stop) return false;
  const int n = st.signals->stopSignal();
  Report(-339, std::to_string(n) + " (" + strsignal(n) + ")");
  return true;
}

// The idle wait; sets the stop flag when the wait fails or a stop signal arrived. A file
// passed over because it may still be written is looked at again when that can be told:
// at its writer's close, which the watch reports, or once it has been left alone long
// enough; without a watch within a second.
void Wait(LoopState& st) {
  ServerState& s = Server();
  int seconds = ParamInt("PauseTime");
  if (seconds < 0) seconds = 0;
  if (s.writerBusy && !st.watch && seconds > kBusyRescanSeconds) seconds = kBusyRescanSeconds;
  if (s.quietRetrySeconds >= 0 && seconds > s.quietRetrySeconds) seconds = static_cast<int>(s.quietRetrySeconds);
  // The pipe manager's end wakes the server too, and one due to start again bounds the wait.
  std::vector<int> fds{st.wake ? st.wake->fd() : -1, st.watch ? st.watch->fd() : -1,
                       st.signals ? st.signals->fd() : -1, PipeManagerWaitHandle()};
  int waitMs = seconds * 1000;
  if (const int due = PipeManagerRestartDelayMs(); due >= 0 && due < waitMs) waitMs = due;
  int r = port::WaitAnyReadable(fds, waitMs);
  if (!st.wake && !st.signals && StartupGetStopFlag()) s.stop = true;
  if (r == port::kWaitFailed) {
    s.stop = true;
    return;
  }
  if (r == 0) {
    Info("Woke up on pipe notify");
    st.wake->DrainConnections();
  } else if (r == 1) {
    unsigned mask = st.watch->Drain();
    Info(mask & (1u << st.collectorWatch) ? "Woke up on collector dir notify" : "Woke up on control dir notify");
  } else if (r == 2) {
    Info("Woke up on other reason");
    if (StopAsked(st)) s.stop = s.consoleStop = true;
  } else if (r == 3) {
    Info("Woke up on the pipe manager's end");
  } else {
    (void)kWaitTimeoutCode;
    Info("Woke up on  wait timeout");
    // The periodic rescan: whatever the watch may have missed is found by a new listing.
    st.controlStale = st.collectorStale = true;
  }
  // Without a watch only a new listing shows what arrived.
  if (!st.watch) st.collectorStale = true;
}

void RunLoop(LoopState& st) {
  ServerState& s = Server();
  st.control = DirListing(ListingClasses());
  st.collector = DirListing(ListingClasses());
  DirListing& control = st.control;
  DirListing& collector = st.collector;
  const std::string controlPath = ParamGet("ControlPath");
  const std::string collectorPath = ParamGet("CollectorPath");
  bool single = ParamIsYes("SingleScan");
  while (!s.stop) {
    WatchPipeManager();
    ApplyWatchChanges(st);
    s.writerBusy = false;
    s.quietRetrySeconds = -1;
    if (StopAsked(st)) {
      s.stop = s.consoleStop = true;
      break;
    }
    st.controlWork = false;
    if (st.controlInUse && !st.collectorNext) {
      if (!s.paused && st.announce && !st.lastFromCollector) ReportIdle(-305, controlPath);
      if (st.controlStale || !st.watch) {
        LoadListing(control, controlPath);
        st.controlStale = false;
      }
      if (control.AnyOf(kStopFiles) || control.AnyOf(kControlFiles) || control.AnyOf(kDataFiles)) {
        st.controlWork = true;
        ScanResult r = ScanDir(controlPath, control, true, st);
        if (r == ScanResult::kStop) break;
        if (r == ScanResult::kProcessed) {
          st.lastFromCollector = false;
          continue;
        }
      }
    }
    st.collectorNext = false;
    if (st.controlInUse && !s.paused && st.announce) ReportIdle(-305, collectorPath);
    const bool fresh = st.collectorStale;
    if (fresh) {
      LoadListing(collector, collectorPath);
      st.collectorStale = false;
    }
    ScanResult r = ScanDir(collectorPath, collector, false, st);
    if (r == ScanResult::kNothing && !fresh && !st.watch) {
      // Used up: what arrived meanwhile only a new listing shows.
      LoadListing(collector, collectorPath);
      r = ScanDir(collectorPath, collector, false, st);
    }
    if (r == ScanResult::kStop) break;
    if (r == ScanResult::kProcessed) {
      st.lastFromCollector = true;
      continue;
    }
    NoteMisnamed(collectorPath, collector, ListingClasses());
    st.announce = false;
    st.lastFromCollector = false;
    if (st.worked) {
      st.worked = false;
      continue;
    }
    if (st.controlWork) {
      st.collectorNext = true;
      continue;
    }
    if (s.stop || single) break;
    RotateServerLog();
    if (s.paused) {
      if (!st.pauseReported) ReportState(-315);
      st.pauseReported = true;
    } else {
      ReportIdle(-308, ParamGet("PauseTime"));
    }
    st.collectorNext = false;
    if (ApplyWatchChanges(st)) {
      st.announce = true;
      continue;
    }
    // Idle: the removals of the files done meanwhile reach the disk now.
    if (!SyncRemovedFiles(ParamGet("CollectorPath"))) break;
    Wait(st);
    st.announce = true;
  }
}

}  // namespace

namespace {

// How long a server started again waits for the task a crashed server left running.
constexpr int kLeftTaskWaitMs = 120000;
constexpr int kLeftTaskPollMs = 100;
// How long it looks for the process of a task that was being started.
constexpr int kSpawnWaitMs = 2000;
constexpr int kSpawnPollMs = 20;

// Waits (bounded) until the task has answered (its response file is in its directory: a
// task that stays resident after a command answers and goes on running) or its process
// has ended; false when neither happened.
bool WaitForTask(const RunningTask& task) {
  const std::string& what = task.command;
  const int pid = task.pid;
  const std::string response = task.dir + kTaskResponseFile;
  for (int waited = 0;; waited += kLeftTaskPollMs) {
    std::optional<unsigned long long> now = port::ProcessStartTime(pid);
    // An answer given before the task's output is linked is no end yet.
    const std::optional<std::string> answer = TaskTakeAnswer();
    if (!now || (task.start != 0 && *now != task.start) || port::FileExists(response) ||
        (answer && answer->find(kTaskLinkedOutputField) == std::string::npos))
      return true;
    if (waited >= kLeftTaskWaitMs) {
      Info("Task process " + std::to_string(pid) + " of " + what + " still runs");
      return false;
    }
    if (waited == 0) Info("Waiting for task process " + std::to_string(pid) + " of " + what);
    std::this_thread::sleep_for(std::chrono::milliseconds(kLeftTaskPollMs));
  }
}

}  // namespace

void SettleInFlightTask() {
  std::optional<InFlightJob> job = InFlightRead();
  if (job && (job->disposing || job->ended || job->settled)) job.reset();
  std::optional<RunningTask> task = RunningTaskRead();
  // The record of the running task names the job's command line from just before it went
  // to a task (pid 0, on the disk before the task started), and its process once that
  // started: without either, the job's task never started; with either, it may have (a
  // task whose process is not found has ended, perhaps after it printed).
  const bool named = job && task && task->command == job->command;
  const bool spawning = named && task->pid == 0;
  bool started = named;
  if (task && task->pid == 0) task.reset();  // its process, if any, is not known
  if (job && (!task || task->command != job->command)) {
    // Stopped between the task's start and the record of its process: the job's task is
    // the process that runs the recorded command line, if it still runs. One just made may
    // not show that command line yet: it is looked for a while.
    std::vector<std::string> argv;
    if (CmdLineTokenize(job->command, argv) == 0)
      for (int waited = 0;; waited += kSpawnPollMs) {
        if (std::optional<int> pid = port::FindProcessByArguments(argv)) {
          task = RunningTask{.pid = *pid, .start = port::ProcessStartTime(*pid).value_or(0), .dir = job->dir,
                             .command = job->command};
          started = true;
          break;
        }
        if (!spawning || waited >= kSpawnWaitMs) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(kSpawnPollMs));
      }
  }
  const std::string here = ParamGet("DataPath");
  bool ended = true;
  if (task) ended = WaitForTask(*task);
  if (task && (!job || task->command != job->command)) {
    // Another task of the stopped server (one of its own jobs): what it answered is
    // nobody's now.
    if (ended && EnterDir(task->dir)) TaskRemoveResponse();
  } else if (job && ended && EnterDir(job->dir)) {
    int status = 0;
    std::string message;
    // A task that was being started may have run to its answer already.
    if ((started || spawning) && TaskReadResponse(status, message)) {
      job->ended = true;
      job->endStatus = status;
      job->endMessage = message;
      for (const auto& [name, value] : TaskReturnFields())
        if (StrEqualNoCase(name, "OutputFileName")) job->endOutput = value;
      InFlightNoteHandlerAnswer(*job, status, TaskReturnFields());
    }
    TaskClearReturnFields();
  }
  // (A task that ended without an answer under the stopped server is said in the record.)
  if (job && !job->ended && job->task.empty()) job->task = !started ? "unstarted" : ended ? "unanswered" : "running";
  if (job) {
    // Into the record before the response file goes: a stop from here on still finds the
    // task's answer, and a later server takes no other task's response for it.
    job->settled = true;
    if (InFlightWrite(*job, false) && job->ended) TaskRemoveResponse();
  }
  if (ended) RunningTaskClear();
  EnterDir(here);
}

bool RecoverInFlightJob() {
  std::optional<InFlightJob> job = InFlightRead();
  if (!job) return true;
  ServerState& s = Server();
  // The job's step temporary files go with its disposal, whatever became of the job.
  for (const std::string& t : job->temps) NVListSet(s.tempFiles.get(), t, "1");
  const std::string path = job->dir + job->name;
  if (!port::FileExists(path) || InFlightStamp(path) != job->stamp) {
    // Disposed of before the stop, or the name now belongs to another file.
    for (const NVNode& n : s.tempFiles->entries()) port::RemoveFile(n.name);
    NVListFree(s.tempFiles.get());
    InFlightRemove();
    return true;
  }
  if (!EnterDir(job->dir)) return false;
  ParamSet("DataPath", job->dir);
  ParamSet("DataFile", path);
  ParamSet("JobPrinterName", job->printer.empty() ? "*" : job->printer);
  // The error job's task reads the file as checked now, never the name (job_file.h).
  if (auto checked = std::make_unique<CollectorFile>(path); checked->refusal().empty()) JobFileKeep(std::move(checked));
  if (const std::string why = JobFileHandOver(job->name); !why.empty()) {
    Report(-354, path, "its tasks cannot be handed the file: " + why);
    s.holdFault = true;
    JobFileRelease();
    return false;
  }
  if (job->disposing) {
    Info("Finishing the disposal of " + path + ", which the server stopped in");
    ParamSet("TaskFailed", job->failed ? "yes" : "no");
    ParamSet("SpawnMessage", job->message);
  } else if (!job->ended && job->task == "unstarted" && job->first) {
    // Nothing of the job ran: it is run again, as a file that has just arrived.
    Report(-331, path, job->command);
    for (const NVNode& n : s.tempFiles->entries()) port::RemoveFile(n.name);
    NVListFree(s.tempFiles.get());
    InFlightRemove();
    JobFileRelease();
    return true;
  } else {
    // The job's output file: the one the task's answer names, else the one its step
    // named.
    const std::string output = job->ended && !job->endOutput.empty() ? job->endOutput : job->output;
    const bool outputThere = !output.empty() && port::FileExists(output);
    if (job->final && job->ended && job->endStatus == 0 && (output.empty() || outputThere)) {
      // The job's last task had ended with success: the job printed, and running it again
      // would print it twice.
      Report(-330, path, job->command);
      ParamSet("TaskFailed", "no");
      ParamSet("SpawnMessage", "");
    } else {
      // Whatever the task did is unknown, or it failed: it may have printed part of the
      // job. The file is a failure, never run again on its own.
      Report(-326, path, job->command);
      const int said = output.empty() ? -329 : outputThere ? -327 : -328;
      Report(said, output);
      std::string message = MessageText(-326, path, job->command) + " " + MessageText(said, output);
      // Which case it is: how the task ended, or what the server found of it.
      const int how = job->ended ? -332 : job->task == "running" ? -334 : job->task == "unstarted" ? -335 : -333;
      Report(how, job->command, std::to_string(job->endStatus));
      message += " " + MessageText(how, job->command, std::to_string(job->endStatus));
      if (job->ended && job->endStatus != 0 && !job->endMessage.empty()) message += " " + job->endMessage;
      ParamSet("TaskFailed", "yes");
      ParamSet("SpawnMessage", message);
      // What the task began of its output and could not finish.
      if (!output.empty()) RemoveWriterLeftovers(output);
    }
  }
  DirListing listing;
  LoadListing(listing, job->dir);
  s.inFlight = std::move(job);
  s.cardFromOutside = false;
  s.controlAllowed = false;
  bool ok = PostJobFiles(s.inFlight->name, listing, s.inFlight->logSize);
  s.inFlight.reset();
  JobFileRelease();
  return ok;
}

void ServerCleanup() {
  ServerState& s = Server();
  if (s.cleanupDone) return;
  s.cleanupDone = true;
  StopPipeManager();
  if (s.jmd) {
    JMDClose(s.jmd);
    s.jmd = nullptr;
  }
  ReportState(-310);
  std::string status = ParamGet("MsgStatusFileName");
  for (int i = 0; i < 10 && !status.empty() && port::FileExists(status); ++i) {
    if (port::RemoveFile(status)) break;
    port::SleepSeconds(1);
  }
}

namespace {

// A server that cannot start says so on standard error, with the message that stopped it
// (the log's kept message), as well as in its log.
void SayCannotStart() {
  std::string why;
  LogGetLastMessage(why);
  std::fprintf(stderr, "qvserver: the job server cannot start%s%s\n", why.empty() ? "" : ": ", why.c_str());
}

}  // namespace

int ServerMain(int argc, char** argv) {
  ServerState& s = Server();
  LoopState st;
  if (auto sig = port::StopSignals::Create(true)) st.signals.emplace(std::move(*sig));
  if (!ServerReadOptions(argc, argv)) return 0;
  // The server keeps what its tasks answer (the record of the job in flight) and names each
  // file done in that record until its disposal has reached the disk (inflight.h): its tasks
  // need not sync their response files.
  TaskSetOutcomeKept(true);
  ServerBanner();
  if (ProfileGetString("Messages", "Msg300", "", 16).empty()) {
    StartupReportFatal("INI file is missing or corrupted");
    return kCannotStart;
  }
  std::string name = Cut(ProfileGetString("QvServer", "ServerName", "", 64), 63);
  if (name.empty()) name = "zurazi";
  ParamSet("ServerName", name);
  bool single = ParamIsYes("SingleScan");
  if (!single) {
    if (!NameIsPlain(name)) {
      Report(-382, std::to_string(EINVAL));
    } else {
      int error = 0;
      const std::string wake = PipePath(name + ".ctr");
      // A server of this name holds its lock: two would take the same files.
      if (!LockServerName(name, wake, st.nameLock)) {
        SayCannotStart();
        return kCannotStart;
      }
      if (auto w = port::StreamListener::Listen(wake, 0660, error))
        st.wake.emplace(std::move(*w));
      else
        Report(-382, std::to_string(error));
    }
  }
  bool notify = StrEqualNoCase(ProfileGetString("Options", "UseDirectoryNotify", "", 16), "yes");
  // A task that runs longer than any real job does is ended, and its job fails.
  const int limit = ProfileGetInt("Options", "TaskTimeLimit", kDefaultTaskTimeLimit);
  TaskSetTimeLimit(limit < 0 ? kDefaultTaskTimeLimit : limit, "[Options] TaskTimeLimit");
  // The temporary directories of tasks of a server that was killed, once those tasks have
  // ended too (task.h).
  port::LockedTempDir::RemoveLeftovers("", kTaskTempPrefix);

  Report(-300);
  ParamSet("@ControlDir", ParamGet("DataPath"));
  // Without a collector named the server would take the files of wherever it was started
  // (for a unit, the directory of its INI file): a key spelt wrong must not do that.
  bool started = !ParamGet("DataPath").empty();
  if (!started) Report(-369, ProfileGetFileName());
  if (started) started = EnterDir(ParamGet("DataPath"));
  if (started) {
    // One server to a collector, or two would take the same files.
    std::error_code ec;
    const std::filesystem::path here = std::filesystem::current_path(ec);
    started = LockCollector(ec ? std::string(".") : here.string(), name, st.collectorLock);
  }
  if (started && ParamGet("JMDFileName").empty()) {
    Report(-349);
    started = false;
  }
  if (started) {
    Report(-301, ParamGet("JMDFileName"));
    s.jmd = JMDOpen(port::MapPath(ParamGet("JMDFileName")).c_str());
    started = s.jmd != nullptr;
  }
  if (started) {
    Report(-302);
    started = StartPipeManager();
  }
  if (started && ParamIsYes("DownLoadForms")) {
    Report(-304, ParamGet("DownloadPrinters"));
    std::string printers = ParamGet("DownloadPrinters");
    DownloadForms(printers.c_str());
  }
  if (started) {
    // Files a stopped server had deleted, back because the machine lost their removal.
    std::string failed;
    if (int error = InFlightRedoRemoved(failed); error != 0) {
      Report(-372, failed, std::strerror(error));
      started = false;
    }
  }
  if (started) {
    // From here on the tasks answer into the server's answer file, which also holds what a
    // task of a stopped server answered; none of the tasks run so far could take that.
    // The links to the data file of a stopped server's job lead nowhere now.
    JobFileRemoveLeftovers();
    if (!TaskSetAnswerFile(InFlightAnswerPath()))
      Info("The tasks answer in " + std::string(kTaskResponseFile) + ": " + InFlightAnswerPath() + " cannot be opened");
    SettleInFlightTask();
  }
  if (started) {
    RunInternalJob("QvStartUp");
    started = ProcessJobCard();
  }
  if (started) started = RecoverInFlightJob();
  if (started) {
    std::string control = ParamGet("ControlPath");
    std::error_code ec;
    if (!control.empty()) {
      ParamSet("@ControlDir", control);
      st.controlInUse = std::filesystem::is_directory(control, ec);
      if (st.controlInUse && !PathIsSeparator(control.back())) ParamSet("ControlPath", control + kPathSeparator);
    } else {
      ParamSet("@ControlDir", "");
    }
    if (auto w = !single && notify ? port::DirWatch::Create() : std::nullopt) st.watch.emplace(std::move(*w));
    if (st.watch) {
      // Without CAP_LEASE the server cannot ask whether a submitter's file is still open
      // for writing: the watch then follows the writes to the files instead.
      const bool writes = !port::CanLeaseOthersFiles();
      st.collectorWatch = st.watch->Add(ParamGet("CollectorPath"), writes);
      if (st.collectorWatch < 0)
        st.watch.reset();
      else if (st.controlInUse)
        st.controlWatch = st.watch->Add(ParamGet("ControlPath"), writes);
    }
    RunLoop(st);
  }
  if (!s.cleanupDone && !s.consoleStop && s.jmd) {
    ReportState(-309);
    RunInternalJob("QvShutDn");
    ProcessJobCard();
  }
  // And those of tasks of an earlier server that ended since the start.
  port::LockedTempDir::RemoveLeftovers("", kTaskTempPrefix);
  // The removals of the last files done reach the disk before the server ends.
  if (started) SyncRemovedFiles(ParamGet("CollectorPath"));
  // A server that could not start fails as a program, whatever stopped it, and says why
  // on standard error as well as in its log: under a service manager that restarts it,
  // that is where its administrator looks first.
  int code = !started ? kCannotStart : single && ParamIsYes("TaskFailed") ? 1 : 0;
  if (!started) SayCannotStart();
  ServerCleanup();
  st.wake.reset();
  // A server stopped by a disposal that failed ends saying which file stays where, and
  // why, and fails as a program.
  if (s.disposalFault) {
    Report(-379, s.disposalFault->first, s.disposalFault->second);
    code = 1;
  }
  if (s.databaseFault || s.holdFault) code = 1;
  // A clean end leaves no files of the job in flight behind.
  if (started && !s.disposalFault && !s.databaseFault && !s.holdFault) InFlightRemoveFiles();
  return code;
}
