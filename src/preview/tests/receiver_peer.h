// Test support: one preview receiver on 127.0.0.1 that serves a single connection in a
// thread of its own and keeps what it reported, logged and stored. A hook sees every
// acknowledgement before it is sent (by its index, from 0), so a test can change the file
// the agent is sending between announcement and data.
#pragma once

#include <filesystem>
#include <functional>
#include <future>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "port/net_socket.h"
#include "preview/receiver.h"

namespace preview::testing {

class HookedStream : public SocketStream {
 public:
  HookedStream(int fd, int timeoutMs, std::function<void(int)> beforeWrite)
      : SocketStream(fd, timeoutMs), beforeWrite_(std::move(beforeWrite)) {}
  bool Write(std::string_view data, int& error) override {
    if (beforeWrite_) beforeWrite_(writes_);
    ++writes_;
    return SocketStream::Write(data, error);
  }

 private:
  std::function<void(int)> beforeWrite_;
  int writes_ = 0;
};

class ReceiverPeer {
 public:
  explicit ReceiverPeer(ReceiverSettings settings, std::function<void(int)> beforeWrite = {}, int timeoutMs = 10000) {
    int error = 0;
    listener_.emplace(*port::NetListener::Listen("127.0.0.1", 0, error));
    thread_ = std::thread([this, settings = std::move(settings), beforeWrite = std::move(beforeWrite), timeoutMs] {
      int error = 0;
      const int fd = listener_->Accept(30000, error);
      std::optional<ReceivedFile> got;
      if (fd >= 0) {
        HookedStream stream(fd, timeoutMs, beforeWrite);
        ReceiverHooks hooks;
        hooks.report = [this](const ReceiverReport& r) {
          std::lock_guard lock(mutex_);
          reports_.push_back(r);
        };
        hooks.log = [this](const std::string& text) {
          std::lock_guard lock(mutex_);
          logs_.push_back(text);
        };
        got = PreviewReceive(stream, settings, hooks);
        port::NetClose(fd);
      }
      result_.set_value(std::move(got));
    });
  }
  ~ReceiverPeer() {
    if (thread_.joinable()) thread_.join();
  }
  int port() const { return listener_->port(); }
  // The stored file once the connection is over.
  std::optional<ReceivedFile> Result() {
    auto r = result_.get_future().get();
    thread_.join();
    return r;
  }
  std::vector<ReceiverReport> reports() {
    std::lock_guard lock(mutex_);
    return reports_;
  }
  std::vector<std::string> logs() {
    std::lock_guard lock(mutex_);
    return logs_;
  }

 private:
  std::optional<port::NetListener> listener_;
  std::thread thread_;
  std::promise<std::optional<ReceivedFile>> result_;
  std::mutex mutex_;
  std::vector<ReceiverReport> reports_;
  std::vector<std::string> logs_;
};

}  // namespace preview::testing
