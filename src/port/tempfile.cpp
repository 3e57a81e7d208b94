#include "port/tempfile.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/random.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "port/paths.h"

namespace port {

std::string TempDirectory() {
  if (const char* t = std::getenv("TMPDIR"); t && *t) return t;
  return "/tmp";
}

namespace {

// The directory a temporary file goes to, with its separator: "" is the system's.
std::string TempBase(std::string_view dir) {
  std::string base = dir.empty() ? TempDirectory() : MapPath(dir);
  if (!base.empty() && base.back() != '/') base += '/';
  return base;
}

// The name that reaches the file an open descriptor holds.
std::string SelfLink(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

}  // namespace

std::string TempFilePattern(std::string_view dir, std::string_view prefix) {
  return TempBase(dir) + std::string(prefix) + "XXXXXX";
}

std::optional<TempFile> TempFile::Create(std::string_view dir, std::string_view prefix,
                                         std::string_view suffix) {
  std::string name = TempFilePattern(dir, prefix) + std::string(suffix);
  int fd = mkstemps(name.data(), static_cast<int>(suffix.size()));
  if (fd < 0) return std::nullopt;
  return TempFile(fd, std::move(name));
}

std::optional<TempFile> TempFile::CreateUnnamed(std::string_view dir, std::string_view prefix) {
  const std::string base = TempBase(dir);
  int fd = ::open(base.c_str(), O_TMPFILE | O_RDWR, 0600);
  if (fd < 0) return std::nullopt;
  TempFile file(fd, std::string());
  file.pattern_ = base + std::string(prefix);
  return file;
}

std::string TempFile::SelfPath() const { return SelfLink(fd_); }

bool TempFile::Link() {
  if (pattern_.empty()) return true;
  // The name is taken as mkstemp would take it: six letters or digits, tried until one is
  // free; linkat never replaces a file that holds the name.
  static constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  const std::string self = SelfLink(fd_);
  for (int tries = 0; tries < 1000; ++tries) {
    unsigned char random[6];
    if (::getrandom(random, sizeof random, 0) != static_cast<ssize_t>(sizeof random)) return false;
    std::string name = pattern_;
    for (unsigned char r : random) name += kLetters[r % (sizeof kLetters - 1)];
    if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
      path_ = std::move(name);
      pattern_.clear();
      return true;
    }
    if (errno != EEXIST) return false;
  }
  errno = EEXIST;
  return false;
}

bool TempFile::LinkAs(const std::string& target) {
  if (!pattern_.empty()) {
    const std::string self = SelfLink(fd_);
    if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, target.c_str(), AT_SYMLINK_FOLLOW) != 0) return false;
    pattern_.clear();
  } else {
    if (::link(path_.c_str(), target.c_str()) != 0) return false;
    // The temporary name is free now; the file stays under the new one.
    ::unlink(path_.c_str());
  }
  path_ = target;
  return true;
}

TempFile::TempFile(TempFile&& o) noexcept
    : fd_(o.fd_), path_(std::move(o.path_)), pattern_(std::move(o.pattern_)), keep_(o.keep_) {
  o.fd_ = -1;
  o.keep_ = true;
}

TempFile::~TempFile() {
  if (fd_ >= 0) ::close(fd_);
  if (!keep_ && !path_.empty()) ::unlink(path_.c_str());
}

std::string TempFile::Keep() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  keep_ = true;
  return path_;
}

bool TempFile::Write(std::string_view data) {
  while (!data.empty()) {
    const ssize_t n = ::write(fd_, data.data(), data.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = ENOSPC;
      return false;
    }
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

bool TempFile::Unlink() {
  if (path_.empty() || ::unlink(path_.c_str()) != 0) return false;
  // The name is free now: another file may take it, and must not be removed for this one.
  keep_ = true;
  return true;
}

}  // namespace port
