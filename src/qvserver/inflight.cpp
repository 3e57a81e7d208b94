// The record of the job in flight (layout in inflight.h).
#include "qvserver/inflight.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <system_error>
#include <vector>

#include "port/atomic_file.h"
#include "port/file.h"
#include "port/paths.h"
#include "port/registry.h"
#include "qvserver/server_state.h"
#include "runtime/strutil.h"
#include "runtime/task.h"
#include "port/slot_file.h"

namespace {

std::string Escape(const std::string& s) {
  if (s.find_first_of("\\\n\r") == std::string::npos) return s;  // paths and commands, as a rule
  std::string out;
  for (char c : s) {
    if (c == '\\')
      out += "\\\\";
    else if (c == '\n')
      out += "\\n";
    else if (c == '\r')
      out += "\\r";
    else
      out += c;
  }
  return out;
}

std::string Unescape(const std::string& s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '\\' || i + 1 == s.size()) {
      out += s[i];
      continue;
    }
    char c = s[++i];
    out += c == 'n' ? '\n' : c == 'r' ? '\r' : c;
  }
  return out;
}

}  // namespace

std::string InFlightPath() {
  std::string name = ParamGet("ServerName");
  if (name.empty() || name == "." || name == ".." || name.find_first_of("/\\") != std::string::npos) return {};
  return port::StateDir() + "/qvserver/" + name + ".job";
}

std::string InFlightAnswerPath() {
  std::string path = InFlightPath();
  if (path.empty()) return path;
  return path.substr(0, path.size() - std::string_view(".job").size()) + ".answer";
}

std::string InFlightStamp(const std::string& path) {
  const std::optional<port::FileStamp> stamp = port::RegularFileStamp(path);
  if (!stamp) return {};
  return std::to_string(stamp->size) + " " + std::to_string(stamp->time.time_since_epoch().count());
}

namespace {

// The record file of this server, kept open from its first use.
port::SlotFile& RecordFile() {
  static port::SlotFile file;
  return file;
}

// The record file, open; null when the server name gives none or it cannot be opened, or,
// unless create, when it does not exist yet.
port::SlotFile* OpenRecord(bool create) {
  const std::string path = InFlightPath();
  if (path.empty()) return nullptr;
  port::SlotFile& f = RecordFile();
  if (f.IsOpen() && f.path() == path) return &f;
  if (!create && !port::FileExists(path)) return nullptr;
  std::error_code ec;
  std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
  return f.Open(path) ? &f : nullptr;
}

}  // namespace

namespace {

struct RemovedFile {
  std::string dir, name, stamp;
};

// The removals not yet synced, in the order they were made, and their lines in a record
// (kept with them: every record written carries them).
struct Removals {
  std::vector<RemovedFile> files;
  std::string text;

  void Add(RemovedFile r) {
    text += Lines(r);
    files.push_back(std::move(r));
  }
  void Clear() {
    files.clear();
    text.clear();
  }
  void Relist() {
    text.clear();
    for (const RemovedFile& r : files) text += Lines(r);
  }
  static std::string Lines(const RemovedFile& r) {
    return "removed " + Escape(r.dir) + "\nremovedname " + Escape(r.name) + "\nremovedstamp " + r.stamp + "\n";
  }
};

Removals& Removed() {
  static Removals removed;
  return removed;
}

// Room left in a record's slot for the job's own lines.
constexpr std::size_t kRemovedTextBudget = 6 * 1024;

// The job's own lines of the record written last (without the removals).
std::string& LastJobText() {
  static std::string text;
  return text;
}

}  // namespace

void InFlightNoteRemoved(const std::string& dir, const std::string& name, const std::string& stamp) {
  Removed().Add({dir, name, stamp});
}

bool InFlightRemovedDue() {
  return Removed().files.size() >= kMaxRemoved || Removed().text.size() > kRemovedTextBudget;
}

int InFlightSyncRemoved(std::string& failedDir) {
  std::vector<std::string> dirs;
  for (const RemovedFile& r : Removed().files)
    if (std::find(dirs.begin(), dirs.end(), r.dir) == dirs.end()) dirs.push_back(r.dir);
  for (const std::string& d : dirs)
    if (int error = port::SyncDirectory(d); error != 0) {
      failedDir = d;
      return error;
    }
  if (Removed().files.empty()) return 0;
  Removed().Clear();
  // The record names them no more: a file brought back later under such a name, unchanged,
  // is a job again (unsynced, since a record that still names them is never wrong).
  if (port::SlotFile* record = OpenRecord(false)) record->Write(LastJobText(), false);
  return 0;
}

int InFlightRedoRemoved(std::string& failedPath) {
  // The record as the stopped server left it: its job, if any, is RecoverInFlightJob's.
  Removed().Clear();
  port::SlotFile* record = OpenRecord(false);
  std::optional<std::string> text = record ? record->Read() : std::nullopt;
  std::istringstream in(text.value_or(""));
  LastJobText().clear();
  for (std::string line; std::getline(in, line);) {
    std::size_t sp = line.find(' ');
    std::string key = line.substr(0, sp), value = sp == std::string::npos ? "" : line.substr(sp + 1);
    std::vector<RemovedFile>& files = Removed().files;
    if (key == "removed") files.push_back({Unescape(value), {}, {}});
    else if (key == "removedname" && !files.empty()) files.back().name = Unescape(value);
    else if (key == "removedstamp" && !files.empty()) files.back().stamp = value;
    else LastJobText() += line + "\n";  // the job in flight stays for RecoverInFlightJob
  }
  Removed().Relist();
  for (const RemovedFile& r : Removed().files) {
    const std::string path = r.dir + r.name;
    if (r.name.empty() || r.stamp.empty() || InFlightStamp(path) != r.stamp) continue;
    // Deleted before the stop, back because the machine lost the removal: done already.
    std::error_code ec;
    if (!std::filesystem::remove(path, ec) && ec) {
      failedPath = path;
      return ec.value();
    }
    Info("Removed " + path + " again, whose job was done before the stop");
  }
  return InFlightSyncRemoved(failedPath);
}

bool InFlightWrite(InFlightJob& job, bool durable, std::string* failure) {
  std::string text = "dir " + Escape(job.dir) + "\nname " + Escape(job.name) + "\nstamp " + job.stamp +
                     "\nlogsize " + std::to_string(job.logSize) + "\nprinter " + Escape(job.printer) +
                     "\ncommand " + Escape(job.command) + "\noutput " + Escape(job.output) + "\nfinal " +
                     (job.final ? "yes" : "no") + "\nfirst " + (job.first ? "yes" : "no") +
                     "\nhandler " + (job.handler ? "yes" : "no") + "\n";
  for (const std::string& t : job.temps) text += "temp " + Escape(t) + "\n";
  if (job.ended)
    text += "ended " + std::to_string(job.endStatus) + "\noutfile " + Escape(job.endOutput) + "\nsaid " +
            Escape(job.endMessage) + "\n";
  if (job.settled) text += "settled yes\n";
  if (!job.task.empty()) text += "task " + job.task + "\n";
  if (job.disposing)
    text += "disposing yes\nfailed " + std::string(job.failed ? "yes" : "no") + "\nmessage " + Escape(job.message) +
            "\ntarget " + Escape(job.target) + "\n";
  LastJobText() = text;
  text += Removed().text;
  errno = 0;
  port::SlotFile* record = OpenRecord(true);
  if (!record || !record->Write(text, durable)) {
    const std::string reason = std::strerror(errno != 0 ? errno : EIO);
    Report(-380, InFlightPath(), reason);
    if (failure) *failure = MessageText(-380, InFlightPath(), reason);
    return false;
  }
  job.written = true;
  return true;
}

std::optional<InFlightJob> InFlightRead() {
  port::SlotFile* record = OpenRecord(false);
  if (!record) return std::nullopt;
  // A record that a server before the slots wrote is the whole file.
  std::optional<std::string> text = port::ReadWholeFile(record->path());
  if (!text) return std::nullopt;
  if (text->rfind(port::SlotFile::kTag, 0) == 0) text = record->Read();
  if (!text) return std::nullopt;
  InFlightJob job;
  std::istringstream in(*text);
  for (std::string line; std::getline(in, line);) {
    std::size_t sp = line.find(' ');
    std::string key = line.substr(0, sp), value = sp == std::string::npos ? "" : line.substr(sp + 1);
    if (key == "dir") job.dir = Unescape(value);
    else if (key == "name") job.name = Unescape(value);
    else if (key == "stamp") job.stamp = value;
    else if (key == "logsize") job.logSize = std::strtol(value.c_str(), nullptr, 10);
    else if (key == "printer") job.printer = Unescape(value);
    else if (key == "command") job.command = Unescape(value);
    else if (key == "output") job.output = Unescape(value);
    else if (key == "final") job.final = value == "yes";
    else if (key == "first") job.first = value == "yes";
    else if (key == "handler") job.handler = value == "yes";
    else if (key == "task") job.task = value;
    else if (key == "temp") job.temps.push_back(Unescape(value));
    else if (key == "ended") {
      job.ended = true;
      job.endStatus = static_cast<int>(std::strtol(value.c_str(), nullptr, 10));
    }
    else if (key == "outfile") job.endOutput = Unescape(value);
    else if (key == "said") job.endMessage = Unescape(value);
    else if (key == "settled") job.settled = value == "yes";
    else if (key == "disposing") job.disposing = value == "yes";
    else if (key == "failed") job.failed = value == "yes";
    else if (key == "message") job.message = Unescape(value);
    else if (key == "target") job.target = Unescape(value);
  }
  // An empty record is no job; one that names no file is not either.
  if (job.name.empty()) return std::nullopt;
  job.written = true;
  return job;
}

namespace {

std::string TaskRecordPath() {
  const std::string record = InFlightPath();
  return record.empty() ? record : record.substr(0, record.size() - 4) + ".task";
}

port::SlotFile& TaskRecordFile() {
  static port::SlotFile file;
  return file;
}

port::SlotFile* OpenTaskRecord(bool create) {
  const std::string path = TaskRecordPath();
  if (path.empty()) return nullptr;
  port::SlotFile& file = TaskRecordFile();
  if (file.IsOpen() && file.path() == path) return &file;
  if (!create && !port::FileExists(path)) return nullptr;
  return file.Open(path) ? &file : nullptr;
}

}  // namespace

bool RunningTaskWrite(const RunningTask& task, bool durable, std::string* failure) {
  errno = 0;
  port::SlotFile* f = OpenTaskRecord(true);
  const bool written = f && f->Write(std::to_string(task.pid) + " " + std::to_string(task.start) + " " +
                                         Escape(task.dir) + "\t" + Escape(task.command) + "\n",
                                     durable);
  if (written || !durable) return true;
  const std::string reason = std::strerror(errno != 0 ? errno : EIO);
  Report(-380, TaskRecordPath(), reason);
  if (failure) *failure = MessageText(-380, TaskRecordPath(), reason);
  return false;
}

std::optional<RunningTask> RunningTaskRead() {
  port::SlotFile* f = OpenTaskRecord(false);
  if (!f) return std::nullopt;
  std::optional<std::string> text = f->Read();
  if (!text || text->empty()) return std::nullopt;
  RunningTask task;
  const std::size_t tab = text->find('\t');
  if (tab == std::string::npos) return std::nullopt;
  std::istringstream head(text->substr(0, tab));
  std::string dir;
  if (!(head >> task.pid >> task.start)) return std::nullopt;
  std::getline(head >> std::ws, dir);
  std::string command = text->substr(tab + 1);
  while (!command.empty() && command.back() == '\n') command.pop_back();
  task.dir = Unescape(dir);
  task.command = Unescape(command);
  return task.pid >= 0 ? std::optional<RunningTask>(task) : std::nullopt;
}

void RunningTaskClear() {
  if (port::SlotFile* f = OpenTaskRecord(false)) f->Write("", false);
}

bool InFlightRemoveFiles() {
  if (InFlightPath().empty() || !LastJobText().empty() || !Removed().files.empty() || RunningTaskRead())
    return false;
  RecordFile().Close();
  TaskRecordFile().Close();
  TaskSetAnswerFile("");
  bool ok = true;
  for (const std::string& path : {InFlightPath(), TaskRecordPath(), InFlightAnswerPath()}) {
    std::error_code ec;
    if (!std::filesystem::remove(path, ec) && ec) ok = false;
  }
  return ok;
}

void InFlightRemove() {
  // No job in flight: an empty record, which a stop of the server alone never loses and
  // whose loss with the machine leaves the record before it (see inflight.h).
  LastJobText().clear();
  if (port::SlotFile* record = OpenRecord(false)) record->Write(Removed().text, false);
}

void RemoveWriterLeftovers(const std::string& file) {
  namespace fs = std::filesystem;
  const fs::path target(port::MapPath(file));
  const std::string name = target.filename().string();
  std::error_code ec;
  const fs::path dir = target.has_parent_path() ? target.parent_path() : fs::path(".");
  std::vector<fs::path> left;
  for (auto it = fs::directory_iterator(dir, ec); !ec && it != fs::directory_iterator(); it.increment(ec))
    if (port::IsTemporaryNameOf(it->path().filename().string(), name)) left.push_back(it->path());
  for (const fs::path& p : left)
    if (fs::remove(p, ec)) Info("Removed " + p.string() + ", left by a task that was cut short");
}

void InFlightNoteHandlerAnswer(InFlightJob& job, int status,
                               const std::vector<std::pair<std::string, std::string>>& fields) {
  if (!job.handler || status != 0) return;
  for (const auto& [name, value] : fields)
    if (StrEqualNoCase(name, "jobcard") && !value.empty() && value[0] == '_') return;
  job.final = true;
}
