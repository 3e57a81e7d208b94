/*
 * Bind makes a datagram socket, with a file or abstract, and hands over its ownership; Receive
 * polls it for one message at a time, and the destructor removes the file only when there is one.
 */
#include "port/testing/datagram_sink.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstring>

namespace port {

std::optional<DatagramSink> DatagramSink::Bind(const std::string& address, std::string& error) {
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  const bool abstract = !address.empty() && address[0] == '@';
  if (address.empty() || address.size() >= sizeof addr.sun_path) {
    error = "unusable socket address \"" + address + "\"";
    return std::nullopt;
  }
  std::memcpy(addr.sun_path, address.data(), address.size());
  if (abstract) addr.sun_path[0] = '\0';
  // In an abstract name every byte within the length counts, so no terminator is added: "@ab" adds
  // 3 to the offset, the path "/tmp/s" 6 and one for its null.
  const auto len = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + address.size() + (abstract ? 0 : 1));
  const int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    error = std::string("socket: ") + std::strerror(errno);
    return std::nullopt;
  }
  if (!abstract) ::unlink(address.c_str());
  if (::bind(fd, reinterpret_cast<const sockaddr*>(&addr), len) != 0) {
    error = "bind " + address + ": " + std::strerror(errno);
    ::close(fd);
    return std::nullopt;
  }
  return DatagramSink(fd, abstract ? std::string() : address);
}

DatagramSink::~DatagramSink() {
  if (fd_ < 0) return;
  ::close(fd_);
  if (!path_.empty()) ::unlink(path_.c_str());
}

std::optional<std::string> DatagramSink::Receive(int timeoutMs) {
  pollfd p{fd_, POLLIN, 0};
  if (::poll(&p, 1, timeoutMs) <= 0) return std::nullopt;
  // A datagram longer than these 262144 bytes is cut by recv and its rest dropped. An empty one
  // gives an empty string, not nothing.
  std::string buffer(256 * 1024, '\0');
  const ssize_t n = ::recv(fd_, buffer.data(), buffer.size(), MSG_DONTWAIT);
  if (n < 0) return std::nullopt;
  buffer.resize(static_cast<std::size_t>(n));
  return buffer;
}

}  // namespace port
