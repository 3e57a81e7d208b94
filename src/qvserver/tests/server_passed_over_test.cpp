// Files that wait in the collector for good are named in the log at the default
// verbosity, once each, with the reason: one that cannot be read, an empty one, one whose
// name does not match FileSpec. A producer's hidden temporary file is not named, and a
// file that changes is looked at anew.
#include <sys/stat.h>
#include <unistd.h>

#include "port/process.h"
#include "qvserver/tests/server_fixture.h"

namespace {

using qvtest::ReadText;
using qvtest::ServerFixture;
using qvtest::WaitUntil;

class ServerPassedOver : public ServerFixture {
 protected:
  void SetUp() override {
    ServerFixture::SetUp();
    WriteJmd("!f GOOD * good.mdf * 0 * OKTASK * * * *\n!p DEFAULT DEF nul * 0\n" + Task("OKTASK", "done @InFileBase"));
  }
  static std::size_t Count(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
  }
};

TEST_F(ServerPassedOver, EachFileThatWaitsIsNamedOnce) {
  const bool root = ::geteuid() == 0;
  const std::string collector = (dir_ / "collector").string() + "/";
  struct Case {
    const char* name;
    std::string text;
    unsigned mode;
    std::string why;  // "" : not named
  } cases[] = {
      {"empty.dat", "", 0644, "it is empty"},
      {"job.txt", "^job GOOD\n", 0644, "its name does not match [Options] FileSpec *.dat"},
      {"locked.dat", "^job GOOD\n", 0000,
       "it cannot be read: Permission denied (a file moved in keeps its owner and group; the server's user must be "
       "able to read it)"},
      {".part.dat.tmp", "^job", 0644, ""},
  };
  for (const Case& c : cases) {
    Drop(std::string("collector/") + c.name, c.text);
    ::chmod((dir_ / "collector" / c.name).c_str(), c.mode);
  }
  Drop("collector/good.dat", "^job GOOD\n");
  // A long-running server passes over the files again and again (at every file it takes,
  // at every wake): every file is named once.
  const std::string ini = WriteIni("SRVWAIT", false);
  Start({}, ini);
  ASSERT_TRUE(WaitUntil([&] { return Count(Record(), "done good\n") == 1; }, 20000)) << Log();
  for (int i = 0; i < 3; ++i) {
    Drop("collector/more" + std::to_string(i) + ".dat", "^job GOOD\n");
    ASSERT_TRUE(WaitUntil([&] { return Count(Record(), "done more" + std::to_string(i) + "\n") == 1; }, 30000)) << Log();
  }
  StopServer();
  const std::string log = Log();
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE("case " + std::to_string(i) + ": " + c.name);
    const std::string line = "[350]File " + collector + c.name + " waits in the collector and is not taken";
    if (c.why.empty()) {
      EXPECT_EQ(Count(log, line), 0u) << log;
      continue;
    }
    if (c.mode == 0 && root) continue;  // root reads any file: this one is taken
    EXPECT_EQ(Count(log, line + ": " + c.why + "\n"), 1u) << log;
    EXPECT_EQ(Count(log, line), 1u) << log;
  }
  // A file that changes is looked at anew: the empty one, written, is taken.
  Drop("collector/empty.dat", "^job GOOD\n");
  ASSERT_EQ(RunSingleScan({}, ini), 0);
  EXPECT_EQ(Count(Record(), "done empty\n"), 1u) << Record();
}

// A file whose last-write time lies ahead of the server's clock (its writer's clock runs
// ahead), of a submitter the server cannot ask about writers (no lease on another user's
// file without CAP_LEASE): it is taken once left alone as long as any other file, counted
// from when the server first saw it, and a misnamed one is named (350) as any other.
TEST_F(ServerPassedOver, AFileDatedAheadOfTheClockIsTaken) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root: a file of another user, a server without CAP_LEASE";
  auto ahead = [&](const std::string& name) {
    const qvtest::fs::path tmp = dir_ / "ahead.tmp";
    std::ofstream(tmp) << "^job GOOD\n";
    qvtest::fs::last_write_time(tmp, qvtest::fs::file_time_type::clock::now() + std::chrono::hours(2));
    ASSERT_EQ(::chown(tmp.c_str(), 65534, 65534), 0);
    qvtest::fs::rename(tmp, dir_ / "collector" / name);
  };
  ahead("late.dat");
  ahead("late.txt");
  const std::string ini = WriteIni("SRVAHEAD", false);
  int error = 0;
  server_ = port::Process::Spawn({"/usr/bin/setpriv", "--bounding-set=-lease", "--inh-caps=-lease", "--",
                                  std::string(QV_BIN_DIR) + "/qvserver", "-aii" + ini},
                                 error);
  ASSERT_TRUE(server_) << error;
  ASSERT_TRUE(WaitUntil([&] { return qvtest::fs::exists(dir_ / "backup" / "late.dat"); }, 30000)) << Log();
  EXPECT_EQ(Count(Record(), "done late\n"), 1u) << Record();
  const std::string named = "[350]File " + (dir_ / "collector").string() + "/late.txt waits in the collector and is "
                            "not taken: its name does not match [Options] FileSpec *.dat";
  EXPECT_TRUE(WaitUntil([&] { return Count(Log(), named) == 1; }, 20000)) << Log();
}

}  // namespace
