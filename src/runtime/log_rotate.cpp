/*
 * Moves a log that has outgrown its size limit to a backup name, first shifting older backups one
 * name along so that the oldest drops out. LogRotateOwn takes the log's name from the log state
 * and the limit and count from the INI settings, then leaves the moves to LogRotate.
 */
#include "runtime/log_rotate.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <cstdint>
#include <optional>

#include "port/file.h"
#include "port/kept_file.h"
#include "port/paths.h"
#include "runtime/log.h"
#include "runtime/pathutil.h"
#include "runtime/profile.h"

std::vector<std::string> LogGenerationNames(const std::string& backup, int count) {
  // More generations than a directory would sensibly hold are taken as that many.
  constexpr int kMaxGenerations = 999;
  // A count of 0 or less still gives one name; 3 gives backup, backup.1 and backup.2, newest
  // first.
  count = std::clamp(count, 1, kMaxGenerations);
  std::vector<std::string> names{backup};
  for (int i = 1; i < count; ++i) names.push_back(backup + "." + std::to_string(i));
  return names;
}

std::string LogBackupNameOf(const std::string& log) {
  std::string backup = log;
  PathRemoveExtension(backup);
  return backup + ".bak";
}

LogRotation LogRotate(const std::string& log, long limit, const std::vector<std::string>& generations, int tries,
                      int& error) {
  error = 0;
  if (limit < 1 || generations.empty()) return LogRotation::kNotDue;
  // The size alone, without opening the log.
  const std::optional<std::uint64_t> size = port::SizeOfFile(port::MapPath(log));
  // A log of exactly limit bytes stays, as does one whose size cannot be had.
  if (!size || *size <= static_cast<std::uint64_t>(limit)) return LogRotation::kNotDue;
  // Runs from the oldest name down, so that each name is vacated before the next newer backup
  // takes it.
  for (std::size_t i = generations.size() - 1; i > 0; --i)
    if (port::FileExists(generations[i - 1])) {
      port::RemoveFile(generations[i]);
      port::MoveFile(generations[i - 1], generations[i]);
    }
  bool moved = false;
  for (int i = 0; i < std::max(tries, 1) && !moved; ++i) {
    port::RemoveFile(generations.front());
    errno = 0;
    moved = port::MoveFile(log, generations.front());
    // Set after a successful move too, hence the reset below the loop; EIO keeps a failure from
    // reporting 0.
    error = errno != 0 ? errno : EIO;
  }
  if (!moved) return LogRotation::kFailed;
  error = 0;
  LogReopen();  // this program's log, when it was this one, is the backup now
  return LogRotation::kRotated;
}

namespace {

// [Options] key when not empty, else [Vorlane] key, else the default.
long OwnSetting(const char* key, long def) {
  std::string v = ProfileGetString("Options", key, "", 261);
  if (v.empty()) v = ProfileGetString("Vorlane", key, "", 261);
  // Text that is no number reads as 0: as LogFileSize that turns rotation off, as LogFileCount it
  // leaves one backup.
  return v.empty() ? def : std::atol(v.c_str());
}

}  // namespace

void LogRotateOwn() {
  const std::string log = LogGetState().logFile;
  if (log.empty() || LogGetState().stream != LogStream::kNone) return;
  constexpr int kTries = 3;
  const std::vector<std::string> generations =
      LogGenerationNames(LogBackupNameOf(log), static_cast<int>(OwnSetting("LogFileCount", 5)));
  int error = 0;
  if (LogRotate(log, OwnSetting("LogFileSize", 100000), generations, kTries, error) == LogRotation::kFailed)
    LogWrite("The log " + log + " cannot be moved to " + generations.front() + ": " + std::strerror(error));
}
