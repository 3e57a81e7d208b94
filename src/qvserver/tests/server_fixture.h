// A qvserver run on a private collector, control, backup, error and MST directory, with
// this test binary as its task program started as "--return-task" (return_task.cpp):
//   --return-task RECORD WORDS... +NAME=VALUE...
// appends the WORDS to RECORD and answers status 0 with the NAME=VALUE fields ("~" in a
// value stands for a blank, which a task parameter cannot hold).
#pragma once

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "port/process.h"

namespace qvtest {

namespace fs = std::filesystem;

inline std::string ReadText(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

inline bool WaitUntil(const std::function<bool()>& done, int ms) {
  for (int waited = 0; waited < ms; waited += 50) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return done();
}

// Replaces the first occurrence of from in the file (a setting the fixture wrote).
inline void ReplaceInFile(const std::string& path, const std::string& from, const std::string& to) {
  std::string text = ReadText(path);
  ASSERT_NE(text.find(from), std::string::npos) << from;
  text.replace(text.find(from), from.size(), to);
  std::ofstream(path, std::ios::trunc) << text;
}

class ServerFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/qvsrv2-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    for (const char* d : {"collector", "control", "backup", "error", "mst"}) fs::create_directories(dir_ / d);
    setenv("QV_RUNTIME_DIR", (dir_ / "run").c_str(), 1);
    setenv("QV_STATE_DIR", (dir_ / "state").c_str(), 1);
    rec_ = (dir_ / "record.txt").string();
  }
  void TearDown() override {
    if (HasFailure()) std::cerr << "server log:\n" << ReadText(dir_ / "server.log");
    StopServer();
    unsetenv("QV_RUNTIME_DIR");
    unsetenv("QV_STATE_DIR");
    fs::remove_all(dir_);
  }
  void StopServer() {
    if (server_ && server_->IsAlive()) {
      ::kill(server_->pid(), SIGTERM);  // the server stops its pipe manager on the way out
      if (!server_->Wait(10000)) {
        ::kill(server_->pid(), SIGKILL);
        server_->Wait(5000);
      }
    }
  }
  // A !x row running the fake task with the given words and fields.
  std::string Task(const std::string& id, const std::string& words) const {
    const std::string self = fs::read_symlink("/proc/self/exe").string();
    return "!x " + id + " * " + self + " \"--return-task " + rec_ + " " + words + "\"\n";
  }
  // The JMD: the given rows, then the start-up, shut-down and error jobs.
  void WriteJmd(const std::string& rows) const {
    std::ofstream(dir_ / "jobs.jmd") << "# Vorlane Job Management Database (JMD) file\n"
                                     << rows << Task("QvStartUp", "startup") << Task("QvShutDn", "shutdown")
                                     << Task("QvError", "error-job");
  }
  // The INI: the test's settings (options go into [Options], sections after), then the
  // [Messages] section of the built INI file.
  std::string WriteIni(const std::string& server, bool pipeManager, const std::string& options = "",
                       const std::string& sections = "") const {
    std::string built = ReadText(std::string(QV_BIN_DIR) + "/qvserver.ini");
    std::string messages = built.substr(built.find("\n[Messages]") + 1);
    std::ofstream ini(dir_ / "qvserver.ini");
    ini << "[Vorlane]\nLogFile=" << (dir_ / "server.log").string() << "\nSecurityLevel=1\n"
        << "[QvServer]\nServerName=" << server << "\n"
        << "[Options]\nPauseTime=1\nBackupFiles=yes\nFileSpec=*.dat\nUseDirectoryNotify=yes\n"
        << "JMDFileName=" << (dir_ / "jobs.jmd").string() << "\n"
        << options << "[Paths]\nDataPath=" << (dir_ / "collector").string()
        << "\nBackupPath=" << (dir_ / "backup").string() << "\nErrorPath=" << (dir_ / "error").string()
        << "\nControlPath=" << (dir_ / "control").string() << "\nMSTPath=" << (dir_ / "mst").string() << "\n"
        << "ExePath=" << (pipeManager ? QV_BIN_DIR : "") << "\n"
        << sections << messages;
    return (dir_ / "qvserver.ini").string();
  }
  // A finished file, renamed into place with a last-write time in the past: its age
  // orders it among the others. It is written outside the watched directories, since a
  // name like "qvctrl01.msg.tmp" is already a control file to the server.
  void Drop(const std::string& rel, const std::string& text, int ageSeconds = 30) const {
    const fs::path p = dir_ / rel, tmp = dir_ / "drop.tmp";
    std::ofstream(tmp) << text;
    fs::last_write_time(tmp, fs::file_time_type::clock::now() - std::chrono::seconds(ageSeconds));
    fs::rename(tmp, p);
  }
  void Start(const std::vector<std::string>& extra, const std::string& ini) {
    std::vector<std::string> argv{std::string(QV_BIN_DIR) + "/qvserver", "-aii" + ini};
    argv.insert(argv.end(), extra.begin(), extra.end());
    int error = 0;
    server_ = port::Process::Spawn(argv, error);
    ASSERT_TRUE(server_) << error;
  }
  // Runs a single scan to its end (bounded) and gives the exit code, -1 when it hung.
  int RunSingleScan(std::vector<std::string> extra, const std::string& ini) {
    extra.insert(extra.begin(), "-e");
    Start(extra, ini);
    if (!server_ || !server_->Wait(60000)) return -1;
    return server_->Exit() ? server_->Exit()->code : -1;
  }
  std::string Record() const { return ReadText(rec_); }
  // The names in a directory of the instance, sorted.
  std::vector<std::string> Files(const char* sub) const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir_ / sub)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
  std::string Log() const { return ReadText(dir_ / "server.log"); }
  // The directory of the step files of the server of that name.
  fs::path Steps(const std::string& server) const { return dir_ / "state" / "qvserver" / (server + ".steps"); }

  fs::path dir_;
  std::string rec_;
  std::optional<port::Process> server_;
};

}  // namespace qvtest
