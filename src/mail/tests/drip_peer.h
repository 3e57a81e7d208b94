// Test servers for the programs' whole runs: the transport tests' hostile server
// (drip_server.py: an answer that never ends, each piece well within a single read's
// time-out), and any script peer that writes the port it listens on to a file.
#pragma once

#include <signal.h>

#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "mail/tests/agents_support.h"

namespace mailtest {

// A test peer: a script that listens on a free loopback port and writes it to a file;
// killed when the object goes.
class ScriptPeer {
 public:
  ScriptPeer(const std::vector<std::string>& argv, const std::string& portFile) {
    int error = 0;
    process_ = port::Process::Spawn(argv, error);
    for (int i = 0; i < 200 && port_ == 0; ++i) {
      std::ifstream in(portFile);
      if (!(in >> port_)) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  }
  ~ScriptPeer() {
    if (!process_) return;
    ::kill(process_->pid(), SIGKILL);
    process_->Wait(10000);
  }
  ScriptPeer(const ScriptPeer&) = delete;
  ScriptPeer& operator=(const ScriptPeer&) = delete;
  int port() const { return port_; }

 private:
  std::optional<port::Process> process_;
  int port_ = 0;
};

class DripPeer : public ScriptPeer {
 public:
  DripPeer(const std::string& kind, const std::string& portFile)
      : ScriptPeer({"python3", kData + "/../../../lib/email/plugins/pop/tests/data/drip_server.py", portFile, kind, "0.7"},
                   portFile) {}
};

}  // namespace mailtest
