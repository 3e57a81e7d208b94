// The pipe manager the server starts, from outside: jobs sent through the real spool
// socket, the real pipe manager killed under the real server. Killed, it is started again
// (and said so in the log) and never hands out a spool name twice, so no job's output is
// taken over by a later one's; the pipe manager of a killed server gives way to the next
// server's.
#include <signal.h>

#include <fstream>
#include <map>
#include <set>

#include "port/local_socket.h"
#include "port/process.h"
#include "qvserver/tests/server_fixture.h"
#include "runtime/pathutil.h"

namespace {

using qvtest::ReadText;
using qvtest::ServerFixture;
using qvtest::WaitUntil;
namespace fs = std::filesystem;

class ServerPipeManager : public ServerFixture {
 protected:
  void SetUp() override {
    ServerFixture::SetUp();
    fs::create_directories(dir_ / "output");
    // Each job's output is named after its data file, as a file queue of the install names
    // it: a spool name handed out twice would have a new job write over an old one's.
    WriteJmd("!f GOOD * good.mdf * 0 * OKTASK * * * *\n!p DEFAULT DEF nul * 0\n" +
             Task("OKTASK", "good !touch=" + (dir_ / "output").string() + "/@InFileBase..out"));
  }
  void TearDown() override {
    ServerFixture::TearDown();
    for (std::optional<int> pid; (pid = PipeManager());) ::kill(*pid, SIGKILL);
  }
  std::string Socket() const { return (dir_ / "run" / "Vorlane" / name_).string(); }
  // The pipekeeper process serving this test's server, as the server starts it (of any
  // server: a killed one's too).
  std::optional<int> PipeManager() const {
    const std::string ext = PathGetExtension("*.dat");
    return port::FindProcessByArguments(
        {std::string(QV_BIN_DIR) + "/pipekeeper", name_, (dir_ / "collector").string(), ext, "64"});
  }
  bool Served() const {
    int error = 0;
    return port::LocalSocket::Connect(Socket(), 0, error).has_value();
  }
  // One job through the spool socket, written and closed as a client does.
  void Send(const std::string& text) const {
    int error = 0;
    auto c = port::LocalSocket::Connect(Socket(), 10000, error);
    ASSERT_TRUE(c) << error;
    ASSERT_TRUE(c->Write(text, 5000, error)) << error;
  }
  std::size_t Count(const char* sub) const { return Files(sub).size(); }

  std::string name_ = "SRVPIPE";
};

// Three jobs, the pipe manager killed, three more: six spool names, six outputs, each
// backed-up file holding its own customer.
TEST_F(ServerPipeManager, AKilledPipeManagerIsStartedAgainAndNeverReusesASpoolName) {
  Start({}, WriteIni(name_, true));
  ASSERT_TRUE(WaitUntil([&] { return Record() == "startup\n" && Served(); }, 20000)) << Log();
  for (int i = 1; i <= 3; ++i) Send("^job GOOD\ncustomer " + std::to_string(i) + "\n");
  ASSERT_TRUE(WaitUntil([&] { return Count("backup") == 3; }, 20000)) << Log();

  const std::optional<int> first = PipeManager();
  ASSERT_TRUE(first);
  ASSERT_EQ(::kill(*first, SIGKILL), 0);
  // Noticed, said with the signal, and started again.
  ASSERT_TRUE(WaitUntil([&] { return Log().find("[362]") != std::string::npos; }, 20000)) << Log();
  EXPECT_NE(Log().find("[362]The pipe manager ended with signal 9 (Killed)"), std::string::npos) << Log();
  ASSERT_TRUE(WaitUntil([&] { return PipeManager().value_or(*first) != *first && Served(); }, 20000)) << Log();
  for (int i = 4; i <= 6; ++i) Send("^job GOOD\ncustomer " + std::to_string(i) + "\n");
  ASSERT_TRUE(WaitUntil([&] { return Count("backup") == 6; }, 20000)) << Log();

  std::map<std::string, std::string> customers;  // spool name -> its text
  for (const std::string& f : Files("backup")) customers[f] = ReadText(dir_ / "backup" / f);
  std::set<std::string> texts;
  for (const auto& [f, text] : customers) {
    EXPECT_EQ(f.rfind("sp", 0), 0u) << f;
    texts.insert(text);
  }
  EXPECT_EQ(texts.size(), 6u) << "a spool file holds another job's data";
  std::vector<std::string> outputs = Files("output");
  ASSERT_EQ(outputs.size(), 6u) << "an output was written over";
  for (const auto& [f, text] : customers)
    EXPECT_TRUE(fs::exists(dir_ / "output" / (fs::path(f).stem().string() + ".out"))) << f;
  EXPECT_TRUE(server_->IsAlive());
}

// The spool names of earlier jobs bound the id even when the pipe manager's key is gone
// (a state directory wiped or copied back): the next job takes a name above them.
TEST_F(ServerPipeManager, SpoolNamesFoundInTheDirectoriesBoundTheId) {
  Drop("backup/sp000040.dat", "^job GOOD\nold backup\n");
  Drop("error/sp000070.dat", "^job GOOD\nold error\n");
  std::ofstream(dir_ / "output" / "sp000090.out") << "old output\n";
  Start({}, WriteIni(name_, true));
  ASSERT_TRUE(WaitUntil([&] { return Record() == "startup\n" && Served(); }, 20000)) << Log();
  Send("^job GOOD\nnew\n");
  ASSERT_TRUE(WaitUntil([&] { return fs::exists(dir_ / "backup" / "sp000091.dat"); }, 20000))
      << Log() << ::testing::PrintToString(Files("backup"));
  EXPECT_EQ(ReadText(dir_ / "output" / "sp000090.out"), "old output\n");
  EXPECT_EQ(ReadText(dir_ / "backup" / "sp000091.dat"), "^job GOOD\nnew\n");
}

// A server killed leaves its pipe manager behind; the next server asks it to end (message
// 363) and serves the socket with its own, which takes the jobs.
TEST_F(ServerPipeManager, AKilledServersPipeManagerGivesWayToTheNextServers) {
  const std::string ini = WriteIni(name_, true);
  Start({}, ini);
  ASSERT_TRUE(WaitUntil([&] { return Record() == "startup\n" && Served(); }, 20000)) << Log();
  const std::optional<int> orphan = PipeManager();
  ASSERT_TRUE(orphan);
  ASSERT_EQ(::kill(server_->pid(), SIGKILL), 0);
  ASSERT_TRUE(server_->Wait(10000));
  ASSERT_TRUE(port::ProcessStartTime(*orphan)) << "the pipe manager went with its server";

  Start({}, ini);
  ASSERT_TRUE(WaitUntil([&] { return Record() == "startup\nstartup\n"; }, 30000)) << Log();
  EXPECT_NE(Log().find("[363]"), std::string::npos) << Log();
  EXPECT_EQ(Log().find("[367]"), std::string::npos) << Log();
  EXPECT_TRUE(WaitUntil([&] { return !port::ProcessStartTime(*orphan); }, 10000))
      << "the earlier server's pipe manager still runs";
  ASSERT_TRUE(WaitUntil([&] { return PipeManager().value_or(*orphan) != *orphan && Served(); }, 20000)) << Log();
  Send("^job GOOD\nafter the kill\n");
  ASSERT_TRUE(WaitUntil([&] { return Count("backup") == 1; }, 20000)) << Log();
  EXPECT_EQ(ReadText(dir_ / "backup" / Files("backup")[0]), "^job GOOD\nafter the kill\n");
  EXPECT_EQ(ReadText(dir_ / "PipeKeeper.log").find("Unable to create the spool pipe"), std::string::npos)
      << ReadText(dir_ / "PipeKeeper.log");
}

}  // namespace
