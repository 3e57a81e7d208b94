// A clean process for each jobdb test: a private temporary directory that is also the
// working directory and $TMPDIR (so temporary tables land there), an INI file carrying the
// real message fragments, and every message logged so that a test can read the numbers
// reported.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <algorithm>
#include <cctype>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "jobdb/gdb.h"
#include "jobdb/token.h"
#include "jobdb/vlist.h"
#include "runtime/log.h"
#include "runtime/nvlist.h"
#include "runtime/profile.h"

class JobdbTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/qvjobdb-XXXXXX";
    dir_ = mkdtemp(tmpl);
    old_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_);
    oldTmp_ = std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "";
    setenv("TMPDIR", dir_.c_str(), 1);
    Reset();
    WriteIni("");
  }
  void TearDown() override {
    Reset();
    if (oldTmp_.empty())
      unsetenv("TMPDIR");
    else
      setenv("TMPDIR", oldTmp_.c_str(), 1);
    std::filesystem::current_path(old_);
    std::filesystem::remove_all(dir_);
  }
  static void Reset() {
    VLCacheReset();
    VLSetFaultHook(nullptr);
    GDBTraceClose();
    GDBSetTempPath(nullptr);
    TokenReset();
    ProfileFreeCache();
    LogClose();
    NVListFree(nullptr);
  }

  static std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  std::string Path(const std::string& name) const { return (dir_ / name).string(); }
  std::string Write(const std::string& name, const std::string& text) const {
    std::ofstream(dir_ / name, std::ios::binary) << text;
    return Path(name);
  }

  // The program's INI: extra sections first, then the messages of the database and of the
  // runtime's log.
  void WriteIni(const std::string& extra) {
    std::string src = QV_TEST_DATA;
    std::string messages = ReadFile(src + "/../../messages/jobdb.msg") + ReadFile(src + "/../../../runtime/messages/log.msg");
    ProfileFreeCache();
    LogClose();
    ProfileSetFile(Write("jobdb.ini", extra + "\n[Messages]\n" + messages));
    LogSetFile(Path("jobdb.log"));
    LogSetProgramName("jobdb");
    LogInit("jobdb");
    LogSetVerbosity(-100);
  }

  // The numbers of the messages logged so far (as negative numbers), and forgets them.
  std::vector<int> Messages() {
    std::vector<int> out;
    std::istringstream log(ReadFile(Path("jobdb.log")));
    std::string line;
    // Log lines are "<stamp> jobdb: [<number>]<text>".
    while (std::getline(log, line)) {
      std::size_t at = line.find(": [");
      if (at == std::string::npos) continue;
      std::size_t end = line.find(']', at);
      std::string digits = line.substr(at + 3, end == std::string::npos ? 0 : end - at - 3);
      if (!digits.empty() && std::all_of(digits.begin(), digits.end(), [](unsigned char c) { return std::isdigit(c) != 0; })) out.push_back(-std::stoi(digits));
    }
    std::filesystem::remove(Path("jobdb.log"));
    return out;
  }
  // The whole log text so far.
  std::string LogText() { return ReadFile(Path("jobdb.log")); }
  // Messages other than the -400 progress lines.
  std::vector<int> Errors() {
    std::vector<int> out;
    for (int n : Messages())
      if (n != -400) out.push_back(n);
    return out;
  }
  // Names of the files in the directory that the predicate accepts.
  std::vector<std::string> FilesMatching(const std::function<bool(const std::string&)>& accept) const {
    std::vector<std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(dir_))
      if (accept(e.path().filename().string())) out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
  }

  std::filesystem::path dir_, old_;
  std::string oldTmp_;
};
