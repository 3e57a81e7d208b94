// A server process on 127.0.0.1 for tests that fetch URLs: started at a free port and
// stopped by its pid; the test's handler script (url_server.py) serves a directory and a
// few odd answers, and writes its request log.
#pragma once

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "port/file.h"
#include "port/process.h"
#include "port/testing/loopback_port.h"

namespace loopback {

// A server process on 127.0.0.1, stopped by its pid.
class Server {
 public:
  Server(const std::vector<std::string>& argv, const std::function<int()>& port) {
    int error = 0;
    process_ = port::Process::Spawn(argv, error);
    EXPECT_TRUE(process_) << "cannot start " << argv[0];
    for (int i = 0; i < 500 && process_; ++i) {
      port_ = port();
      if (port_ > 0 && Accepts(port_)) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ADD_FAILURE() << "the server does not answer";
  }
  ~Server() {
    if (!process_) return;
    kill(process_->pid(), SIGTERM);
    process_->Wait(5000);
  }
  std::string Url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
  }

 private:
  std::optional<port::Process> process_;
  int port_ = 0;
};

// The test's handler serving dir; its request log ("METHOD PATH IMS|-") goes to log.
inline Server Handler(const std::string& dir, const std::string& portFile, const std::string& log) {
  const std::string script = (std::filesystem::path(QV_TEST_DATA).parent_path() / "url_server.py").string();
  return Server({"python3", script, dir, portFile, log}, [portFile] {
    const auto text = port::ReadWholeFile(portFile);
    return text ? std::atoi(text->c_str()) : 0;
  });
}

}  // namespace loopback
