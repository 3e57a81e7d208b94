// End to end with the real programs: a private qvserver whose DEFAULT job has two steps,
// QvTrans turning a line-printer report (no job card) into field-nominated data in the
// job's temporary file A, then qvmerge printing file A on the sample invoice laid out for
// PDF. The PDF is read back by qpdf and pdftotext; the report is backed up. A definition
// with an unknown record letter fails the first step: the report goes to the error
// directory with its report, which holds the agent's message. A collector that takes no
// more writes from QvTrans (the file-system fault library, port/testing/fault_env.h),
// whether it fails the output file and the response or the response alone: the report
// names what QvTrans logged, since the response that would carry it is missing, and no
// output of the step is left to be taken for a job.
#include "port/testing/fault_env.h"
#include "printagent/merge/testing/sample_invoice.h"
#include "qvserver/tests/e2e/outside_tool.h"
#include "qvserver/tests/server_fixture.h"

namespace {

namespace fs = qvtest::fs;
using qvtest::ReadText;
using qvtest::RunTool;
using qvtest::ServerFixture;

constexpr char kReport[] =
    "INVOICE  No. INV-00042   Date 2026-12-17\n"
    "Customer: Babbage & Sons Ltd\n"
    "\n"
    "ITEM   1  Calibration service          2     120.00\n"
    "ITEM   2  Thermocouple type K          5      42.50\n"
    "ITEM   3  Site visit and report        1     310.00\n"
    "TOTAL                                        472.50\n";

class TransformE2E : public ServerFixture {
 protected:
  void SetUp() override {
    ServerFixture::SetUp();
    for (const char* d : {"forms", "output"}) fs::create_directories(dir_ / d);
    ASSERT_TRUE(WriteMdfFile((dir_ / "forms" / "invoice.mdf").string(), SampleInvoiceForm(InvoicePrinter::kPdf)));
  }
  void UseDefinition(const std::string& definition) {
    const std::string bin = QV_BIN_DIR;
    WriteJmd("!p DEFAULT DEF " + (dir_ / "output").string() + ",u.pdf * 0\n" +
             "!f DEFAULT * invoice * 0 * QVTRANS * A *\n" + "!f DEFAULT * invoice * 0 * QVMERGE A * *\n" +
             "!x QVTRANS * " + bin + "/QvTrans \"@InFile @OutFile " + definition + " -j -all" +
             (dir_ / "qvtrans.log").string() + " -aii" + bin + "/QvTrans.ini\"\n" + "!x QVMERGE * " + bin +
             "/qvmerge \"@MDFName @InFile -afp" + (dir_ / "forms").string() + "/ -z@PhysicalDev -aii" + bin +
             "/qvmerge.ini\"\n");
  }
  std::vector<fs::path> Outputs() const {
    std::vector<fs::path> out;
    for (const auto& e : fs::directory_iterator(dir_ / "output")) out.push_back(e.path());
    return out;
  }
};

TEST_F(TransformE2E, ReportPrintsAsPdf) {
  UseDefinition(std::string(QV_TEST_DATA) + "/e2e.tdf");
  const std::string ini = WriteIni("TRANSE2E", false);
  Drop("collector/report.dat", kReport);
  ASSERT_EQ(RunSingleScan({}, ini), 0);
  ASSERT_TRUE(fs::exists(dir_ / "backup/report.dat")) << ReadText(dir_ / "error/report.err") << Log();
  EXPECT_EQ(ReadText(dir_ / "backup/report.dat"), kReport);
  const std::vector<fs::path> outputs = Outputs();
  ASSERT_EQ(outputs.size(), 1u) << Log();
  const qvtest::ToolRun check = RunTool({"qpdf", "--check", outputs[0].string()});
  EXPECT_EQ(check.code, 0) << check.out;
  const qvtest::ToolRun text = RunTool({"pdftotext", "-layout", outputs[0].string(), "-"});
  ASSERT_EQ(text.code, 0) << text.out;
  for (const char* value : {"Babbage & Sons Ltd", "INV-00042", "2026-12-17", "Calibration service 120.00",
                            "Thermocouple type K 42.50", "Site visit and report 310.00"})
    EXPECT_NE(text.out.find(value), std::string::npos) << value << "\n" << text.out;
  EXPECT_TRUE(fs::is_empty(dir_ / "error"));
}

TEST_F(TransformE2E, BadDefinitionSendsTheReportToError) {
  std::ofstream(dir_ / "bad.tdf") << "O ' N 0 N N Y N O\nX what\n";
  UseDefinition((dir_ / "bad.tdf").string());
  const std::string ini = WriteIni("TRANSE2F", false);
  Drop("collector/report.dat", kReport);
  ASSERT_EQ(RunSingleScan({}, ini), 0);
  ASSERT_TRUE(fs::exists(dir_ / "error/report.dat")) << Log();
  EXPECT_FALSE(fs::exists(dir_ / "backup/report.dat"));
  const std::string report = ReadText(dir_ / "error/report.err");
  EXPECT_NE(report.find("[116]Definition: unknown record letter."), std::string::npos) << report;
  EXPECT_NE(ReadText(dir_ / "qvtrans.log").find("X what"), std::string::npos);
  EXPECT_TRUE(Outputs().empty());
}

TEST_F(TransformE2E, ACollectorThatTakesNoResponseLeavesNoOutputAndTheReportSaysWhy) {
  UseDefinition(std::string(QV_TEST_DATA) + "/e2e.tdf");
  const std::string ini = WriteIni("TRANSE2R", false);
  struct Case {
    const char* name;
    qvtest::FaultPlan plan;
  } cases[] = {
      // Every write fails: the output file first, then the response, QvTrans's last word
      // (into the server's answer file, and then into vorlane.rsp).
      {"full collector", {.after = 0, .error = "ENOSPC"}},
      // The output file is put in place (the one link or rename that names it), the
      // response is not: neither the answer file's write nor vorlane.rsp's link.
      {"response alone", {.calls = "rename,pwrite", .after = 1, .error = "ENOSPC"}},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    Case c = cases[i];
    SCOPED_TRACE(c.name);
    const std::string name = "report" + std::to_string(i);
    Drop("collector/" + name + ".dat", kReport);
    c.plan.dir = (dir_ / "collector").string() + ":" + (dir_ / "state").string();
    c.plan.program = "QvTrans";
    {
      qvtest::FaultScope scope(c.plan);
      RunSingleScan({}, ini);
    }
    ASSERT_TRUE(fs::exists(dir_ / "error" / (name + ".dat"))) << Log();
    const std::string report = ReadText(dir_ / "error" / (name + ".err"));
    const std::string first = report.substr(0, report.find('\n'));
    EXPECT_EQ(first.rfind("[623]", 0), 0u) << report;
    EXPECT_NE(first.find("No space left on device"), std::string::npos) << report;
    EXPECT_NE(first.find((dir_ / "collector").string() + "/vorlane.rsp"), std::string::npos) << report;
    EXPECT_TRUE(fs::is_empty(dir_ / "collector")) << "left in the collector";
    EXPECT_TRUE(Outputs().empty());
  }
}

}  // namespace
