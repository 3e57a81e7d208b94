// A process's own directory in the temporary directory, "<TMPDIR>/<prefix>XXXXXX", for the
// temporary files of a run that may be killed and so cannot remove them itself. The
// directory holds a lock file (".lock") that stays locked (flock) while the directory is in
// use: by its maker, and by a child that is handed the lock's descriptor. A directory of the
// prefix whose lock can be taken was left by a run that ended without removing it and is
// removed by the next one (RemoveLeftovers); one still locked is left alone.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace port {

class LockedTempDir {
 public:
  // A new directory "<base>/<prefix>XXXXXX" ("" base: the system's temporary directory),
  // locked; nothing (errno set) when it cannot be made.
  static std::optional<LockedTempDir> Create(std::string_view base, std::string_view prefix);
  // Removes every "<base>/<prefix>*" directory whose lock nobody holds: how many.
  static int RemoveLeftovers(std::string_view base, std::string_view prefix);

  LockedTempDir(LockedTempDir&& o) noexcept : path_(std::move(o.path_)), fd_(o.fd_) { o.fd_ = -1; }
  LockedTempDir& operator=(LockedTempDir&&) = delete;
  LockedTempDir(const LockedTempDir&) = delete;
  // Lets go of the lock and removes the directory with all in it, unless a child still
  // holds the lock (it then goes at the next RemoveLeftovers after the child has ended).
  ~LockedTempDir();

  const std::string& path() const { return path_; }
  // The lock's descriptor (close-on-exec), for a child to be handed so that the directory
  // stays while the child runs.
  int lockFd() const { return fd_; }

 private:
  LockedTempDir(std::string path, int fd) : path_(std::move(path)), fd_(fd) {}
  std::string path_;
  int fd_ = -1;
};

}  // namespace port
