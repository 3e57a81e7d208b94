// The status window against a real job server on a private instance (the server's own
// test fixture): stopped before it starts, idle, paused with files held in its collector,
// stopped again when it has ended.
#include <gtest/gtest.h>

#include "port/kit/headless.h"
#include "qvserver/qvcntrl/console.h"
#include "qvserver/qvcntrl/console_msg.h"
#include "qvserver/qvcntrl/resources.h"
#include "qvserver/qvcntrl/resources_views.h"
#include "qvserver/qvcntrl/monitor.h"
#include "qvserver/qvcntrl/msgbox.h"
#include "qvserver/qvcntrl/view_messages.h"
#include "qvserver/tests/server_fixture.h"
#include "runtime/log.h"
#include "runtime/profile.h"

namespace {

namespace fs = qvtest::fs;
using qvtest::ReadText;
using qvtest::WaitUntil;

class MonitorServerTest : public qvtest::ServerFixture {
 protected:
  void SetUp() override {
    ServerFixture::SetUp();
    kit::InstallHeadless();
    // Start-up and shut-down jobs that only succeed, and a task that answers success.
    const std::string ok = (dir_ / "ok.sh").string();
    std::ofstream(ok) << "#!/bin/sh\nprintf '^field status\\n0\\n^field message\\n\\n' > vorlane.rsp\n";
    fs::permissions(ok, fs::perms::owner_all);
    std::ofstream(dir_ / "jobs.jmd") << "# Vorlane Job Management Database (JMD) file\n"
                                     << "!x QvStartUp * /bin/true \"x\"\n!x QvShutDn * /bin/true \"x\"\n"
                                     << "!x QvError * /bin/true \"x\"\n"
                                     << "!f GOOD * good.mdf * 0 * OKTASK * * * *\n!p DEFAULT DEF nul * 0\n"
                                     << "!x OKTASK * " << ok << " \"x\"\n";
    ini_ = WriteIni("MONITORSRV", false);
    sts_ = (dir_ / "server.sts").string();
    qvtest::ReplaceInFile(ini_, "SecurityLevel=1\n", "SecurityLevel=1\nWindowTitle=Live Server\nStatusFile=" + sts_ + "\n");
    qvtest::ReplaceInFile(ini_, "[QvServer]\n", "[Processes]\nQVSERVER=Vorlane Server\n[QvServer]\n");
    std::ofstream(dir_ / "install.ini") << "[Configuration]\nlive=" << ini_ << "\n";
    std::string messages;
    for (const auto& f : fs::directory_iterator(std::string(QV_SOURCE_DIR) + "/messages"))
      if (f.path().extension() == ".msg") messages += ReadText(f.path());
    std::ofstream(dir_ / "qvcntrl.ini") << "[Vorlane]\nInstall=" << (dir_ / "install.ini").string() << "\n[Messages]\n"
                                        << messages;
    ProfileFreeCache();
    LogClose();
    ProfileSetFile((dir_ / "qvcntrl.ini").string());
    ConsoleSetMessageNumbers(false);
  }
  void TearDown() override {
    kit::KitReset();
    ProfileFreeCache();
    LogClose();
    ServerFixture::TearDown();
  }
  // The block of the instance while the status file's first line stays the same, and
  // that line as the window shows it: without the server program's path.
  std::vector<std::string> Block(std::string& status) {
    std::vector<std::string> lines;
    for (int i = 0; i < 50; ++i) {
      status = FirstLine();
      lines = StatusListLines();
      if (FirstLine() == status) break;
    }
    const std::string program = std::string(" ") + QV_BIN_DIR + "/qvserver: ";
    if (const std::size_t at = status.find(program); at != std::string::npos) status.replace(at, program.size(), " ");
    return lines;
  }
  std::string FirstLine() const {
    const std::string text = ReadText(sts_);
    return text.substr(0, text.find('\n'));
  }
  std::string Pad(const std::string& s, std::size_t n) const { return s + std::string(n > s.size() ? n - s.size() : 0, ' '); }
  std::string DataLine(const std::string& tail) const {
    return "  " + Pad(PathShortened((dir_ / "collector").string()), 28) + "  " + tail;
  }
  std::string ini_, sts_;
};

TEST_F(MonitorServerTest, RunningPausedAndStopped) {
  // Not started: no status file.
  std::string status;
  EXPECT_EQ(Block(status), (std::vector<std::string>{
                               "Live Server - ",
                               "  - " + ConsoleFormat(ConsoleMsgText(kMsgStatusNotOpened), {sts_}),
                               DataLine(ConsoleMsgText(kMsgNothingQueued))}));

  Start({}, ini_);
  ASSERT_TRUE(WaitUntil([&] { return !FirstLine().empty(); }, 20000)) << Log();
  auto block = Block(status);
  EXPECT_EQ(block, (std::vector<std::string>{"Live Server - ", "  - " + status, DataLine(ConsoleMsgText(kMsgNothingQueued))}));

  // Paused as the server's own tests pause it: data files stay and are listed by age.
  Drop("control/qvctrl01.msg", "^job qvcntrl\n^field Command\nPause Server\n");
  ASSERT_TRUE(WaitUntil([&] { return !fs::exists(dir_ / "control/qvctrl01.msg"); }, 15000));
  std::string paused = ReadText(std::string(QV_BIN_DIR) + "/qvserver.ini");
  paused = paused.substr(paused.find("\nMsg315=") + 8);
  paused = paused.substr(paused.find(' ') + 1, paused.find('\n') - paused.find(' ') - 1);
  ASSERT_TRUE(WaitUntil([&] { return FirstLine().find(paused) != std::string::npos; }, 15000)) << FirstLine();
  Drop("collector/b.dat", "^job GOOD\n", 20);
  Drop("collector/a.dat", "^job GOOD\n", 40);
  Drop("collector/c.dat", "^job GOOD\n", 10);
  block = Block(status);
  EXPECT_NE(status.find(paused), std::string::npos);
  EXPECT_EQ(block, (std::vector<std::string>{"Live Server - ", "  - " + status, DataLine("a.dat"),
                                             std::string(32, ' ') + "b.dat", std::string(32, ' ') + "c.dat"}));

  // Stopped: the server removes its status file on the way out.
  StopServer();
  block = Block(status);
  ASSERT_GE(block.size(), 2u);
  EXPECT_EQ(block[1], "  - " + ConsoleFormat(ConsoleMsgText(kMsgStatusNotOpened), {sts_}));
}

// A server killed leaves its status file: the window shows the server stopped, with what
// its status file last said, and the file it left waiting.
TEST_F(MonitorServerTest, AKilledServerIsShownStopped) {
  Start({}, ini_);
  ASSERT_TRUE(WaitUntil([&] { return !FirstLine().empty() && Log().find("[302]") != std::string::npos; }, 20000)) << Log();
  std::string status;
  auto block = Block(status);
  ASSERT_EQ(block.size(), 3u);
  EXPECT_EQ(block[1], "  - " + status) << "a running server shown stopped";
  ::kill(server_->pid(), SIGKILL);
  ASSERT_TRUE(server_->Wait(10000));
  Drop("collector/left.dat", "^job GOOD\n");
  block = Block(status);
  EXPECT_EQ(block, (std::vector<std::string>{"Live Server - ",
                                             "  - " + ConsoleFormat(ConsoleMsgText(kMsgServerStopped), {status}),
                                             DataLine("left.dat")}));
}

// What the server editor writes is what the server uses when it next starts.
TEST_F(MonitorServerTest, ServerTakesTheEditorsValues) {
  qvtest::ReplaceInFile(ini_, "BackupFiles=yes", "BackupFiles=no");
  kit::Headless& h = kit::InstallHeadless();
  kit::AppConfig config = ConsoleAppConfig();
  config.baseName = "qvcntrl-none";
  std::string failure;
  ASSERT_TRUE(kit::AppRun(config, failure)) << failure;
  h.OnModal(kResProcessList, [&](kit::Window d) {
    ASSERT_EQ(kit::ListGet(d, kProcList, 1), "Server");
    h.Select(d, kProcList, 1, true);
  });
  h.OnModal(kResServerConfig, [&](kit::Window d) {
    h.Click(d, kSrvSeconds);
    h.Type(d, kSrvScan, "7");
    h.Click(d, kSrvBackup);
    h.Type(d, kSrvFileSpec, "*.job");
    h.Type(d, kSrvDeleteExt, "jo*");  // the companions of a data file match its own extension
    h.Click(d, kIdOk);
  });
  h.Command(kit::TaskWindow(), kCmdConfigure);
  ASSERT_TRUE(h.boxes().empty()) << h.boxes()[0].text;

  Drop("collector/a.job", "^job GOOD\n", 20);
  Drop("collector/b.dat", "^job GOOD\n", 30);
  Start({"-v-10"}, ini_);
  ASSERT_TRUE(WaitUntil([&] { return fs::exists(dir_ / "backup/a.job"); }, 20000)) << Log();
  ASSERT_TRUE(WaitUntil([&] { return Log().find("Idle: waiting up to 7 seconds") != std::string::npos; }, 20000)) << Log();
  EXPECT_TRUE(fs::exists(dir_ / "collector/b.dat"));
}

}  // namespace
