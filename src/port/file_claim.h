// Taking over files that another process produced: is the producer done with it, and
// putting a finished file under a name without replacing one that exists.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace port {

enum class WriterState { kNone, kWriting, kUnknown };

// Whether some process holds the file open for writing. Asked through a read lease, which
// the system refuses while any writer has the file open; where leases cannot be had (not
// the file's owner, a file system without them) the answer is kUnknown and the caller
// falls back on the file's age.
WriterState FileWriterState(const std::string& path);
// The same for a file opened for reading (fd): the lease is asked on that very file.
WriterState OpenFileWriterState(int fd);
// Whether this process may take a lease on files of other owners (CAP_LEASE in effect):
// without it, the answer for them is always kUnknown.
bool CanLeaseOthersFiles();

// FileWriterState for a caller that reads the file's first bytes next: they are read
// through the descriptor that asked about the writer, one open instead of two. The
// descriptor is closed with the probe.
class WriterProbe {
 public:
  explicit WriterProbe(const std::string& path);
  WriterProbe(const WriterProbe&) = delete;
  WriterProbe& operator=(const WriterProbe&) = delete;
  ~WriterProbe();

  WriterState state() const { return state_; }
  // False when the file could not be opened (its state is kUnknown then).
  bool opened() const { return fd_ >= 0; }
  // Up to max bytes from the file's start; nothing, with errno set, when it is not open or
  // the read failed.
  std::optional<std::string> Head(std::size_t max) const;

 private:
  int fd_ = -1;
  WriterState state_ = WriterState::kUnknown;
};
// Up to max bytes from the start of the open file fd (read with pread, so its offset stays);
// nothing, with errno set, when fd is not open or the read failed.
std::optional<std::string> ReadFileHead(int fd, std::size_t max);
// Seconds since the file was last written, or -1 when it cannot be told.
long FileAgeSeconds(const std::string& path);

// Renames from to to only when to does not exist: 0, or the errno value (EEXIST when the
// name is taken).
int RenameNoReplace(const std::string& from, const std::string& to);

}  // namespace port

namespace port {
// Flushes the file's data to the disk (fsync): a spool file that is announced must
// survive a crash. False when it cannot be opened or synced.
bool SyncFile(const std::string& path);
}  // namespace port
