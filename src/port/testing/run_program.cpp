#include "port/testing/run_program.h"

#include <signal.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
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

std::string TestReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::vector<std::string> TestTree(const std::string& dir) {
  namespace fs = std::filesystem;
  std::vector<std::string> out;
  std::error_code ec;
  for (fs::recursive_directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
    out.push_back(fs::relative(it->path(), dir).string());
  std::sort(out.begin(), out.end());
  return out;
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
