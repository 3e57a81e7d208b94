#include "runtime/startup.h"

#include <sys/wait.h>

#include <cstdlib>

#include "runtime/task.h"
#include "runtime/tests/runtime_fixture.h"

namespace {

using StartupTest = RuntimeTest;

TEST_F(StartupTest, ResplitKeepsArgumentsAndAppliesCommonOptions) {
  std::string ini = Write("prog.ini",
                          "[Vorlane]\nLogFile=from-ini.log\nRspFile=ini.rsp\nRspFileFormat=basic\n"
                          "[QvServer]\nServerName=FROMINI\n");
  Write("ini.rsp", "old");
  Write("first.rsp", "old");
  Write("second.rsp", "old");
  ASSERT_EQ(Start({"prog", "a b", "-AII" + ini, "-allcmd.log", "-arxfirst.rsp", "-arxsecond.rsp",
                   "-arffield", "-adt17", "-asnCMDSERVER"}),
            0);
  ASSERT_EQ(argc_, 9);
  EXPECT_STREQ(out_[1], "a b");  // an embedded blank survives the rebuild
  EXPECT_STREQ(out_[2], ("-AII" + ini).c_str());  // common options stay in the vector
  EXPECT_EQ(ProfileGetFileName(), ini);
  EXPECT_EQ(LogGetState().logFile, "cmd.log");  // -all wins over LogFile
  EXPECT_EQ(LogGetState().programName, "prog");
  // Every response file named is deleted; the last name is used.
  EXPECT_FALSE(std::filesystem::exists(Path("ini.rsp")));
  EXPECT_FALSE(std::filesystem::exists(Path("first.rsp")));
  EXPECT_FALSE(std::filesystem::exists(Path("second.rsp")));
  EXPECT_EQ(RspGetFileName(), "second.rsp");
  EXPECT_FALSE(RspIsBasicFormat());  // -arf after RspFileFormat
  EXPECT_EQ(StartupGetAdtValue(), 17);
  EXPECT_EQ(StartupGetServerName(), "CMDSERVER");
}

TEST_F(StartupTest, ServerName) {
  ASSERT_EQ(Start({"prog", "x"}), 0);
  EXPECT_EQ(StartupGetServerName(), "ZURAZI");
  ResetAll();
  std::string ini = Write("p.ini", "[QvServer]\nServerName=INSTANCE2\n");
  ASSERT_EQ(Start({"prog", "-aii" + ini}), 0);
  EXPECT_EQ(StartupGetServerName(), "INSTANCE2");
  StartupSetServerName(std::string(100, 'S'));
  EXPECT_EQ(StartupGetServerName().size(), 63u);
}

TEST_F(StartupTest, GetArg) {
  ASSERT_EQ(Start({"prog", "form.mdf", "data.dat", "-zpassthru"}), 0);
  struct Case {
    int index;
    const char* want;
  } cases[] = {{0, "prog"}, {1, "form.mdf"}, {3, "-zpassthru"}, {4, nullptr}, {-1, "data.dat"},
               {-2, "form.mdf"}, {-3, "passthru"}, {-4, nullptr}};
  for (const Case& c : cases) {
    const char* got = StartupGetArg(c.index);
    if (!c.want) {
      EXPECT_EQ(got, nullptr) << c.index;
    } else {
      EXPECT_STREQ(got, c.want) << c.index;
    }
  }
  ResetAll();
  ASSERT_EQ(Start({"prog", "only"}), 0);
  EXPECT_EQ(StartupGetArg(-1), nullptr);
  EXPECT_EQ(StartupGetArg(-3), nullptr);
}

TEST_F(StartupTest, EverythingInArgvZeroIsSplit) {
  ASSERT_EQ(Start({"C:\\qv\\prog.exe -asnONE form"}), 0);
  ASSERT_EQ(argc_, 3);
  EXPECT_STREQ(out_[0], "C:\\qv\\prog.exe");
  EXPECT_EQ(StartupGetServerName(), "ONE");
}

TEST_F(StartupTest, BuildLineIsLoggedOnceWhenAsked) {
  struct Case {
    const char* value;
    bool logged;
  } cases[] = {{"NO", false}, {"no", false}, {"", false}, {"yes", true}, {"1", true}};
  for (const Case& c : cases) {
    ResetAll();
    std::filesystem::remove(Path("b.log"));
    std::string ini = Write("b.ini", std::string("[Vorlane]\nLogFile=b.log\nLogBuild=") + c.value + "\n");
    ASSERT_EQ(Start({"prog", "-aii" + ini}), 0);
    ASSERT_EQ(Start({"prog", "-aii" + ini}), 0);  // a second start-up in the same process
    std::string log = Read(Path("b.log"));
    std::size_t first = log.find("Executable Built ");
    EXPECT_EQ(first != std::string::npos, c.logged) << c.value;
    if (c.logged) {
      EXPECT_EQ(log.find("Executable Built ", first + 1), std::string::npos) << c.value;
    }
  }
}

TEST_F(StartupTest, IndirectFileFailureLeavesNoResponseFile) {
  // The split fails before any response file name is set: the code is all there is.
  char* argv0 = const_cast<char*>("prog");
  char* argv1 = const_cast<char*>("@does-not-exist");
  char* argv[] = {argv0, argv1, nullptr};
  int argc = 2;
  char** pargv = argv;
  EXPECT_EQ(StartupInit(&argc, &pargv), -604);
  EXPECT_EQ(pargv, argv);
  EXPECT_FALSE(std::filesystem::exists(Path("vorlane.rsp")));
}

TEST_F(StartupTest, ReportErrorUsesTheSignedKey) {
  std::string ini = Write("e.ini", "[Messages]\nMsg-604=Indirect file missing\nMsg604=30 ordinary\n");
  ASSERT_EQ(Start({"prog", "-aii" + ini, "-arxerr.rsp"}), 0);
  StartupReportError(-604);
  EXPECT_EQ(Read(Path("err.rsp")), "^field status\n-604\n^field message\nIndirect file missing\n");
  ResetAll();
  ASSERT_EQ(Start({"prog", "-arxerr2.rsp", "-aiinone.ini"}), 0);
  StartupReportError(-603);
  EXPECT_EQ(Read(Path("err2.rsp")), "^field status\n-603\n^field message\nOut of memory\n");
}

TEST(ExitCode, ForStatus) {
  struct Case {
    int status, code;
  } cases[] = {{0, 0}, {-10, 10}, {10, 10}, {-255, 255}, {-256, 255}, {-604, 255}, {INT32_MIN, 255}};
  for (const Case& c : cases) EXPECT_EQ(ExitCodeFor(c.status), c.code) << c.status;
}

// The word of a runner that keeps its tasks' outcome (runtime/task.h) is for this program
// alone: the start-up takes it out of the environment its own children inherit.
TEST_F(StartupTest, AKeptOutcomeIsNotPassedOn) {
  for (const char* value : {"1", "0", "/var/lib/vorlane/qvserver/x.answer", "x.answer"}) {
    ResetAll();
    ::setenv(kTaskOutcomeKeptEnv, value, 1);
    ASSERT_EQ(Start({"prog", "x"}), 0) << value;
    EXPECT_EQ(std::getenv(kTaskOutcomeKeptEnv), nullptr) << value;
  }
}

// A task of the runner gets its vector as it stands: a name with a blank and an '@' and a
// quote in it stays one argument, and no indirect file is read, however the words would
// split; a person's arguments are still expanded. The mark is gone once read.
TEST_F(StartupTest, ATaskVectorIsNeverExpandedOrSplitAgain) {
  Write("x.dat\"", "k\" -aiiown.ini");
  Write("words", "-adt5 two");
  struct Case {
    const char* mark;  // kTaskArgsFinalEnv, or null for none
    std::vector<std::string> args;
    std::vector<std::string> expect;
  } cases[] = {
      {"1", {"prog", "/c/j @x.dat\""}, {"prog", "/c/j @x.dat\""}},
      {"1", {"prog", "@words"}, {"prog", "@words"}},
      {"1", {"prog", "", "a  b", "\"q\""}, {"prog", "", "a  b", "\"q\""}},
      {nullptr, {"prog", "@words"}, {"prog", "-adt5", "two"}},
      // Only the runner's own mark counts.
      {"yes", {"prog", "@words"}, {"prog", "-adt5", "two"}},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    ResetAll();
    if (cases[i].mark) ::setenv(kTaskArgsFinalEnv, cases[i].mark, 1);
    else ::unsetenv(kTaskArgsFinalEnv);
    ASSERT_EQ(Start(cases[i].args), 0) << "case " << i;
    std::vector<std::string> got(out_, out_ + argc_);
    EXPECT_EQ(got, cases[i].expect) << "case " << i;
    EXPECT_EQ(std::getenv(kTaskArgsFinalEnv), nullptr) << "case " << i;
    EXPECT_EQ(ProfileGetFileName().find("own.ini"), std::string::npos) << "case " << i;
  }
}

// The common main() of a real program: a missing indirect file ends it with 604 mapped to
// 255 before the program's own code runs.
TEST_F(StartupTest, ProgramExitsWithTheStartupStatus) {
  std::string demo = std::string(QV_BIN_DIR) + "/startup-demo";
  ASSERT_TRUE(std::filesystem::exists(demo)) << demo;
  std::string cmd = demo + " @no-such-file >/dev/null 2>&1";
  int rc = std::system(cmd.c_str());
  ASSERT_TRUE(WIFEXITED(rc));
  EXPECT_EQ(WEXITSTATUS(rc), 255);
}

}  // namespace
