// A print agent killed at the end of its run, under the real job server: qvmerge prints the
// sample invoice into output/inv.pdf and is killed (SIGKILL, by the file-system fault
// library at one chosen call) at a chosen moment of its end.
//  - After the PDF's link (at the sync of output/ that follows it), before its final
//    answer: the output is whole (qpdf --check), and the job is printed, its data file in
//    the backup directory, the log saying why (624).
//  - Before the link (the link itself): there is no output, and the job fails with a
//    report naming the signal.
// Either way the agent's $TMPDIR is as it was, also when its preparation text went to a
// file there (an invoice of thousands of items).
#include "port/testing/fault_env.h"
#include "printagent/merge/testing/sample_invoice.h"
#include "qvserver/tests/e2e/outside_tool.h"
#include "qvserver/tests/server_fixture.h"

namespace {

namespace fs = qvtest::fs;
using qvtest::FaultPlan;
using qvtest::FaultScope;
using qvtest::ReadText;
using qvtest::ServerFixture;

class TaskKill : public ServerFixture {
 protected:
  void SetUp() override {
    ServerFixture::SetUp();
    for (const char* d : {"forms", "output", "tmp"}) fs::create_directories(dir_ / d);
    ASSERT_TRUE(WriteMdfFile((dir_ / "forms" / "invoice.mdf").string(), SampleInvoiceForm(InvoicePrinter::kPdf)));
    const std::string bin = QV_BIN_DIR;
    WriteJmd("!p DEFAULT DEF nul * 0\n!x DEFAULT * " + bin + "/qvmerge \"@MDFName @InFile -afp" +
             (dir_ / "forms").string() + "/ -z" + (dir_ / "output").string() + "/@InFileBase..pdf -aii" + bin +
             "/qvmerge.ini\"\n");
  }
  // One scan of a server whose print agent runs under the plan, with tmp/ as $TMPDIR.
  int RunKilled(const std::string& ini, FaultPlan plan) {
    plan.program = "qvmerge";
    plan.error = "SIGKILL";
    setenv("TMPDIR", (dir_ / "tmp").c_str(), 1);
    int code = -1;
    {
      FaultScope scope(plan);
      code = RunSingleScan({}, ini);
    }
    unsetenv("TMPDIR");
    return code;
  }
};

TEST_F(TaskKill, AnAgentKilledAfterItsOutputsLinkHasPrinted) {
  struct Case {
    const char* name;
    const char* calls;  // the agent is killed at its first such call in output/
    int items;          // invoice lines: 12000 spill the preparation text into tmp/
    bool printed;
  } cases[] = {
      {.name = "after the link", .calls = "dirsync", .items = 3, .printed = true},
      {.name = "after the link, preparation file in TMPDIR", .calls = "dirsync", .items = 12000, .printed = true},
      {.name = "at the link", .calls = "rename", .items = 3, .printed = false},
      {.name = "at the link, preparation file in TMPDIR", .calls = "rename", .items = 12000, .printed = false},
  };
  const std::string ini = WriteIni("SRVTASKKILL", false);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const char* d : {"collector", "backup", "error", "output", "tmp"})
      for (const auto& e : fs::directory_iterator(dir_ / d)) fs::remove_all(e.path());
    fs::remove(dir_ / "server.log");
    Drop("collector/inv.dat", SampleInvoiceData(c.items));
    ASSERT_EQ(RunKilled(ini, {.calls = c.calls, .after = 0, .dir = (dir_ / "output").string()}), 0) << Log();
    const fs::path pdf = dir_ / "output" / "inv.pdf";
    EXPECT_EQ(Files("collector"), std::vector<std::string>{}) << Log();
    EXPECT_EQ(Files("tmp"), std::vector<std::string>{}) << "left in TMPDIR";
    if (c.printed) {
      EXPECT_TRUE(fs::exists(dir_ / "backup" / "inv.dat")) << Log() << ReadText(dir_ / "error" / "inv.err");
      EXPECT_EQ(Files("error"), std::vector<std::string>{});
      EXPECT_NE(Log().find("[624]Task qvmerge ended by signal 9 after it had answered"), std::string::npos) << Log();
      const qvtest::ToolRun check = qvtest::RunTool({"qpdf", "--check", pdf.string()});
      EXPECT_EQ(check.code, 0) << check.out;
    } else {
      EXPECT_FALSE(fs::exists(pdf));
      ASSERT_TRUE(fs::exists(dir_ / "error" / "inv.dat")) << Log();
      const std::string report = ReadText(dir_ / "error" / "inv.err");
      EXPECT_NE(report.substr(0, report.find('\n')).find("ended by signal 9"), std::string::npos) << report;
    }
  }
}

}  // namespace
