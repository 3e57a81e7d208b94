#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include "printagent/merge/job_driver.h"
#include "printagent/merge/tests/merge_fixture.h"
#include "runtime/package_version.h"

namespace {

class JobDriver : public MergeTest {
 protected:
  // Runs the program's work in this process over args as start-up would hand them over.
  int Main(std::vector<std::string> args) {
    EXPECT_EQ(Start(std::move(args)), 0);
    return QvMergeMain(argc_, startArgv_);
  }
  std::string Response() const { return Read(Path("job.rsp")); }
};

TEST_F(JobDriver, UsageEndsQuietlyWithStatusZero) {
  UseIni("[Usage]\nUsage1=usage: qvmerge form data\n");
  testing::internal::CaptureStdout();
  EXPECT_EQ(Main({"qvmerge", "-j", "-arxjob.rsp", "-?"}), 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "usage: qvmerge form data\n");
  EXPECT_EQ(Response(), "^field status\n0\n^field message\n\n^field NumberPages\n0\n");
  EXPECT_FALSE(Reported(210));  // no page count
}

// The end of the job runs whatever happened, in this order.
TEST_F(JobDriver, EndOfJobSequence) {
  Write("d.dat", "x\n");
  EXPECT_EQ(Main({"qvmerge", "-j", "-arxjob.rsp", "inv", "d.dat", "-ajb"}), 0);
  std::string trace = driver_.Trace();
  std::size_t end = trace.find("EndDocument()");
  ASSERT_NE(end, std::string::npos);
  EXPECT_EQ(trace.substr(end), "EndDocument()\nCloseOutputDestination()\nFinishPDFOutput()\n");
  EXPECT_EQ(Response(), "^field status\n0\n^field message\n\n^field NumberPages\n0\n");
  EXPECT_FALSE(Reported(210));  // pass-through reports no page count
}

// The response of a successful run names the output file only when one is known.
TEST_F(JobDriver, OutputFileNameInTheResponse) {
  EXPECT_EQ(Main({"qvmerge", "-j", "-arxjob.rsp", "inv", "-ajb", "-tq1,q2,out.pdf"}), 0);
  EXPECT_EQ(Response(),
            "^field status\n0\n^field message\n\n^field NumberPages\n0\n^field OutputFileName\nout.pdf\n");
}

TEST_F(JobDriver, StatusesAtTheEnd) {
  struct Case {
    const char* operation;
    int result;
    int want;
  } cases[] = {
      {"CloseOutputDestination", -8, -8},
      {"FinishPDFOutput", -99, -99},
      {"EndDocument", -99, -99},  // a document that cannot be ended fails the job
      {"OpenOutputDestination", 0, -2},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    UseIni("");
    driver_.Clear();
    driver_.SetResult(cases[i].operation, cases[i].result);
    EXPECT_EQ(Main({"qvmerge", "-j", "-arxjob.rsp", "inv", "-ajb"}), cases[i].want) << "case " << i;
    EXPECT_NE(Response().find("^field status\n" + std::to_string(cases[i].want) + "\n"), std::string::npos)
        << "case " << i;
  }
  // A status -8 skips closing the destination.
  UseIni("");
  driver_.Clear();
  driver_.SetResult("WriteOutput", 5);  // a short write
  EXPECT_EQ(Main({"qvmerge", "-j", "-arxjob.rsp", "inv", "-ajb"}), -8);
  EXPECT_EQ(driver_.Count("CloseOutputDestination"), 0);
}

// A failing job writes its status and the kept message: a missing data file gives -10,
// which the program turns into exit code 10.
TEST_F(JobDriver, FailedJobKeepsItsMessage) {
  UseIni(MessagesSection());
  EXPECT_EQ(Main({"qvmerge", "-j", "-arxjob.rsp", "inv", "nothere.dat", "-ajb"}), -10);
  EXPECT_EQ(ExitCodeFor(-10), 10);
  EXPECT_EQ(Response(),
            "^field status\n-10\n^field message\n[10]Data file nothere.dat not found or cannot be opened.\n");
}

// Until the data stream reader, the form loader and the page sequencer exist, a job that
// needs them fails and says so.
TEST_F(JobDriver, MissingFilesFailTheJobWithTheirReason) {
  struct Case {
    std::vector<std::string> args;
    int status;
    const char* reason;
  } cases[] = {
      {{"qvmerge", "-j", "-arxjob.rsp", "inv", "d.dat"}, -10, "[10]Data file d.dat"},
      {{"qvmerge", "-j", "-arxjob.rsp", "inv"}, -6, "[6]Unable to open or write file inv.mdf"},
      {{"qvmerge", "-j", "-arxjob.rsp", "inv", "-q"}, -6, "[6]Unable to open or write file inv.mdf"},
      // Data read without a data file, but none named: the reader has nothing to open.
      {{"qvmerge", "-j", "-arxjob.rsp", "-u"}, -99, "[99]"},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    UseIni(MessagesSection());
    EXPECT_EQ(Main(cases[i].args), cases[i].status) << "case " << i;
    EXPECT_NE(Response().find(cases[i].reason), std::string::npos) << "case " << i << ": " << Response();
  }
  // Without a form there is nothing to print: -9.
  UseIni(MessagesSection());
  EXPECT_EQ(Main({"qvmerge", "-j", "-arxjob.rsp"}), -9);
  EXPECT_NE(Response().find("[9]No form file is named"), std::string::npos) << Response();
}

// A status without a kept message still says why in the response file.
TEST_F(JobDriver, FailureWithoutKeptMessage) {
  UseIni("[Messages]\nMsg199=45 Invalid option value @P1.\n");  // level 45 is never kept
  EXPECT_EQ(Main({"qvmerge", "-j", "-arxjob.rsp", "inv", "-agsmRandom"}), -199);
  EXPECT_NE(Response().find("Invalid option value"), std::string::npos) << Response();
}

TEST_F(JobDriver, KeptMacroCall) {
  struct Case {
    int language;
    int quiet;
    const char* tmpl;
    std::string want;
  } cases[] = {
      {2, 0, "", "\f"},
      {2, 1, "", ""},
      {4, 0, "", std::string("\f\x1b[l\x03\x00\x05\x01\x2c", 9)},  // macro 300
      {16, 0, "\x1d%d;%dM",
       "\x1d"
       "1;300M"},
      {0, 0, "\x1b&f%dy3X", "\x1b&f300y3X"},
      {0, 0, "%s%n%d%d", "%s%n300%d"},  // only integer conversions are filled
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    driver_.Clear();
    InitJobState();
    Job().OutputLanguage = cases[i].language;
    Job().active.quiet = cases[i].quiet;
    Job().active.macronum = 300;
    Job().formheader.keptmacrocall = cases[i].tmpl;
    EXPECT_EQ(WriteKeptMacroCall(), 0) << "case " << i;
    EXPECT_EQ(driver_.output(), cases[i].want) << "case " << i;
  }
  driver_.Clear();
  Job().endjobcommand = std::string("END;");
  Job().OutputLanguage = 2;
  EXPECT_EQ(WriteKeptMacroCall(), 0);
  EXPECT_EQ(driver_.output(), "END;\f");
}

TEST_F(JobDriver, SymSetMessages) {
  struct Case {
    int code;
    int message;
  } cases[] = {{10, -397}, {11, -4}, {50, -398}, {100, -700}};
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    UseIni("");
    MergeSymSetMessage(cases[i].code, 1, "a", "b");
    EXPECT_TRUE(Reported(-cases[i].message)) << "case " << i;
  }
}

// What ShowBanner writes with standard output on a terminal (a pseudo-terminal).
std::string BannerOnATerminal() {
  int master = -1, slave = -1;
  if (::openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) return "<no pty>";
  std::fflush(stdout);
  const int saved = ::dup(STDOUT_FILENO);
  ::dup2(slave, STDOUT_FILENO);
  ShowBanner();
  std::fflush(stdout);
  ::dup2(saved, STDOUT_FILENO);
  ::close(saved);
  ::close(slave);
  std::string out;
  char buffer[4096];
  for (;;) {
    pollfd p{master, POLLIN, 0};
    if (::poll(&p, 1, 0) != 1) break;
    const ssize_t n = ::read(master, buffer, sizeof buffer);
    if (n <= 0) break;
    out.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(master);
  return out;
}

// The banner shows the package's version, as "--version" does, on a terminal only: a task
// of the job server writes nothing into the server's standard output.
TEST_F(JobDriver, Banner) {
  InitJobState();
  const std::string out = BannerOnATerminal();
  EXPECT_NE(out.find("Print Agent"), std::string::npos) << out;
  EXPECT_NE(out.find(std::string("Version ") + kPackageVersion), std::string::npos) << out;
  testing::internal::CaptureStdout();
  ShowBanner();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << "a banner where standard output is no terminal";
  Job().nobanner = 1;
  EXPECT_EQ(BannerOnATerminal(), "");
}

}  // namespace
