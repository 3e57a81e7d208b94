// The transport tests' hostile server (drip_server.py) for the programs' whole runs: an
// answer that never ends, each piece well within a single read's time-out.
#pragma once

#include <signal.h>

#include <fstream>
#include <optional>
#include <string>
#include <thread>

#include "mail/tests/agents_support.h"

namespace mailtest {

class DripPeer {
 public:
  DripPeer(const std::string& kind, const std::string& portFile) {
    int error = 0;
    process_ = port::Process::Spawn(
        {"python3", kData + "/../../../lib/email/plugins/pop/tests/data/drip_server.py", portFile, kind, "0.7"}, error);
    for (int i = 0; i < 200 && port_ == 0; ++i) {
      std::ifstream in(portFile);
      if (!(in >> port_)) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  }
  ~DripPeer() {
    if (!process_) return;
    ::kill(process_->pid(), SIGKILL);
    process_->Wait(10000);
  }
  int port() const { return port_; }

 private:
  std::optional<port::Process> process_;
  int port_ = 0;
};

}  // namespace mailtest
