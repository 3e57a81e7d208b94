// Directory change notification: one inotify instance watching any number of directories
// for names that appear, vanish or are closed after writing. A producer that keeps a file
// open is passed over by the job server; the close of that file (IN_CLOSE_WRITE) is what
// brings the server back to take it. Events are not kept: a wake only says "look again",
// and the caller rescans the directory, so lost or merged events cost nothing.
#pragma once

#include <optional>
#include <string>

namespace port {

class DirWatch {
 public:
  // Nothing when the system gives no notification instance.
  static std::optional<DirWatch> Create();
  DirWatch(DirWatch&& o) noexcept : fd_(o.fd_) { o.fd_ = -1; }
  DirWatch& operator=(DirWatch&&) = delete;
  DirWatch(const DirWatch&) = delete;
  DirWatch& operator=(const DirWatch&) = delete;
  ~DirWatch();

  // Starts watching the directory (no subdirectories); the watch number, or -1.
  int Add(const std::string& dir);
  // Reads every pending event without waiting. Gives a bit mask of the watches that
  // reported something: bit 0 for the first watch added, bit 1 for the second, ...
  unsigned Drain();
  // Readable while events are pending.
  int fd() const { return fd_; }

 private:
  explicit DirWatch(int fd) : fd_(fd) {}
  int fd_ = -1;
  int watches_[8] = {-1, -1, -1, -1, -1, -1, -1, -1};
  int count_ = 0;
};

}  // namespace port
