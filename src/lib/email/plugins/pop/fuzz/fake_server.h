// The fuzz targets' server: on a loopback listener, accepts one connection, sends the
// input whole and closes, while the client under test talks to it.
#pragma once

#include <optional>
#include <string>
#include <thread>

#include "port/net_socket.h"

class FuzzFakeServer {
 public:
  FuzzFakeServer() {
    int error = 0;
    if (auto l = port::NetListener::Listen("127.0.0.1", 0, error)) listener_.emplace(std::move(*l));
    port::NetIgnoreBrokenPipe();
  }
  int port() const { return listener_ ? listener_->port() : 0; }
  bool ok() const { return listener_.has_value(); }
  // Starts serving bytes to the next connection.
  void Serve(std::string bytes) {
    thread_ = std::thread([this, bytes = std::move(bytes)] {
      int error = 0;
      const int fd = listener_->Accept(2000, error);
      if (fd < 0) return;
      port::NetSend(fd, bytes.data(), static_cast<int>(bytes.size()), 0);
      port::NetShutdown(fd);
      port::NetClose(fd);
    });
  }
  void Join() {
    if (thread_.joinable()) thread_.join();
  }

 private:
  std::optional<port::NetListener> listener_;
  std::thread thread_;
};
