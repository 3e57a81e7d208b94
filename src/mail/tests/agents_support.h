// Test support of the mail agents' whole runs: a private directory with the programs' INI
// files (the test's settings, then the [Messages] section the build wrote), running the
// built programs, and reading what they left.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "port/process.h"
#include "port/testing/run_program.h"

namespace mailtest {

namespace fs = std::filesystem;

inline const std::string kData = QV_TEST_DATA;

inline std::string ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

inline bool WaitUntil(const std::function<bool()>& done, int ms) {
  for (int waited = 0; waited < ms; waited += 50) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return done();
}

// The files of a directory (not its sub-directories), sorted.
inline std::vector<std::string> Files(const fs::path& dir) {
  std::vector<std::string> out;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(dir, ec))
    if (e.is_regular_file()) out.push_back(e.path().filename().string());
  std::sort(out.begin(), out.end());
  return out;
}

class AgentDir {
 public:
  AgentDir() {
    std::string pattern = (fs::temp_directory_path() / "qv_agents_XXXXXX").string();
    path_ = ::mkdtemp(pattern.data());
    ::setenv("QV_STATE_DIR", (path_ / "state").c_str(), 1);
    ::setenv("LANG", "C.UTF-8", 1);
  }
  ~AgentDir() {
    ::unsetenv("QV_STATE_DIR");
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  std::string operator/(const std::string& name) const { return (path_ / name).string(); }
  const fs::path& path() const { return path_; }

  // The program's INI: the sections given, then the build's [Messages].
  std::string Ini(const std::string& program, const std::string& sections) const {
    const std::string built = ReadAll(fs::path(QV_BIN_DIR) / (program + ".ini"));
    const std::string ini = *this / (program + ".ini");
    std::ofstream(ini) << sections << "\n" << built.substr(built.find("\n[Messages]\n") + 1);
    return ini;
  }
  void Write(const std::string& name, const std::string& bytes) const {
    std::ofstream(*this / name, std::ios::binary) << bytes;
  }
  // The common options that keep a run's files here: its INI, log and response file.
  std::vector<std::string> Common(const std::string& program) const {
    return {"-aii" + *this / (program + ".ini"), "-all" + *this / (program + ".log"), "-arx" + *this / (program + ".rsp")};
  }

 private:
  fs::path path_;
};

// The status and message of a response file.
inline std::pair<int, std::string> Response(const std::string& path) {
  std::ifstream in(path);
  std::string line, status, message;
  std::getline(in, line);
  std::getline(in, status);
  std::getline(in, line);
  std::getline(in, message);
  return {status.empty() ? -99999 : std::stoi(status), message};
}

inline int RunTool(const std::vector<std::string>& argv, int timeoutMs = 120000) {
  return port::TestRunToExit(argv, timeoutMs);
}

}  // namespace mailtest
