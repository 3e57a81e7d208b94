/*
 * Connects, listens, accepts and moves bytes over Unix domain stream sockets, with a time limit on
 * each waiting call. The descriptors are non-blocking: a call tries its system call first and
 * waits in PollOne only when that gives EAGAIN, then tries again. The deadline is fixed once at
 * the start of a call, so retries and interruptions do not extend it. Connect and Listen share
 * MakeAddress and TryConnect, which Listen uses to probe whether an existing socket file is still
 * served.
 */
#include "port/local_socket.h"

#include "port/deadline.h"

#include <errno.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <thread>

namespace port {

namespace {


// Fills addr from path, or returns false with error set. On Linux sun_path has 108 bytes, so a
// path of 107 fits and one of 108 does not.
bool MakeAddress(const std::string& path, sockaddr_un& addr, int& error) {
  std::memset(&addr, 0, sizeof addr);
  addr.sun_family = AF_UNIX;
  // sun_path holds the name and its NUL.
  if (path.empty() || path.size() >= sizeof addr.sun_path) {
    error = path.empty() ? ENOENT : ENAMETOOLONG;
    return false;
  }
  // The NUL is not copied; the memset above has already put it there.
  std::memcpy(addr.sun_path, path.data(), path.size());
  return true;
}

// One connection attempt: the descriptor, or -1 with error set.
int TryConnect(const sockaddr_un& addr, int& error) {
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) {
    error = errno;
    return -1;
  }
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0) return fd;
  // Saved before close, which may change errno.
  error = errno;
  ::close(fd);
  return -1;
}

// Waits for events on fd; 1 ready, 0 timed out, -1 failed (error set).
int PollOne(int fd, short events, int timeoutMs, SteadyClock::time_point deadline, int& error) {
  for (;;) {
    pollfd p{fd, events, 0};
    int r = ::poll(&p, 1, Remaining(timeoutMs, deadline));
    // Errors and hang-ups count as ready too; the caller's next system call reports which it was.
    if (r > 0) return 1;
    if (r == 0) {
      error = ETIMEDOUT;
      return 0;
    }
    if (errno != EINTR) {
      error = errno;
      return -1;
    }
  }
}

}  // namespace

std::optional<LocalSocket> LocalSocket::Connect(const std::string& path, int timeoutMs, int& error) {
  error = 0;
  sockaddr_un addr;
  if (!MakeAddress(path, addr, error)) return std::nullopt;
  // A negative timeout is clamped for the sum only; timeoutMs itself still tells Remaining that
  // there is no limit.
  const auto deadline = SteadyClock::now() + std::chrono::milliseconds(std::max(timeoutMs, 0));
  for (;;) {
    int fd = TryConnect(addr, error);
    if (fd >= 0) return LocalSocket(fd);
    // Nobody listening yet, or the backlog is full: worth another try.
    if (error != ENOENT && error != ECONNREFUSED && error != EAGAIN && error != EINTR) return std::nullopt;
    // Checked after an attempt, so a timeout of 0 still gets one try.
    int left = Remaining(timeoutMs, deadline);
    if (left == 0) {
      error = ETIMEDOUT;
      return std::nullopt;
    }
    // The last sleep is cut to the time left: with 4 ms to go it sleeps 4, not 10.
    std::this_thread::sleep_for(std::chrono::milliseconds(left < 0 ? 10 : std::min(left, 10)));
  }
}

LocalSocket& LocalSocket::operator=(LocalSocket&& o) noexcept {
  // Without this test a self-move would close the descriptor it is meant to keep.
  if (this != &o) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = o.fd_;
    o.fd_ = -1;
  }
  return *this;
}

LocalSocket::~LocalSocket() {
  if (fd_ >= 0) ::close(fd_);
}

// The timeout covers the whole of data, not each piece. On failure a first part may already have
// been sent, and the count is not given.
bool LocalSocket::Write(std::string_view data, int timeoutMs, int& error) {
  error = 0;
  const auto deadline = SteadyClock::now() + std::chrono::milliseconds(std::max(timeoutMs, 0));
  while (!data.empty()) {
    ssize_t n = ::send(fd_, data.data(), data.size(), MSG_NOSIGNAL);
    if (n > 0) {
      // A send may take only part: if 6 of 10 bytes go, the next round sends the other 4.
      data.remove_prefix(static_cast<std::size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN) {
      error = errno;
      return false;
    }
    if (PollOne(fd_, POLLOUT, timeoutMs, deadline, error) <= 0) return false;
  }
  return true;
}

long LocalSocket::Read(char* buffer, std::size_t size, int timeoutMs, int& error) {
  error = 0;
  const auto deadline = SteadyClock::now() + std::chrono::milliseconds(std::max(timeoutMs, 0));
  for (;;) {
    ssize_t n = ::recv(fd_, buffer, size, 0);
    // Data already waiting is returned without a poll, even with a timeout of 0.
    if (n >= 0) return static_cast<long>(n);
    if (errno == EINTR) continue;
    if (errno != EAGAIN) {
      error = errno;
      return -1;
    }
    if (PollOne(fd_, POLLIN, timeoutMs, deadline, error) <= 0) return -1;
  }
}

bool LocalSocket::PeerIsSameUser() const {
  ucred cred{};
  socklen_t len = sizeof cred;
  // The kernel supplies the peer's ids as they were when the connection was set up. A failed query
  // counts as a different user.
  return ::getsockopt(fd_, SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0 && cred.uid == ::geteuid();
}

std::optional<LocalListener> LocalListener::Listen(const std::string& path, int& error) {
  error = 0;
  sockaddr_un addr;
  if (!MakeAddress(path, addr, error)) return std::nullopt;
  std::filesystem::path p(path);
  if (p.has_parent_path()) {
    std::error_code ec;
    // True only when a directory was made, so the mode of one that already existed is left alone.
    // A failure here shows up later in bind.
    if (std::filesystem::create_directories(p.parent_path(), ec))
      std::filesystem::permissions(p.parent_path(), std::filesystem::perms::owner_all, ec);
  }
  struct stat st {};
  // lstat does not follow a symbolic link, so a link at path is refused as not being a socket.
  if (::lstat(path.c_str(), &st) == 0) {
    if (!S_ISSOCK(st.st_mode)) {
      error = EADDRINUSE;
      return std::nullopt;
    }
    int probeError = 0;
    int probe = TryConnect(addr, probeError);
    if (probe >= 0) {
      ::close(probe);
      error = EADDRINUSE;
      return std::nullopt;
    }
    // Only a socket nobody listens on any more is taken over.
    if (probeError != ECONNREFUSED) {
      // A live listener with a full backlog gives EAGAIN, for example, and keeps its file.
      error = probeError;
      return std::nullopt;
    }
    ::unlink(path.c_str());
  }
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) {
    error = errno;
    return std::nullopt;
  }
  // bind creates the file, so its inode number can be read only afterwards; the destructor needs
  // it to recognise the file.
  if (::bind(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd, 16) != 0 ||
      ::lstat(path.c_str(), &st) != 0) {
    error = errno;
    ::close(fd);
    return std::nullopt;
  }
  return LocalListener(fd, path, static_cast<unsigned long long>(st.st_ino));
}

LocalListener::LocalListener(LocalListener&& o) noexcept : fd_(o.fd_), path_(std::move(o.path_)), ino_(o.ino_) {
  // With -1 the moved-from object's destructor returns early and leaves the socket file to the new
  // owner.
  o.fd_ = -1;
  o.path_.clear();
}

LocalListener::~LocalListener() {
  if (fd_ < 0) return;
  ::close(fd_);
  struct stat st {};
  if (::lstat(path_.c_str(), &st) == 0 && static_cast<unsigned long long>(st.st_ino) == ino_) ::unlink(path_.c_str());
}

std::optional<LocalSocket> LocalListener::Accept(int timeoutMs, int& error) {
  error = 0;
  const auto deadline = SteadyClock::now() + std::chrono::milliseconds(std::max(timeoutMs, 0));
  for (;;) {
    // On Linux an accepted socket does not inherit the listener's flags, so they are given again.
    int fd = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (fd >= 0) return LocalSocket(fd);
    // A client that gave up while queued is skipped, and the next one is tried.
    if (errno == EINTR || errno == ECONNABORTED) continue;
    if (errno != EAGAIN) {
      error = errno;
      return std::nullopt;
    }
    if (PollOne(fd_, POLLIN, timeoutMs, deadline, error) <= 0) return std::nullopt;
  }
}

}  // namespace port
