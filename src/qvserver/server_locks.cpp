#include "qvserver/server_locks.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "qvserver/server_state.h"
#include "runtime/pathutil.h"

namespace {

// How long a server waits for a lock before it takes the holder for a running server. A
// server killed a moment ago holds its locks until its process has ended, and a task it
// was starting (between its fork and its program) holds copies of them a few
// milliseconds more; a running server holds them for good.
constexpr int kLockWaitMs = 2000;

// What the holder wrote into its lock file: one line, printable.
std::string Holder(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) return {};
  char buffer[160];
  ssize_t n = ::read(fd, buffer, sizeof buffer);
  ::close(fd);
  std::string text;
  for (ssize_t i = 0; i < n && buffer[i] != '\n'; ++i)
    text += static_cast<unsigned char>(buffer[i]) < 0x20 ? '?' : buffer[i];
  return text;
}

void WriteHolder(const std::string& path, const std::string& name) {
  // A description of its own: closing it lets go of nothing (flock locks belong to the
  // description that took them).
  int fd = ::open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return;
  const std::string text = name + " (process " + std::to_string(::getpid()) + ")\n";
  [[maybe_unused]] ssize_t n = ::write(fd, text.data(), text.size());
  ::close(fd);
}

// The lock at path; false after 346 when its file cannot be opened, and with lock empty
// when another holds it.
bool Take(const std::string& path, std::optional<port::FileLock>& lock) {
  lock.reset();
  errno = 0;
  if (std::optional<port::FileLock> held = port::FileLock::Acquire(path, kLockWaitMs)) {
    lock.emplace(std::move(*held));
    return true;
  }
  if (errno == EWOULDBLOCK) return true;
  Report(-346, path, std::strerror(errno));
  return false;
}

}  // namespace

bool LockServerName(const std::string& name, const std::string& wake, std::optional<port::FileLock>& lock) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::path(wake).parent_path();
  std::error_code ec;
  if (!dir.empty() && !fs::exists(dir, ec) && fs::create_directories(dir, ec)) ::chmod(dir.c_str(), 0750);
  const std::string path = (dir / (name + ".lock")).string();
  if (!Take(path, lock)) return false;
  if (!lock) {
    Report(-342, name, path);
    return false;
  }
  // No server of the name runs: a socket there is what a server that ended left.
  struct stat st;
  if (::lstat(wake.c_str(), &st) == 0 && S_ISSOCK(st.st_mode)) ::unlink(wake.c_str());
  return true;
}

bool LockCollector(const std::string& dir, const std::string& name, std::optional<port::FileLock>& lock) {
  std::string path = dir.empty() ? std::string(kCollectorLockFile) : dir;
  if (!dir.empty()) {
    if (!PathIsSeparator(path.back())) path += kPathSeparator;
    path += kCollectorLockFile;
  }
  if (!Take(path, lock)) return false;
  if (!lock) {
    const std::string holder = Holder(path);
    Report(-345, path, holder.empty() ? "a server" : holder);
    return false;
  }
  WriteHolder(path, name);
  return true;
}
