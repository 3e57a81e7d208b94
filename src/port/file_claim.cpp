#include "port/file_claim.h"

#include <errno.h>
#include <fcntl.h>
#include <linux/capability.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <fstream>

namespace port {

WriterState OpenFileWriterState(int fd) {
  if (fd < 0) return WriterState::kUnknown;
  if (::fcntl(fd, F_SETLEASE, F_RDLCK) == 0) {
    ::fcntl(fd, F_SETLEASE, F_UNLCK);
    return WriterState::kNone;
  }
  return errno == EAGAIN ? WriterState::kWriting : WriterState::kUnknown;
}

bool CanLeaseOthersFiles() {
  // The effective set (hexadecimal, bit n capability n) in the process's status.
  std::ifstream in("/proc/self/status");
  for (std::string line; std::getline(in, line);)
    if (line.rfind("CapEff:", 0) == 0) {
      const unsigned long long eff = std::strtoull(line.c_str() + 7, nullptr, 16);
      return (eff >> CAP_LEASE) & 1;
    }
  return false;
}

WriterProbe::WriterProbe(const std::string& path) {
  // Never through a link, nor held in the open of a pipe.
  fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY);
  state_ = OpenFileWriterState(fd_);
}

WriterProbe::~WriterProbe() {
  if (fd_ >= 0) ::close(fd_);
}

std::optional<std::string> WriterProbe::Head(std::size_t max) const { return ReadFileHead(fd_, max); }

std::optional<std::string> ReadFileHead(int fd, std::size_t max) {
  if (fd < 0) {
    errno = EBADF;
    return std::nullopt;
  }
  std::string bytes(max, '\0');
  std::size_t got = 0;
  while (got < max) {
    const ssize_t n = ::pread(fd, bytes.data() + got, max - got, static_cast<off_t>(got));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return std::nullopt;
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  bytes.resize(got);
  return bytes;
}

WriterState FileWriterState(const std::string& path) { return WriterProbe(path).state(); }

long FileAgeSeconds(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return -1;
  std::time_t now = std::time(nullptr);
  return now >= st.st_mtime ? static_cast<long>(now - st.st_mtime) : 0;
}

int RenameNoReplace(const std::string& from, const std::string& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return errno;
  // A file system without the no-replace rename: a hard link fails when the name exists.
  if (::link(from.c_str(), to.c_str()) != 0) return errno;
  ::unlink(from.c_str());
  return 0;
}

}  // namespace port

namespace port {
bool SyncFile(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  bool ok = ::fsync(fd) == 0;
  ::close(fd);
  return ok;
}
}  // namespace port
