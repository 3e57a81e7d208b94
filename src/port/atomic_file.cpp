#include "port/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "port/paths.h"

namespace port {

std::optional<AtomicFile> AtomicFile::Open(std::string_view path) {
  std::string target = MapPath(path);
  std::filesystem::path p(target);
  std::string dir = p.has_parent_path() ? p.parent_path().string() : std::string(".");
  auto tmp = TempFile::Create(dir, "." + p.filename().string() + ".");
  if (!tmp) return std::nullopt;
  // mkstemp gives 0600; a file others read gets the usual mode under the umask.
  mode_t mask = ::umask(0);
  ::umask(mask);
  ::fchmod(tmp->fd(), 0666 & ~mask);
  return AtomicFile(std::move(target), std::move(*tmp));
}

bool AtomicFile::Write(std::string_view data) {
  while (!failed_ && !data.empty()) {
    ssize_t n = ::write(tmp_.fd(), data.data(), data.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      Fail(n < 0 ? errno : ENOSPC);
      break;
    }
    data.remove_prefix(static_cast<size_t>(n));
  }
  return !failed_;
}

void AtomicFile::Fail(int error) {
  if (!failed_) error_ = error != 0 ? error : EIO;
  failed_ = true;
}

bool AtomicFile::WriteAt(std::uint64_t offset, std::string_view data) {
  while (!failed_ && !data.empty()) {
    ssize_t n = ::pwrite(tmp_.fd(), data.data(), data.size(), static_cast<off_t>(offset));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      Fail(n < 0 ? errno : ENOSPC);
      break;
    }
    data.remove_prefix(static_cast<size_t>(n));
    offset += static_cast<std::uint64_t>(n);
  }
  return !failed_;
}

bool AtomicFile::Commit(bool durable) {
  if (failed_) return false;
  // A failed flush or rename leaves the temporary file to the destructor, which removes it.
  if (durable && ::fsync(tmp_.fd()) != 0) {
    Fail(errno);
    return false;
  }
  if (::rename(tmp_.path().c_str(), target_.c_str()) != 0) {
    Fail(errno);
    return false;
  }
  tmp_.Keep();
  if (durable) {
    std::filesystem::path p(target_);
    std::string dir = p.has_parent_path() ? p.parent_path().string() : std::string(".");
    int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY);
    if (dfd >= 0) {
      ::fsync(dfd);
      ::close(dfd);
    }
  }
  return true;
}

}  // namespace port
