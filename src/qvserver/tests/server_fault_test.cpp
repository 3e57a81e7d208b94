// Faults: the job server and its tasks are killed (SIGKILL) at seeded random points of a
// bounded run of jobs and the server is started again each time. Wherever a kill lands no
// data file or companion is lost or doubled: each is, with its bytes intact, in exactly one
// of the backup directory (and then its task ran to success), the error directory or the
// collector; a data file in the error directory always has its report beside it; a last
// uninterrupted run leaves the collector empty with every failed job in the error
// directory. A job whose task a kill of the server cut short is not run again: the next
// server puts it into the error directory with a report that says so.
//
// The seed is fixed so that a failure can be repeated; QV_FAULT_SEED picks another.
#include <dirent.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <map>
#include <random>
#include <set>

#include "qvserver/tests/server_fixture.h"

namespace {

namespace fs = qvtest::fs;
using qvtest::ReadText;
using qvtest::ServerFixture;
using qvtest::WaitUntil;

constexpr int kFirstFiles = 16;
constexpr int kRounds = 12;
constexpr int kFilesPerRound = 4;
constexpr int kMaxKillDelayMs = 400;

// The processes whose parent is ppid.
std::vector<pid_t> ChildrenOf(pid_t ppid) {
  std::vector<pid_t> out;
  DIR* d = ::opendir("/proc");
  if (!d) return out;
  while (dirent* e = ::readdir(d)) {
    if (e->d_name[0] < '0' || e->d_name[0] > '9') continue;
    std::string stat = ReadText(std::string("/proc/") + e->d_name + "/stat");
    std::size_t close = stat.rfind(')');  // the command name may hold blanks and parentheses
    if (close == std::string::npos) continue;
    std::istringstream rest(stat.substr(close + 1));
    std::string state;
    long parent = 0;
    rest >> state >> parent;
    if (parent == ppid) out.push_back(static_cast<pid_t>(std::atol(e->d_name)));
  }
  ::closedir(d);
  return out;
}

struct Dropped {
  std::string name;     // in the collector
  std::string content;  // unique to the file
  std::string stem;
  char kind;            // 'G' good, 'B' failing task, 'C' crashing task, 'i' companion
};

class ServerFault : public ServerFixture {
 protected:
  void SetUp() override {
    ServerFixture::SetUp();
    // Tasks orphaned by a killed server come to this process, which stops and collects
    // them.
    ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    WriteJobs(40, 15);
  }
  // The jobs GOOD, BAD and CRASH: a task that succeeds after okMs, one that fails and one
  // that dies after otherMs.
  void WriteJobs(int okMs, int otherMs) const {
    const std::string other = "!sleep=" + std::to_string(otherMs);
    WriteJmd("!f GOOD * good.mdf * 0 * OKTASK * * * *\n"
             "!f BAD * bad.mdf * 0 * FAILTASK * * * *\n"
             "!f CRASH * crash.mdf * 0 * CRASHTASK * * * *\n"
             "!p DEFAULT DEF nul * 0\n" +
             Task("OKTASK", "!sleep=" + std::to_string(okMs) + " done @InFileBase") +
             Task("FAILTASK", other + " !fail failed @InFileBase") + Task("CRASHTASK", other + " !crash"));
  }
  void TearDown() override {
    KillServerAndTasks();
    ::prctl(PR_SET_CHILD_SUBREAPER, 0);
    ServerFixture::TearDown();
  }
  void KillAndReap(const std::vector<pid_t>& pids) {
    for (pid_t p : pids) ::kill(p, SIGKILL);
    for (pid_t p : pids) ::waitpid(p, nullptr, 0);
  }
  void KillServerAndTasks() {
    if (server_ && server_->IsAlive()) {
      ::kill(server_->pid(), SIGKILL);
      server_->Wait(10000);
    }
    KillAndReap(ChildrenOf(::getpid()));
  }

  void DropData(int i, int ageSeconds) {
    static const char* const kinds[] = {"GOOD", "GOOD", "BAD", "CRASH"};
    char stem[16];
    std::snprintf(stem, sizeof stem, "f%02d", i);
    const char* job = kinds[i % 4];
    Dropped d{std::string(stem) + ".dat", std::string("^job ") + job + "\nid " + stem + "\n", stem, job[0]};
    Drop("collector/" + d.name, d.content, ageSeconds);
    files_.push_back(d);
    if (i % 3 == 0) {
      Dropped c{std::string(stem) + ".idx", std::string("index of ") + stem + "\n", stem, 'i'};
      Drop("collector/" + c.name, c.content, ageSeconds);
      files_.push_back(c);
    }
  }

  // Where each file's content is now: content -> paths (relative to the test directory).
  std::map<std::string, std::vector<std::string>> Locations() const {
    std::map<std::string, std::vector<std::string>> at;
    for (const char* d : {"backup", "error", "collector"}) {
      for (const auto& e : fs::directory_iterator(dir_ / d)) {
        if (!e.is_regular_file()) continue;
        at[ReadText(e.path())].push_back(std::string(d) + "/" + e.path().filename().string());
      }
    }
    return at;
  }

  // The invariant after any kill; final: after the last, uninterrupted run.
  void Check(const std::string& when, bool final) {
    const auto at = Locations();
    const std::string record = Record();
    for (const Dropped& f : files_) {
      auto it = at.find(f.content);
      std::size_t copies = it == at.end() ? 0 : it->second.size();
      ASSERT_EQ(copies, 1u) << when << ": " << f.name << (copies ? " doubled" : " lost");
      const std::string& where = it->second.front();
      if (where.rfind("backup/", 0) == 0 && f.kind != 'i') {
        EXPECT_EQ(f.kind, 'G') << when << ": " << f.name << " backed up although its task failed";
        EXPECT_NE(record.find("done " + f.stem + "\n"), std::string::npos)
            << when << ": " << f.name << " backed up without its task's success";
      }
      if (final) {
        EXPECT_NE(where.rfind("collector/", 0), 0u) << when << ": " << f.name << " left in the collector";
        if (f.kind == 'B' || f.kind == 'C') {
          EXPECT_EQ(where.rfind("error/", 0), 0u) << when << ": " << where;
        }
      }
    }
    // Reports: the report is written before its data file moves, so wherever a kill lands
    // every data file in the error directory has one; a report without its data file is
    // a disposal cut short, whose data file is still in the collector.
    std::set<std::string> reports, errorData;
    for (const auto& e : fs::directory_iterator(dir_ / "error")) {
      if (e.path().extension() == ".err")
        reports.insert(e.path().stem().string());
      else if (e.path().extension() == ".dat")
        errorData.insert(e.path().stem().string());
    }
    for (const std::string& d : errorData) {
      EXPECT_TRUE(reports.count(d)) << when << ": " << d << ".dat in the error directory without its report";
      if (reports.count(d)) {
        EXPECT_FALSE(ReadText(dir_ / "error" / (d + ".err")).empty()) << when << ": " << d;
      }
    }
    for (const std::string& r : reports) {
      if (errorData.count(r)) continue;
      EXPECT_TRUE(!final && fs::exists(dir_ / "collector" / (r + ".dat"))) << when << ": " << r
                                                                           << ".err without its data file";
    }
  }

  // Waits until the log, from offset from on, says that a task whose command line ends in
  // tail started (message 307), and the task runs.
  // Starts the server, kills it once the task whose command line ends in tail runs, and
  // runs a server again to its end, as a single scan.
  void KillWhileTaskRuns(const std::string& tail, const std::string& ini) {
    const std::size_t from = Log().size();
    Start({}, ini);
    ASSERT_TRUE(server_);
    ASSERT_TRUE(WaitForTaskOf(tail, from)) << Log();
    ::kill(server_->pid(), SIGKILL);
    server_->Wait(10000);
    ASSERT_EQ(RunSingleScan({}, ini), 0);
  }
  bool WaitForTaskOf(const std::string& tail, std::size_t from) {
    return WaitUntil(
        [&] {
          std::string log = Log();
          bool started = false;
          for (std::size_t at = log.find("[307]", from); at != std::string::npos && !started;
               at = log.find("[307]", at + 1)) {
            std::size_t eol = log.find('\n', at);
            std::string line = log.substr(at, eol == std::string::npos ? std::string::npos : eol - at);
            started = line.size() > tail.size() && line.compare(line.size() - tail.size(), std::string::npos, tail) == 0;
          }
          return started && !ChildrenOf(server_->pid()).empty();
        },
        20000);
  }
  // The seed of a run: QV_FAULT_SEED when set, else the test's own.
  static unsigned Seed(unsigned fixed) {
    const char* s = std::getenv("QV_FAULT_SEED");
    return s ? static_cast<unsigned>(std::strtoul(s, nullptr, 10)) : fixed;
  }
  // kRounds rounds over files dropped before the first (kFirstFiles) and after each
  // (kFilesPerRound): the server is started, kill ends the round at some point of its
  // work, and the files are checked.
  void KillRounds(const std::string& ini, const std::function<void()>& kill) {
    int next = 0;
    for (; next < kFirstFiles; ++next) DropData(next, 200 - next);
    for (int round = 0; round < kRounds; ++round) {
      Start({}, ini);
      ASSERT_TRUE(server_);
      kill();
      Check("round " + std::to_string(round), false);
      if (HasFatalFailure()) return;
      for (int k = 0; k < kFilesPerRound; ++k, ++next) DropData(next, 100 - next);
    }
  }

  std::vector<Dropped> files_;
};

TEST_F(ServerFault, KillsLoseNoFile) {
  const unsigned seed = Seed(20261217);
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int> delay(0, kMaxKillDelayMs);
  std::bernoulli_distribution taskFirst(0.5);

  std::string ini = WriteIni("SRVFAULT", false, "DeleteExt=*\n");
  KillRounds(ini, [&] {
    const int first = delay(rng), second = delay(rng);
    std::this_thread::sleep_for(std::chrono::milliseconds(first));
    if (taskFirst(rng)) {
      // The task dies under a running server, which must count it as failed; the server
      // itself dies a little later.
      for (pid_t p : ChildrenOf(server_->pid())) ::kill(p, SIGKILL);
      std::this_thread::sleep_for(std::chrono::milliseconds(second / 4));
    }
    KillServerAndTasks();
  });
  if (HasFatalFailure()) return;
  // The last run drains what is left, without a kill.
  ASSERT_EQ(RunSingleScan({}, ini), 0);
  Check("final run", true);
}

// The server is killed at a seeded point while a job's task runs. The next server does
// not run the job again: the data file goes to the error directory, its report in place,
// saying that the server stopped while the job ran, with the task's command line and
// whether the task's output file exists (a printer that prints into a directory names no
// output file of the job: the directory is not it).
TEST_F(ServerFault, KillWhileTaskRunsGivesReport) {
  const unsigned seed = Seed(20261218);
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int> delay(0, 1500);
  // The printers of the last two jobs print into a directory: a unique name in it, or
  // the directory named alone. Neither names the job's output file.
  fs::create_directories(dir_ / "out");
  WriteJmd("!f TOUCH * t.mdf * 0 * TOUCHTASK * A * *\n"
           "!f NOTOUCH * t.mdf * 0 * SLOWTASK * B * *\n"
           "!f NOOUT * t.mdf * 0 * SLOWTASK * * * *\n"
           "!f UNIQUE UNIQP t.mdf * 0 * SLOWTASK * * * *\n"
           "!f INDIR DIRP t.mdf * 0 * SLOWTASK * * * *\n"
           "!p DEFAULT DEF nul * 0\n"
           "!p UNIQP UNIQP " + (dir_ / "out").string() + "/,u.prn * 0\n"
           "!p DIRP DIRP " + (dir_ / "out").string() + "/ * 0\n" +
           Task("TOUCHTASK", "!touch=@OutFile !sleep=3000 done @InFileBase") +
           Task("SLOWTASK", "!sleep=3000 done @InFileBase"));
  std::string ini = WriteIni("SRVINFLIGHT", false);
  struct Case {
    const char* job;
    const char* output;  // what the report says of the task's output file
  } cases[] = {
      {"TOUCH", "QvServer.TFA exists"},
      {"NOTOUCH", "QvServer.TFB does not exist"},
      {"NOOUT", "names no output file"},
      {"UNIQUE", "names no output file"},
      {"INDIR", "names no output file"},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE("case " + std::to_string(i));
    const std::string stem = "k" + std::to_string(i);
    fs::remove(rec_);
    Drop("collector/" + stem + ".dat", std::string("^job ") + cases[i].job + "\n");
    const std::size_t from = Log().size();
    Start({}, ini);
    ASSERT_TRUE(server_);
    ASSERT_TRUE(WaitForTaskOf("done " + stem, from));
    if (i == 0) {
      ASSERT_TRUE(WaitUntil([&] { return fs::exists(Steps("SRVINFLIGHT") / "QvServer.TFA"); }, 10000));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(delay(rng)));
    KillServerAndTasks();
    ASSERT_TRUE(fs::exists(dir_ / "collector" / (stem + ".dat")));

    ASSERT_EQ(RunSingleScan({}, ini), 0);
    EXPECT_FALSE(fs::exists(dir_ / "collector" / (stem + ".dat")));
    ASSERT_TRUE(fs::exists(dir_ / "error" / (stem + ".dat")));
    ASSERT_TRUE(fs::exists(dir_ / "error" / (stem + ".err")));
    std::string report = ReadText(dir_ / "error" / (stem + ".err"));
    std::string first = report.substr(0, report.find('\n'));
    EXPECT_NE(first.find("The server stopped while the job of " + (dir_ / "collector" / stem).string() + ".dat was running"),
              std::string::npos)
        << first;
    EXPECT_NE(first.find("--return-task"), std::string::npos) << "no command line: " << first;
    EXPECT_NE(first.find(cases[i].output), std::string::npos) << first;
    std::string record = Record();
    EXPECT_EQ(record.find("done " + stem), std::string::npos) << "the job ran again: " << record;
    EXPECT_NE(record.find("error-job"), std::string::npos) << record;
  }
}

// The server alone is killed at seeded points while its tasks run, and started again at
// once: the task it left runs on, and the next server waits for it. A job whose task
// ended with success is in the backup directory, as printed; a job whose task failed,
// died or never started is in the error directory with its report; no job ran twice, and
// nothing is left in the collector.
TEST_F(ServerFault, KillsOfTheServerAloneKeepFinishedJobs) {
  const unsigned seed = Seed(20261219);
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int> delay(0, 500);
  // Tasks that take long enough for most kills to land while one runs.
  WriteJobs(150, 60);
  std::string ini = WriteIni("SRVKEEP", false, "DeleteExt=*\n");
  KillRounds(ini, [&] {
    // The seeded point counts from the server's first task: a loaded machine can take
    // longer than the whole delay to start a server, and a kill before its first task
    // tests nothing of what this test is about. A round whose server has no job left
    // starts none, and is killed after the wait.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (ChildrenOf(server_->pid()).empty() && std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    std::this_thread::sleep_for(std::chrono::milliseconds(delay(rng)));
    ::kill(server_->pid(), SIGKILL);
    server_->Wait(10000);
  });
  if (HasFatalFailure()) return;
  ASSERT_EQ(RunSingleScan({}, ini), 0);
  Check("final run", true);
  const std::string record = Record();
  for (const Dropped& f : files_) {
    if (f.kind == 'i') continue;
    const fs::path backup = dir_ / "backup" / f.name, error = dir_ / "error" / f.name;
    // A task that ran to its end wrote its line in the record (tasks are not killed here);
    // a kill before its start leaves none.
    const std::size_t at = record.find("done " + f.stem + "\n");
    if (f.kind == 'G' && at != std::string::npos) {
      EXPECT_TRUE(fs::exists(backup)) << f.name << " not kept as printed: "
                                      << ReadText(dir_ / "error" / (f.stem + ".err"));
      EXPECT_EQ(record.find("done " + f.stem + "\n", at + 1), std::string::npos) << f.name << " ran twice";
    } else {
      EXPECT_TRUE(fs::exists(error)) << f.name;
      EXPECT_FALSE(ReadText(dir_ / "error" / (f.stem + ".err")).empty()) << f.name;
    }
  }
  EXPECT_TRUE(fs::is_empty(dir_ / "collector"));
  // The kills did land while tasks ran: jobs were taken over by the next server.
  EXPECT_NE(Log().find("[330]"), std::string::npos) << "no kill landed while a task ran";
}

// A task killed while it writes its output leaves the temporary file of that output
// (".<name>.XXXXXX", where the file system cannot make a file without a name): the server
// removes it, when the task dies under it and when a server started after a crash
// disposes of the job; the step's temporary files go too.
TEST_F(ServerFault, ATaskKilledWhileWritingLeavesNoTemporaryOutput) {
  const std::string left = (Steps("SRVLEFT") / ".QvServer.TFA.Ab12Cd").string();
  WriteJmd("!f DIES * t.mdf * 0 * DYINGTASK * A * *\n!f CUT * t.mdf * 0 * SLOWTASK * A * *\n!p DEFAULT DEF nul * 0\n" +
           Task("DYINGTASK", "!touch=@OutFile !touch=" + left + " !crash") +
           Task("SLOWTASK", "!touch=@OutFile !touch=" + left + " !sleep=3000 done @InFileBase"));
  const std::string ini = WriteIni("SRVLEFT", false);
  struct Case {
    const char* job;
    bool killServer;  // the server is killed while the task runs, and started again
  } cases[] = {{"DIES", false}, {"CUT", true}};
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].job);
    const std::string name = "t" + std::to_string(i) + ".dat";
    Drop("collector/" + name, std::string("^job ") + cases[i].job + "\n");
    if (cases[i].killServer) {
      Start({}, ini);
      ASSERT_TRUE(server_);
      ASSERT_TRUE(WaitUntil([&] { return fs::exists(left); }, 20000)) << Log();
      KillServerAndTasks();
    }
    ASSERT_EQ(RunSingleScan({}, ini), 0);
    EXPECT_TRUE(fs::exists(dir_ / "error" / name)) << Log();
    EXPECT_EQ(Files("collector"), std::vector<std::string>{}) << Log();
    EXPECT_TRUE(fs::is_empty(Steps("SRVLEFT"))) << Log();
    if (!cases[i].killServer) {
      // The job's report names the signal that ended its task.
      const std::string report = ReadText(dir_ / "error" / ("t" + std::to_string(i) + ".err"));
      EXPECT_NE(report.substr(0, report.find('\n')).find("ended by signal 9"), std::string::npos) << report;
    }
  }
}

// The server alone is killed while a job's task runs; the task runs on and answers
// success. The next server keeps the job as printed only when that task was the job's
// last step and its output file is there; else the job fails with its report.
TEST_F(ServerFault, AKilledServersJobIsPrintedOnlyWhenItsLastStepAnsweredWithItsOutput) {
  WriteJmd("!f TOUCH * t.mdf * 0 * TOUCHTASK * A * *\n"
           "!f NOTOUCH * t.mdf * 0 * SLOWTASK * B * *\n"
           "!f TWO * t.mdf * 0 * TOUCHTASK * A * *\n"
           "!f TWO * t.mdf * 0 * QUICKTASK A * * *\n"
           "!p DEFAULT DEF nul * 0\n" +
           Task("TOUCHTASK", "!touch=@OutFile !sleep=1500 done @InFileBase") +
           Task("SLOWTASK", "!sleep=1500 done @InFileBase") + Task("QUICKTASK", "second @InFileBase"));
  const std::string ini = WriteIni("SRVOUTCOME", false);
  struct Case {
    const char* job;
    const char* report;  // "" for a job kept as printed, else what its report says
  } cases[] = {
      {"TOUCH", ""},
      {"NOTOUCH", "QvServer.TFB does not exist"},
      {"TWO", "QvServer.TFA exists"},  // its second step never ran
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].job);
    const std::string stem = "o" + std::to_string(i);
    fs::remove(rec_);
    Drop("collector/" + stem + ".dat", std::string("^job ") + cases[i].job + "\n");
    ASSERT_NO_FATAL_FAILURE(KillWhileTaskRuns("done " + stem, ini));
    const std::string record = Record();
    EXPECT_NE(record.find("done " + stem + "\n"), std::string::npos) << record;
    EXPECT_EQ(record.find("second"), std::string::npos) << "a step ran after the stop: " << record;
    if (*cases[i].report == '\0') {
      EXPECT_TRUE(fs::exists(dir_ / "backup" / (stem + ".dat"))) << ReadText(dir_ / "error" / (stem + ".err"));
      EXPECT_NE(Log().find("[330]The server stopped while the job of " + (dir_ / "collector" / stem).string()),
                std::string::npos);
    } else {
      ASSERT_TRUE(fs::exists(dir_ / "error" / (stem + ".dat")));
      const std::string report = ReadText(dir_ / "error" / (stem + ".err"));
      EXPECT_NE(report.substr(0, report.find('\n')).find(cases[i].report), std::string::npos) << report;
    }
    EXPECT_EQ(Files("collector"), std::vector<std::string>{});
  }
}

// A file without a card runs the job card handler (QvNoJob). Killed while the handler runs,
// the next server takes an answer of success without a job card for the end of the job,
// printed; a handler that handed a job card back was cut short before that card's job ran.
TEST_F(ServerFault, AHandlersAnswerOfSuccessEndsItsJobAfterAKill) {
  const std::string ini = WriteIni("SRVHANDLER", false);
  struct Case {
    const char* fields;  // the handler's returned fields
    const char* where;   // where the file goes
  } cases[] = {{"", "backup"}, {"+jobcard=_^job~OTHER", "error"}};
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE("case " + std::to_string(i));
    WriteJmd("!p DEFAULT DEF nul * 0\n" + Task("QvNoJob", std::string("!sleep=1500 ") + cases[i].fields + " done @InFileBase") +
             Task("OTHER", "other @InFileBase"));
    const std::string stem = "h" + std::to_string(i);
    fs::remove(rec_);
    Drop("collector/" + stem + ".dat", "no card here\n");
    ASSERT_NO_FATAL_FAILURE(KillWhileTaskRuns("done " + stem, ini));
    EXPECT_TRUE(fs::exists(dir_ / cases[i].where / (stem + ".dat"))) << Log();
    const bool printed = std::string(cases[i].where) == "backup";
    EXPECT_EQ(Log().find("[330]The server stopped while the job of " + (dir_ / "collector" / stem).string()) !=
                  std::string::npos,
              printed)
        << Log();
    EXPECT_EQ(Record().find("other"), std::string::npos) << Record();
  }
}

}  // namespace
