// The job server run for real: the qvserver program on a private collector, control, backup
// and error directory, with this test binary as its task program. Started with
// "--fake-task" as its first argument the binary acts as a task and never reaches the
// tests:
//   ok RECORD WORDS...    appends WORDS to RECORD, response status 0, exit 0
//   fail RECORD MESSAGE   appends MESSAGE, response status 3 with MESSAGE, exit 3
//   crash                 ends by SIGKILL without a response
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <thread>

#include "port/local_socket.h"
#include "port/process.h"

namespace {

namespace fs = std::filesystem;

std::vector<std::string> SelfArgs() {
  std::ifstream in("/proc/self/cmdline", std::ios::binary);
  std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::string> args;
  for (std::size_t pos = 0; pos < all.size();) {
    std::size_t nul = all.find('\0', pos);
    if (nul == std::string::npos) nul = all.size();
    args.push_back(all.substr(pos, nul - pos));
    pos = nul + 1;
  }
  return args;
}

int FakeTask(const std::vector<std::string>& a) {
  std::string action = a.size() > 2 ? a[2] : "";
  if (action == "crash") std::raise(SIGKILL);
  std::string words;
  for (std::size_t i = 4; i < a.size(); ++i) words += (i > 4 ? " " : "") + a[i];
  if (a.size() > 3) std::ofstream(a[3], std::ios::app) << words << "\n";
  int status = action == "ok" ? 0 : 3;
  std::ofstream("vorlane.rsp.tmp") << "^field status\n" << status << "\n^field message\n" << (status ? words : "") << "\n";
  fs::rename("vorlane.rsp.tmp", "vorlane.rsp");
  return status;
}

[[maybe_unused]] const bool kIsTask = [] {
  std::vector<std::string> args = SelfArgs();
  if (args.size() >= 2 && args[1] == "--fake-task") std::_Exit(FakeTask(args));
  return false;
}();

std::string ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

bool WaitFor(const std::function<bool()>& done, int ms) {
  for (int waited = 0; waited < ms; waited += 50) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return done();
}

class ServerRun : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/qvsrv-XXXXXX";
    dir_ = mkdtemp(tmpl);
    for (const char* d : {"collector", "control", "backup", "error"}) fs::create_directories(dir_ / d);
    setenv("QV_RUNTIME_DIR", (dir_ / "run").c_str(), 1);
    setenv("QV_STATE_DIR", (dir_ / "state").c_str(), 1);
    const std::string self = fs::read_symlink("/proc/self/exe").string();
    const std::string rec = (dir_ / "record.txt").string();
    auto task = [&](const char* id, const std::string& parms) {
      return std::string("!x ") + id + " * " + self + " \"--fake-task " + parms + "\"\n";
    };
    std::ofstream(dir_ / "jobs.jmd") << "# Vorlane Job Management Database (JMD) file\n"
                                     << "!f GOOD * good.mdf * 0 * OKTASK * * * *\n"
                                     << "!f BAD * bad.mdf * 0 * FAILTASK * * * *\n"
                                     << "!f CRASH * crash.mdf * 0 * CRASHTASK * * * *\n"
                                     << "!p DEFAULT DEF nul * 0\n"
                                     << task("OKTASK", "ok " + rec + " @JobName -m@MDFName. @InFileBase")
                                     << task("FAILTASK", "fail " + rec + " boom")
                                     << task("CRASHTASK", "crash")
                                     << task("QvStartUp", "ok " + rec + " startup")
                                     << task("QvShutDn", "ok " + rec + " shutdown")
                                     << task("QvError", "ok " + rec + " error-job");
  }
  void TearDown() override {
    if (HasFailure()) std::cerr << "server log:\n" << ReadFile(dir_ / "server.log");
    if (server_ && server_->IsAlive()) {
      ::kill(server_->pid(), SIGTERM);  // the server stops its pipe manager on the way out
      if (!server_->Wait(10000)) {
        ::kill(server_->pid(), SIGKILL);
        server_->Wait(5000);
      }
    }
    unsetenv("QV_RUNTIME_DIR");
    unsetenv("QV_STATE_DIR");
    fs::remove_all(dir_);
  }
  // The INI: the test's settings, then the [Messages] section of the built INI file.
  std::string WriteIni(const std::string& server, bool pipeManager) {
    std::string built = ReadFile(std::string(QV_BIN_DIR) + "/qvserver.ini");
    std::string messages = built.substr(built.find("\n[Messages]") + 1);
    std::ofstream ini(dir_ / "qvserver.ini");
    ini << "[Vorlane]\nLogFile=" << (dir_ / "server.log").string() << "\nSecurityLevel=1\n"
        << "[QvServer]\nServerName=" << server << "\n"
        << "[Options]\nPauseTime=1\nBackupFiles=yes\nFileSpec=*.dat\nUseDirectoryNotify=yes\n"
        << "JMDFileName=" << (dir_ / "jobs.jmd").string() << "\n"
        << "[Paths]\nDataPath=" << (dir_ / "collector").string() << "\nBackupPath=" << (dir_ / "backup").string()
        << "\nErrorPath=" << (dir_ / "error").string() << "\nControlPath=" << (dir_ / "control").string() << "\n"
        << "ExePath=" << (pipeManager ? QV_BIN_DIR : "") << "\n"
        << messages;
    return (dir_ / "qvserver.ini").string();
  }
  // Files are written with a last-write time in the past: they are finished, and their
  // age orders them.
  void Drop(const std::string& rel, const std::string& text, int ageSeconds = 30) {
    fs::path p = dir_ / rel;
    std::ofstream(p.string() + ".tmp") << text;
    fs::last_write_time(p.string() + ".tmp", fs::file_time_type::clock::now() - std::chrono::seconds(ageSeconds));
    fs::rename(p.string() + ".tmp", p);
  }
  void Start(std::vector<std::string> extra, const std::string& ini) {
    std::vector<std::string> argv{std::string(QV_BIN_DIR) + "/qvserver", "-aii" + ini};
    argv.insert(argv.end(), extra.begin(), extra.end());
    int error = 0;
    server_ = port::Process::Spawn(argv, error);
    ASSERT_TRUE(server_) << error;
  }
  fs::path dir_;
  std::optional<port::Process> server_;
};

TEST_F(ServerRun, SingleScanDisposesByResult) {
  std::string ini = WriteIni("SRVSCAN", false);
  Drop("collector/good.dat", "^job GOOD\n^field a\n1\n", 40);
  Drop("collector/bad.dat", "^job BAD\n", 30);
  Drop("collector/crash.dat", "^job CRASH\n", 20);
  Drop("collector/note.txt", "^job GOOD\n", 10);  // not FileSpec: stays
  Start({"-e"}, ini);
  ASSERT_TRUE(server_->Wait(60000));
  EXPECT_EQ(server_->Exit()->code, 0);
  struct Case {
    const char* path;
    bool exists;
  } cases[] = {
      {"backup/good.dat", true},  {"collector/good.dat", false}, {"error/good.err", false},
      {"error/bad.dat", true},    {"collector/bad.dat", false},  {"backup/bad.dat", false},
      {"error/crash.dat", true},  {"error/crash.err", true},     {"backup/crash.dat", false},
      {"collector/note.txt", true},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(fs::exists(dir_ / cases[i].path), cases[i].exists) << "case " << i << " " << cases[i].path;
  std::string report = ReadFile(dir_ / "error/bad.err");
  EXPECT_EQ(report.substr(0, report.find('\n')), "boom");
  EXPECT_EQ(ReadFile(dir_ / "record.txt"),
            "startup\nGOOD -mgood.mdf good\nboom\nerror-job\nerror-job\nshutdown\n");
}

TEST_F(ServerRun, ControlFilesAndSpoolPipe) {
  const std::string name = "SRVCTL";
  std::string ini = WriteIni(name, true);
  Start({}, ini);
  const fs::path rec = dir_ / "record.txt";
  ASSERT_TRUE(WaitFor([&] { return ReadFile(rec) == "startup\n"; }, 20000));
  auto control = [](const char* command) { return std::string("^job qvcntrl\n^field Command\n") + command + "\n"; };

  Drop("control/qvctrl01.msg", control("Pause Server"));
  ASSERT_TRUE(WaitFor([&] { return !fs::exists(dir_ / "control/qvctrl01.msg"); }, 15000));
  Drop("collector/p1.dat", "^job GOOD\n");
  std::this_thread::sleep_for(std::chrono::milliseconds(2500));
  EXPECT_TRUE(fs::exists(dir_ / "collector/p1.dat")) << "taken while paused";

  Drop("control/qvctrl02.msg", control("Resume Server"));
  ASSERT_TRUE(WaitFor([&] { return fs::exists(dir_ / "backup/p1.dat"); }, 15000));

  // A control job in a data file is refused and kept as a failure; the server goes on.
  Drop("collector/evil.dat", control("Shut Down Server"));
  ASSERT_TRUE(WaitFor([&] { return fs::exists(dir_ / "error/evil.dat"); }, 15000));
  EXPECT_TRUE(server_->IsAlive());

  Drop("control/qvctrl03.msg", control("Job Table Reload"));
  ASSERT_TRUE(WaitFor([&] { return !fs::exists(dir_ / "control/qvctrl03.msg"); }, 15000));
  EXPECT_NE(ReadFile(dir_ / "server.log").find("Reloading the job management database"), std::string::npos);

  // A job through the pipe manager's spool socket.
  int error = 0;
  {
    auto client = port::LocalSocket::Connect((dir_ / "run" / "Vorlane" / name).string(), 10000, error);
    ASSERT_TRUE(client) << error;
    ASSERT_TRUE(client->Write("^job GOOD\nfrom the pipe\n", 2000, error));
  }
  ASSERT_TRUE(WaitFor([&] { return fs::exists(dir_ / "backup/sp000001.dat"); }, 20000));
  EXPECT_EQ(ReadFile(dir_ / "backup/sp000001.dat"), "^job GOOD\nfrom the pipe\n");

  Drop("control/qvctrl04.msg", control("Shut Down Server"));
  ASSERT_TRUE(server_->Wait(20000));
  EXPECT_EQ(server_->Exit()->code, 0);
  std::string record = ReadFile(rec);
  EXPECT_EQ(record.substr(record.size() - 9), "shutdown\n");
  EXPECT_FALSE(fs::exists(dir_ / "run" / "Vorlane" / name)) << "pipe manager still listening";
}

}  // namespace
