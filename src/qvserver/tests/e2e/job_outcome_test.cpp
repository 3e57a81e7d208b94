// End to end with the real programs: jobs that cannot print as asked end in the error
// directory with a report that says why, never in the backup directory with their
// output somewhere no printer reads it. qvserver runs on a private instance whose task
// DEFAULT is the print agent qvmerge with its shipped INI file, on the sample invoice
// form; the printer DEFAULT's physical device is each case's.
#include "port/testing/private_cupsd.h"
#include "printagent/merge/testing/sample_invoice.h"
#include "qvserver/tests/server_fixture.h"

namespace {

namespace fs = qvtest::fs;
using qvtest::ReadText;
using qvtest::ServerFixture;

class JobOutcome : public ServerFixture {
 protected:
  void SetUp() override {
    ServerFixture::SetUp();
    for (const char* d : {"forms", "output"}) fs::create_directories(dir_ / d);
    ASSERT_TRUE(WriteMdfFile((dir_ / "forms" / "invoice.mdf").string(), SampleInvoiceForm(InvoicePrinter::kPcl)));
  }
  // The job database: the printer DEFAULT on the given device, the print agent as task.
  void UseDevice(const std::string& device) const {
    const std::string bin = QV_BIN_DIR;
    WriteJmd("!p DEFAULT DEF " + device + " * 0\n" + "!x DEFAULT * " + bin + "/qvmerge \"@MDFName @InFile -afp" +
             (dir_ / "forms").string() + "/ -z@PhysicalDev -aii" + bin + "/qvmerge.ini\"\n");
  }
};

// A printer whose device is a queue on the scheduler libcups is pointed at: while the
// scheduler runs the queue gets the job; once it is stopped the job fails, the report
// naming the queue and the scheduler's reason, and no file of the queue's name is made
// (the print agent runs in the collector, where one would have been).
TEST_F(JobOutcome, UnreachableQueueFailsTheJob) {
  struct Case {
    const char* name;
    bool running;
  } cases[] = {{"scheduler running", true}, {"scheduler stopped", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    port::TcpSink printer;
    port::PrivateCupsd cupsd;
    ASSERT_TRUE(cupsd.ok()) << cupsd.error();
    ASSERT_TRUE(cupsd.AddRawQueue("forms", printer.port())) << cupsd.error() << cupsd.ErrorLog();
    if (!c.running) cupsd.Stop();
    UseDevice("forms");
    const std::string ini = WriteIni("SRVQUEUE", false);
    const std::string data = SampleInvoiceData(3);
    Drop("collector/inv.dat", data);
    ASSERT_EQ(RunSingleScan({}, ini), 0);
    EXPECT_FALSE(fs::exists(dir_ / "collector" / "forms")) << "the queue's name was opened as a file";
    EXPECT_FALSE(fs::exists(dir_ / "forms" / "forms"));
    if (c.running) {
      EXPECT_EQ(ReadText(dir_ / "backup/inv.dat"), data) << ReadText(dir_ / "error/inv.err");
      const std::optional<std::string> got = printer.WaitForJobs(1, 60000);
      ASSERT_TRUE(got.has_value()) << cupsd.ErrorLog();
      EXPECT_NE(got->find("Orvex Instruments Ltd"), std::string::npos);
    } else {
      EXPECT_EQ(ReadText(dir_ / "error/inv.dat"), data);
      EXPECT_FALSE(fs::exists(dir_ / "backup/inv.dat"));
      const std::string report = ReadText(dir_ / "error/inv.err");
      // The report's first line, the print agent's answer.
      EXPECT_EQ(report.substr(0, report.find('\n')), "[3043]The print queue forms cannot be reached, so the job is not "
                                                       "printed: the print server " + cupsd.socket() + " does not answer")
          << report;
    }
    for (const char* d : {"backup", "error"})
      for (const std::string& f : Files(d)) fs::remove(dir_ / d / f);
  }
}

}  // namespace
