// One job server to a collector: a second server on the same collector, whatever its name,
// log and status file, refuses to start and names the first and the directory it locks, so
// every file is taken once; and a server killed with SIGKILL leaves nothing that stops
// the next one from starting at once.
#include <signal.h>

#include "qvserver/tests/server_fixture.h"

namespace {

using qvtest::ReadText;
using qvtest::ServerFixture;
using qvtest::WaitUntil;
namespace fs = qvtest::fs;

class ServerLock : public ServerFixture {
 protected:
  void SetUp() override {
    ServerFixture::SetUp();
    WriteJmd("!f GOOD * good.mdf * 0 * OKTASK * * * *\n!p DEFAULT DEF nul * 0\n" + Task("OKTASK", "done @InFileBase"));
  }
  // The fixture's INI of the server name, its log and status file of their own.
  std::string IniOf(const std::string& name) const {
    const std::string ini = WriteIni(name, false);
    const std::string path = (dir_ / (name + ".ini")).string();
    fs::rename(ini, path);
    qvtest::ReplaceInFile(path, "LogFile=" + (dir_ / "server.log").string(),
                          "LogFile=" + LogOf(name) + "\nStatusFile=" + (dir_ / (name + ".sts")).string());
    return path;
  }
  std::string LogOf(const std::string& name) const { return (dir_ / (name + ".log")).string(); }
  static std::size_t Count(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
  }
};

// Two servers on one collector, the second started while the first runs: it ends at once
// (exit code 1) naming the first server and the collector it locks, and the twenty
// files dropped after it are each printed once and backed up.
TEST_F(ServerLock, ASecondServerOnTheCollectorRefusesToStart) {
  const std::string first = IniOf("SRVFIRST"), second = IniOf("SRVSECOND");
  Start({}, first);
  ASSERT_TRUE(WaitUntil([&] { return ReadText(LogOf("SRVFIRST")).find("[302]") != std::string::npos; }, 20000));
  std::optional<port::Process> running = std::move(server_);
  Start({}, second);
  ASSERT_TRUE(server_->Wait(30000)) << "the second server runs";
  ASSERT_TRUE(server_->Exit());
  EXPECT_EQ(server_->Exit()->code, 1);
  const std::string refused = ReadText(LogOf("SRVSECOND"));
  EXPECT_NE(refused.find("[345]Another job server works in collector " + (dir_ / "collector").string() +
                         ": SRVFIRST (process " + std::to_string(running->pid()) +
                         ") holds the lock on that directory, so this one does not start"),
            std::string::npos)
      << refused;
  EXPECT_EQ(refused.find("[305]"), std::string::npos) << "the refused server scanned\n" << refused;
  server_ = std::move(running);
  ASSERT_TRUE(server_->IsAlive()) << "the first server stopped";
  for (int i = 1; i <= 20; ++i) Drop("collector/j" + std::to_string(i) + ".dat", "^job GOOD\n");
  ASSERT_TRUE(WaitUntil([&] { return Files("backup").size() == 20; }, 60000)) << Record();
  const std::string record = Record();
  for (int i = 1; i <= 20; ++i) {
    const std::string done = "done j" + std::to_string(i) + "\n";
    EXPECT_EQ(Count(record, done), 1u) << i << "\n" << record;
  }
  EXPECT_EQ(Files("collector"), std::vector<std::string>{});
  EXPECT_EQ(Files("error"), std::vector<std::string>{});
  StopServer();
  // With the first stopped the second starts and works the collector.
  Drop("collector/after.dat", "^job GOOD\n");
  ASSERT_EQ(RunSingleScan({}, second), 0) << ReadText(LogOf("SRVSECOND"));
  EXPECT_EQ(Count(Record(), "done after\n"), 1u) << Record();
}

// A server killed with SIGKILL, and waited for, is followed at once by a server of the
// same name and collector, round after round: each one starts (no message 342 or 345)
// and runs until it is killed; the job dropped in the last round is printed once.
TEST_F(ServerLock, AServerStartsAtOnceAfterAKilledOne) {
  const std::string ini = IniOf("SRVKILLED");
  const std::string log = LogOf("SRVKILLED");
  constexpr int kRounds = 12;
  for (int round = 1; round <= kRounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    Start({}, ini);
    // Running: its wake socket made, its start-up job done.
    ASSERT_TRUE(WaitUntil([&] { return Count(ReadText(log), "[302]") == static_cast<std::size_t>(round) &&
                                       Count(Record(), "startup\n") == static_cast<std::size_t>(round); },
                          20000))
        << ReadText(log);
    ASSERT_TRUE(server_->IsAlive()) << ReadText(log);
    ::kill(server_->pid(), SIGKILL);
    ASSERT_TRUE(server_->Wait(10000));
  }
  Start({}, ini);
  Drop("collector/last.dat", "^job GOOD\n");
  ASSERT_TRUE(WaitUntil([&] { return fs::exists(dir_ / "backup" / "last.dat"); }, 30000)) << ReadText(log);
  EXPECT_EQ(Count(Record(), "done last\n"), 1u) << Record();
  const std::string text = ReadText(log);
  EXPECT_EQ(text.find("[342]"), std::string::npos) << text;
  EXPECT_EQ(text.find("[345]"), std::string::npos) << text;
}

// A server of a name that runs is refused whatever its collector, naming the lock file of
// the name.
TEST_F(ServerLock, ASecondServerOfTheNameRefusesToStart) {
  const std::string ini = IniOf("SRVNAMED");
  Start({}, ini);
  ASSERT_TRUE(WaitUntil([&] { return ReadText(LogOf("SRVNAMED")).find("[302]") != std::string::npos; }, 20000));
  fs::create_directories(dir_ / "collector2");
  const std::string other = (dir_ / "other.ini").string();
  fs::copy_file(ini, other);
  qvtest::ReplaceInFile(other, "DataPath=" + (dir_ / "collector").string(), "DataPath=" + (dir_ / "collector2").string());
  qvtest::ReplaceInFile(other, "LogFile=" + LogOf("SRVNAMED"), "LogFile=" + (dir_ / "other.log").string());
  int error = 0;
  std::optional<port::Process> second = port::Process::Spawn({std::string(QV_BIN_DIR) + "/qvserver", "-aii" + other}, error);
  ASSERT_TRUE(second) << error;
  ASSERT_TRUE(second->Wait(30000));
  EXPECT_EQ(second->Exit()->code, 1);
  const std::string text = ReadText(dir_ / "other.log");
  EXPECT_NE(text.find("[342]Another job server named SRVNAMED is running (it holds the lock file " +
                      (dir_ / "run" / "Vorlane" / "SRVNAMED.lock").string() + "), so this one does not start"),
            std::string::npos)
      << text;
  EXPECT_TRUE(server_->IsAlive());
}

}  // namespace
