// The job server's write paths under a failing disk: the real qvserver with the
// file-system fault library preloaded (port/testing/fault_env.h), faults only in the one
// directory under test and only in the server's own process.
//  - A disposal that fails (the move into the backup or error directory, the error
//    report) stops the server, failed at the first, a middle and the last write of the
//    disposal: its last message names the file, the target and the system's reason, the
//    data file stays in the collector whole, and a server started again disposes of it
//    without running its job a second time.
//  - A disposal that cannot be made to reach the disk (the collector's directory cannot
//    be synced once the data file has left it) stops the server after that job, which
//    is not run again by a server started afterwards; without faults each job syncs the
//    collector once.
//  - A task whose record of the job in flight cannot be written is refused: it never
//    starts, message 380 names the record and the reason, and the data file goes to the
//    error directory with a report that says why.
//  - A temporary directory that fills while the server runs (a job's search of the job
//    management database cannot make or write its index there) stops it with the reason and a
//    failed exit status, the data file left in the collector, which a server started
//    again prints.
//  - The status file, the log and its rotation need not stop it: each is reported once
//    when it starts failing, and jobs go on being printed and backed up.
#include "port/testing/fault_env.h"
#include "qvserver/tests/server_fixture.h"

namespace {

namespace fs = qvtest::fs;
using qvtest::FaultPlan;
using qvtest::FaultScope;
using qvtest::ReadText;
using qvtest::ServerFixture;
using qvtest::WaitUntil;

std::size_t Count(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

class ServerDiskFault : public ServerFixture {
 protected:
  void SetUp() override {
    ServerFixture::SetUp();
    WriteJmd("!f GOOD * good.mdf * 0 * OKTASK * * * *\n"
             "!f BAD * bad.mdf * 0 * FAILTASK * * * *\n"
             "!p DEFAULT DEF nul * 0\n" +
             Task("OKTASK", "done @InFileBase") + Task("FAILTASK", "!fail failed @InFileBase"));
  }
  // The server started under the plan, its standard error into stderr.txt.
  void StartFaulted(const std::vector<std::string>& extra, const std::string& ini, FaultPlan plan) {
    plan.program = "qvserver";
    std::vector<std::string> argv{"/bin/sh", "-c", "exec \"$0\" \"$@\" 2>>\"$QV_TEST_STDERR\"",
                                  std::string(QV_BIN_DIR) + "/qvserver", "-aii" + ini};
    argv.insert(argv.end(), extra.begin(), extra.end());
    setenv("QV_TEST_STDERR", (dir_ / "stderr.txt").c_str(), 1);
    int error = 0;
    {
      FaultScope scope(plan);
      server_ = port::Process::Spawn(argv, error);
    }
    unsetenv("QV_TEST_STDERR");
    ASSERT_TRUE(server_) << error;
  }
  int RunFaulted(const std::string& ini, const FaultPlan& plan) {
    StartFaulted({"-e"}, ini, plan);
    if (!server_ || !server_->Wait(60000)) return -1;
    return server_->Exit() ? server_->Exit()->code : -1;
  }
  void Clear() {
    for (const char* d : {"collector", "backup", "error"})
      for (const auto& e : fs::directory_iterator(dir_ / d)) fs::remove_all(e.path());
    fs::remove_all(dir_ / "state");
    fs::remove(rec_);
    fs::remove(dir_ / "server.log");
  }
};

TEST_F(ServerDiskFault, AFailedDisposalStopsTheServerAndARestartFinishesIt) {
  struct Case {
    const char* name;
    const char* job;
    const char* target;  // the directory whose writes fail
    const char* error;
    const char* reason;
    const char* ran;     // the task's line in the record
  } cases[] = {
      {.name = "backup", .job = "GOOD", .target = "backup", .error = "ENOSPC", .reason = "No space left on device",
       .ran = "done inv"},
      {.name = "error directory and report", .job = "BAD", .target = "error", .error = "EIO",
       .reason = "Input/output error", .ran = "failed inv"},
  };
  const std::string data = "^job GOOD\nkept whole\n", index = "index of inv\n";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string content = data;
    content.replace(5, 4, c.job);
    const std::string ini = WriteIni("SRVDISK", false, "DeleteExt=*\n");
    const std::string target = (dir_ / c.target).string(), counts = (dir_ / "counts").string();
    Clear();
    fs::remove(counts);
    Drop("collector/inv.dat", content);
    Drop("collector/inv.idx", index);
    ASSERT_EQ(RunFaulted(ini, {.dir = target, .countFile = counts}), 0) << Log();
    const long long n = qvtest::FaultCalls(counts, "qvserver");
    ASSERT_GT(n, 0) << "no write was counted";
    for (long long at : qvtest::FirstMiddleLast(n)) {
      SCOPED_TRACE("fault after " + std::to_string(at) + " of " + std::to_string(n) + " writes");
      Clear();
      Drop("collector/inv.dat", content);
      Drop("collector/inv.idx", index);
      EXPECT_EQ(RunFaulted(ini, {.after = at, .error = c.error, .dir = target}), 1) << Log();
      const std::string log = Log();
      // The last line is the stop, with the file, the target and the reason.
      std::string last = log.substr(0, log.size() - 1);
      last = last.substr(last.rfind('\n') + 1);
      EXPECT_NE(last.find("[379]"), std::string::npos) << log;
      EXPECT_NE(last.find((dir_ / "collector").string() + "/inv."), std::string::npos) << log;
      EXPECT_NE(last.find(target + "/inv."), std::string::npos) << log;
      EXPECT_NE(last.find(c.reason), std::string::npos) << log;
      EXPECT_EQ(ReadText(dir_ / "collector/inv.dat"), content) << "the data file left the collector";
      for (const std::string& f : Files(c.target))
        EXPECT_TRUE(f == "inv.idx" || f == "inv.err") << "left behind in " << c.target << ": " << f;
      // Space is back: a server started again disposes of the file; its job does not run again.
      fs::remove(dir_ / "server.log");
      EXPECT_EQ(RunSingleScan({}, ini), 0) << Log();
      EXPECT_EQ(ReadText(dir_ / c.target / "inv.dat"), content) << Log();
      EXPECT_EQ(ReadText(dir_ / c.target / "inv.idx"), index) << Log();
      EXPECT_TRUE(Files("collector").empty()) << ::testing::PrintToString(Files("collector"));
      EXPECT_EQ(Count(Record(), c.ran), 1u) << Record();
      if (std::string(c.target) == "error") {
        EXPECT_TRUE(fs::exists(dir_ / "error/inv.err"));
      }
    }
  }
}

TEST_F(ServerDiskFault, ADisposalThatCannotReachTheDiskStopsTheServer) {
  const std::string content = "^job GOOD\nkept whole\n";
  const std::string ini = WriteIni("SRVSYNC", false);
  const std::string collector = (dir_ / "collector").string(), counts = (dir_ / "counts").string();
  auto drop = [&] {
    Clear();
    Drop("collector/a.dat", content, 40);
    Drop("collector/b.dat", content, 30);
  };
  drop();
  fs::remove(counts);
  ASSERT_EQ(RunFaulted(ini, {.calls = "dirsync", .dir = collector, .countFile = counts}), 0) << Log();
  EXPECT_EQ(qvtest::FaultCalls(counts, "qvserver"), 2) << "one sync of the collector a job";
  EXPECT_EQ(Count(Record(), "done a"), 1u) << Record();
  EXPECT_EQ(Count(Record(), "done b"), 1u) << Record();

  drop();
  EXPECT_EQ(RunFaulted(ini, {.calls = "dirsync", .after = 0, .error = "EIO", .dir = collector}), 1) << Log();
  const std::string log = Log();
  std::string last = log.substr(0, log.size() - 1);
  last = last.substr(last.rfind('\n') + 1);
  EXPECT_NE(last.find("[379]"), std::string::npos) << log;
  EXPECT_NE(last.find(collector + "/a.dat"), std::string::npos) << log;
  EXPECT_NE(last.find("cannot be synced: Input/output error"), std::string::npos) << log;
  EXPECT_EQ(ReadText(dir_ / "backup/a.dat"), content) << log;
  EXPECT_EQ(Count(Record(), "done a"), 1u) << Record();
  EXPECT_EQ(Count(Record(), "done b"), 0u) << "the next file was taken: " << Record();
  // With the disk sound again the next file runs, and the first one does not run again.
  EXPECT_EQ(RunSingleScan({}, ini), 0) << Log();
  EXPECT_EQ(Count(Record(), "done a"), 1u) << Record();
  EXPECT_EQ(Count(Record(), "done b"), 1u) << Record();
  EXPECT_TRUE(Files("collector").empty()) << ::testing::PrintToString(Files("collector"));
}

TEST_F(ServerDiskFault, ATaskWhoseRecordCannotBeWrittenHoldsItsJob) {
  // The record's first write opens the file, writes its slot and syncs it: each of those
  // fails in turn, the disk staying full for the rest of the run. Then the sync of the
  // record that the task is being started, the one after it.
  struct Case {
    const char* calls;
    const char* error;
    const char* reason;
    long long after = 0;
    const char* record = "job";
  } cases[] = {
      {.calls = "openat", .error = "ENOSPC", .reason = "No space left on device"},
      {.calls = "pwrite", .error = "EIO", .reason = "Input/output error"},
      {.calls = "fsync", .error = "EDQUOT", .reason = "Disk quota exceeded"},
      {.calls = "fsync", .error = "EIO", .reason = "Input/output error", .after = 1, .record = "task"},
  };
  const std::string content = "^job GOOD\nkept whole\n";
  const std::string ini = WriteIni("SRVREC", false);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.calls) + " " + c.record);
    const std::string record = (dir_ / "state" / "qvserver" / ("SRVREC." + std::string(c.record))).string();
    Clear();
    Drop("collector/inv.dat", content);
    Drop("collector/later.dat", content, 10);
    fs::create_directories(dir_ / "state" / "qvserver");
    // The task is not started and the server stops, failing as a program: the jobs wait.
    EXPECT_EQ(
        RunFaulted(ini, {.calls = c.calls, .after = c.after, .error = c.error, .dir = (dir_ / "state").string()}), 1)
        << Log();
    const std::string said = "The record of the job in flight " + record + " cannot be written: " + c.reason;
    EXPECT_NE(Log().find("[380]" + said), std::string::npos) << Log();
    EXPECT_NE(Log().find("[354]Job server stopped, and file " + (dir_ / "collector" / "inv.dat").string() +
                         " stays in the collector until a server started again takes it: " + said),
              std::string::npos)
        << Log();
    EXPECT_EQ(Count(Record(), "done inv"), 0u) << "the task ran: " << Record();
    EXPECT_EQ(Files("collector"), (std::vector<std::string>{"inv.dat", "later.dat"}));
    EXPECT_TRUE(Files("error").empty()) << ::testing::PrintToString(Files("error"));
    // The disk is back: the jobs held run, once each.
    EXPECT_EQ(RunSingleScan({}, ini), 0) << Log();
    EXPECT_EQ(Count(Record(), "done inv"), 1u) << Record();
    EXPECT_EQ(Count(Record(), "done later"), 1u) << Record();
    EXPECT_EQ(ReadText(dir_ / "backup/inv.dat"), content) << Log();
    EXPECT_EQ(ReadText(dir_ / "backup/later.dat"), content) << Log();
  }
}

TEST_F(ServerDiskFault, AFullTemporaryDirectoryStopsTheServerWithTheReason) {
  fs::create_directories(dir_ / "tmp");
  const std::string tmp = (dir_ / "tmp").string(), counts = (dir_ / "counts").string();
  setenv("TMPDIR", tmp.c_str(), 1);
  const std::string content = "^job GOOD\nkept whole\n";
  const std::string ini = WriteIni("SRVTMP", false);
  Clear();
  Drop("collector/inv.dat", content);
  ASSERT_EQ(RunFaulted(ini, {.calls = "write,pwrite,mkstemp", .dir = tmp, .countFile = counts}), 0) << Log();
  const long long n = qvtest::FaultCalls(counts, "qvserver");
  ASSERT_GT(n, 0) << "nothing was made in the temporary directory";
  // The files made and written there (tables at the start, indexes of searches): the fault
  // at each call in turn, until it is one of the job's search.
  bool searched = false;
  for (long long at = 0; at < n && !searched; ++at) {
    Clear();
    Drop("collector/inv.dat", content);
    const int code = RunFaulted(ini, {.calls = "write,pwrite,mkstemp", .after = at, .error = "ENOSPC", .dir = tmp});
    if (Log().find("[396]") == std::string::npos) continue;
    searched = true;
    EXPECT_EQ(code, 1) << Log();
    EXPECT_NE(Log().find("its table " + tmp), std::string::npos) << Log();
    EXPECT_NE(Log().find("No space left on device"), std::string::npos) << Log();
    EXPECT_EQ(ReadText(dir_ / "collector/inv.dat"), content) << Log();
    EXPECT_EQ(Count(Record(), "done inv"), 0u) << Record();
  }
  ASSERT_TRUE(searched) << "no fault landed on the job's search";
  // Space is back: the server started again prints the file once.
  EXPECT_EQ(RunSingleScan({}, ini), 0) << Log();
  EXPECT_EQ(Count(Record(), "done inv"), 1u) << Record();
  EXPECT_EQ(ReadText(dir_ / "backup/inv.dat"), content) << Log();
  unsetenv("TMPDIR");
}

// Killed as it syncs the record of the job in flight, before the job's task started: the
// server started again runs the job (once), saying so, instead of failing it.
TEST_F(ServerDiskFault, AJobWhoseTaskHadNotStartedIsRunAgain) {
  const std::string content = "^job GOOD\nkept whole\n";
  const std::string ini = WriteIni("SRVUNSTARTED", false);
  Clear();
  Drop("collector/inv.dat", content);
  StartFaulted({"-e"}, ini, {.calls = "fsync", .after = 0, .error = "SIGKILL", .dir = (dir_ / "state").string()});
  ASSERT_TRUE(server_ && server_->Wait(60000));
  ASSERT_TRUE(server_->Exit());
  EXPECT_EQ(server_->Exit()->signal, SIGKILL) << Log();
  EXPECT_EQ(Count(Record(), "done inv"), 0u) << "the task ran: " << Record();
  EXPECT_EQ(ReadText(dir_ / "collector/inv.dat"), content);
  EXPECT_EQ(RunSingleScan({}, ini), 0) << Log();
  EXPECT_NE(Log().find("[331]The server stopped before the first task of the job of " +
                       (dir_ / "collector" / "inv.dat").string()),
            std::string::npos)
      << Log();
  EXPECT_EQ(Count(Record(), "done inv"), 1u) << Record();
  EXPECT_EQ(ReadText(dir_ / "backup/inv.dat"), content) << Log();
  EXPECT_TRUE(Files("error").empty()) << ::testing::PrintToString(Files("error"));
}

// Killed as it syncs the record that the job's task is being started (after the record of
// the job in flight): from there on the task may have started, read the data file and
// printed, with no process left to find (a task that ran to its end, or was killed, before
// the server recorded its process). The server started again never runs the job a second
// time: the data file goes to the error directory, the report saying the task ended
// without an answer.
TEST_F(ServerDiskFault, AJobWhoseTaskMayHaveStartedIsNotRunAgain) {
  const std::string content = "^job GOOD\nkept whole\n";
  const std::string ini = WriteIni("SRVSPAWNING", false);
  Clear();
  Drop("collector/inv.dat", content);
  StartFaulted({"-e"}, ini, {.calls = "fsync", .after = 1, .error = "SIGKILL", .dir = (dir_ / "state").string()});
  ASSERT_TRUE(server_ && server_->Wait(60000));
  ASSERT_TRUE(server_->Exit());
  EXPECT_EQ(server_->Exit()->signal, SIGKILL) << Log();
  ASSERT_EQ(Count(Record(), "done inv"), 0u) << "the task ran: " << Record();
  ASSERT_NE(Log().find("[307]Starting task"), std::string::npos) << Log();
  EXPECT_EQ(RunSingleScan({}, ini), 0) << Log();
  EXPECT_EQ(Log().find("[331]"), std::string::npos) << Log();
  EXPECT_EQ(Count(Record(), "done inv"), 0u) << "run again: " << Record();
  EXPECT_FALSE(fs::exists(dir_ / "collector/inv.dat"));
  EXPECT_EQ(ReadText(dir_ / "error/inv.dat"), content) << Log();
  const std::string report = ReadText(dir_ / "error/inv.err");
  EXPECT_NE(report.find("[326]The server stopped while the job of " + (dir_ / "collector" / "inv.dat").string()),
            std::string::npos)
      << report;
  EXPECT_NE(report.find("The task had started and ended without an answer"), std::string::npos) << report;
}

TEST_F(ServerDiskFault, FaultsThatNeedNotStopItAreReportedOnceAndJobsGoOn) {
  fs::create_directories(dir_ / "disk");
  const std::string disk = (dir_ / "disk").string();
  struct Case {
    const char* name;
    std::string options = {};  // [Options] lines
    std::string logFile = {};  // "" the fixture's
    FaultPlan plan;
    const char* where;     // the output that reports it
    std::string reported;  // the report, once
  } cases[] = {
      // Each fails at its first, a middle and its last write, and stays failing.
      {.name = "status file",
       .options = "StatusFile=" + disk + "/qvserver.sts\n",
       .plan = {.error = "EIO"},
       .where = "stderr",
       .reported = "[6]Unable to open or write file " + disk + "/qvserver.sts: Input/output error"},
      {.name = "log",
       .logFile = disk + "/server.log",
       .plan = {.calls = "write", .error = "ENOSPC"},
       .where = "stderr",
       .reported = "[6]Unable to open or write file " + disk + "/server.log: No space left on device"},
      {.name = "log rotation",
       .options = "LogFileSize=1\n",
       .logFile = disk + "/server.log",
       .plan = {.calls = "rename", .error = "EDQUOT"},
       .where = "log",
       .reported = "[373]Unable to move " + disk + "/server.log to " + disk + "/server.bak: Disk quota exceeded"},
  };
  const std::string counts = (dir_ / "counts").string();
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string ini = WriteIni("SRVDISK2", false, c.options);
    if (!c.logFile.empty()) qvtest::ReplaceInFile(ini, "LogFile=" + (dir_ / "server.log").string(), "LogFile=" + c.logFile);
    auto prepare = [&] {
      Clear();
      fs::remove(dir_ / "stderr.txt");
      for (const auto& e : fs::directory_iterator(dir_ / "disk")) fs::remove(e.path());
      for (int i = 0; i < 3; ++i) Drop("collector/f" + std::to_string(i) + ".dat", "^job GOOD\n", 30 - i);
    };
    prepare();
    fs::remove(counts);
    ASSERT_EQ(RunFaulted(ini, {.calls = c.plan.calls, .dir = disk, .countFile = counts}), 0);
    const long long n = qvtest::FaultCalls(counts, "qvserver");
    ASSERT_GT(n, 0) << "no write was counted";
    for (long long at : qvtest::FirstMiddleLast(n)) {
      SCOPED_TRACE("fault after " + std::to_string(at) + " of " + std::to_string(n) + " writes");
      prepare();
      c.plan.dir = disk;
      c.plan.after = at;
      EXPECT_EQ(RunFaulted(ini, c.plan), 0);
      // A rotation that worked before the fault moved the first lines to the backup.
      const std::string said = std::string(c.where) == "log"
                                   ? ReadText(c.logFile) + ReadText(disk + "/server.bak")
                                   : ReadText(dir_ / "stderr.txt");
      EXPECT_EQ(Count(said, c.reported), 1u) << said;
      EXPECT_EQ(Files("backup"), (std::vector<std::string>{"f0.dat", "f1.dat", "f2.dat"}));
      EXPECT_EQ(Count(Record(), "done f"), 3u) << Record();
    }
  }
}

// A log that fails and comes back: one report for each time it starts failing, and the
// lines of the jobs in between are in the log again.
TEST_F(ServerDiskFault, ALogFaultIsOneReportAnEpisode) {
  fs::create_directories(dir_ / "disk");
  const std::string disk = (dir_ / "disk").string(), full = (dir_ / "full").string();
  std::string ini = WriteIni("SRVDISK3", false);
  qvtest::ReplaceInFile(ini, "LogFile=" + (dir_ / "server.log").string(), "LogFile=" + disk + "/server.log");
  std::ofstream(full) << "";
  // Once full, the disk stays full until the switch goes; the first lines are written.
  StartFaulted({}, ini, {.calls = "write", .afterBytes = 200, .dir = disk, .switchFile = full});
  const std::string report = "[6]Unable to open or write file " + disk + "/server.log: No space left on device";
  const std::string errFile = (dir_ / "stderr.txt").string();
  auto backedUp = [&](const char* name) { return fs::exists(dir_ / "backup" / name); };
  Drop("collector/a.dat", "^job GOOD\n");
  ASSERT_TRUE(WaitUntil([&] { return backedUp("a.dat"); }, 20000));
  Drop("collector/b.dat", "^job GOOD\n");
  ASSERT_TRUE(WaitUntil([&] { return backedUp("b.dat"); }, 20000));
  EXPECT_EQ(Count(ReadText(errFile), report), 1u) << ReadText(errFile);
  fs::remove(full);  // space is back
  Drop("collector/c.dat", "^job GOOD\n");
  ASSERT_TRUE(WaitUntil([&] { return backedUp("c.dat"); }, 20000));
  EXPECT_NE(ReadText(disk + "/server.log").find("c.dat"), std::string::npos) << "the log is not written again";
  std::ofstream(full) << "";  // full again: a new episode
  Drop("collector/d.dat", "^job GOOD\n");
  ASSERT_TRUE(WaitUntil([&] { return backedUp("d.dat"); }, 20000));
  StopServer();
  EXPECT_EQ(Count(ReadText(errFile), report), 2u) << ReadText(errFile);
  EXPECT_EQ(Count(Record(), "done "), 4u) << Record();
}

}  // namespace
