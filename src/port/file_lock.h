// Advisory whole-file locks between processes (flock): a lock file is opened, made when
// missing, and locked exclusively; the lock goes with the object, or with the process when
// it ends in any way. Programs that agree on the lock file's name take turns; others are
// not held up.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace port {

class FileLock {
 public:
  // Takes the lock on the file at path, waiting up to waitMs milliseconds for another
  // holder to let go (0: one try). Nothing when the file cannot be opened (errno from the
  // open) or the lock was not had in time (errno EWOULDBLOCK).
  static std::optional<FileLock> Acquire(std::string_view path, int waitMs);

  FileLock(FileLock&& o) noexcept : fd_(o.fd_) { o.fd_ = -1; }
  FileLock& operator=(FileLock&&) = delete;
  FileLock(const FileLock&) = delete;
  ~FileLock();  // lets go of the lock; the lock file stays

 private:
  explicit FileLock(int fd) : fd_(fd) {}
  int fd_ = -1;
};

}  // namespace port
