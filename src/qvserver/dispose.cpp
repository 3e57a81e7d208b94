// Disposal of a processed file: a failed job moves the file and its companions to the
// error directory, with a report "<name>.err" (the job's message, then the log lines the
// job wrote), and runs the error job; a successful one deletes them, or moves them to the
// backup directory. Disposal must work: when it fails the server stops, so that no file
// is processed twice.
//
// Moves never replace what the backup or error directory holds: an earlier file of the
// same name, or its report, stays, and the whole group (data file, companions, report)
// takes the first free suffix "_N" after the data file's stem ("inv.dat" and "inv.idx"
// become "inv_1.dat", "inv_1.idx", report "inv_1.err"). A failed job's report is written
// before anything moves and the data file moves last, so a data file in the error
// directory always has its report beside it (a report that cannot be written stops the
// disposal before anything moves), and a stop half way leaves the data file in
// the collector with the job's outcome in the record of the job in flight (inflight.h):
// the next server finishes the disposal under the same name. Every failure names the
// file, the target and the system's reason.
//
//   error report layout
//   line 1        SpawnMessage (may be empty)
//   then          the server log from its size at the start of the job to its end
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <system_error>
#include <utility>
#include <vector>

#include "jobdb/wildcard.h"
#include "port/atomic_file.h"
#include "port/file.h"
#include "port/kept_file.h"
#include "port/paths.h"
#include "port/sleep.h"
#include "qvserver/file_move.h"
#include "qvserver/server.h"
#include "qvserver/server_state.h"
#include "runtime/log.h"
#include "runtime/log_rotate.h"
#include "runtime/pathutil.h"
#include "runtime/strutil.h"

namespace {

constexpr int kTries = 10;
constexpr int kLogOpenTries = 10;

std::string CutAtSemicolon(std::string name) {
  if (std::size_t p = name.rfind(';'); p != std::string::npos) name.resize(p);
  return name;
}

bool EndsWithMsg(const std::string& s) {
  return s.size() >= 4 && StrEqualNoCase(std::string_view(s).substr(s.size() - 4), ".msg");
}

void ReplaceExtension(std::string& name, const std::string& ext) {
  std::size_t dot = PathFindExtension(name);
  if (dot == std::string::npos)
    name += "." + ext;
  else
    name = name.substr(0, dot + 1) + ext;
}

std::string EscapeWildcards(const std::string& s) {
  std::string out;
  for (char c : s) {
    if (c == '*' || c == '?' || c == '\\') out += '\\';
    out += c;
  }
  return out;
}

// Where the data file's report goes: its name cut at the last ";", extension "err".
std::string ReportName(const std::string& name) {
  std::string base = CutAtSemicolon(name);
  ReplaceExtension(base, "err");
  return base;
}

// The length of the data file's stem: what comes before its extension (of the name cut
// at its last ";"). Every companion begins with it.
std::size_t StemLength(const std::string& name) {
  std::string cut = CutAtSemicolon(name);
  std::size_t dot = PathFindExtension(cut);
  return dot == std::string::npos ? cut.size() : dot;
}

std::string WithSuffix(const std::string& member, std::size_t stem, int n) {
  if (n == 0) return member;
  return member.substr(0, stem) + "_" + std::to_string(n) + member.substr(stem);
}

// More than any backup or error directory holds of one name.
constexpr int kMaxSuffix = 100000;

// The target of a message with the system's reason for the failure.
std::string WithReason(const std::string& target, int error) { return target + ": " + std::strerror(error); }

// No file of that name at all (not even a link).
bool Gone(const std::string& path) {
  struct stat st {};
  return ::lstat(port::MapPath(path).c_str(), &st) != 0 && errno == ENOENT;
}

// Keeps the first disposal step that failed for the server's last message: the file, and
// what failed with the system's reason.
void NoteDisposalFault(const std::string& file, const std::string& what) {
  if (!Server().disposalFault) Server().disposalFault.emplace(file, what);
}

// Which file a name stands for: a producer may put a new file under the name as soon as the
// old one has gone, and that one is the next job, not a file left behind.
struct FileIdentity {
  bool known = false;
  struct stat st {};
};

FileIdentity IdentityOf(const std::string& path) {
  FileIdentity id;
  id.known = ::lstat(port::MapPath(path).c_str(), &id.st) == 0;
  return id;
}

bool SameFile(const FileIdentity& a, const FileIdentity& b) {
  return a.known && b.known && a.st.st_dev == b.st.st_dev && a.st.st_ino == b.st.st_ino &&
         a.st.st_mtim.tv_sec == b.st.st_mtim.tv_sec && a.st.st_mtim.tv_nsec == b.st.st_mtim.tv_nsec;
}

// The data file as moved into the backup or error directory (the file itself, a link not
// followed), unknown when it was deleted. A move that failed without saying so would leave
// that file under its name, to be taken again; a submitter may also swap its own file
// under the name while the job runs, so that another of its files (or the same, renamed
// back) is there after the move: that is a new file. A delete that succeeded removed the
// name, whatever it led to.
FileIdentity g_disposed;

// False when the report cannot be written, after saying why.
bool WriteErrorReport(const std::string& name, long startSize) {
  std::string message = ParamGet("SpawnMessage");
  std::string log = ParamGet("LogFile");
  std::optional<std::string> text;
  bool haveLog = startSize >= 0 && !log.empty() && !StrEqualNoCase(log, "stdout") && port::FileExists(log);
  if (haveLog) {
    // The log is ours; a brief failure to open it is waited out, a lasting one is not.
    for (int i = 0; i < kLogOpenTries && !(text = port::ReadWholeFile(log)); ++i) port::SleepSeconds(2);
  }
  if (!text && message.empty()) return true;
  std::string report = ParamGet("ErrorPath") + ReportName(name);
  auto out = port::AtomicFile::Open(report);
  auto failed = [&](int error) {
    Report(-364, WithReason(report, error));
    NoteDisposalFault(ParamGet("DataPath") + name, "writing its report " + WithReason(report, error));
    return false;
  };
  if (!out) return failed(errno);
  // One line, as the log's lines are (a file name in it may hold a line end).
  out->Write(LogEscapeText(message) + "\n");
  if (text) {
    if (static_cast<std::size_t>(startSize) <= text->size())
      out->Write(std::string_view(*text).substr(static_cast<std::size_t>(startSize)));
    else
      Report(-365, log);
  }
  return out->Commit(true) || failed(out->error());
}

}  // namespace

bool MoveMatchingFiles(const std::string& pattern, DirListing& listing, const std::string& from,
                       const std::string& to, const std::string& name, bool withReport, std::string& movedName,
                       const std::string& preferred, const std::function<bool(const std::string&)>& beforeMoves) {
  movedName = name;
  std::vector<std::string> group;
  for (const std::string& n : listing.Matching(pattern))
    if (n != name) group.push_back(n);
  group.push_back(name);  // last: see the top of the file
  std::error_code ec;
  if (to.empty() || std::filesystem::equivalent(port::MapPath(from.empty() ? "." : from), port::MapPath(to), ec)) {
    // A move onto itself would leave the file to be taken again.
    Report(-373, from + name, to + name);
    return false;
  }
  const std::size_t stem = StemLength(name);
  auto taken = [&](const std::string& target) { return port::FileExists(to + target); };
  auto groupFree = [&](int n) {
    for (const std::string& member : group)
      if (taken(WithSuffix(member, stem, n))) return false;
    return true;
  };
  int n = -1;
  // A disposal that a stop cut short goes on into the name it had begun with, where its
  // report and the members already moved are.
  for (int k = 0; !preferred.empty() && k < kMaxSuffix && n < 0; ++k) {
    if (WithSuffix(name, stem, k) != preferred) continue;
    if (groupFree(k)) n = k;
    break;
  }
  for (int k = 0; n < 0 && k < kMaxSuffix; ++k)
    if (!(withReport && taken(ReportName(WithSuffix(name, stem, k)))) && groupFree(k)) n = k;
  if (n < 0) {
    Report(-373, from + name, to + name);
    return false;
  }
  movedName = WithSuffix(name, stem, n);
  if (beforeMoves && !beforeMoves(movedName)) return false;
  // The first move that fails ends the disposal: the data file, last, stays in the
  // collector, and the server that finishes the disposal moves the rest.
  for (const std::string& member : group) {
    std::string src = Cut(from + member, 260), dst = to + WithSuffix(member, stem, n);
    if (int rc = MoveFileNoReplace(src, dst); rc == ENOENT && Gone(src)) {
      // Gone already (its submitter may delete its own file while its job runs): there
      // is nothing left to move, and the server goes on.
      Report(-355, src, "moving it to " + dst);
    } else if (rc != 0) {
      Report(-373, src, WithReason(dst, rc));
      NoteDisposalFault(src, "moving it to " + WithReason(dst, rc));
      return false;
    }
    if (member == name) g_disposed = IdentityOf(dst);
    listing.Remove(member);
  }
  return true;
}

namespace {

// A directory of a disposal that cannot be synced: message 372, and the server stops as
// for a failed disposal.
bool SyncFailed(const std::string& file, const std::string& dir, int error) {
  const std::string why = "the directory " + (dir.empty() ? std::string(".") : dir) + " cannot be synced: " +
                          std::strerror(error);
  Report(-372, file, why);
  NoteDisposalFault(file, "making its disposal reach the disk: " + why);
  return false;
}

// The disposal of a file whose task ran, moved into another directory, made to reach the
// disk before the server takes the next file: the record of the next job, synced before
// its task starts, replaces this file's, and a move still only in memory when the machine
// stops would leave this file to be run a second time. The directories the file went to
// first, then the one it left; the removals noted before go with them.
bool SyncDisposal(const std::string& file, const std::vector<std::string>& dirs) {
  for (const std::string& d : dirs)
    if (int error = port::SyncDirectory(d); error != 0) return SyncFailed(file, d, error);
  return SyncRemovedFiles(file);
}

}  // namespace

bool SyncRemovedFiles(const std::string& file) {
  std::string dir;
  if (int error = InFlightSyncRemoved(dir); error != 0) return SyncFailed(file, dir, error);
  return true;
}

bool PostJobFiles(const std::string& name, DirListing& listing, long startSize) {
  ServerState& s = Server();
  const std::string dir = ParamGet("DataPath");
  g_disposed = FileIdentity();
  std::string cut = CutAtSemicolon(name);
  std::string deleteExt = ParamGet("DeleteExt");
  // The file's own name is taken literally: a name holding '*' must not widen the
  // pattern to other files. Only DeleteExt is a wildcard.
  std::string pattern;
  if (EndsWithMsg(cut) || deleteExt.empty()) {
    pattern = EscapeWildcards(name);
  } else {
    std::size_t dot = PathFindExtension(cut);
    pattern = EscapeWildcards(dot == std::string::npos ? cut : cut.substr(0, dot)) + "." + deleteExt;
    if (!WildcardCompare(pattern.c_str(), name.c_str(), false)) {
      Report(-371, pattern, name);
      return false;
    }
  }
  // The job's outcome goes into the record of the job in flight before anything moves: a
  // server started after a stop in the middle finishes this disposal, not another one.
  InFlightJob* job = s.inFlight ? &*s.inFlight : nullptr;
  if (job) {
    job->disposing = true;
    job->failed = ParamIsYes("TaskFailed");
    job->message = ParamGet("SpawnMessage");
  }
  if (ParamIsYes("TaskFailed")) {
    // The report is in place before the data file appears in the error directory.
    std::string moved;
    auto report = [&](const std::string& target) {
      if (job) {
        job->target = target;
        InFlightWrite(*job, false);
      }
      return WriteErrorReport(target, startSize);
    };
    if (!MoveMatchingFiles(pattern, listing, dir, ParamGet("ErrorPath"), name, true, moved,
                           job ? job->target : std::string(), report))
      return false;
    if (job && job->written && !SyncDisposal(dir + name, {ParamGet("ErrorPath"), dir})) return false;
    if (job) InFlightRemove();
    ParamSet("JobCard", "^job -axxQvError \"-z" + ParamGet("JobPrinterName") + "\"");
    s.cardFromOutside = false;
    bool allowed = s.controlAllowed;
    s.controlAllowed = false;
    bool ok = ProcessJobCard();
    s.controlAllowed = allowed;
    if (!ok) return false;
  } else {
    // A job that printed with a warning is disposed of as printed, saying so.
    if (const std::string warning = ParamGet("SpawnMessage"); !warning.empty()) Report(-343, name, warning);
    if (job && job->written) InFlightWrite(*job, false);
    if (!ParamIsYes("BackupFiles")) {
      // The data file goes last, as for the moves.
      std::vector<std::string> doomed;
      for (const std::string& n : listing.Matching(pattern))
        if (n != name) doomed.push_back(n);
      doomed.push_back(name);
      for (const std::string& n : doomed) {
        std::string path = dir + n;
        // A file whose task ran stays named in the records until its removal is synced
        // (inflight.h), with the stamp it had.
        const std::string stamp = job && job->written ? InFlightStamp(path) : std::string();
        if (!port::RemoveFile(path)) {
          const int error = errno;
          if (Gone(path)) {
            Report(-355, path, "deleting it");
            listing.Remove(n);
            continue;
          }
          Report(-372, path, std::strerror(error));
          NoteDisposalFault(path, std::string("deleting it: ") + std::strerror(error));
          return false;
        }
        if (!stamp.empty()) InFlightNoteRemoved(dir, n, stamp);
        listing.Remove(n);
      }
      if (InFlightRemovedDue() && !SyncRemovedFiles(dir + name)) return false;
    } else if (std::string moved; !MoveMatchingFiles(pattern, listing, dir, ParamGet("BackupPath"), name, false, moved)) {
      return false;
    } else if (job && job->written && !SyncDisposal(dir + name, {ParamGet("BackupPath"), dir})) {
      return false;
    }
  }
  if (NVList* temp = s.tempFiles.get()) {
    for (const NVNode& n : temp->entries()) port::RemoveFile(n.name);
    NVListFree(temp);
  }
  // A file left in place would be taken again on the next pass; another one under the name
  // (the submitter's next file, or one it swapped back) is a new file.
  if (SameFile(g_disposed, IdentityOf(dir + name))) {
    Report(-372, dir + name, "the file is still in the directory after disposal");
    return false;
  }
  if (job && job->written) InFlightRemove();
  RotateServerLog();
  return true;
}

namespace {

// The size of the log file, -1 when it cannot be told. Asked once or twice for every file:
// the size alone, without opening the log, and without its times (port::SizeOfFile), as
// the server's next line goes to that log.
long LogFileSize(const std::string& log) {
  const std::optional<std::uint64_t> size = port::SizeOfFile(port::MapPath(log));
  return !size || !std::in_range<long>(*size) ? -1 : static_cast<long>(*size);
}

}  // namespace

long LogCurrentSize() {
  std::string log = ParamGet("LogFile");
  if (log.empty() || StrEqualNoCase(log, "stdout") || StrEqualNoCase(log, "stderr")) return -1;
  return LogFileSize(log);
}

std::vector<std::string> LogBackupNames() {
  const std::string backup = ParamGet("LogBackupName");
  if (backup.empty()) return {};
  return LogGenerationNames(backup, ParamInt("LogFileCount"));
}

void RotateServerLog() {
  std::string log = ParamGet("LogFile");
  if (log.empty() || StrEqualNoCase(log, "stdout") || StrEqualNoCase(log, "stderr")) return;
  std::string backup = ParamGet("LogBackupName");
  int error = 0;
  const LogRotation rotation = LogRotate(log, ParamInt("LogFileSize"), LogBackupNames(), kTries, error);
  if (rotation == LogRotation::kNotDue) return;
  const bool moved = rotation == LogRotation::kRotated;
  // The server goes on with the log it has: said once when the rotation starts failing,
  // not on every pass, until a rotation works again.
  ServerState& s = Server();
  if (!moved) {
    if (!s.rotationFailing) Report(-373, log, WithReason(backup, error));
    s.rotationFailing = true;
    return;
  }
  s.rotationFailing = false;
  for (int i = 0; i < kTries; ++i) {
    port::File f = port::File::Open(log, "w");
    if (f) return;
  }
  std::string errFile = PathGetDirectory(log) + "ServerLog.err";
  if (port::File f = port::File::Open(errFile, "w"))
    f.Write("Unable to open log file " + log + ".  Error " + std::to_string(errno) + "\n");
}
