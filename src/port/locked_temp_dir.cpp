#include "port/locked_temp_dir.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>

#include "port/tempfile.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kLockName = ".lock";
constexpr const char* kNewMark = ".new-";

// Removes dir when its lock can be taken: true when it went.
bool RemoveIfUnlocked(const fs::path& dir) {
  const int fd = ::open((dir / kLockName).c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return false;
  bool removed = false;
  if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
    std::error_code ec;
    fs::remove_all(dir, ec);
    removed = !ec;
  }
  ::close(fd);
  return removed;
}

std::string Base(std::string_view base) { return base.empty() ? port::TempDirectory() : std::string(base); }

}  // namespace

namespace port {

std::optional<LockedTempDir> LockedTempDir::Create(std::string_view base, std::string_view prefix) {
  const std::string dir = Base(base);
  // Made under a name no sweep of the prefix removes, locked, then given its name.
  std::string pattern = (fs::path(dir) / (kNewMark + std::string(prefix) + "XXXXXX")).string();
  if (!::mkdtemp(pattern.data())) return std::nullopt;
  const std::string made = fs::path(pattern).filename().string();
  const std::string named = (fs::path(dir) / made.substr(std::char_traits<char>::length(kNewMark))).string();
  const int fd = ::open((fs::path(pattern) / kLockName).c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0 || ::flock(fd, LOCK_EX) != 0 || ::rename(pattern.c_str(), named.c_str()) != 0) {
    const int error = errno;
    if (fd >= 0) ::close(fd);
    std::error_code ec;
    fs::remove_all(pattern, ec);
    errno = error;
    return std::nullopt;
  }
  return LockedTempDir(named, fd);
}

int LockedTempDir::RemoveLeftovers(std::string_view base, std::string_view prefix) {
  int removed = 0;
  std::error_code ec;
  const std::string made = kNewMark + std::string(prefix);
  for (const auto& entry : fs::directory_iterator(Base(base), ec)) {
    const std::string name = entry.path().filename().string();
    const bool named = name.rfind(prefix, 0) == 0, unnamed = name.rfind(made, 0) == 0;
    if ((!named && !unnamed) || entry.is_symlink(ec) || !entry.is_directory(ec)) continue;
    if (RemoveIfUnlocked(entry.path())) {
      ++removed;
    } else if (unnamed) {
      // One whose maker ended before it made the lock file is empty; one being made now
      // that loses it here is not made (Create fails), nothing else is lost.
      std::error_code removing;
      if (fs::remove(entry.path(), removing)) ++removed;
    }
  }
  return removed;
}

LockedTempDir::~LockedTempDir() {
  if (fd_ < 0) return;
  ::close(fd_);
  RemoveIfUnlocked(path_);
}

}  // namespace port
