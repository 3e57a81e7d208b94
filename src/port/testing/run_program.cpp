#include "port/testing/run_program.h"

#include <signal.h>

#include <fstream>
#include <optional>

#include "port/process.h"

namespace port {

bool TestWriteText(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
  return static_cast<bool>(out.flush());
}

bool TestRunToEnd(const std::vector<std::string>& argv, std::string& error) {
  int e = 0;
  std::optional<Process> p = Process::Spawn(argv, e);
  if (!p) {
    error = "cannot start " + argv[0] + ": " + std::to_string(e);
    return false;
  }
  if (!p->Wait(60000) || !p->Exit() || p->Exit()->code != 0 || p->Exit()->signal != 0) {
    error = argv[0] + " failed";
    return false;
  }
  return true;
}

int TestRunToExit(const std::vector<std::string>& argv, int timeoutMs) {
  int e = 0;
  std::optional<Process> p = Process::Spawn(argv, e);
  if (!p) return -1;
  if (!p->Wait(timeoutMs)) {
    ::kill(p->pid(), SIGKILL);
    p->Wait(-1);
    return -2;
  }
  return p->Exit() && p->Exit()->signal == 0 ? p->Exit()->code : -3;
}

}  // namespace port
