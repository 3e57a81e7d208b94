#include "qvserver/collector_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

#include "port/file_claim.h"
#include "port/paths.h"

CollectorFile::CollectorFile(const std::string& path) {
  // Non-blocking, so that a pipe planted under the name cannot hold the server in open().
  fd_ = ::open(port::MapPath(path).c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
  if (fd_ < 0) {
    if (errno == ELOOP) refusal_ = "it is a symbolic link";
    return;
  }
  struct stat st {};
  if (::fstat(fd_, &st) != 0) {
    refusal_ = "it cannot be examined";
  } else if (!S_ISREG(st.st_mode)) {
    refusal_ = "it is not a regular file";
  } else if (st.st_nlink != 1) {
    // Who made the second name cannot be told: a link to a file of another user, the
    // service's or root's, is refused, so every one is.
    refusal_ = "it is a hard link (the file has " + std::to_string(st.st_nlink) + " names)";
  }
  if (!refusal_.empty()) {
    ::close(fd_);
    fd_ = -1;
  }
}

CollectorFile::~CollectorFile() {
  if (fd_ >= 0) ::close(fd_);
}

std::optional<std::string> CollectorFile::Head(std::size_t max) const { return port::ReadFileHead(fd_, max); }

