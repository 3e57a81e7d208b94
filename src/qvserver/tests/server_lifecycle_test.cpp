// The server over time: relative paths that hold while it moves between the directories
// it scans, the log moved to its backup names (LogFileCount generations) once it
// outgrows LogFileSize, the idle lines kept out of the log at the default verbosity, an
// idle server that waits without waking itself and stops on SIGTERM, a data file that
// its producer still holds open, and the job table's temporary files, which no start,
// reload or end of the server leaves behind; nor does a clean end leave the files of the
// job in flight, which a killed server leaves for the next.
#include <fcntl.h>
#include <unistd.h>

#include <csignal>

#include "port/local_socket.h"
#include "qvserver/tests/server_fixture.h"

namespace {

using qvtest::fs::exists;
using qvtest::ServerFixture;
using qvtest::WaitUntil;

class ServerLife : public ServerFixture {
 protected:
  void SetUp() override {
    ServerFixture::SetUp();
    WriteJmd("!f GOOD * good.mdf * 0 * OKTASK * * * *\n!p DEFAULT DEF nul * 0\n" + Task("OKTASK", "good @JobName"));
  }
};

TEST_F(ServerLife, LogRotation) {
  const std::string old(3000, 'o');
  struct Case {
    const char* size;  // LogFileSize; empty: the default
    bool rotated;
  } cases[] = {{"0", false}, {"1000", true}, {"1000000", false}, {"", false}};
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE("case " + std::to_string(i));
    qvtest::fs::remove(dir_ / "server.bak");
    std::ofstream(dir_ / "server.log", std::ios::trunc) << old << "\n";
    std::string options = *cases[i].size ? std::string("LogFileSize=") + cases[i].size + "\n" : "";
    std::string ini = WriteIni("SRVROT", false, options);
    Drop("collector/g.dat", "^job GOOD\n");
    ASSERT_EQ(RunSingleScan({}, ini), 0);
    ASSERT_TRUE(exists(dir_ / "backup/g.dat"));
    std::string log = Log(), bak = qvtest::ReadText(dir_ / "server.bak");
    EXPECT_EQ(exists(dir_ / "server.bak"), cases[i].rotated);
    if (cases[i].rotated) {
      EXPECT_EQ(bak.substr(0, old.size()), old);
      EXPECT_EQ(log.find(old), std::string::npos);
      // The lines after the rotation go to the new log.
      EXPECT_NE(log.find("Job server ended"), std::string::npos);
    } else {
      EXPECT_EQ(log.substr(0, old.size()), old);
    }
  }
}

// Directories and the log named relative to where the server was started keep meaning
// the same places while the server moves from directory to directory as it scans.
TEST_F(ServerLife, RelativePathsHold) {
  std::string ini = WriteIni("SRVREL", false);
  for (const char* d : {"collector", "backup", "error", "control"})
    qvtest::ReplaceInFile(ini, "=" + (dir_ / d).string(), std::string("=") + d);
  qvtest::ReplaceInFile(ini, "LogFile=" + (dir_ / "server.log").string(), "LogFile=../server.log");
  Drop("collector/a.dat", "^job GOOD\n", 20);
  Drop("collector/b.dat", "^job GOOD\n", 10);
  Drop("control/qvctrl01.msg", "^job qvcntrl\n^field Command\nResume Server\n", 30);
  struct Cwd {
    qvtest::fs::path old = qvtest::fs::current_path();
    ~Cwd() { qvtest::fs::current_path(old); }
  } restore;
  qvtest::fs::current_path(dir_);  // the server starts here
  ASSERT_EQ(RunSingleScan({}, ini), 0);
  for (const char* f : {"backup/a.dat", "backup/b.dat"}) EXPECT_TRUE(exists(dir_ / f)) << f;
  EXPECT_FALSE(exists(dir_ / "control/qvctrl01.msg"));
  EXPECT_NE(Log().find("Job server ended"), std::string::npos) << "the log is not the one above the collector";
}

TEST_F(ServerLife, SigtermStopsWaitingServer) {
  const std::string name = "SRVTERM";
  std::string ini = WriteIni(name, true);
  // The idle loop's lines reach the log only below the default verbosity.
  Start({"-v-5"}, ini);
  ASSERT_TRUE(WaitUntil([&] { return Record() == "startup\n"; }, 20000));
  const auto socket = dir_ / "run" / "Vorlane" / name;
  ASSERT_TRUE(WaitUntil([&] { return exists(socket); }, 10000)) << "pipe manager not listening";
  // Idle, the server waits PauseTime (1 s) between passes: its own status file, which
  // every message rewrites in the collector, must not wake it.
  const std::size_t from = Log().size();
  std::this_thread::sleep_for(std::chrono::milliseconds(2500));
  std::string idle = Log().substr(from);
  std::size_t passes = 0;
  for (std::size_t at = 0; (at = idle.find("[308]", at)) != std::string::npos; ++at) ++passes;
  EXPECT_LE(passes, 4u) << "idle server keeps waking";
  ASSERT_EQ(::kill(server_->pid(), SIGTERM), 0);
  ASSERT_TRUE(server_->Wait(15000)) << "still running after SIGTERM";
  ASSERT_TRUE(server_->Exit());
  EXPECT_EQ(server_->Exit()->code, 0);
  // A stop by signal is said with the signal, skips the shut-down job but still cleans up.
  EXPECT_NE(Log().find("[339]The job server stops on signal 15 (Terminated)"), std::string::npos) << Log();
  EXPECT_EQ(Record(), "startup\n");
  EXPECT_NE(Log().find("Job server ended"), std::string::npos);
  EXPECT_FALSE(exists(socket)) << "pipe manager still listening";
  EXPECT_FALSE(exists(dir_ / "run" / "Vorlane" / ("TerminateVorlanePipeKeeper" + name))) << "its terminate FIFO stays";
}

// A hang-up (a terminal closed, or an administrator's "kill -HUP" to have the settings
// read) ends neither the server nor its pipe manager: each says it in its log, and jobs go
// on being taken, through the collector and through the spool socket.
TEST_F(ServerLife, AHangUpIsLoggedAndEndsNothing) {
  const std::string name = "SRVHUP";
  Start({}, WriteIni(name, true));
  ASSERT_TRUE(WaitUntil([&] { return Record() == "startup\n"; }, 20000));
  const std::string socket = (dir_ / "run" / "Vorlane" / name).string();
  ASSERT_TRUE(WaitUntil([&] { return exists(socket); }, 10000)) << "pipe manager not listening";
  const std::optional<int> keeper = port::FindProcessByArguments(
      {std::string(QV_BIN_DIR) + "/pipekeeper", name, (dir_ / "collector").string(), "dat", "64"});
  ASSERT_TRUE(keeper);
  ASSERT_EQ(::kill(server_->pid(), SIGHUP), 0);
  ASSERT_EQ(::kill(*keeper, SIGHUP), 0);
  ASSERT_TRUE(WaitUntil([&] { return Log().find("[338]") != std::string::npos; }, 10000)) << Log();
  EXPECT_NE(Log().find("[338]Hang-up signal (SIGHUP) received: the server runs on"), std::string::npos) << Log();
  ASSERT_TRUE(WaitUntil(
      [&] { return qvtest::ReadText(dir_ / "PipeKeeper.log").find("Hang-up signal (SIGHUP) received and ignored") !=
                   std::string::npos; },
      10000));
  Drop("collector/after.dat", "^job GOOD\n");
  ASSERT_TRUE(WaitUntil([&] { return exists(dir_ / "backup/after.dat"); }, 20000)) << Log();
  int error = 0;
  {
    auto client = port::LocalSocket::Connect(socket, 10000, error);
    ASSERT_TRUE(client) << error;
    ASSERT_TRUE(client->Write("^job GOOD\nthrough the socket\n", 2000, error));
  }
  ASSERT_TRUE(WaitUntil([&] { return exists(dir_ / "backup/sp000001.dat"); }, 20000)) << Log();
  EXPECT_TRUE(server_->IsAlive());
  EXPECT_TRUE(port::ProcessStartTime(*keeper)) << "the pipe manager ended";
  EXPECT_EQ(Log().find("[362]"), std::string::npos) << Log();
}

TEST_F(ServerLife, ACleanEndLeavesNoFilesOfTheJobInFlight) {
  const std::string name = "SRVSLOTS";
  const std::string ini = WriteIni(name, false);
  const qvtest::fs::path state = dir_ / "state" / "qvserver";
  auto slots = [&] {
    std::vector<std::string> there;
    for (const char* ext : {".job", ".task", ".answer"})
      if (exists(state / (name + ext))) there.push_back(name + ext);
    return there;
  };
  // Killed while it waits: the files stay for the next server.
  Drop("collector/a.dat", "^job GOOD\n");
  Start({}, ini);
  ASSERT_TRUE(WaitUntil([&] { return exists(dir_ / "backup" / "a.dat"); }, 20000)) << Log();
  ASSERT_EQ(::kill(server_->pid(), SIGKILL), 0);
  server_->Wait(15000);
  EXPECT_EQ(slots(), (std::vector<std::string>{name + ".job", name + ".task", name + ".answer"}));
  // Ended after its scan, and by SIGTERM: none is left, and the job was printed once.
  Drop("collector/b.dat", "^job GOOD\n");
  ASSERT_EQ(RunSingleScan({}, ini), 0) << Log();
  EXPECT_EQ(slots(), std::vector<std::string>{});
  EXPECT_TRUE(exists(dir_ / "backup" / "b.dat")) << Log();
  Start({}, ini);
  ASSERT_TRUE(WaitUntil([&] { return exists(state / (name + ".answer")); }, 20000)) << Log();
  ASSERT_EQ(::kill(server_->pid(), SIGTERM), 0);
  ASSERT_TRUE(server_->Wait(15000));
  EXPECT_EQ(slots(), std::vector<std::string>{});
  // Each of the two jobs once.
  const std::string record = Record();
  std::size_t runs = 0;
  for (std::size_t at = record.find("good GOOD"); at != std::string::npos; at = record.find("good GOOD", at + 1)) ++runs;
  EXPECT_EQ(runs, 2u) << record;
}

// A task whose log cannot be opened (it writes to standard error then) is said in the
// server's log, once for that log however many jobs run the task; the jobs print.
TEST_F(ServerLife, ATasksLogThatCannotBeOpenedIsSaidOnce) {
  const std::string log = (dir_ / "no" / "such" / "task.log").string();
  WriteJmd("!f LOGGED * l.mdf * 0 * LOGTASK * * * *\n!p DEFAULT DEF nul * 0\n" +
           Task("LOGTASK", "logged @InFileBase -all" + log));
  const std::string ini = WriteIni("SRVTASKLOG", false);
  Drop("collector/a.dat", "^job LOGGED\n", 40);
  Drop("collector/b.dat", "^job LOGGED\n", 30);
  ASSERT_EQ(RunSingleScan({}, ini), 0) << Log();
  EXPECT_TRUE(exists(dir_ / "backup" / "a.dat")) << Log();
  EXPECT_TRUE(exists(dir_ / "backup" / "b.dat")) << Log();
  const std::string text = Log();
  const std::string said = "[397]A task's log cannot be opened, so the task writes its log to standard error: " + log +
                           " - No such file or directory";
  const std::size_t first = text.find(said);
  EXPECT_NE(first, std::string::npos) << text;
  EXPECT_EQ(text.find("[397]", first + 1), std::string::npos) << "said more than once: " << text;
}

// A file that its producer still holds open is passed over, and taken once it is closed:
// the directory watch reports the close, and without one (or when the close slips by
// with the pass's own events) the server looks again within a second instead of waiting
// its whole PauseTime.
TEST_F(ServerLife, FileOpenForWritingWaits) {
  struct Case {
    const char* notify;
    const char* pauseTime;
  } cases[] = {{"yes", "1"}, {"no", "30"}};
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE("case " + std::to_string(i));
    std::string ini = WriteIni("SRVOPEN", false);
    qvtest::ReplaceInFile(ini, "UseDirectoryNotify=yes", std::string("UseDirectoryNotify=") + cases[i].notify);
    qvtest::ReplaceInFile(ini, "PauseTime=1", std::string("PauseTime=") + cases[i].pauseTime);
    qvtest::fs::remove(dir_ / "record.txt");
    qvtest::fs::remove(dir_ / "backup/open.dat");
    const auto path = dir_ / "collector/open.dat";
    {
      // Already being written when the server starts (close-on-exec: the server must not
      // inherit the writer's descriptor).
      int writer = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
      ASSERT_GE(writer, 0);
      ASSERT_EQ(::write(writer, "^job GOOD\n", 10), 10);
      const std::size_t from = Log().size();
      Start({"-v-5"}, ini);  // the idle waits are logged below the default verbosity
      // Passes over the collector while the file is open: each ends in an idle wait.
      auto idles = [&] {
        std::string log = Log();
        std::size_t n = 0;
        for (std::size_t at = from; (at = log.find("[308]", at)) != std::string::npos; ++at) ++n;
        return n;
      };
      ASSERT_TRUE(WaitUntil([&] { return idles() >= 3; }, 15000)) << "no rescans while the file is open";
      EXPECT_TRUE(exists(path)) << "taken while still open";
      EXPECT_EQ(Record(), "startup\n");
      ASSERT_EQ(::write(writer, "more data\n", 10), 10);
      ::close(writer);
    }
    ASSERT_TRUE(WaitUntil([&] { return exists(dir_ / "backup/open.dat"); }, 15000));
    EXPECT_EQ(qvtest::ReadText(dir_ / "backup/open.dat"), "^job GOOD\nmore data\n");
    EXPECT_EQ(Record(), "startup\ngood GOOD\n");
    StopServer();
  }
}

// The job table lives in temporary files ("QVX*" in $TMPDIR) that have no names once open:
// none is there while the server runs, after a reload, nor after any end of the server,
// a kill included.
TEST_F(ServerLife, JobTableLeavesNoTemporaryFiles) {
  const auto tmp = dir_ / "tmp";
  qvtest::fs::create_directories(tmp);
  struct TmpDir {
    std::string old = std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "";
    explicit TmpDir(const std::string& dir) { setenv("TMPDIR", dir.c_str(), 1); }
    ~TmpDir() { old.empty() ? unsetenv("TMPDIR") : setenv("TMPDIR", old.c_str(), 1); }
  } useTmp(tmp.string());
  auto tableFiles = [&] {
    std::vector<std::string> names;
    for (const auto& e : qvtest::fs::directory_iterator(tmp)) names.push_back(e.path().filename().string());
    return names;
  };
  struct Case {
    const char* end;  // "single" scan, "term" (SIGTERM) or "kill" (SIGKILL)
  } cases[] = {{"single"}, {"term"}, {"kill"}};
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE("case " + std::to_string(i));
    const std::string end = cases[i].end;
    qvtest::fs::remove(dir_ / "record.txt");
    std::string ini = WriteIni("SRVTABLES", false);
    Drop("collector/g" + std::to_string(i) + ".dat", "^job GOOD\n");
    if (end == "single") {
      ASSERT_EQ(RunSingleScan({}, ini), 0);
    } else {
      Start({}, ini);
      ASSERT_TRUE(WaitUntil([&] { return exists(dir_ / ("backup/g" + std::to_string(i) + ".dat")); }, 20000));
      Drop("control/qvctrl01.msg", "^job qvcntrl\n^field Command\nJob Table Reload\n");
      ASSERT_TRUE(WaitUntil([&] { return !exists(dir_ / "control/qvctrl01.msg"); }, 15000));
      EXPECT_EQ(tableFiles(), std::vector<std::string>{}) << "while running";
      ::kill(server_->pid(), end == "kill" ? SIGKILL : SIGTERM);
      ASSERT_TRUE(server_->Wait(15000));
    }
    EXPECT_EQ(tableFiles(), std::vector<std::string>{});
  }
}

}  // namespace

namespace {

// Past LogFileSize the log becomes the newest of LogFileCount kept generations
// (server.bak, then server.bak.1 and on), the oldest going: five rotations leave the
// last ones, newest first.
TEST_F(ServerLife, LogRotationKeepsGenerations) {
  struct Case {
    const char* count;  // LogFileCount; empty: the default
    int kept;
  } cases[] = {{"1", 1}, {"3", 3}, {"", 5}, {"0", 1}};
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE("case " + std::to_string(i));
    for (const char* f : {"server.log", "server.bak", "server.bak.1", "server.bak.2", "server.bak.3", "server.bak.4",
                          "server.bak.5"})
      qvtest::fs::remove(dir_ / f);
    std::string options = "LogFileSize=1000\n";
    if (*cases[i].count) options += std::string("LogFileCount=") + cases[i].count + "\n";
    const std::string ini = WriteIni("SRVGEN", false, options);
    constexpr int kRounds = 6;
    for (int round = 0; round < kRounds; ++round) {
      std::ofstream(dir_ / "server.log", std::ios::app) << "round " << round << " " << std::string(1000, 'o') << "\n";
      Drop("collector/g.dat", "^job GOOD\n");
      ASSERT_EQ(RunSingleScan({}, ini), 0);
      qvtest::fs::remove(dir_ / "backup/g.dat");
    }
    // Generation k holds round kRounds - 1 - k.
    for (int k = 0; k <= 5; ++k) {
      const std::string name = k == 0 ? "server.bak" : "server.bak." + std::to_string(k);
      ASSERT_EQ(exists(dir_ / name), k < cases[i].kept) << name;
      if (k < cases[i].kept) {
        const std::string text = qvtest::ReadText(dir_ / name);
        EXPECT_NE(text.find("round " + std::to_string(kRounds - 1 - k) + " "), std::string::npos) << name;
        EXPECT_EQ(text.find("round " + std::to_string(kRounds - 2 - k) + " "), std::string::npos) << name;
      }
    }
  }
}

// The idle loop's lines ("Scanning directory", "Idle") keep the status file up to date;
// the log has them only below the default verbosity.
TEST_F(ServerLife, IdleLinesStayOutOfTheLogAtTheDefaultVerbosity) {
  struct Case {
    std::vector<std::string> args;
    bool logged;
  } cases[] = {{{}, false}, {{"-v-5"}, true}};
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE("case " + std::to_string(i));
    qvtest::fs::remove(dir_ / "server.log");
    const std::string ini = WriteIni("SRVIDLE", false);
    const auto status = dir_ / "collector" / "QvServer.sts";
    qvtest::fs::remove(status);
    Start(cases[i].args, ini);
    ASSERT_TRUE(WaitUntil([&] { return qvtest::ReadText(status).find("[308]") != std::string::npos; }, 20000))
        << qvtest::ReadText(status);
    StopServer();
    const std::string log = Log();
    EXPECT_NE(log.find("[300]Job server starting"), std::string::npos) << log;
    for (const char* line : {"[305]Scanning directory", "[308]Idle: waiting up to 1 seconds"})
      EXPECT_EQ(log.find(line) != std::string::npos, cases[i].logged) << line << "\n" << log;
  }
}

}  // namespace
