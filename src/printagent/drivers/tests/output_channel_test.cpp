// The output channel: files replaced whole, unique files, commands, ports and the sticky
// failure of a destination that stops taking bytes.
#include "printagent/drivers/output_channel.h"

#include <sys/stat.h>

#include "port/shared_library.h"
#include "printagent/drivers/output_languages.h"
#include "printagent/drivers/output_writer.h"
#include "printagent/drivers/tests/driver_fixture.h"

namespace {

class OutputChannel : public DriverTest {
 protected:
  int OpenTo(const std::string& outloc) {
    JobState& j = Job();
    j.active.outloc = outloc;
    j.outputstream = kOutputClosed;
    return drivers::OpenOutputDestination(j.outputstream);
  }
  static std::vector<std::string> Files(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
};

TEST_F(OutputChannel, FileIsPutInPlaceOnlyWhenTheJobEndsWell) {
  std::filesystem::create_directory(Path("out"));
  ASSERT_EQ(OpenTo(Path("out/job.prn")), 1) << LogText();
  EXPECT_EQ(Job().outputstream, kOutputViaPort);
  const std::string bytes("\x1b" "E\0binary\r\n", 11);
  ASSERT_EQ(drivers::WriteOutput(bytes.data(), bytes.size()), 0);
  // Nothing under the final name while the job runs.
  EXPECT_FALSE(std::filesystem::exists(Path("out/job.prn")));
  ASSERT_EQ(drivers::CloseOutputDestination(), 0) << LogText();
  EXPECT_EQ(Read(Path("out/job.prn")), bytes);
  EXPECT_EQ(Files(Path("out")), std::vector<std::string>{"job.prn"});
  EXPECT_EQ(Job().OutputFileName.value_or(""), Path("out/job.prn"));

  // A failed job leaves the earlier file as it was and no temporary file beside it.
  ASSERT_EQ(OpenTo(Path("out/job.prn")), 1);
  ASSERT_EQ(drivers::WriteOutput("half", 4), 0);
  drivers::AbandonOutputDestination();
  EXPECT_EQ(drivers::CloseOutputDestination(), 0);
  EXPECT_EQ(Read(Path("out/job.prn")), bytes);
  EXPECT_EQ(Files(Path("out")), std::vector<std::string>{"job.prn"});
}

TEST_F(OutputChannel, UniqueFilesInADirectory) {
  std::filesystem::create_directory(Path("spool"));
  struct Case {
    std::string suffix;
    uint32_t flags;
    std::string ext;
  } cases[] = {{",u.prn", 0, ".prn"}, {",U", 0, ".tmp"}, {",u", kFlagFaxMode, ".fx"}};
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    Job().deviceFlags = cases[i].flags;
    Job().active.TempPrefix = "zz";
    ASSERT_EQ(OpenTo(Path("spool") + cases[i].suffix), 1) << "case " << i << LogText();
    const std::string name = Job().active.outloc.value_or("");
    EXPECT_EQ(Job().OutputFileName.value_or(""), name) << "case " << i;
    EXPECT_EQ(std::filesystem::path(name).parent_path().string(), Path("spool")) << "case " << i;
    EXPECT_EQ(std::filesystem::path(name).filename().string().substr(0, 2), "zz") << "case " << i;
    EXPECT_EQ(std::filesystem::path(name).extension().string(), cases[i].ext) << "case " << i;
    ASSERT_EQ(drivers::WriteOutput("abc", 3), 0);
    ASSERT_EQ(drivers::CloseOutputDestination(), 0) << "case " << i;
    EXPECT_EQ(Read(name), "abc") << "case " << i;
  }
  EXPECT_EQ(Files(Path("spool")).size(), 3u);
  // An abandoned unique file is removed again: its name was made for this job alone.
  ASSERT_EQ(OpenTo(Path("spool") + ",u.prn"), 1);
  drivers::AbandonOutputDestination();
  drivers::CloseOutputDestination();
  EXPECT_EQ(Files(Path("spool")).size(), 3u);
  // A directory that does not exist: message -2 with the location.
  EXPECT_EQ(OpenTo(Path("nodir") + ",u"), 0);
  EXPECT_TRUE(Reported(-2));
}

TEST_F(OutputChannel, CommandsTakeTheOutputOnTheirInput) {
  Job().QueueOptions = "bs=1";
  // The queue options become one more argument of the command; no shell is involved.
  const std::string cmd = "dd of=" + Path("cmd.out") + " status=none,p";
  Job().command.outloc = cmd;
  ASSERT_EQ(OpenTo(cmd), 1) << LogText();
  EXPECT_NE(Job().outputstream, kOutputViaPort);
  EXPECT_NE(Job().outputstream, kOutputClosed);
  ASSERT_EQ(drivers::WriteOutput("through dd\n", 11), 0);
  ASSERT_EQ(drivers::CloseOutputDestination(), 0) << LogText();
  EXPECT_EQ(Read(Path("cmd.out")), "through dd\n");

  // A command that fails fails the job at the close.
  Job().QueueOptions.reset();
  ASSERT_EQ(OpenTo("false,P"), 1) << LogText();
  EXPECT_EQ(drivers::CloseOutputDestination(), -8);
  EXPECT_TRUE(Reported(-8));

  // A job card may not name a command: the destination is refused.
  Job().job.outloc = "touch " + Path("pwned") + ",p";
  EXPECT_EQ(OpenTo("touch " + Path("pwned") + ",p"), 0);
  EXPECT_FALSE(std::filesystem::exists(Path("pwned")));
  EXPECT_TRUE(Reported(-2));
}

TEST_F(OutputChannel, PortsAreDeviceFilesNamedInTheIni) {
  // Without a device set up, LPT1 is refused; it never becomes a file called LPT1.
  EXPECT_EQ(OpenTo(""), 0);
  EXPECT_TRUE(Reported(-2));
  EXPECT_NE(LogText().find("LPT1"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(Path("LPT1")));

  UseIni("[Ports]\nLPT1=/dev/null\nPRN=/dev/null\n");
  for (const char* name : {"LPT1", "lpt1:", "PRN"}) {
    ASSERT_EQ(OpenTo(name), 1) << name << LogText();
    EXPECT_EQ(drivers::WriteOutput("x", 1), 0) << name;
    EXPECT_EQ(drivers::CloseOutputDestination(), 0) << name;
  }
  EXPECT_TRUE(drivers::IsDeviceName("COM2"));
  EXPECT_FALSE(drivers::IsDeviceName("nul"));
  EXPECT_FALSE(drivers::IsDeviceName("LPTX"));
  EXPECT_FALSE(drivers::IsDeviceName("COM12"));
}

// A device that stops taking bytes fails the job: every later write fails at once and the
// close says so; the failure never turns into success.
TEST_F(OutputChannel, FailedWritesAreSticky) {
  UseIni("[Ports]\nLPT2=/dev/full\n");
  ASSERT_EQ(OpenTo("LPT2"), 1) << LogText();
  const std::string block(3000, 'x');
  int first = 0;
  for (int i = 0; i < 4 && first == 0; ++i) first = drivers::WriteOutput(block.data(), block.size());
  EXPECT_EQ(first, -99);
  EXPECT_TRUE(Reported(-8));
  EXPECT_TRUE(Reported(-400));
  EXPECT_TRUE(drivers::JobOutputFailed());
  EXPECT_EQ(drivers::WriteOutput("y", 1), -99);
  EXPECT_EQ(drivers::CloseOutputDestination(), -8);
}

TEST_F(OutputChannel, QueueSuffix) {
  struct Case {
    std::string in;
    int result;
    std::string out;
  } cases[] = {{"laser/Q", 1, "laser"}, {"laser/q", 1, "laser"}, {"laser/Q x", 1, "laser"},
               {"laser", 0, "laser"},   {"a/b/Qx", 0, "a/b/Qx"}, {"/Q", 1, ""}};
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    std::string name = cases[i].in;
    EXPECT_EQ(drivers::PortStripQueueSuffix(name), cases[i].result) << "case " << i;
    EXPECT_EQ(name, cases[i].out) << "case " << i;
  }
  Job().mdfname = "invoice";
  EXPECT_EQ(drivers::PortSpoolDocName(), "invoice");
  UseIni("[Windows]\nSpoolFileName=" + std::string(40, 'n') + "\n");
  EXPECT_EQ(drivers::PortSpoolDocName(), std::string(31, 'n'));
}

// Without libcups a name that may be a queue's is neither printed to nor taken for a
// file: the job fails and says which library is missing.
TEST_F(OutputChannel, AQueueNameWithoutTheSpoolerLibraryFails) {
  port::ScopedLibraryRefusal refused("libcups");
  const char* cases[] = {"laser/Q", "laser"};
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    UseIni("");
    EXPECT_EQ(OpenTo(cases[i]), 0) << "case " << i;
    EXPECT_TRUE(Reported(-3042)) << "case " << i << LogText();
    EXPECT_NE(LogText().find("library libcups.so."), std::string::npos) << "case " << i << LogText();
    EXPECT_FALSE(std::filesystem::exists("laser")) << "case " << i;
  }
}

TEST_F(OutputChannel, WriterDropsAndRedirects) {
  ASSERT_EQ(OpenTo(Path("w.out")), 1);
  EXPECT_EQ(drivers::WriteOutput(nullptr, 5), 0);
  EXPECT_EQ(drivers::WriteOutput("abc", 0), 0);
  Job().outputSuppressed = 1;  // a page outside the print ranges
  EXPECT_EQ(drivers::WriteOutput("dropped", 7), 0);
  Job().outputSuppressed = 0;
  EXPECT_EQ(drivers::WriteOutputString("a\0b"), 0);
  // The PDF form resource file selected but not open: every write fails.
  drivers::SelectPdfResourceFile(true);
  EXPECT_EQ(drivers::WriteOutput("r", 1), -99);
  drivers::SelectPdfResourceFile(false);
  EXPECT_EQ(drivers::WriteOutput(std::string("\0z", 2).data(), 2), 0);
  ASSERT_EQ(drivers::CloseOutputDestination(), 0);
  EXPECT_EQ(Read(Path("w.out")), std::string("a\0z", 3));
}

}  // namespace
