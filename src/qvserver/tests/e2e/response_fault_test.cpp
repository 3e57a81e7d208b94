// A response file that cannot be written, through a private qvserver and the real print
// agent: the file-system fault library (port/testing/fault_env.h) fails qvmerge's writes
// of vorlane.rsp in the collector (its write, the rename that puts it in place, its sync).
// The job is no printed job: its data file goes to the error directory, the report's first
// line is what qvmerge logged about the failure (message 623 with the file and the
// system's reason, since the response that would carry it is missing), and the output
// file the job made is gone. With the fault gone the same job prints.
#include "port/testing/fault_env.h"
#include "printagent/merge/testing/sample_invoice.h"
#include "qvserver/tests/server_fixture.h"

namespace {

namespace fs = qvtest::fs;
using qvtest::FaultScope;
using qvtest::ReadText;
using qvtest::ServerFixture;

class ResponseFault : public ServerFixture {
 protected:
  void SetUp() override {
    ServerFixture::SetUp();
    for (const char* d : {"forms", "output"}) fs::create_directories(dir_ / d);
    ASSERT_TRUE(WriteMdfFile((dir_ / "forms" / "invoice.mdf").string(), SampleInvoiceForm(InvoicePrinter::kPdf)));
    const std::string bin = QV_BIN_DIR;
    WriteJmd("!p DEFAULT DEF " + (dir_ / "output").string() + ",u.pdf * 0\n" + "!x DEFAULT * " + bin +
             "/qvmerge \"@MDFName @InFile -afp" + (dir_ / "forms").string() + "/ -z@PhysicalDev -aii" + bin +
             "/qvmerge.ini -all" + (dir_ / "agent.log").string() + "\"\n");
  }
};

TEST_F(ResponseFault, AJobWithoutItsResponseFailsWithTheAgentsReasonAndLeavesNoOutput) {
  struct Case {
    const char* calls;
    const char* error;
    const char* reason;
  } cases[] = {
      {"write", "EIO", "Input/output error"},
      {"rename", "ENOSPC", "No space left on device"},
      {"fsync", "EDQUOT", "Disk quota exceeded"},
  };
  const std::string ini = WriteIni("SRVRSPFAULT", false);
  const std::string data = SampleInvoiceData(2);
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE("case " + std::to_string(i) + ": " + c.calls);
    const std::string name = "inv" + std::to_string(i) + ".dat", stem = "inv" + std::to_string(i);
    Drop("collector/" + name, data);
    {
      FaultScope scope({.calls = c.calls, .after = 0, .error = c.error, .dir = (dir_ / "collector").string(),
                        .program = "qvmerge"});
      RunSingleScan({}, ini);
    }
    ASSERT_TRUE(fs::exists(dir_ / "error" / name)) << Log();
    EXPECT_FALSE(fs::exists(dir_ / "backup" / name));
    const std::string report = ReadText(dir_ / "error" / (stem + ".err"));
    const std::string first = report.substr(0, report.find('\n'));
    EXPECT_EQ(first.rfind("[623]", 0), 0u) << report;
    EXPECT_NE(first.find((dir_ / "collector").string() + "/vorlane.rsp"), std::string::npos) << report;
    EXPECT_NE(first.find(c.reason), std::string::npos) << report;
    EXPECT_TRUE(Files("output").empty()) << ::testing::PrintToString(Files("output"));
    EXPECT_TRUE(Files("collector").empty()) << ::testing::PrintToString(Files("collector"));
  }
  // Without the fault the job prints.
  Drop("collector/good.dat", data);
  EXPECT_EQ(RunSingleScan({}, ini), 0) << Log();
  EXPECT_TRUE(fs::exists(dir_ / "backup" / "good.dat")) << ReadText(dir_ / "error" / "good.err");
  const std::vector<std::string> made = Files("output");
  ASSERT_EQ(made.size(), 1u) << ::testing::PrintToString(made);
  EXPECT_EQ(ReadText(dir_ / "output" / made[0]).rfind("%PDF-", 0), 0u);
}

}  // namespace
