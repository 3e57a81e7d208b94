// Names in the collector that lead to another file (a symbolic link, a hard link) or to no
// file of data (a named pipe) are refused unread: their target's first line never reaches
// the log, the task or the error report, the name goes to the error directory, and the
// honest job beside them runs once.
#include <sys/stat.h>
#include <unistd.h>

#include <functional>

#include "qvserver/tests/server_fixture.h"

namespace {

namespace fs = qvtest::fs;
using qvtest::ReadText;
using qvtest::ServerFixture;

class CollectorFileTest : public ServerFixture {
 protected:
  void SetUp() override {
    ServerFixture::SetUp();
    WriteJmd("!f GOOD * good.mdf * 0 * OKTASK * * * *\n!p DEFAULT DEF nul * 0\n" +
             Task("OKTASK", "@JobName @InFileBase"));
    // A file the submitter may not read: a job card, so that a server which read it
    // would run it and log its first line.
    secret_ = dir_ / "secret.ini";
    std::ofstream(secret_) << "^job GOOD SECRET-FIRST-LINE\npassword=hunter2\n";
    ::chmod(secret_.c_str(), 0600);
  }
  fs::path secret_;
};

TEST_F(CollectorFileTest, LinksAndPipesAreRefusedUnread) {
  const std::string ini = WriteIni("SRVLINKS", false);
  fs::create_symlink(secret_, dir_ / "collector/sym.dat");
  fs::create_hard_link(secret_, dir_ / "collector/hard.dat");
  // A named pipe under a data file's name, or a link to one, is no file of the listing:
  // never opened (which would hold the server), left where it is.
  ASSERT_EQ(::mkfifo((dir_ / "collector/fifo.dat").c_str(), 0600), 0);
  ASSERT_EQ(::mkfifo((dir_ / "pipe").c_str(), 0600), 0);
  fs::create_symlink(dir_ / "pipe", dir_ / "collector/topipe.dat");
  Drop("collector/honest.dat", "^job GOOD\n^field a\n1\n");
  ASSERT_EQ(RunSingleScan({}, ini), 0);

  const std::string log = Log();
  EXPECT_EQ(log.find("SECRET-FIRST-LINE"), std::string::npos) << log;
  EXPECT_EQ(Record(), "startup\nGOOD honest\nerror-job\nerror-job\nshutdown\n") << log;
  struct Case {
    const char* name;
    const char* why;  // in the refusal's message
  } cases[] = {{"sym.dat", "symbolic link"}, {"hard.dat", "hard link"}};
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const fs::path moved = dir_ / "error" / cases[i].name;
    EXPECT_TRUE(fs::exists(fs::symlink_status(moved))) << "case " << i;
    EXPECT_FALSE(fs::exists(fs::symlink_status(dir_ / "collector" / cases[i].name))) << "case " << i;
    EXPECT_NE(log.find(std::string("[352]File ") + (dir_ / "collector" / cases[i].name).string()), std::string::npos)
        << "case " << i << "\n" << log;
    EXPECT_NE(log.find(cases[i].why), std::string::npos) << "case " << i;
    const std::string report = ReadText(moved.string().substr(0, moved.string().size() - 4) + ".err");
    EXPECT_NE(report.find(cases[i].why), std::string::npos) << "case " << i << "\n" << report;
    EXPECT_EQ(report.find("SECRET"), std::string::npos) << "case " << i;
  }
  // The symbolic link moved is still a link, the target untouched.
  EXPECT_TRUE(fs::is_symlink(dir_ / "error/sym.dat"));
  EXPECT_EQ(ReadText(secret_), "^job GOOD SECRET-FIRST-LINE\npassword=hunter2\n");
  EXPECT_TRUE(fs::exists(dir_ / "backup/honest.dat"));
  EXPECT_TRUE(fs::is_fifo(dir_ / "collector/fifo.dat"));
  EXPECT_TRUE(fs::is_symlink(dir_ / "collector/topipe.dat"));
}

// A link planted in the collector under a step file's old name leads nowhere: the steps
// of a job hand their files over in the server's own directory, which nobody else may
// write, and the file the link points at is never written.
TEST_F(CollectorFileTest, APlantedStepFileIsNeverWrittenThrough) {
  WriteJmd("!f TWO * t.mdf * 0 * FIRST * A * *\n!f TWO * t.mdf * 0 * SECOND A * * *\n!p DEFAULT DEF nul * 0\n" +
           Task("FIRST", "!touch=@OutFile first @InFileBase") + Task("SECOND", "second @InFile"));
  const std::string ini = WriteIni("SRVSTEPS", false);
  const fs::path own = dir_ / "service-owned.txt";
  std::ofstream(own) << "KEEP\n";
  for (const char* letter : {"A", "B"})
    fs::create_symlink(own, dir_ / "collector" / (std::string("QvServer.TF") + letter));
  Drop("collector/two.dat", "^job TWO\n");
  ASSERT_EQ(RunSingleScan({}, ini), 0);
  EXPECT_EQ(ReadText(own), "KEEP\n");
  const fs::path steps = Steps("SRVSTEPS");
  EXPECT_EQ(Record(), "startup\nfirst two\nsecond " + (steps / "QvServer.TFA").string() + "\nshutdown\n") << Log();
  EXPECT_TRUE(fs::exists(dir_ / "backup/two.dat")) << Log();
  struct stat st {};
  ASSERT_EQ(::lstat(steps.c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_TRUE(fs::is_empty(steps)) << "the step files outlived the job";
}

// A directory under the step files' name that others may write, or a link there, is not
// used: the job is refused with the reason, and no step runs.
TEST_F(CollectorFileTest, AStepDirectoryOthersMayWriteIsRefused) {
  WriteJmd("!f TWO * t.mdf * 0 * FIRST * A * *\n!f TWO * t.mdf * 0 * SECOND A * * *\n!p DEFAULT DEF nul * 0\n" +
           Task("FIRST", "!touch=@OutFile first @InFileBase") + Task("SECOND", "second @InFile"));
  const std::string ini = WriteIni("SRVBADSTEPS", false);
  const fs::path steps = Steps("SRVBADSTEPS");
  struct Case {
    const char* what;
    std::function<void()> make;
    const char* why;
  } cases[] = {
      {"group-writable", [&] { fs::create_directories(steps); fs::permissions(steps, fs::perms(0770)); }, "may be written by others"},
      {"a link", [&] { fs::create_directories(dir_ / "elsewhere"); fs::create_directory_symlink(dir_ / "elsewhere", steps); }, "is not a directory"},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    fs::remove_all(steps);
    fs::remove(rec_);
    cases[i].make();
    const std::string name = "two" + std::to_string(i) + ".dat";
    Drop("collector/" + name, "^job TWO\n");
    ASSERT_EQ(RunSingleScan({}, ini), 0) << "case " << i;
    EXPECT_EQ(Record(), "startup\nerror-job\nshutdown\n") << "case " << i << "\n" << Log();
    EXPECT_TRUE(fs::exists(dir_ / "error" / name)) << "case " << i;
    EXPECT_NE(Log().find(cases[i].why), std::string::npos) << "case " << i;
  }
}

// A line end in a collector file's name is written out wherever the name is logged (the
// server's log, the error report), so the rest of the name never reads as a line of the
// server's own.
TEST_F(CollectorFileTest, ANameCannotForgeALogLine) {
  const std::string ini = WriteIni("SRVNAMES", false);
  const std::string forged = "FORGED [330]done";
  Drop("collector/ok\n" + forged + ".dat", "^job GOOD\n^field a\n1\n");
  fs::create_symlink(secret_, dir_ / "collector" / ("link\n" + forged + ".dat"));
  ASSERT_EQ(RunSingleScan({}, ini), 0);
  const std::string log = Log();
  EXPECT_NE(log.find("ok\\n" + forged + ".dat"), std::string::npos) << log;
  EXPECT_NE(log.find("[352]File " + (dir_ / "collector").string() + "/link\\n" + forged), std::string::npos) << log;
  struct Case {
    const char* what;
    std::string text;
  } cases[] = {{"server log", log}, {"error report", ReadText(dir_ / "error" / ("link\n" + forged + ".err"))}};
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_NE(cases[i].text.find(forged), std::string::npos) << "case " << i << " " << cases[i].what;
    EXPECT_EQ(cases[i].text.find("\n" + forged), std::string::npos) << "case " << i << " " << cases[i].what << "\n"
                                                                    << cases[i].text;
  }
}

}  // namespace
