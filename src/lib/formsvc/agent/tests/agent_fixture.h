// What the agent tests share: a temporary directory of their own (removed at the end), a
// file read whole, and outside tools run over files of the test.
#pragma once

#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "lib/core/qvexception.h"
#include "lib/core/qvstring.h"

inline std::string agentText(const qvString& s) { return std::string(static_cast<const char*>(s)); }
inline qvString agentQ(const std::string& s) { return qvString(s.c_str(), nullptr); }

class AgentTempDir {
 public:
  AgentTempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "kivoagent-XXXXXX").string();
    if (mkdtemp(pattern.data())) path_ = pattern;
  }
  ~AgentTempDir() {
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  AgentTempDir(const AgentTempDir&) = delete;
  AgentTempDir& operator=(const AgentTempDir&) = delete;
  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

inline std::string agentReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

inline void agentWriteFile(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

// Runs a command line made of this test's own file names; its output and exit status.
inline std::string agentRun(const std::string& command, int* status) {
  std::string out;
  FILE* p = popen((command + " 2>&1").c_str(), "r");
  if (!p) return out;
  std::array<char, 4096> buf;
  for (size_t n; (n = fread(buf.data(), 1, buf.size(), p)) > 0;) out.append(buf.data(), n);
  *status = pclose(p);
  return out;
}

// Sets TZ for one scope and puts the old value back.
class AgentZone {
 public:
  explicit AgentZone(const char* zone) {
    if (const char* old = std::getenv("TZ")) old_ = old, hadOld_ = true;
    setenv("TZ", zone, 1);
    tzset();
  }
  ~AgentZone() {
    hadOld_ ? setenv("TZ", old_.c_str(), 1) : unsetenv("TZ");
    tzset();
  }
  AgentZone(const AgentZone&) = delete;
  AgentZone& operator=(const AgentZone&) = delete;

 private:
  std::string old_;
  bool hadOld_ = false;
};

// Runs one scope in another working directory and with another "PATH".
class AgentPlace {
 public:
  AgentPlace(const std::string& directory, const std::string& path) : old_(std::filesystem::current_path()) {
    if (const char* p = std::getenv("PATH")) oldPath_ = p;
    std::filesystem::current_path(directory);
    setenv("PATH", path.c_str(), 1);
  }
  ~AgentPlace() {
    std::error_code ignored;
    std::filesystem::current_path(old_, ignored);
    setenv("PATH", oldPath_.c_str(), 1);
  }
  AgentPlace(const AgentPlace&) = delete;
  AgentPlace& operator=(const AgentPlace&) = delete;

 private:
  std::filesystem::path old_;
  std::string oldPath_;
};
