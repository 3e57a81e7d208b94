// Test support: a local datagram socket that a test binds and reads, standing in for the
// service manager's notify socket or the syslog daemon's /dev/log.
#pragma once

#include <optional>
#include <string>

namespace port {

class DatagramSink {
 public:
  // Binds a Unix datagram socket at the address: a path (an old socket file there is
  // replaced) or "@name" for an abstract socket. Nothing when it cannot be bound (error
  // says why).
  static std::optional<DatagramSink> Bind(const std::string& address, std::string& error);
  DatagramSink(DatagramSink&& o) noexcept : fd_(o.fd_), path_(std::move(o.path_)) { o.fd_ = -1; }
  DatagramSink& operator=(DatagramSink&&) = delete;
  DatagramSink(const DatagramSink&) = delete;
  ~DatagramSink();  // closes the socket and removes its file

  // The next datagram, waiting up to timeoutMs; nothing when none came in time.
  std::optional<std::string> Receive(int timeoutMs);

 private:
  DatagramSink(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
  int fd_;
  std::string path_;  // the socket file, "" for an abstract socket
};

}  // namespace port
