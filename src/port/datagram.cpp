#include "port/datagram.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstring>

#include "port/deadline.h"

namespace port {

namespace {

// The socket address; its length in len. False with errno for an unusable address.
bool MakeAddress(std::string_view address, sockaddr_un& addr, socklen_t& len) {
  std::memset(&addr, 0, sizeof addr);
  addr.sun_family = AF_UNIX;
  const bool abstract = address.starts_with('@');
  if (address.empty() || (!abstract && !address.starts_with('/'))) {
    errno = address.find(':') != std::string_view::npos ? EAFNOSUPPORT : EINVAL;
    return false;
  }
  if (address.find('\0') != std::string_view::npos) {
    errno = EINVAL;
    return false;
  }
  // A path needs its closing NUL; an abstract name takes the place of the path's leading
  // NUL and counts by length.
  const std::size_t room = sizeof addr.sun_path - (abstract ? 0 : 1);
  if (address.size() > room) {
    errno = ENAMETOOLONG;
    return false;
  }
  std::memcpy(addr.sun_path, address.data(), address.size());
  if (abstract) addr.sun_path[0] = '\0';
  len = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + address.size() + (abstract ? 0 : 1));
  return true;
}

class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }

 private:
  int fd_;
};

}  // namespace

bool SendDatagram(std::string_view address, std::string_view data, int waitMs) {
  sockaddr_un addr;
  socklen_t len = 0;
  if (!MakeAddress(address, addr, len)) return false;
  Descriptor fd(::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (fd.get() < 0) return false;
  // Connected, the socket polls writable only when the receiver's queue has room.
  if (::connect(fd.get(), reinterpret_cast<const sockaddr*>(&addr), len) != 0) return false;
  const auto deadline = SteadyClock::now() + std::chrono::milliseconds(waitMs < 0 ? 0 : waitMs);
  for (;;) {
    const ssize_t n = ::send(fd.get(), data.data(), data.size(), MSG_NOSIGNAL);
    if (n >= 0) {
      if (static_cast<std::size_t>(n) == data.size()) return true;
      errno = EMSGSIZE;
      return false;
    }
    if (errno == EINTR) continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK) return false;
    const int left = Remaining(waitMs < 0 ? 0 : waitMs, deadline);
    if (left == 0) {
      errno = EAGAIN;
      return false;
    }
    pollfd p{fd.get(), POLLOUT, 0};
    if (::poll(&p, 1, left) < 0 && errno != EINTR) return false;
  }
}

}  // namespace port
