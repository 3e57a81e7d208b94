/*
 * Listen claims a path for a local stream socket and gives back the owner of both descriptor and
 * socket file; TryAccept turns a waiting client into a StreamConnection that closes its own
 * descriptor. Accepted sockets do not block, so Read waits in poll and SendNow gives up when the
 * socket buffer is full. An interrupted receive, poll, send or accept is tried again.
 */
#include "port/stream_listener.h"

#include <errno.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <system_error>

namespace port {

StreamConnection::~StreamConnection() {
  if (fd_ >= 0) ::close(fd_);
}

long StreamConnection::Read(char* buffer, std::size_t size, int timeoutMs, int& error) {
  for (;;) {
    ssize_t n = ::recv(fd_, buffer, size, 0);
    if (n >= 0) return static_cast<long>(n);
    if (errno == EINTR) continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK) {
      error = errno;
      return -1;
    }
    pollfd p{fd_, POLLIN, 0};
    int r = ::poll(&p, 1, timeoutMs);
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) {
      error = errno;
      return -1;
    }
    if (r == 0) {
      error = ETIMEDOUT;
      return -1;
    }
  }
}

bool StreamConnection::SendNow(std::string_view bytes) {
  while (!bytes.empty()) {
    // The socket may take only part: of 10 bytes with 4 taken, 6 stay for the next round. So false
    // can come after some bytes have gone.
    const ssize_t n = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

std::optional<StreamListener> StreamListener::Listen(const std::string& path, unsigned mode, int& error) {
  sockaddr_un addr;
  std::memset(&addr, 0, sizeof addr);
  addr.sun_family = AF_UNIX;
  // A path that just fills sun_path is refused too, so that the zeroed array keeps its terminating
  // null.
  if (path.empty() || path.size() >= sizeof addr.sun_path) {
    error = ENAMETOOLONG;
    return std::nullopt;
  }
  std::memcpy(addr.sun_path, path.data(), path.size());
  std::error_code ec;
  std::filesystem::path parent = std::filesystem::path(path).parent_path();
  if (!parent.empty() && !std::filesystem::exists(parent, ec)) {
    std::filesystem::create_directories(parent, ec);
    ::chmod(parent.c_str(), 0750);
  }
  // A socket file that nobody listens on is left from an earlier run: replace it. Any
  // other file there is not ours to remove.
  struct stat st;
  if (::lstat(path.c_str(), &st) == 0) {
    if (!S_ISSOCK(st.st_mode)) {
      error = EADDRINUSE;
      return std::nullopt;
    }
    int probe = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    bool live = probe >= 0 && ::connect(probe, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    if (probe >= 0) ::close(probe);
    if (live) {
      error = EADDRINUSE;
      return std::nullopt;
    }
    ::unlink(path.c_str());
  }
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) {
    error = errno;
    return std::nullopt;
  }
  // The mode is set after bind has made the file but before listen, since nobody can connect until
  // then: no client gets in under the umask's mode.
  if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::chmod(path.c_str(), mode) != 0 ||
      ::listen(fd, 128) != 0) {
    error = errno;
    ::close(fd);
    return std::nullopt;
  }
  return StreamListener(fd, path);
}

StreamListener::~StreamListener() {
  if (fd_ < 0) return;
  ::close(fd_);
  ::unlink(path_.c_str());
}

std::optional<StreamConnection> StreamListener::TryAccept() {
  for (;;) {
    // Linux does not pass the listener's non-blocking mode on to accepted sockets, so it is asked
    // for here; Read needs EAGAIN to reach its timed poll.
    int c = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (c >= 0) return StreamConnection(c);
    if (errno == EINTR) continue;
    return std::nullopt;
  }
}

bool StreamListener::DrainConnections() {
  // Each connection is a temporary of the loop condition, closed before the next accept.
  bool any = false;
  while (TryAccept()) any = true;
  return any;
}

}  // namespace port
