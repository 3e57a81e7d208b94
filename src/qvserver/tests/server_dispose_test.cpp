// Disposal into the backup and error directories never replaces what is there: an earlier
// file of the same name, a companion of that name or an earlier report keeps its place,
// and the new group (data file, companions, report) takes the first free "_N" after the
// data file's stem.
// A file deleted once its job was done stays named in the server's record until its
// removal is synced: one that a stop of the machine brings back unchanged is removed by
// the next server, not run again; a new file under such a name is a new job.
#include <signal.h>
#include <sys/stat.h>

#include <algorithm>

#include "qvserver/tests/server_fixture.h"

namespace {

using qvtest::fs::exists;
using qvtest::ReadText;
using qvtest::ReplaceInFile;
using qvtest::ServerFixture;

class ServerDispose : public ServerFixture {
 protected:
  void SetUp() override {
    ServerFixture::SetUp();
    // BAD names a task that !x lacks: with SecurityLevel 1 the step is refused, a failure.
    WriteJmd("!f GOOD * good.mdf * 0 * OKTASK * * * *\n!f BAD * bad.mdf * 0 * NOSUCH * * * *\n"
             "!p DEFAULT DEF nul * 0\n" + Task("OKTASK", "good @JobName"));
  }
};

TEST_F(ServerDispose, NeverReplacesEarlierFiles) {
  struct Case {
    const char* drop;      // the data file (and companion "<stem>.idx" when companion is set)
    const char* card;
    bool companion;
    const char* existing;  // files already in the target directory, joined by blanks
    const char* target;    // "backup" or "error"
    const char* moved;     // where the new data file lands
    const char* movedCompanion;
    const char* report;    // its report, error only
  } cases[] = {
      {"inv.dat", "GOOD", false, "inv.dat", "backup", "inv_1.dat", "", ""},
      {"inv.dat", "GOOD", true, "inv.idx", "backup", "inv_1.dat", "inv_1.idx", ""},
      {"inv.dat", "GOOD", true, "inv.dat inv_1.dat", "backup", "inv_2.dat", "inv_2.idx", ""},
      {"bad.dat", "BAD", false, "bad.dat bad.err", "error", "bad_1.dat", "", "bad_1.err"},
      {"bad.dat", "BAD", false, "bad.err", "error", "bad_1.dat", "", "bad_1.err"},
      {"bad.dat", "BAD", true, "bad.dat bad_1.err", "error", "bad_2.dat", "bad_2.idx", "bad_2.err"},
      {"order.dat;3", "BAD", false, "order.err", "error", "order_1.dat;3", "", "order_1.err"},
      {"fresh.dat", "BAD", true, "other.dat", "error", "fresh.dat", "fresh.idx", "fresh.err"},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE("case " + std::to_string(i) + " " + c.drop);
    for (const char* d : {"backup", "error", "collector"}) {
      qvtest::fs::remove_all(dir_ / d);
      qvtest::fs::create_directories(dir_ / d);
    }
    std::vector<std::string> existing;
    std::istringstream names(c.existing);
    for (std::string n; names >> n;) {
      existing.push_back(n);
      std::ofstream(dir_ / c.target / n) << "earlier " << n;
    }
    std::string drop = c.drop;
    std::string stem = drop.substr(0, drop.find_first_of(".;"));
    Drop("collector/" + drop, std::string("^job ") + c.card + "\nnew data\n");
    if (c.companion) Drop("collector/" + stem + ".idx", "new index\n");
    std::string ini = WriteIni("SRVDISP", false, "DeleteExt=*\n");
    RunSingleScan({"*"}, ini);  // every name is a data file
    for (const std::string& n : existing)
      EXPECT_EQ(ReadText(dir_ / c.target / n), "earlier " + n) << "case " << i << ": " << n << " replaced";
    EXPECT_EQ(ReadText(dir_ / c.target / c.moved), std::string("^job ") + c.card + "\nnew data\n") << "case " << i;
    if (*c.movedCompanion) {
      EXPECT_EQ(ReadText(dir_ / c.target / c.movedCompanion), "new index\n") << "case " << i;
    }
    if (*c.report) {
      EXPECT_NE(ReadText(dir_ / "error" / c.report).find("NOSUCH"), std::string::npos) << "case " << i;
    }
    EXPECT_TRUE(qvtest::fs::is_empty(dir_ / "collector")) << "case " << i;
  }
}

// An error directory that is the collector itself would hand the file back to the next
// pass: the server stops instead, and the file stays where it was.
TEST_F(ServerDispose, TargetIsTheCollector) {
  std::string ini = WriteIni("SRVSELF", false);
  ReplaceInFile(ini, "ErrorPath=" + (dir_ / "error").string(), "ErrorPath=" + (dir_ / "collector").string());
  Drop("collector/bad.dat", "^job BAD\n");
  Start({}, ini);
  ASSERT_TRUE(server_->Wait(30000)) << "the server went on";
  EXPECT_EQ(ReadText(dir_ / "collector/bad.dat"), "^job BAD\n");
  EXPECT_NE(Log().find("Unable to move"), std::string::npos);
}

// With a FileSpec that matches everything, the server's own files in the collector (its
// log and status file, named without a directory, and the task's response file) are never
// taken as data nor moved as a data file's companions; the log stays whole in one place.
TEST_F(ServerDispose, OwnFilesAreNeverData) {
  std::string ini = WriteIni("SRVOWN", false, "DeleteExt=*\nStatusFile=QvServer.sts\n");
  ReplaceInFile(ini, "LogFile=" + (dir_ / "server.log").string(), "LogFile=QvServer.log");
  Drop("collector/QvServer.dat", "^job GOOD\n", 20);  // its companions would be QvServer.*
  Drop("collector/b.dat", "^job GOOD\n", 10);
  ASSERT_EQ(RunSingleScan({"*"}, ini), 0);
  std::vector<std::string> backup;
  for (const auto& e : qvtest::fs::directory_iterator(dir_ / "backup")) backup.push_back(e.path().filename());
  std::sort(backup.begin(), backup.end());
  EXPECT_EQ(backup, (std::vector<std::string>{"QvServer.dat", "b.dat"}));
  std::string log = ReadText(dir_ / "collector/QvServer.log");
  EXPECT_NE(log.find("Job server starting"), std::string::npos);
  EXPECT_NE(log.find("Job server ended"), std::string::npos);
  EXPECT_FALSE(exists(dir_ / "control/QvServer.log")) << "log split over the scanned directories";
  EXPECT_FALSE(exists(dir_ / "collector/QvServer.sts")) << "status file left behind";
  EXPECT_FALSE(exists(dir_ / "control/QvServer.sts")) << "status file left behind";
  EXPECT_EQ(Record(), "startup\ngood GOOD\ngood GOOD\nshutdown\n");
}

// A backup directory on another file system: the file is copied there, synced, put under
// a free name and only then removed from the collector; nothing is replaced and no
// temporary copy is left behind.
TEST_F(ServerDispose, BackupOnAnotherFileSystem) {
  char tmpl[] = "/dev/shm/qvsrv-backup-XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  struct RemovedAtEnd {
    qvtest::fs::path path;
    ~RemovedAtEnd() { qvtest::fs::remove_all(path); }
  } guard{tmpl};
  const qvtest::fs::path& backup = guard.path;
  struct stat a {}, b {};
  ASSERT_EQ(::stat(dir_.c_str(), &a), 0);
  ASSERT_EQ(::stat(backup.c_str(), &b), 0);
  if (a.st_dev == b.st_dev) GTEST_SKIP() << "/dev/shm is on the same file system as the test directory";
  std::ofstream(backup / "inv.dat") << "earlier";
  std::string ini = WriteIni("SRVXDEV", false);
  ReplaceInFile(ini, "BackupPath=" + (dir_ / "backup").string(), "BackupPath=" + backup.string());
  Drop("collector/inv.dat", "^job GOOD\nacross\n");
  EXPECT_EQ(RunSingleScan({}, ini), 0);
  EXPECT_EQ(ReadText(backup / "inv.dat"), "earlier");
  EXPECT_EQ(ReadText(backup / "inv_1.dat"), "^job GOOD\nacross\n");
  std::size_t files = 0;
  for (const auto& e : qvtest::fs::directory_iterator(backup)) files += e.is_regular_file();
  EXPECT_EQ(files, 2u) << "a temporary copy was left behind";
  EXPECT_TRUE(qvtest::fs::is_empty(dir_ / "collector"));
}

TEST_F(ServerDispose, ADoneFileThatCameBackIsRemovedNotRunAgain) {
  WriteJmd("!f GOOD * good.mdf * 0 * OKTASK * * * *\n!f SLOW * slow.mdf * 0 * SLOWTASK * * * *\n"
           "!p DEFAULT DEF nul * 0\n" +
           Task("OKTASK", "done @InFileBase") + Task("SLOWTASK", "!sleep=1500 done @InFileBase"));
  const std::string ini = WriteIni("SRVBACK", false);
  ReplaceInFile(ini, "BackupFiles=yes", "BackupFiles=no");
  const std::string once = "^job GOOD\nonce\n";
  Drop("collector/a.dat", once, 50);
  Drop("collector/b.dat", once, 40);
  Drop("collector/c.dat", "^job SLOW\n", 30);
  const auto aTime = qvtest::fs::last_write_time(dir_ / "collector/a.dat");
  // Stopped by SIGKILL while the last job's task runs: a and b are done and deleted, and the
  // record synced for c still names them.
  Start({}, ini);
  ASSERT_TRUE(qvtest::WaitUntil(
      [&] {
        return ReadText(dir_ / "server.log").find("done c") != std::string::npos && !exists(dir_ / "collector/a.dat") &&
               !exists(dir_ / "collector/b.dat");
      },
      20000))
      << Log() << ::testing::PrintToString(Files("collector"));
  ::kill(server_->pid(), SIGKILL);
  server_->Wait(5000);
  // The machine lost the removal of a (it is there again as it was); b is a new file.
  Drop("collector/a.dat", once);
  qvtest::fs::last_write_time(dir_ / "collector/a.dat", aTime);
  Drop("collector/b.dat", "^job GOOD\nnew\n", 20);
  EXPECT_EQ(RunSingleScan({"-v-10"}, ini), 0) << Log();
  // c's task outlived the killed server and finishes its sleep on its own, maybe only after
  // the scan: its one "done c" is waited for.
  EXPECT_TRUE(qvtest::WaitUntil([&] { return Record().find("done c\n") != std::string::npos; }, 10000)) << Record();
  const std::string record = Record();
  auto count = [&](const std::string& line) {
    std::size_t n = 0;
    for (std::size_t at = record.find(line); at != std::string::npos; at = record.find(line, at + 1)) ++n;
    return n;
  };
  EXPECT_EQ(count("done a\n"), 1u) << record;
  EXPECT_EQ(count("done b\n"), 2u) << record;
  EXPECT_EQ(count("done c\n"), 1u) << record;
  EXPECT_NE(Log().find("Removed " + (dir_ / "collector/a.dat").string() + " again"), std::string::npos) << Log();
  EXPECT_TRUE(Files("collector").empty()) << ::testing::PrintToString(Files("collector"));
}

// A submitter deletes its own file while its job runs: the file is disposed of (said so, as
// one that was gone), whether the job printed or failed, and the server goes on with the
// next file instead of stopping.
TEST_F(ServerDispose, AFileGoneBeforeItsDisposalCountsAsDisposedOf) {
  struct Case {
    const char* words;  // of the task, which deletes the data file first
    const char* where;  // "" for none left anywhere
  } cases[] = {{"gone", ""}, {"gone !fail", "error"}};
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const std::string name = "self" + std::to_string(i) + ".dat";
    WriteJmd("!f SELF * s.mdf * 0 * RMTASK * * * *\n!f GOOD * good.mdf * 0 * OKTASK * * * *\n!p DEFAULT DEF nul * 0\n" +
             Task("RMTASK", "!remove=" + (dir_ / "collector" / name).string() + " " + cases[i].words) +
             Task("OKTASK", "good @JobName"));
    const std::string ini = WriteIni("SRVGONE", false, "BackupFiles=no\n");
    qvtest::fs::remove(rec_);
    Drop("collector/" + name, "^job SELF\n", 60);
    Drop("collector/next" + std::to_string(i) + ".dat", "^job GOOD\n", 30);
    ASSERT_EQ(RunSingleScan({}, ini), 0) << "case " << i << "\n" << Log();
    const std::string log = Log();
    EXPECT_NE(log.find("[355]File " + (dir_ / "collector" / name).string() + " was already gone"), std::string::npos)
        << "case " << i << "\n" << log;
    EXPECT_EQ(log.find("[379]"), std::string::npos) << "case " << i;
    EXPECT_NE(Record().find("good GOOD"), std::string::npos) << "case " << i << ": the next job did not run\n" << log;
    EXPECT_FALSE(exists(dir_ / "collector" / ("next" + std::to_string(i) + ".dat"))) << "case " << i;
    if (*cases[i].where) {
      EXPECT_TRUE(exists(dir_ / cases[i].where / ("self" + std::to_string(i) + ".err"))) << "case " << i;
    }
  }
}

}  // namespace
