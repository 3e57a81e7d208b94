// Saving the tables as a JMD file (format: jmd_internal.h; file steps: jmd_save_files.h).
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

#include "jobdb/gdb_query.h"
#include "jobdb/jmd_internal.h"
#include "jobdb/jmd_save_files.h"
#include "port/paths.h"
#include "runtime/log.h"

namespace fs = std::filesystem;

namespace {

JMDSaveFiles g_realFiles;
JMDSaveFiles* g_files = &g_realFiles;

// The text is handed to the file in pieces of about this size.
constexpr std::size_t kPiece = 64 * 1024;

class QueryGuard {
 public:
  explicit QueryGuard(GDBQuery* q) : q_(q) {}
  ~QueryGuard() { GDBQueryStop(q_); }
  QueryGuard(const QueryGuard&) = delete;
  QueryGuard& operator=(const QueryGuard&) = delete;

 private:
  GDBQuery* q_;
};

// Titles, then every row of the kind in the order of its key column's index. Rows whose
// entry was taken out of that index (the console's way of deleting) are left out.
bool WriteKind(int kind, GDBTable* t, const char* fileName, std::string& text, port::AtomicFile& out) {
  const JMDKindInfo& k = JMDKindOf(kind);
  const char tag[3] = {'!', k.tag, '\0'};
  JMDWriteTitles(text, tag);
  GDBQuery* q = GDBQueryStart(t, k.keyColumn, nullptr, false);
  if (!q) return false;
  QueryGuard stop(q);
  std::vector<unsigned char> row(static_cast<std::size_t>(k.rowSize));
  while (std::int32_t n = GDBQueryNext(q)) {
    if (!GDBRowGet(t, n, row.data())) return false;
    std::string field;
    if (!JMDFormatRow(kind, row.data(), text, &field)) {
      MsgReportStr2(-393, fileName, (JMDDescribeRow(kind, row.data()) + ", field " + field).c_str());
      return false;
    }
    text += '\n';
    if (text.size() >= kPiece) {
      if (!g_files->Write(out, text)) return false;
      text.clear();
    }
  }
  // A walk that ended on a failure, not at the end, would leave rows out.
  return !GDBQueryFailed(q);
}

}  // namespace

std::optional<port::FileLock> JMDSaveFiles::Lock(const std::string& lockFile) {
  return port::FileLock::Acquire(lockFile, kJMDLockWaitMs);
}

// The new file keeps the old one's mode and group: a server running as another user still
// reads it.
std::optional<port::AtomicFile> JMDSaveFiles::Create(const std::string& file) { return port::AtomicFile::OpenReplacing(file); }

bool JMDSaveFiles::Write(port::AtomicFile& out, std::string_view text) { return out.Write(text); }

bool JMDSaveFiles::KeepBackup(const std::string& file, const std::string& backup) {
  // The current file gets a second name, so that it stays in place as the JMD until the
  // new file replaces it; only where the file system has no links is it copied.
  std::error_code ec;
  const std::string from = port::MapPath(file), to = port::MapPath(backup);
  if (!fs::exists(from, ec)) return !ec;
  fs::remove(to, ec);
  if (ec) return false;
  fs::create_hard_link(from, to, ec);
  if (!ec) return true;
  ec.clear();
  return fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec) && !ec;
}

bool JMDSaveFiles::Commit(port::AtomicFile& out) { return out.Commit(true); }

JMDSaveFiles* JMDSetSaveFiles(JMDSaveFiles* files) {
  JMDSaveFiles* old = g_files == &g_realFiles ? nullptr : g_files;
  g_files = files ? files : &g_realFiles;
  return old;
}

std::string JMDBackupName(const std::string& fileName) {
  std::size_t sep = fileName.find_last_of("/\\");
  std::size_t dot = fileName.rfind('.');
  if (dot != std::string::npos && (sep == std::string::npos || dot > sep)) return fileName.substr(0, dot) + ".JBK";
  return fileName + ".JBK";
}

bool JMDSave(JMDTables* tables, const char* fileName) {
  if (!tables || !fileName || !*fileName) return false;
  for (GDBTable* t : tables->table)
    if (!t) return false;
  const std::string file = fileName;
  JMDSaveFiles& io = *g_files;
  // A step of the file that fails is named with the system's reason; the JMD stays as it was.
  auto failed = [&](const std::string& what, int error) {
    MsgReportStr2(-394, what.c_str(), std::strerror(error != 0 ? error : EIO));
    return false;
  };
  errno = 0;
  auto lock = io.Lock(file + ".lck");
  if (!lock) {
    // Only a lock that another saver holds is its business; a lock file the disk refuses
    // is a fault of the disk.
    if (errno != 0 && errno != EWOULDBLOCK && errno != EINTR) return failed(file + ".lck", errno);
    MsgReportStr(-390, fileName);
    return false;
  }
  errno = 0;
  auto out = io.Create(file);
  if (!out) return failed(file, errno);
  std::string text = std::string(kJMDHeader) + "\n\n";
  for (int k = 0; k < kJMDKinds; ++k)
    if (!WriteKind(k, tables->table[k], fileName, text, *out)) return out->error() != 0 ? failed(file, out->error()) : false;
  if (!text.empty() && !io.Write(*out, text)) return failed(file, out->error());
  errno = 0;
  // The backup holds what the JMD held: for a JMD that is a symbolic link, the content of
  // the file it points at, which the new text replaces (the link itself stays).
  if (!io.KeepBackup(out->target(), JMDBackupName(file))) return failed(JMDBackupName(file), errno);
  if (!io.Commit(*out)) return failed(file, out->error());
  return true;
}
