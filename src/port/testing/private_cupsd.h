// Test support, not part of any program: a private CUPS scheduler in a temporary
// directory, listening only on a local socket there, with raw queues whose far end is a
// TCP sink on the loopback interface that collects the bytes a printer would get.
//
// The scheduler runs in the foreground as a child of the test and is stopped by its pid
// when the object goes, also when the test fails. CUPS_SERVER points libcups (and lp,
// lpadmin, lpstat) at its socket for the life of the object.
#pragma once

#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "port/process.h"

namespace port {

// A one-connection-at-a-time TCP sink on 127.0.0.1 that keeps every byte received.
class TcpSink {
 public:
  TcpSink();
  ~TcpSink();
  int port() const { return port_; }
  // Waits up to timeoutMs for count connections to have ended; their bytes, joined.
  std::optional<std::string> WaitForJobs(int count, int timeoutMs);

 private:
  void Run();
  int listen_ = -1;
  int port_ = 0;
  int wake_[2] = {-1, -1};
  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::string> jobs_;
};

class PrivateCupsd {
 public:
  // Starts the scheduler; error says why it could not (then ok() is false).
  PrivateCupsd();
  ~PrivateCupsd();
  bool ok() const { return ok_; }
  const std::string& error() const { return error_; }
  const std::string& dir() const { return dir_; }
  const std::string& socket() const { return socket_; }
  // Adds an enabled raw queue sending to 127.0.0.1:port; false with error() set.
  bool AddRawQueue(const std::string& name, int port);
  // Adds an enabled queue described by a PPD file, sending to 127.0.0.1:port.
  bool AddPpdQueue(const std::string& name, int port, const std::string& ppd);
  // Makes a queue the scheduler's default.
  bool SetDefaultQueue(const std::string& name);
  // Stops the scheduler; CUPS_SERVER still names its socket, where nothing answers now.
  void Stop();
  // The scheduler's error log (for failure messages).
  std::string ErrorLog() const;

 private:
  bool ok_ = false;
  std::string error_;
  std::string dir_;
  std::string socket_;
  std::optional<std::string> oldServer_;
  std::optional<Process> daemon_;
};

}  // namespace port
