/*
 * Wraps the system's socket calls in functions that report failure by a return value: -1 or an
 * empty result, plus an error out-parameter where the caller needs the cause. A client resolves a
 * host with NetResolve, makes a socket of an address's family with NetSocket, connects it, then
 * exchanges bytes through NetSend and NetRecv. NetListener is the serving side: Listen binds and
 * owns the listening descriptor, and Accept hands out connected ones that the caller must close.
 * The free functions keep no state between calls and leave the descriptors passed to them with the
 * caller.
 */
#include "port/net_socket.h"

#include <arpa/inet.h>
#include <errno.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>

namespace port {

int NetSocket(int family, int type, int protocol) {
  int fd = ::socket(family, type | SOCK_CLOEXEC, protocol);
  return fd < 0 ? -1 : fd;
}

int NetConnect(int socket, const void* address, int length) {
  if (!address || length <= 0) return -1;
  return ::connect(socket, static_cast<const sockaddr*>(address), static_cast<socklen_t>(length)) == 0 ? 0 : -1;
}

std::vector<NetAddress> NetResolve(const std::string& host, int port) {
  std::vector<NetAddress> out;
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  // Naming one socket type yields each address once; without it the resolver repeats an address
  // for stream, datagram and raw.
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_NUMERICSERV;
  addrinfo* found = nullptr;
  const std::string service = std::to_string(port);
  if (::getaddrinfo(host.c_str(), service.c_str(), &hints, &found) != 0) return out;
  for (addrinfo* a = found; a; a = a->ai_next) {
    NetAddress one;
    // An IPv4 address takes 16 bytes and an IPv6 one 28, so both fit; a longer one is skipped
    // rather than written past the array.
    if (a->ai_addrlen > one.bytes.size()) continue;
    one.family = a->ai_family;
    one.length = static_cast<int>(a->ai_addrlen);
    std::memcpy(one.bytes.data(), a->ai_addr, a->ai_addrlen);
    out.push_back(one);
  }
  ::freeaddrinfo(found);
  return out;
}

// Makes the socket non-blocking for the attempt, so connect returns at once and poll does the
// waiting, then restores the caller's flags. After a failure the socket is still open and the
// caller's to close.
int NetConnectTimeout(int socket, const NetAddress& address, int timeoutMs, int& error) {
  const int flags = ::fcntl(socket, F_GETFL);
  if (flags < 0 || ::fcntl(socket, F_SETFL, flags | O_NONBLOCK) < 0) {
    error = errno;
    return -1;
  }
  int rc = ::connect(socket, reinterpret_cast<const sockaddr*>(address.bytes.data()),
                     static_cast<socklen_t>(address.length));
  error = rc == 0 ? 0 : errno;
  if (rc != 0 && error == EINPROGRESS) {
    pollfd p{socket, POLLOUT, 0};
    int ready;
    do ready = ::poll(&p, 1, timeoutMs);
    while (ready < 0 && errno == EINTR);
    if (ready == 0) {
      error = ETIMEDOUT;
    } else if (ready < 0) {
      error = errno;
    } else {
      // Writable only means the attempt has finished. SO_ERROR gives its result: 0 when connected,
      // otherwise the cause, such as ECONNREFUSED.
      socklen_t len = sizeof error;
      if (::getsockopt(socket, SOL_SOCKET, SO_ERROR, &error, &len) != 0) error = errno;
    }
  }
  // The flags go back on failure too. An error here is reported only when the connect gave none,
  // so the first cause survives.
  if (::fcntl(socket, F_SETFL, flags) < 0 && error == 0) error = errno;
  return error == 0 ? 0 : -1;
}

int NetWaitReadable(int socket, int timeoutMs) {
  pollfd p{socket, POLLIN, 0};
  for (;;) {
    const int ready = ::poll(&p, 1, timeoutMs);
    if (ready >= 0) return ready > 0 ? 1 : 0;
    if (errno != EINTR) return -1;
  }
}

int NetSetTimeouts(int socket, int timeoutMs) {
  timeval tv{};
  tv.tv_sec = timeoutMs / 1000;
  // The remainder becomes microseconds: 2500 ms gives 2 s and 500000 us. A timeout of 0 gives a
  // zero timeval, which the system takes as no limit.
  tv.tv_usec = (timeoutMs % 1000) * 1000;
  return ::setsockopt(socket, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv) == 0 &&
                 ::setsockopt(socket, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv) == 0
             ? 0
             : -1;
}

void NetIgnoreBrokenPipe() {
  struct sigaction now {};
  // Only the default action is replaced, so a handler the program has installed stays in place.
  if (::sigaction(SIGPIPE, nullptr, &now) == 0 && now.sa_handler == SIG_DFL) ::signal(SIGPIPE, SIG_IGN);
}

int NetShutdown(int socket) { return ::shutdown(socket, SHUT_RDWR) == 0 ? 0 : -1; }

std::string NetPeerAddress(int socket) {
  sockaddr_storage peer{};
  socklen_t length = sizeof peer;
  if (::getpeername(socket, reinterpret_cast<sockaddr*>(&peer), &length) != 0) return {};
  char text[INET6_ADDRSTRLEN] = {};
  if (peer.ss_family == AF_INET)
    return ::inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(&peer)->sin_addr, text, sizeof text) ? text : "";
  if (peer.ss_family == AF_INET6)
    return ::inet_ntop(AF_INET6, &reinterpret_cast<sockaddr_in6*>(&peer)->sin6_addr, text, sizeof text) ? text : "";
  return {};
}

// Not retried on EINTR: Linux has released the descriptor by then, and a second close could hit
// one just opened elsewhere under the same number.
int NetClose(int socket) { return ::close(socket) == 0 ? 0 : -1; }

int NetRecv(int socket, void* buffer, int length, int flags) {
  // A negative length would turn into a huge size in the cast below.
  if (length < 0) return -1;
  for (;;) {
    ssize_t n = ::recv(socket, buffer, static_cast<std::size_t>(length), flags);
    if (n >= 0) return static_cast<int>(n);
    if (errno != EINTR) return -1;
  }
}

int NetSend(int socket, const void* buffer, int length, int flags) {
  if (length < 0) return -1;
  for (;;) {
    // May take fewer bytes than asked, so a caller with more to send goes on from the returned
    // count.
    ssize_t n = ::send(socket, buffer, static_cast<std::size_t>(length), flags | MSG_NOSIGNAL);
    if (n >= 0) return static_cast<int>(n);
    if (errno != EINTR) return -1;
  }
}

int NetSendTo(int socket, const void* buffer, int length, int flags, const void* address, int addressLength) {
  if (length < 0 || !address || addressLength <= 0) return -1;
  for (;;) {
    ssize_t n = ::sendto(socket, buffer, static_cast<std::size_t>(length), flags | MSG_NOSIGNAL,
                         static_cast<const sockaddr*>(address), static_cast<socklen_t>(addressLength));
    if (n >= 0) return static_cast<int>(n);
    if (errno != EINTR) return -1;
  }
}

std::optional<std::uint16_t> NetServicePort(const std::string& name) {
  if (name.empty()) return std::nullopt;
  servent entry{};
  servent* found = nullptr;
  char scratch[1024];
  // An unknown name can come back as result 0 with found null, so both are checked.
  if (::getservbyname_r(name.c_str(), nullptr, &entry, scratch, sizeof scratch, &found) != 0 || !found)
    return std::nullopt;
  // Already in network order, so it goes into a socket address without htons: port 80 reads as
  // 20480 on a little-endian machine.
  return static_cast<std::uint16_t>(found->s_port);
}

int NetGetHostName(char* buffer, int length) {
  if (!buffer || length <= 0) return -1;
  if (::gethostname(buffer, static_cast<std::size_t>(length)) != 0) return -1;
  // A name cut to the buffer may lack its NUL.
  if (std::memchr(buffer, '\0', static_cast<std::size_t>(length)) == nullptr) return -1;
  return 0;
}

std::optional<NetHostV4> NetResolveV4(const std::string& name) {
  if (name.empty()) return std::nullopt;
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_CANONNAME;
  addrinfo* list = nullptr;
  if (::getaddrinfo(name.c_str(), nullptr, &hints, &list) != 0 || !list) return std::nullopt;
  NetHostV4 host;
  // The resolver puts the canonical name on the first entry only.
  host.name = list->ai_canonname ? list->ai_canonname : name;
  for (addrinfo* a = list; a; a = a->ai_next) {
    if (a->ai_family != AF_INET || a->ai_addrlen < sizeof(sockaddr_in)) continue;
    std::array<std::uint8_t, 4> bytes;
    std::memcpy(bytes.data(), &reinterpret_cast<const sockaddr_in*>(a->ai_addr)->sin_addr, 4);
    // Repeated addresses are dropped and the resolver's order is kept.
    if (std::find(host.addresses.begin(), host.addresses.end(), bytes) == host.addresses.end())
      host.addresses.push_back(bytes);
  }
  ::freeaddrinfo(list);
  if (host.addresses.empty()) return std::nullopt;
  return host;
}

std::optional<NetListener> NetListener::Listen(const std::string& address, int port, int& error) {
  error = 0;
  if (port < 0 || port > 65535) {
    error = EINVAL;
    return std::nullopt;
  }
  sockaddr_storage ss{};
  socklen_t len = 0;
  // Both views lie over the same storage; the family set below decides which one is valid.
  auto* v4 = reinterpret_cast<sockaddr_in*>(&ss);
  auto* v6 = reinterpret_cast<sockaddr_in6*>(&ss);
  if (::inet_pton(AF_INET, address.c_str(), &v4->sin_addr) == 1) {
    v4->sin_family = AF_INET;
    v4->sin_port = htons(static_cast<std::uint16_t>(port));
    len = sizeof *v4;
  } else if (::inet_pton(AF_INET6, address.c_str(), &v6->sin6_addr) == 1) {
    v6->sin6_family = AF_INET6;
    v6->sin6_port = htons(static_cast<std::uint16_t>(port));
    len = sizeof *v6;
  } else {
    error = EINVAL;
    return std::nullopt;
  }
  // Non-blocking, because a connection that poll reported may be gone before accept4, which would
  // then block past the timeout.
  int fd = ::socket(ss.ss_family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) {
    error = errno;
    return std::nullopt;
  }
  int on = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  // getsockname reads the address back, since with port 0 the system picks the port during bind.
  if (::bind(fd, reinterpret_cast<sockaddr*>(&ss), len) != 0 || ::listen(fd, 16) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&ss), &len) != 0) {
    // Saved before close, which may overwrite errno.
    error = errno;
    ::close(fd);
    return std::nullopt;
  }
  int bound = ntohs(ss.ss_family == AF_INET ? v4->sin_port : v6->sin6_port);
  return NetListener(fd, bound);
}

NetListener::~NetListener() {
  if (fd_ >= 0) ::close(fd_);
}

int NetListener::Accept(int timeoutMs, int& error) {
  using Clock = std::chrono::steady_clock;
  error = 0;
  // A fixed end time, so that retries after a signal or a lost connection do not extend the wait.
  const auto deadline = Clock::now() + std::chrono::milliseconds(std::max(timeoutMs, 0));
  for (;;) {
    // Tried before any waiting, so a timeout of 0 still takes a connection already queued. On
    // Linux the new descriptor does not inherit the listener's non-blocking mode.
    int fd = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd >= 0) return fd;
    // These three mean nothing to take yet, a signal, or a peer that left while queued; the loop
    // goes on waiting for another.
    if (errno != EAGAIN && errno != EINTR && errno != ECONNABORTED) {
      error = errno;
      return -1;
    }
    int wait = -1;
    if (timeoutMs >= 0) {
      // Rounded up: 0.4 ms left waits 1 ms, where rounding down would report a timeout early.
      auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
      if (left <= 0) {
        error = ETIMEDOUT;
        return -1;
      }
      wait = static_cast<int>(left);
    }
    pollfd p{fd_, POLLIN, 0};
    if (::poll(&p, 1, wait) < 0 && errno != EINTR) {
      error = errno;
      return -1;
    }
  }
}

}  // namespace port
