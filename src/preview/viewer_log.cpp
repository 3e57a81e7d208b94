/*
 * Writes time-stamped lines to a log of limited size, with one mutex held through opening, writing
 * and starting over. Open empties the file and resets the byte count that WriteLocked checks
 * before each line. While no file is open, lines are dropped.
 */
#include "preview/viewer_log.h"

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>

#include "port/clock.h"

namespace preview {

ViewerLog::~ViewerLog() {
  if (file_) std::fclose(file_);
}

bool ViewerLog::Open(const std::string& path) {
  std::lock_guard lock(mutex_);
  if (file_) std::fclose(file_);
  path_ = path;
  bytes_ = 0;
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
  file_ = fd >= 0 ? ::fdopen(fd, "w") : nullptr;
  // When fdopen fails the descriptor is still ours to close.
  if (fd >= 0 && !file_) ::close(fd);
  return file_ != nullptr;
}

void ViewerLog::Write(const std::string& text) {
  std::lock_guard lock(mutex_);
  WriteLocked(text);
}

void ViewerLog::WriteLocked(const std::string& text) {
  if (!file_) return;
  // The test comes before the line is added: at 99,990 bytes a 50-byte line still goes in, and the
  // next write starts the file over.
  if (bytes_ > kViewerLogLimit) {
    const std::string backup = std::filesystem::path(path_).replace_extension(".Bak").string();
    std::string notice = "Log file reached maximum size.  Saving to " + backup + ".\n";
    // Must be reset before the call below, which would otherwise enter this branch again without
    // end.
    bytes_ = 0;
    WriteLocked(notice);
    std::fclose(file_);
    file_ = nullptr;
    std::error_code ec;
    std::filesystem::copy_file(path_, backup, std::filesystem::copy_options::overwrite_existing, ec);
    const int fd = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    file_ = fd >= 0 ? ::fdopen(fd, "w") : nullptr;
    if (!file_) return;
  }
  const std::tm t = port::LocalTime(port::Now());
  char stamp[64];
  std::snprintf(stamp, sizeof stamp, "%.4d%.2d%.2d %.2d:%.2d:%.2d View Manager: ", t.tm_year + 1900, t.tm_mon + 1,
                t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec);
  const std::string line = stamp + text;
  std::fwrite(line.data(), 1, line.size(), file_);
  std::fflush(file_);
  bytes_ += line.size();
}

}  // namespace preview
