// What one job may take: a data file of one line of 64 GiB (sparse, no disk used) is
// refused by the print agent once the line passes its record limit, with the message that
// names the file and the limit and in bounded memory; through the server the job goes to
// the error directory with that message first in its report. An XML data file's huge value
// is refused by the XML data import the same way.
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <fstream>

#include "printagent/merge/data_input.h"
#include "qvserver/tests/e2e/print_agent_fixture.h"

namespace {

namespace fs = qvtest::fs;
using qvtest::ReadText;

constexpr off_t kHugeLine = off_t{64} << 30;

class JobBounds : public qvtest::PrintAgentFixture {
 protected:
  // Runs the print agent on data (its log in log, its answer in rsp) as its own program,
  // waited for: its exit code, and in peakKb the most memory any child of the test has
  // held (the agent's, which is the only large one).
  void RunAgent(const fs::path& data, const std::string& log, const std::string& rsp, int& code, long& peakKb) const {
    const std::string bin = QV_BIN_DIR;
    int error = 0;
    std::optional<port::Process> p = port::Process::Spawn(
        {bin + "/qvmerge", "invoice", data.string(), "-afp" + (dir_ / "forms").string() + "/",
         "-z" + (dir_ / "output").string() + ",u.pdf", "-aii" + bin + "/qvmerge.ini", "-all" + log, "-arx" + rsp},
        error);
    ASSERT_TRUE(p) << error;
    ASSERT_TRUE(p->Wait(300000)) << "the agent reads on";
    ASSERT_TRUE(p->Exit());
    code = p->Exit()->code;
    rusage usage{};
    ASSERT_EQ(::getrusage(RUSAGE_CHILDREN, &usage), 0);
    peakKb = usage.ru_maxrss;
  }
  // The job card, then a field whose value is one line of zero bytes up to 64 GiB, which
  // the file system keeps as a hole.
  void HugeLineFile(const fs::path& p) const {
    const std::string head = "^job invoice\n^field CUSTOMER\n";
    const int fd = ::open(p.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, head.data(), head.size()), static_cast<ssize_t>(head.size()));
    ASSERT_EQ(::ftruncate(fd, kHugeLine), 0);
    ::close(fd);
  }
};

TEST_F(JobBounds, AHugeLineIsRefusedInBoundedMemory) {
  const std::string limit = std::to_string(kMaxRecordBytes);
  // The print agent alone: its peak memory is what the system counts for its child.
  const fs::path huge = dir_ / "huge.dat";
  HugeLineFile(huge);
  const std::string log = (dir_ / "hand.log").string();
  int code = 0;
  long peakKb = 0;
  RunAgent(huge, log, (dir_ / "hand.rsp").string(), code, peakKb);
  EXPECT_NE(code, 0);
  EXPECT_LT(peakKb, 1L << 20);  // under 1 GiB of a 64 GiB line
  const std::string said = "[218]A line of " + huge.string() + " is longer than " + limit + " bytes";
  EXPECT_NE(ReadText(log).find(said), std::string::npos) << ReadText(log);
  EXPECT_TRUE(Files("output").empty()) << ::testing::PrintToString(Files("output"));

  // Through the server: a failed job, its report first naming the limit.
  const fs::path collected = dir_ / "collector" / "huge.dat";
  fs::rename(huge, collected);
  ASSERT_EQ(RunSingleScan({}, WriteIni("SRVHUGE", false)), 0) << Log();
  EXPECT_TRUE(fs::exists(dir_ / "error" / "huge.dat")) << Log();
  EXPECT_FALSE(fs::exists(collected));
  const std::string report = ReadText(dir_ / "error" / "huge.err");
  // The task reads the file through the server's own link of the same name.
  EXPECT_EQ(report.rfind("[218]A line of ", 0), 0u) << report;
  EXPECT_NE(report.find("/huge.dat is longer than " + limit + " bytes"), std::string::npos) << report;
  EXPECT_TRUE(Files("output").empty()) << ::testing::PrintToString(Files("output"));
  fs::remove(dir_ / "error" / "huge.dat");
}

// An XML data file whose one value is 200 MiB: the XML data import refuses it once the
// value passes the document model's limit (64 MiB), in bounded memory, and the agent's
// answer names the limit.
TEST_F(JobBounds, AHugeXmlValueIsRefusedInBoundedMemory) {
  const fs::path xml = dir_ / "huge.xml";
  {
    std::ofstream out(xml, std::ios::binary);
    out << "<?xml version='1.0' encoding='UTF-8'?>\n<kivo:Data xmlns:kivo=\"http://ns.vorlane.com/schema/kivo-data/1.0/\">"
           "<kivo:DataGroup><QV_PAGE_1><CUSTOMER>";
    const std::string block(1 << 20, 'A');
    for (int i = 0; i < 200; ++i) out << block;
    out << "</CUSTOMER></QV_PAGE_1></kivo:DataGroup></kivo:Data>\n";
    ASSERT_TRUE(out.good());
  }
  const std::string rsp = (dir_ / "huge.rsp").string();
  int code = 0;
  long peakKb = 0;
  RunAgent(xml, (dir_ / "xml.log").string(), rsp, code, peakKb);
  EXPECT_NE(code, 0);
  // Under 600 MiB (about 420 MiB with the sanitizers' own); the value held whole would take
  // its 200 MiB twice over, as bytes and as wide characters, before anything else.
  EXPECT_LT(peakKb, 600L << 10);
  const std::string answer = ReadText(rsp);
  EXPECT_NE(answer.find("[283]XML data import: A text of the document at line 2, column "), std::string::npos) << answer;
  EXPECT_NE(answer.find(" is longer than 67108864 bytes"), std::string::npos) << answer;
  EXPECT_TRUE(Files("output").empty()) << ::testing::PrintToString(Files("output"));
}

}  // namespace
