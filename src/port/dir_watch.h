// Directory change notification: one inotify instance watching any number of directories
// for names that appear, vanish, are closed after writing or get new attributes (touch
// setting both times; a write, or a new last-write time alone, is not reported). A producer that keeps a file open is passed over by the job server;
// the close of that file (IN_CLOSE_WRITE) is what brings the server back to take it.
//
// A wake says "look again". The names the events carry let a caller that keeps its own
// listing bring it up to date without reading the directory again; when the system has
// dropped events (its queue overflowed) only a new listing can tell what changed.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace port {

// One name that changed in a watched directory.
struct DirChange {
  int watch = 0;      // the watch number Add() gave
  std::string name;   // the entry's name in that directory
  bool gone = false;  // deleted or moved away; else it appeared, was closed after writing
                      // or got new attributes
  bool written = false;      // only written to (watches that follow writes, below)
  bool closedWrite = false;  // closed by a writer
  std::uint32_t cookie = 0;  // pairs a name moved away with the one it became (0: no move)
};

class DirWatch {
 public:
  // Nothing when the system gives no notification instance.
  static std::optional<DirWatch> Create();
  DirWatch(DirWatch&& o) noexcept;
  DirWatch& operator=(DirWatch&&) = delete;
  DirWatch(const DirWatch&) = delete;
  DirWatch& operator=(const DirWatch&) = delete;
  ~DirWatch();

  // Starts watching the directory (no subdirectories); the watch number, or -1. With
  // writes, every write to a file in it is reported too (DirChange::written).
  int Add(const std::string& dir, bool writes = false);
  // Reads every pending event without waiting. Gives a bit mask of the watches that
  // reported something: bit 0 for the first watch added, bit 1 for the second, ...; all
  // bits when events were lost. The changes are kept for TakeChanges().
  unsigned Drain();
  // The changes drained since the last call, in the order they happened; lost is set when
  // events were dropped in that time (the changes are then incomplete).
  std::vector<DirChange> TakeChanges(bool& lost);
  // Readable while events are pending.
  int fd() const { return fd_; }

 private:
  explicit DirWatch(int fd) : fd_(fd) {}
  int fd_ = -1;
  int watches_[8] = {-1, -1, -1, -1, -1, -1, -1, -1};
  int count_ = 0;
  std::vector<DirChange> changes_;
  bool lost_ = false;
};

}  // namespace port
