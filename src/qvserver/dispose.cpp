// Disposal of a processed file: a failed job moves the file and its companions to the
// error directory, with a report "<name>.err" (the job's message, then the log lines the
// job wrote), and runs the error job; a successful one deletes them, or moves them to the
// backup directory. Disposal must work: when it fails the server stops, so that no file
// is processed twice.
//
//   error report layout
//   line 1        SpawnMessage (may be empty)
//   then          the server log from its size at the start of the job to its end
#include <cerrno>
#include <cstring>

#include "jobdb/wildcard.h"
#include "port/atomic_file.h"
#include "port/file.h"
#include "port/sleep.h"
#include "qvserver/server.h"
#include "qvserver/server_state.h"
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

void WriteErrorReport(const std::string& name, long startSize) {
  std::string message = ParamGet("SpawnMessage");
  std::string log = ParamGet("LogFile");
  std::optional<std::string> text;
  bool haveLog = startSize >= 0 && !log.empty() && !StrEqualNoCase(log, "stdout") && port::FileExists(log);
  if (haveLog) {
    // The log is ours; a brief failure to open it is waited out, a lasting one is not.
    for (int i = 0; i < kLogOpenTries && !(text = port::ReadWholeFile(log)); ++i) port::SleepSeconds(2);
  }
  if (!text && message.empty()) return;
  std::string report = ParamGet("ErrorPath");
  std::string base = CutAtSemicolon(name);
  ReplaceExtension(base, "err");
  report += base;
  auto out = port::AtomicFile::Open(report);
  if (!out) {
    Report(-364, report);
    return;
  }
  out->Write(message + "\n");
  if (text) {
    if (static_cast<std::size_t>(startSize) <= text->size())
      out->Write(std::string_view(*text).substr(static_cast<std::size_t>(startSize)));
    else
      Report(-365, log);
  }
  if (!out->Commit(true)) Report(-364, report);
}

}  // namespace

bool MoveMatchingFiles(const std::string& pattern, DirListing& listing, const std::string& from,
                       const std::string& to) {
  bool ok = true;
  for (const std::string& name : listing.Names()) {
    if (!WildcardCompare(pattern.c_str(), name.c_str(), false)) continue;
    std::string src = Cut(from + name, 260), dst = to + name;
    if (!port::MoveFile(src, dst)) {
      Report(-373, src, dst);
      ok = false;
    }
  }
  return ok;
}

bool PostJobFiles(const std::string& name, DirListing& listing, long startSize) {
  ServerState& s = Server();
  const std::string dir = ParamGet("DataPath");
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
  if (ParamIsYes("TaskFailed")) {
    if (!MoveMatchingFiles(pattern, listing, dir, ParamGet("ErrorPath"))) return false;
    WriteErrorReport(name, startSize);
    ParamSet("JobCard", "^job -axxQvError \"-z" + ParamGet("JobPrinterName") + "\"");
    s.cardFromOutside = false;
    bool allowed = s.controlAllowed;
    s.controlAllowed = false;
    bool ok = ProcessJobCard();
    s.controlAllowed = allowed;
    if (!ok) return false;
  } else if (!ParamIsYes("BackupFiles")) {
    for (const std::string& n : listing.Names()) {
      if (!WildcardCompare(pattern.c_str(), n.c_str(), false)) continue;
      std::string path = dir + n;
      if (!port::RemoveFile(path)) {
        Report(-372, path, std::strerror(errno));
        return false;
      }
    }
  } else if (!MoveMatchingFiles(pattern, listing, dir, ParamGet("BackupPath"))) {
    return false;
  }
  if (NVList* temp = s.tempFiles.get()) {
    for (const NVNode& n : temp->entries) port::RemoveFile(n.name);
    NVListFree(temp);
  }
  // A file left in place would be taken again on the next pass.
  if (port::FileExists(dir + name)) {
    Report(-372, dir + name, "the file is still in the directory after disposal");
    return false;
  }
  RotateServerLog();
  return true;
}

long LogCurrentSize() {
  std::string log = ParamGet("LogFile");
  if (log.empty() || StrEqualNoCase(log, "stdout") || StrEqualNoCase(log, "stderr")) return -1;
  port::File f = port::File::Open(log, "r");
  if (!f) return -1;
  if (std::fseek(f.get(), 0, SEEK_END) != 0) {
    Report(-365, log);
    return -1;
  }
  return std::ftell(f.get());
}

void RotateServerLog() {
  std::string log = ParamGet("LogFile");
  if (log.empty() || StrEqualNoCase(log, "stdout") || StrEqualNoCase(log, "stderr")) return;
  long limit = ParamInt("LogFileSize");
  if (limit < 1 || !port::FileExists(log)) return;
  long size = 0;
  {
    port::File f = port::File::Open(log, "r");
    if (!f || std::fseek(f.get(), 0, SEEK_END) != 0) return;
    size = std::ftell(f.get());
  }
  if (size <= limit) return;
  std::string backup = ParamGet("LogBackupName");
  bool moved = false;
  for (int i = 0; i < kTries && !moved; ++i) {
    port::RemoveFile(backup);
    moved = port::MoveFile(log, backup);
  }
  if (!moved) {
    Report(-373, log, backup);
    return;
  }
  for (int i = 0; i < kTries; ++i) {
    port::File f = port::File::Open(log, "w");
    if (f) return;
  }
  std::string errFile = PathGetDirectory(log) + "ServerLog.err";
  if (port::File f = port::File::Open(errFile, "w"))
    f.Write("Unable to open log file " + log + ".  Error " + std::to_string(errno) + "\n");
}
