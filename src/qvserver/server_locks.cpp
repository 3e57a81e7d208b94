#include "qvserver/server_locks.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <thread>

#include "port/atomic_file.h"
#include "port/registry.h"
#include "qvserver/server_state.h"

namespace {

// How long a server waits for a lock before it takes the holder for a running server. A
// server killed a moment ago holds its locks until its process has ended, and a task it
// was starting (between its fork and its program) holds copies of them a few
// milliseconds more; a running server holds them for good.
constexpr int kLockWaitMs = 2000;

// Where the holder of the collector at dir names itself.
std::string HolderPath(const struct stat& dir) {
  return port::StateDir() + "/qvserver/collector-" + std::to_string(dir.st_dev) + "-" + std::to_string(dir.st_ino) +
         ".holder";
}

// What the holder wrote: one line, printable.
std::string ReadHolder(const std::string& path) {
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
  std::error_code ec;
  std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
  if (auto file = port::AtomicFile::Open(path)) {
    const std::string text = name + " (process " + std::to_string(::getpid()) + ")\n";
    if (file->Write(text)) file->Commit(false);
  }
}

// flock on fd, waiting up to kLockWaitMs for a holder that is ending: true when taken.
bool LockWithin(int fd) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kLockWaitMs);
  for (;;) {
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return true;
    if ((errno != EWOULDBLOCK && errno != EINTR) || std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

}  // namespace

DirectoryLock& DirectoryLock::operator=(DirectoryLock&& o) noexcept {
  if (this != &o) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = o.fd_;
    o.fd_ = -1;
  }
  return *this;
}

DirectoryLock::~DirectoryLock() {
  if (fd_ >= 0) ::close(fd_);
}

bool LockServerName(const std::string& name, const std::string& wake, std::optional<port::FileLock>& lock) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::path(wake).parent_path();
  std::error_code ec;
  if (!dir.empty() && !fs::exists(dir, ec) && fs::create_directories(dir, ec)) ::chmod(dir.c_str(), 0750);
  const std::string path = (dir / (name + ".lock")).string();
  lock.reset();
  errno = 0;
  if (std::optional<port::FileLock> held = port::FileLock::Acquire(path, kLockWaitMs)) {
    lock.emplace(std::move(*held));
  } else if (errno == EWOULDBLOCK) {
    Report(-342, name, path);
    return false;
  } else {
    Report(-346, path, std::strerror(errno));
    return false;
  }
  // No server of the name runs: a socket there is what a server that ended left.
  struct stat st;
  if (::lstat(wake.c_str(), &st) == 0 && S_ISSOCK(st.st_mode)) ::unlink(wake.c_str());
  return true;
}

bool LockCollector(const std::string& dir, const std::string& name, DirectoryLock& lock) {
  int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  struct stat st;
  if (fd < 0 || ::fstat(fd, &st) != 0) {
    Report(-346, dir, std::strerror(errno));
    if (fd >= 0) ::close(fd);
    return false;
  }
  DirectoryLock held(fd);
  const std::string holder = HolderPath(st);
  if (!LockWithin(fd)) {
    if (errno != EWOULDBLOCK && errno != EINTR) {
      Report(-346, dir, std::strerror(errno));
      return false;
    }
    const std::string who = ReadHolder(holder);
    Report(-345, dir, who.empty() ? "a server" : who);
    return false;
  }
  lock = std::move(held);
  WriteHolder(holder, name);
  return true;
}
