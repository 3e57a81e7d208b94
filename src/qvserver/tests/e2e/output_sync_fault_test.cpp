// An output directory that cannot be synced, under the real job server: qvmerge prints a
// job into output/inv.out with the file-system fault library failing every sync of
// output/ (EIO) after the file's link. The link may not last, so the job fails: its data
// file goes to the error directory with a report that names the output file and the
// system's reason, and the output it linked is taken away again, so that no job filed as
// failed leaves an output behind (resubmitting it would print it twice). The same job with
// the fault cleared prints, its output in place.
#include "port/testing/fault_env.h"
#include "printagent/merge/testing/sample_invoice.h"
#include "qvserver/tests/server_fixture.h"

namespace {

namespace fs = qvtest::fs;
using qvtest::FaultPlan;
using qvtest::FaultScope;
using qvtest::ReadText;
using qvtest::ServerFixture;

// A ZPL shipping label of one field: 203 dots to the inch, the label's start as the page's
// content and its end as the page end.
MdfSpec LabelForm() {
  MdfSpec s;
  s.deviceType = 90;
  s.xdpi = s.ydpi = 203;
  s.macronum = -1;
  s.library = true;
  s.ncopies = 1;
  s.icfName = "LABEL";
  MdfPageSpec p;
  p.layout = "0 0 812 1218 812 1218";
  p.name = "L1";
  p.content = "^XA\r\n";
  p.fields = {{"SHIPTO", "40 220 32 5 1 0 0 0 0"}};
  s.pages = {p};
  s.pageEnd = "^XZ\r\n";
  s.cursor = "^FT%d,%d";
  s.fonts = {MdfFontSpec{}, MdfFontSpec{"0 40 28 0 2 0", "", "^A0N,36,28"}};
  return s;
}

class OutputSyncFault : public ServerFixture {
 protected:
  void SetUp() override {
    ServerFixture::SetUp();
    for (const char* d : {"forms", "output"}) fs::create_directories(dir_ / d);
    const std::string bin = QV_BIN_DIR;
    WriteJmd("!p DEFAULT DEF nul * 0\n!x DEFAULT * " + bin + "/qvmerge \"@MDFName @InFile -afp" +
             (dir_ / "forms").string() + "/ -z" + (dir_ / "output").string() + "/@InFileBase..out -aii" + bin +
             "/qvmerge.ini\"\n");
  }
  void Clear() const {
    for (const char* d : {"collector", "backup", "error", "output"})
      for (const auto& e : fs::directory_iterator(dir_ / d)) fs::remove_all(e.path());
    fs::remove(dir_ / "server.log");
  }
};

TEST_F(OutputSyncFault, AJobWhoseOutputCannotBeMadeDurableFailsAndLeavesNoOutput) {
  struct Case {
    const char* name;
    MdfSpec form;
    const char* form_name;
    std::string data;
    const char* said;  // the report's first line: the message of the failed write
  } cases[] = {
      {"PDF", SampleInvoiceForm(InvoicePrinter::kPdf), "invoice", SampleInvoiceData(3), "[505]Writing the PDF file"},
      {"PostScript", SampleInvoiceForm(InvoicePrinter::kPostScript), "invoice", SampleInvoiceData(3),
       "[275]The output file"},
      {"PCL", SampleInvoiceForm(InvoicePrinter::kPcl), "invoice", SampleInvoiceData(3), "[275]The output file"},
      {"ZPL", LabelForm(), "label", "^job label\n^field SHIPTO\nBabbage & Sons\n4 Engine Row\n",
       "[275]The output file"},
  };
  const std::string ini = WriteIni("SRVSYNCFAULT", false);
  const fs::path out = dir_ / "output" / "inv.out";
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE("case " + std::to_string(i) + ": " + c.name);
    ASSERT_TRUE(WriteMdfFile((dir_ / "forms" / (std::string(c.form_name) + ".mdf")).string(), c.form));

    Clear();
    Drop("collector/inv.dat", c.data);
    {
      FaultScope scope(FaultPlan{
          .calls = "dirsync", .after = 0, .error = "EIO", .dir = (dir_ / "output").string(), .program = "qvmerge"});
      ASSERT_EQ(RunSingleScan({}, ini), 0) << Log();
    }
    ASSERT_TRUE(fs::exists(dir_ / "error" / "inv.dat")) << Log();
    const std::string report = ReadText(dir_ / "error" / "inv.err");
    const std::string first = report.substr(0, report.find('\n'));
    EXPECT_NE(first.find(c.said), std::string::npos) << report;
    EXPECT_NE(first.find(out.string()), std::string::npos) << report;
    EXPECT_NE(first.find("Input/output error"), std::string::npos) << report;
    EXPECT_EQ(Files("output"), std::vector<std::string>{}) << "a failed job left output";
    EXPECT_EQ(Files("backup"), std::vector<std::string>{});

    // The same job on a sound disk prints.
    Clear();
    Drop("collector/inv.dat", c.data);
    ASSERT_EQ(RunSingleScan({}, ini), 0) << Log();
    EXPECT_TRUE(fs::exists(dir_ / "backup" / "inv.dat")) << Log() << ReadText(dir_ / "error" / "inv.err");
    EXPECT_FALSE(ReadText(out).empty()) << Log();
  }
}

}  // namespace
