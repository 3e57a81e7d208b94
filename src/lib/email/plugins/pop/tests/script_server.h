// A loopback server for the transport's tests: accepts connections one after another,
// sends a greeting (in pieces, with pauses, when asked), then answers each line it
// receives with what the test's handler returns, and keeps every line it received.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "port/net_socket.h"

class ScriptServer {
 public:
  // The reply to one received line (without its CR LF); nothing: close the connection.
  using Handler = std::function<std::optional<std::string>(const std::string& line)>;

  ScriptServer(std::vector<std::string> greeting, Handler handler)
      : greeting_(std::move(greeting)), handler_(std::move(handler)) {
    int error = 0;
    if (auto l = port::NetListener::Listen("127.0.0.1", 0, error)) listener_.emplace(std::move(*l));
    port::NetIgnoreBrokenPipe();
    thread_ = std::thread([this] { Run(); });
  }
  ~ScriptServer() {
    stop_ = true;
    thread_.join();
  }
  int port() const { return listener_ ? listener_->port() : 0; }
  std::string address() const { return "127.0.0.1:" + std::to_string(port()); }
  std::vector<std::string> Lines() {
    std::lock_guard<std::mutex> hold(mutex_);
    return lines_;
  }
  int Connections() const { return connections_; }
  // Data lines are taken too: between DATA and "." the handler sees each one.

 private:
  void Run() {
    while (!stop_ && listener_) {
      int error = 0;
      const int fd = listener_->Accept(100, error);
      if (fd < 0) continue;
      ++connections_;
      Serve(fd);
      port::NetClose(fd);
    }
  }
  void Serve(int fd) {
    for (std::size_t i = 0; i < greeting_.size(); ++i) {
      if (i) std::this_thread::sleep_for(std::chrono::milliseconds(150));
      port::NetSend(fd, greeting_[i].data(), static_cast<int>(greeting_[i].size()), 0);
    }
    std::string pending;
    while (!stop_) {
      if (port::NetWaitReadable(fd, 100) <= 0) continue;
      char buffer[4096];
      const int n = port::NetRecv(fd, buffer, sizeof buffer, 0);
      if (n <= 0) return;
      pending.append(buffer, static_cast<std::size_t>(n));
      for (std::size_t lf; (lf = pending.find('\n')) != std::string::npos;) {
        std::string line = pending.substr(0, lf);
        pending.erase(0, lf + 1);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        {
          std::lock_guard<std::mutex> hold(mutex_);
          lines_.push_back(line);
        }
        const std::optional<std::string> reply = handler_(line);
        if (!reply) return;
        if (!reply->empty()) port::NetSend(fd, reply->data(), static_cast<int>(reply->size()), 0);
      }
    }
  }

  std::vector<std::string> greeting_;
  Handler handler_;
  std::optional<port::NetListener> listener_;
  std::atomic<bool> stop_{false};
  std::atomic<int> connections_{0};
  std::mutex mutex_;
  std::vector<std::string> lines_;
  std::thread thread_;
};
