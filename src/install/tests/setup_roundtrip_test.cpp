// qvsetup into a temporary root, then QvCtrlUn -s on it: the built programs, as a set-up
// script and a site run them.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "install/tests/install_root.h"
#include "port/process.h"
#include "port/registry.h"
#include "port/testing/private_cupsd.h"
#include "port/testing/run_program.h"
#include "port/testing/unit_verify.h"

namespace fs = std::filesystem;

namespace {

const std::string kBin = QV_BIN_DIR;

class SetupRoundTrip : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(root.Make());
    dir_ = root.dir;
    root_ = root.root;
  }
  int RunSetup(std::vector<std::string> args) {
    args.insert(args.begin(), kBin + "/qvsetup");
    return port::TestRunToExit(args);
  }
  install_test::InstallRoot root;
  std::string dir_, root_;
};

TEST_F(SetupRoundTrip, SetupThenSilentUninstallRemovesWhatItOwns) {
  port::PrivateCupsd cupsd;
  ASSERT_TRUE(cupsd.ok()) << cupsd.error();
  port::TcpSink sink;
  const std::string prefix = root_ + "/usr";
  fs::create_directories(prefix + "/bin");
  fs::create_directories(prefix + "/share/vorlane");
  port::TestWriteText(prefix + "/bin/qvfake", "x");
  port::TestWriteText(dir_ + "/outside", "keep");
  port::TestWriteText(prefix + "/share/vorlane/install_manifest.txt",
                      prefix + "/bin/qvfake\n" + dir_ + "/outside\n" + prefix + "/share/vorlane/install_manifest.txt\n");
  ASSERT_TRUE(port::RegistrySetText(port::RegistryRoot::kLocalMachine,
                                    "Software\\Orvex\\Orbanel Voradi Rozazi\\5.5\\QvCntrl", "PathName", prefix));
  ASSERT_TRUE(port::RegistryCreateKey(port::RegistryRoot::kLocalMachine,
                                      "System\\CurrentControlSet\\Services\\EventLog\\Application\\VorlaneOrbanel"));
  const std::vector<std::string> before = port::TestTree(root_);

  // The set-up: the job server's unit, the account, a raw queue.
  ASSERT_EQ(RunSetup({"service-create", "VorlaneOrbanel", "Vorlane job server", kBin + "/qvserver", "vorlane"}), 0);
  ASSERT_EQ(RunSetup({"add-user", "vorlane"}), 0);
  const std::string uri = "socket://127.0.0.1:" + std::to_string(sink.port());
  ASSERT_EQ(RunSetup({"add-printer", "QvSetupRaw", uri, "set-up queue"}), 0);
  const std::string unit = root_ + "/etc/systemd/system/VorlaneOrbanel.service";
  ASSERT_TRUE(fs::exists(unit));
  EXPECT_NE(port::TestReadText(root_ + "/etc/passwd").find("\nvorlane:x:"), std::string::npos);
  std::string error;
  EXPECT_TRUE(port::TestRunToEnd({"lpstat", "-p", "QvSetupRaw"}, error)) << error;
  EXPECT_EQ(RunSetup({"printers"}), 0);
  // The unit as the verifier sees it, in a root of its own (which it furnishes).
  if (port::SystemdAnalyzeAvailable()) {
    const std::string verifyRoot = dir_ + "/verify";
    fs::create_directories(verifyRoot + "/etc/systemd/system");
    fs::copy_file(unit, verifyRoot + "/etc/systemd/system/VorlaneOrbanel.service");
    port::UnitVerifyResult r = port::VerifyServiceUnit(verifyRoot, "VorlaneOrbanel");
    EXPECT_EQ(r.code, 0) << r.output;
  }

  ::setenv("TMPDIR", (dir_ + "/tmp").c_str(), 1);
  EXPECT_EQ(port::TestRunToExit({kBin + "/QvCtrlUn", "-s"}), 0);
  EXPECT_FALSE(fs::exists(unit));
  EXPECT_FALSE(fs::exists(prefix + "/bin/qvfake"));
  EXPECT_EQ(port::TestReadText(dir_ + "/outside"), "keep") << "outside the prefix: kept";
  EXPECT_FALSE(port::RegistryKeyExists(port::RegistryRoot::kLocalMachine,
                                       "System\\CurrentControlSet\\Services\\EventLog\\Application\\VorlaneOrbanel"));
  // The silent run's log: no box, no final result, so nothing to log and no log file.
  EXPECT_EQ(port::TestTree(dir_ + "/tmp"), std::vector<std::string>{});

  // What the run removed is what it owns; the account and the queue stay, as a
  // package's removal leaves its system user.
  std::vector<std::string> after = port::TestTree(root_);
  std::vector<std::string> removed, added;
  std::set_difference(before.begin(), before.end(), after.begin(), after.end(), std::back_inserter(removed));
  std::set_difference(after.begin(), after.end(), before.begin(), before.end(), std::back_inserter(added));
  for (const std::string& r : removed)
    EXPECT_TRUE(r.rfind("usr/bin/qvfake", 0) == 0 || r.rfind("usr/share/vorlane", 0) == 0 ||
                r.find("EventLog") != std::string::npos)
        << "removed: " << r;
  for (const std::string& a : added)
    // The unit directories the set-up made stay, empty.
    EXPECT_TRUE((a.rfind("etc/", 0) == 0 && (a.find("systemd") == std::string::npos || a == "etc/systemd" ||
                                             a == "etc/systemd/system")) ||
                (a.rfind("var/lib/vorlane/registry/", 0) == 0 && a.find("Application/VorlaneOrbanel") == std::string::npos))
        << "left: " << a;
  EXPECT_TRUE(port::TestRunToEnd({"lpstat", "-p", "QvSetupRaw"}, error)) << error;
}

TEST_F(SetupRoundTrip, ConsoleMissingGoesOnAndAQuestionWithoutTerminalCancels) {
  const std::string prefix = root_ + "/usr";
  ASSERT_TRUE(port::RegistrySetText(port::RegistryRoot::kLocalMachine,
                                    "Software\\Orvex\\Orbanel Voradi Rozazi\\5.5\\QvCntrl", "PathName", prefix));
  ASSERT_EQ(RunSetup({"service-create", "VorlaneOrbanel", "Vorlane job server", kBin + "/qvserver", "vorlane"}), 0);
  const std::string unit = root_ + "/etc/systemd/system/VorlaneOrbanel.service";
  // No terminal: the question is answered Cancel and nothing goes.
  EXPECT_EQ(port::TestRunToExit({kBin + "/QvCtrlUn"}), 0);
  EXPECT_TRUE(fs::exists(unit));
  // Silent, with no console program installed: the run goes on.
  ::setenv("TMPDIR", (dir_ + "/tmp").c_str(), 1);
  EXPECT_EQ(port::TestRunToExit({kBin + "/QvCtrlUn", "-s"}), 0);
  EXPECT_FALSE(fs::exists(unit));
}

TEST_F(SetupRoundTrip, ARunningConsoleOfThisInstallRefuses) {
  // The console program of the install is a copy of a program that waits: "running".
  const std::string prefix = root_ + "/usr";
  fs::create_directories(prefix + "/bin");
  fs::copy_file("/usr/bin/sleep", prefix + "/bin/qvcntrl");
  ASSERT_TRUE(port::RegistrySetText(port::RegistryRoot::kLocalMachine,
                                    "Software\\Orvex\\Orbanel Voradi Rozazi\\5.5\\QvCntrl", "PathName", prefix));
  ASSERT_EQ(RunSetup({"service-create", "VorlaneOrbanel", "Vorlane job server", kBin + "/qvserver", "vorlane"}), 0);
  int error = 0;
  auto console = port::Process::Spawn({prefix + "/bin/qvcntrl", "30"}, error);
  ASSERT_TRUE(console) << error;
  ::setenv("TMPDIR", (dir_ + "/tmp").c_str(), 1);
  EXPECT_EQ(port::TestRunToExit({kBin + "/QvCtrlUn", "-s"}), 0);
  EXPECT_TRUE(fs::exists(root_ + "/etc/systemd/system/VorlaneOrbanel.service"));
  ::kill(console->pid(), SIGTERM);
  console->Wait(5000);
}

}  // namespace

namespace {

// The command's standard error and exit status.
std::pair<std::string, int> RunCapturingErrors(const std::string& command) {
  FILE* p = ::popen((command + " 2>&1 >/dev/null").c_str(), "r");
  if (!p) return {"", -1};
  std::string err;
  char buf[512];
  for (size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) err.append(buf, n);
  const int status = ::pclose(p);
  return {err, WIFEXITED(status) ? WEXITSTATUS(status) : -1};
}

// A desktop user sets the view manager's preview key in the user's own store; a command
// line qvsetup does not know gets the usage.
TEST_F(SetupRoundTrip, SetValueWritesTheUsersStoreAndAnUnknownCommandShowsTheUsage) {
  ::setenv("XDG_STATE_HOME", (dir_ + "/user-state").c_str(), 1);
  const std::string key = "Software\\Orvex\\Orbanel\\5.5\\QvViewMgr";
  const struct {
    std::string args;
    int status;
    bool usage;
  } cases[] = {
      {"", 2, true},
      {" no-such-command", 2, true},
      {" set-value HKCU 'Software\\Orvex'", 2, true},
      {" set-value HKXX 'Software\\Orvex' A B", 2, true},
      {" set-value HKCU '" + key + "' PreviewKey Abc_123456789", 0, false},
  };
  for (const auto& c : cases) {
    auto [err, status] = RunCapturingErrors(kBin + "/qvsetup" + c.args);
    EXPECT_EQ(status, c.status) << c.args;
    EXPECT_EQ(err.rfind("usage: qvsetup COMMAND", 0) == 0, c.usage) << c.args << ": " << err;
  }
  EXPECT_EQ(port::RegistryGetText(port::RegistryRoot::kCurrentUser, key, "PreviewKey"), "Abc_123456789");
  EXPECT_TRUE(fs::exists(dir_ + "/user-state/vorlane/registry/Software/Orvex/Orbanel/5.5/QvViewMgr/@values"));
  EXPECT_FALSE(port::RegistryKeyExists(port::RegistryRoot::kLocalMachine, key));
  ::unsetenv("XDG_STATE_HOME");
}

}  // namespace
