// The job server run for real on the fixture's private directories: disposal by the task's
// result in one scan, and the control directory: pause holds data files (and the status
// file says paused for as long), resume drains them oldest first, "Job Table Reload"
// makes the new job table the one in use (and a table that can no longer be opened stops
// the server), "stopserv.msg" stops it, a control job in a data file is refused, and a
// job sent through the pipe manager's spool socket runs. Control files in the collector
// count only for a server without a control directory.
#include "port/local_socket.h"
#include "qvserver/tests/server_fixture.h"

namespace {

namespace fs = qvtest::fs;
using qvtest::ReadText;
using qvtest::ServerFixture;
using qvtest::WaitUntil;

class ServerRun : public ServerFixture {
 protected:
  void SetUp() override {
    ServerFixture::SetUp();
    WriteJmd(Rows(""));
  }
  std::string Rows(const std::string& more) const {
    return "!f GOOD * good.mdf * 0 * OKTASK * * * *\n"
           "!f BAD * bad.mdf * 0 * FAILTASK * * * *\n"
           "!f CRASH * crash.mdf * 0 * CRASHTASK * * * *\n"
           "!p DEFAULT DEF nul * 0\n" +
           more + Task("OKTASK", "@JobName -m@MDFName. @InFileBase") + Task("FAILTASK", "!fail boom") +
           Task("CRASHTASK", "!crash");
  }
  static std::string Control(const char* command) {
    return std::string("^job qvcntrl\n^field Command\n") + command + "\n";
  }
  // Drops a control file and waits until the server has taken it.
  void Command(const std::string& file, const char* command) {
    Drop("control/" + file, Control(command));
    ASSERT_TRUE(WaitUntil([&] { return !fs::exists(dir_ / "control" / file); }, 15000)) << file;
  }
  std::size_t Count(const std::string& text, const std::string& what, std::size_t from = 0) const {
    std::size_t n = 0;
    for (std::size_t at = from; (at = text.find(what, at)) != std::string::npos; at += what.size()) ++n;
    return n;
  }
};

TEST_F(ServerRun, SingleScanDisposesByResult) {
  std::string ini = WriteIni("SRVSCAN", false);
  Drop("collector/good.dat", "^job GOOD\n^field a\n1\n", 40);
  Drop("collector/bad.dat", "^job BAD\n", 30);
  Drop("collector/crash.dat", "^job CRASH\n", 20);
  Drop("collector/note.txt", "^job GOOD\n", 10);  // not FileSpec: stays
  ASSERT_EQ(RunSingleScan({}, ini), 0);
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
  std::string report = ReadText(dir_ / "error/bad.err");
  EXPECT_EQ(report.substr(0, report.find('\n')), "boom");
  EXPECT_EQ(Record(), "startup\nGOOD -mgood.mdf good\nboom\nerror-job\nerror-job\nshutdown\n");
}

TEST_F(ServerRun, PauseHoldsResumeDrains) {
  std::string ini = WriteIni("SRVPAUSE", false);
  Start({"-v-10"}, ini);  // informational lines too
  ASSERT_TRUE(WaitUntil([&] { return Record() == "startup\n"; }, 20000));
  Command("qvctrl01.msg", "Pause Server");
  Drop("collector/p1.dat", "^job GOOD\n", 30);
  Drop("collector/p2.dat", "^job GOOD\n", 20);
  Drop("collector/p3.dat", "^job GOOD\n", 10);
  // A command that does nothing: once the server has taken it and gone idle again
  // (message 315, written once per idle period while paused), it has passed over the
  // collector with the data files in it.
  Command("qvctrl02.msg", "No Such Command");
  std::size_t from = Log().find("Control command 'No Such Command'");
  ASSERT_NE(from, std::string::npos);
  ASSERT_TRUE(WaitUntil([&] { return Count(Log(), "[315]", from) > 0; }, 15000));
  for (const char* f : {"p1.dat", "p2.dat", "p3.dat"}) EXPECT_TRUE(fs::exists(dir_ / "collector" / f)) << f;
  EXPECT_EQ(Count(Log(), "[306]Processing file p"), 0u) << "taken while paused";
  EXPECT_EQ(Record(), "startup\n");

  Command("qvctrl03.msg", "Resume Server");
  ASSERT_TRUE(WaitUntil([&] { return fs::exists(dir_ / "backup/p3.dat"); }, 15000));
  EXPECT_EQ(Record(), "startup\nGOOD -mgood.mdf p1\nGOOD -mgood.mdf p2\nGOOD -mgood.mdf p3\n");
  EXPECT_NE(Log().find("[316]Server resumed"), std::string::npos);
}

// The control console takes a server's state from the first line of its status file: the
// text of message 315 there means paused. It stays there over idle passes, control files
// and a task that a control command runs, until "Resume Server".
TEST_F(ServerRun, PausedServerStaysPausedInItsStatusFile) {
  WriteJmd(Rows("!f LOGO DEFAULT logo.mdf * 0 p QvMerge * * * *\n" + Task("QvRefresh", "!sleep=1500 re @MDFName")));
  const fs::path sts = dir_ / "server.sts";
  std::string ini = WriteIni("SRVPAUSESTS", false, "StatusFile=" + sts.string() + "\n");
  // The console's test: message 315's text without its level, anywhere in the first line.
  std::string paused = ReadText(ini);
  paused = paused.substr(paused.find("\nMsg315=") + 8);
  paused = paused.substr(0, paused.find('\n'));
  paused = paused.substr(paused.find(' ') + 1);
  ASSERT_FALSE(paused.empty());
  auto showsPaused = [&] {
    std::string text = ReadText(sts);
    return text.substr(0, text.find('\n')).find(paused) != std::string::npos;
  };
  // Every look at the status file while paused must find that state.
  std::size_t looks = 0, notPaused = 0;
  auto watch = [&](const std::function<bool()>& done) {
    return WaitUntil([&] {
      ++looks;
      if (!showsPaused()) ++notPaused;
      return done();
    }, 20000);
  };

  Start({"-v-10"}, ini);
  ASSERT_TRUE(WaitUntil([&] { return Record() == "startup\n"; }, 20000));
  Command("qvctrl01.msg", "Pause Server");
  ASSERT_TRUE(WaitUntil(showsPaused, 15000));
  Drop("collector/p1.dat", "^job GOOD\n");
  // Several idle passes (PauseTime 1 s), each looking at both directories.
  std::size_t from = Log().size();
  ASSERT_TRUE(watch([&] { return Count(Log(), "Woke up on", from) >= 3; }));
  // A control command whose task runs a while: its messages go to the log only.
  Drop("control/qvctrl02.msg", std::string("^job qvcntrl\n^field Command\nPrinter Reload\n^field FormFile\n"
                                           "logo.mdf\n^field Printer\nDEFAULT\n"));
  ASSERT_TRUE(watch([&] { return Record() == "startup\nre logo.mdf\n"; }));
  from = Log().size();
  ASSERT_TRUE(watch([&] { return Count(Log(), "Woke up on", from) >= 2; }));
  EXPECT_EQ(notPaused, 0u) << "of " << looks << " looks at the status file while paused";
  EXPECT_NE(Log().find("[307]"), std::string::npos);
  EXPECT_TRUE(fs::exists(dir_ / "collector/p1.dat"));

  Command("qvctrl03.msg", "Resume Server");
  ASSERT_TRUE(WaitUntil([&] { return fs::exists(dir_ / "backup/p1.dat"); }, 15000));
  EXPECT_FALSE(showsPaused()) << ReadText(sts);
}

TEST_F(ServerRun, JobTableReload) {
  std::string ini = WriteIni("SRVRELOAD", false);
  Start({}, ini);
  ASSERT_TRUE(WaitUntil([&] { return Record() == "startup\n"; }, 20000));
  // Before the reload the job is unknown: its step names the task DEFAULT, which the
  // table lacks, so the step is refused.
  Drop("collector/n1.dat", "^job NEWJOB\n");
  ASSERT_TRUE(WaitUntil([&] { return fs::exists(dir_ / "error/n1.dat"); }, 15000));

  fs::path jmd = dir_ / "jobs.jmd";
  fs::rename(jmd, dir_ / "old.jmd");
  WriteJmd(Rows("!f NEWJOB * new.mdf * 0 * NEWTASK * * * *\n" + Task("NEWTASK", "new @JobName")));
  Command("qvctrl01.msg", "Job Table Reload");
  Drop("collector/n2.dat", "^job NEWJOB\n");
  ASSERT_TRUE(WaitUntil([&] { return fs::exists(dir_ / "backup/n2.dat"); }, 15000));
  EXPECT_NE(Record().find("new NEWJOB\n"), std::string::npos);
  EXPECT_NE(Log().find("[317]Reloading the job management database"), std::string::npos);

  // A table that cannot be opened any more stops the server.
  fs::remove(jmd);
  Drop("control/qvctrl02.msg", Control("Job Table Reload"));
  ASSERT_TRUE(server_->Wait(20000)) << "still running without a job table";
}

TEST_F(ServerRun, StopservStops) {
  for (const char* where : {"control", "collector"}) {
    SCOPED_TRACE(where);
    fs::remove(dir_ / "record.txt");
    std::string ini = WriteIni("SRVSTOP", false);
    Start({}, ini);
    ASSERT_TRUE(WaitUntil([&] { return Record() == "startup\n"; }, 20000));
    Drop(std::string(where) + "/stopserv.msg", "");
    ASSERT_TRUE(server_->Wait(20000)) << where;
    EXPECT_EQ(server_->Exit()->code, 0) << where;
    EXPECT_FALSE(fs::exists(dir_ / where / "stopserv.msg")) << where;
    EXPECT_EQ(Record(), "startup\nshutdown\n") << where;
  }
}

// A server without a control directory takes its control files from the collector.
TEST_F(ServerRun, ControlFileInCollectorWithoutControlDir) {
  std::string ini = WriteIni("SRVNOCTL", false);
  qvtest::ReplaceInFile(ini, "ControlPath=" + (dir_ / "control").string(), "ControlPath=");
  Start({}, ini);
  ASSERT_TRUE(WaitUntil([&] { return Record() == "startup\n"; }, 20000));
  Drop("collector/qvctrl01.msg", Control("Shut Down Server"));
  ASSERT_TRUE(server_->Wait(20000)) << "not stopped by the control file";
  EXPECT_EQ(Record(), "startup\nshutdown\n");
  EXPECT_FALSE(fs::exists(dir_ / "error/qvctrl01.msg"));
}

// A task that runs past [Options] TaskTimeLimit is ended: its job goes to the error
// directory, the log and the error report name the limit and the setting, and the server
// goes on with the next job.
TEST_F(ServerRun, ATaskPastTheTimeLimitIsEndedAndItsJobFails) {
  WriteJmd(Rows("!f SLOW * slow.mdf * 0 * SLOWTASK * * * *\n" + Task("SLOWTASK", "slow !sleep=600000")));
  Start({}, WriteIni("SRVLIMIT", false, "TaskTimeLimit=2\n"));
  ASSERT_TRUE(WaitUntil([&] { return Record() == "startup\n"; }, 20000)) << Log();
  Drop("collector/slow.dat", "^job SLOW\n", 20);
  Drop("collector/next.dat", "^job GOOD\n", 10);
  const std::string said = "ran past the time limit of 2 seconds ([Options] TaskTimeLimit) and was ended.";
  // The report is written once the file is in the error directory.
  ASSERT_TRUE(WaitUntil([&] { return ReadText(dir_ / "error/slow.err").find(said) != std::string::npos; }, 30000))
      << Log();
  EXPECT_TRUE(fs::exists(dir_ / "error/slow.dat"));
  EXPECT_NE(Log().find("[626]Task qvserver_tests " + said), std::string::npos) << Log();
  ASSERT_TRUE(WaitUntil([&] { return fs::exists(dir_ / "backup/next.dat"); }, 20000)) << Log();
  EXPECT_EQ(Record().find("slow"), std::string::npos) << "the task ran to its end";
  EXPECT_TRUE(server_->IsAlive());
}

TEST_F(ServerRun, ControlJobsOnlyFromControlDirAndSpoolPipe) {
  const std::string name = "SRVCTL";
  std::string ini = WriteIni(name, true);
  Start({}, ini);
  ASSERT_TRUE(WaitUntil([&] { return Record() == "startup\n"; }, 20000));

  // A control job in a data file, or in a control file put into the collector while the
  // server has a control directory, is refused and kept as a failure; the server goes on.
  Drop("collector/evil.dat", Control("Shut Down Server"));
  Drop("collector/qvctrl09.msg", Control("Shut Down Server"));
  ASSERT_TRUE(WaitUntil([&] { return fs::exists(dir_ / "error/evil.dat"); }, 15000));
  ASSERT_TRUE(WaitUntil([&] { return fs::exists(dir_ / "error/qvctrl09.msg"); }, 15000));
  EXPECT_TRUE(server_->IsAlive());

  // A job through the pipe manager's spool socket.
  int error = 0;
  {
    auto client = port::LocalSocket::Connect((dir_ / "run" / "Vorlane" / name).string(), 10000, error);
    ASSERT_TRUE(client) << error;
    ASSERT_TRUE(client->Write("^job GOOD\nfrom the pipe\n", 2000, error));
  }
  ASSERT_TRUE(WaitUntil([&] { return fs::exists(dir_ / "backup/sp000001.dat"); }, 20000));
  EXPECT_EQ(ReadText(dir_ / "backup/sp000001.dat"), "^job GOOD\nfrom the pipe\n");

  Drop("control/qvctrl04.msg", Control("Shut Down Server"));
  ASSERT_TRUE(server_->Wait(20000));
  EXPECT_EQ(server_->Exit()->code, 0);
  std::string record = Record();
  EXPECT_EQ(record.substr(record.size() - 9), "shutdown\n");
  EXPECT_FALSE(fs::exists(dir_ / "run" / "Vorlane" / name)) << "pipe manager still listening";
}

}  // namespace
