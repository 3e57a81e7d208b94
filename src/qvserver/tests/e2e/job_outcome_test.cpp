// End to end with the real programs: jobs that cannot print as asked end in the error
// directory with a report that says why, never in the backup directory with their
// output somewhere no printer reads it. qvserver runs on a private instance whose task
// DEFAULT is the print agent qvmerge with its shipped INI file, on the sample invoice
// form; the printer DEFAULT's physical device is each case's.
#include "port/testing/private_cupsd.h"
#include "printagent/merge/testing/sample_invoice.h"
#include "qvserver/tests/e2e/outside_tool.h"
#include "qvserver/tests/server_fixture.h"

namespace {

namespace fs = qvtest::fs;
using qvtest::ReadText;
using qvtest::RunTool;
using qvtest::ServerFixture;
using qvtest::ToolRun;

class JobOutcome : public ServerFixture {
 protected:
  void SetUp() override {
    ServerFixture::SetUp();
    for (const char* d : {"forms", "output"}) fs::create_directories(dir_ / d);
    ASSERT_TRUE(WriteMdfFile((dir_ / "forms" / "invoice.mdf").string(), SampleInvoiceForm(InvoicePrinter::kPcl)));
  }
  // The job database: the printer DEFAULT on the given device, the print agent as task
  // with the given INI file (its shipped one when none).
  void UseDevice(const std::string& device, std::string agentIni = {}) const {
    const std::string bin = QV_BIN_DIR;
    if (agentIni.empty()) agentIni = bin + "/qvmerge.ini";
    WriteJmd("!p DEFAULT DEF " + device + " * 0\n" + "!x DEFAULT * " + bin + "/qvmerge \"@MDFName @InFile -afp" +
             (dir_ / "forms").string() + "/ -z@PhysicalDev -aii" + agentIni + "\"\n");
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

// A printer whose device is a plain file name, which the scheduler has no queue of,
// prints into the print agent's output directory ([Paths] OutputPath of its INI file),
// never into the collector the agent runs in, and the job is backed up; with no output
// directory set (the shipped INI file of a build) the job fails, the report naming the
// file and the key, and its data file goes to the error directory.
TEST_F(JobOutcome, APlainFileNamePrintsIntoTheOutputDirectory) {
  port::PrivateCupsd cupsd;
  ASSERT_TRUE(cupsd.ok()) << cupsd.error();
  const std::string shipped = std::string(QV_BIN_DIR) + "/qvmerge.ini";
  std::string agentIni = ReadText(shipped);
  agentIni.replace(agentIni.find("[Paths]\n"), 8, "[Paths]\nOutputPath=" + (dir_ / "output").string() + "\n");
  std::ofstream(dir_ / "agent.ini") << agentIni;
  struct Case {
    const char* name;
    std::string ini;
    bool printed;
  } cases[] = {{"output directory set", (dir_ / "agent.ini").string(), true}, {"no output directory", shipped, false}};
  const std::string data = SampleInvoiceData(3);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UseDevice("invoice.prn", c.ini);
    const std::string ini = WriteIni("SRVPLAIN", false);
    Drop("collector/inv.dat", data);
    ASSERT_EQ(RunSingleScan({}, ini), 0);
    EXPECT_EQ(Files("collector"), std::vector<std::string>{}) << "the output went to the collector";
    if (c.printed) {
      EXPECT_EQ(ReadText(dir_ / "backup/inv.dat"), data) << ReadText(dir_ / "error/inv.err");
      // The PCL a printer would get: each merged value after the cursor move placing it.
      const std::string pcl = ReadText(dir_ / "output/invoice.prn");
      EXPECT_NE(pcl.find("\x1b*p150x345YOrvex Instruments Ltd"), std::string::npos) << pcl;
      EXPECT_NE(pcl.find("Item 3  Calibration service   120.00"), std::string::npos) << pcl;
    } else {
      EXPECT_EQ(ReadText(dir_ / "error/inv.dat"), data);
      EXPECT_FALSE(fs::exists(dir_ / "backup/inv.dat"));
      EXPECT_EQ(Files("output"), std::vector<std::string>{});
      const std::string report = ReadText(dir_ / "error/inv.err");
      EXPECT_EQ(report.substr(0, report.find('\n')),
                "[3044]The output file invoice.prn is not written: the job server runs the print agent in its "
                "collector, so the file needs its full path, or [Paths] OutputPath a full path to put it under.")
          << report;
    }
    for (const char* d : {"backup", "error", "output"})
      for (const std::string& f : Files(d)) fs::remove(dir_ / d / f);
  }
}

// A job that prints with a warning (a logo the data names outside the trusted
// directories, which the print agent leaves out and its response names) is backed up as
// printed, as a graphic that cannot be found is, and the server's log says so twice:
// the task's warning among the job's lines, and the disposal.
TEST_F(JobOutcome, AWarningReachesTheServersLog) {
  UseDevice((dir_ / "output").string() + ",u.prn");
  const std::string ini = WriteIni("SRVWARN", false);
  // A logo the data names outside the trusted directories: the print agent leaves it out.
  fs::create_directories(dir_ / "graphics");
  std::ofstream(dir_ / "graphics" / "logo") << "not read";
  std::string data = SampleInvoiceData(3);
  const std::string customer = "^field CUSTOMER\n";
  data.replace(data.find(customer), customer.size(),
               "^inline on\n" + customer + "\\graph" + (dir_ / "graphics" / "logo").string() + ".");
  Drop("collector/inv.dat", data);
  ASSERT_EQ(RunSingleScan({}, ini), 0);
  EXPECT_EQ(ReadText(dir_ / "backup/inv.dat"), data) << ReadText(dir_ / "error/inv.err");
  const std::string log = Log();
  const std::string warning =
      "[616]The file " + (dir_ / "graphics" / "logo").string() + " named by \\graph is outside the trusted directories";
  EXPECT_NE(log.find("[341]Task ended with a warning: " + warning), std::string::npos) << log;
  EXPECT_NE(log.find("[343]File inv.dat printed with a warning: " + warning), std::string::npos) << log;
}

// A job name that the job database does not know is taken as the name of its form; when
// its step is then refused, the report names the unknown job first, then why. A task that
// ran and failed says first what it could not find (the form of that name).
TEST_F(JobOutcome, AnUnknownJobIsNamedFirst) {
  const std::string unknown =
      "Job NOSUCHJOB is not in the job management database (no !f row), so its name was taken as the form's: ";
  struct Case {
    const char* name;
    const char* card;
    std::string first;  // how the report's first line begins
    const char* reason;  // what it says after that
  } cases[] = {
      {"a printer the database does not have", "^job NOSUCHJOB -zNOPRINTER", unknown,
       "Printer NOPRINTER is not in the job management database"},
      {"no form of the name", "^job NOSUCHJOB", "[", "NOSUCHJOB.mdf"},
  };
  UseDevice((dir_ / "output").string() + ",u.prn");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string ini = WriteIni("SRVJOBNAME", false);
    Drop("collector/job.dat", std::string(c.card) + "\n^field NAME\nnobody\n");
    ASSERT_EQ(RunSingleScan({}, ini), 0);
    const std::string report = ReadText(dir_ / "error/job.err");
    const std::string first = report.substr(0, report.find('\n'));
    EXPECT_EQ(first.rfind(c.first, 0), 0u) << report;
    EXPECT_NE(first.find(c.reason), std::string::npos) << report;
    for (const char* d : {"backup", "error"})
      for (const std::string& f : Files(d)) fs::remove(dir_ / d / f);
  }
}

// A second server of the same name refuses to start while the first runs, naming it,
// instead of running beside it on the same files; once the first has stopped, a server
// of that name starts again.
TEST_F(JobOutcome, ASecondServerOfTheSameNameRefusesToStart) {
  UseDevice((dir_ / "output").string() + ",u.prn");
  const std::string name = "SRVTWICE";
  const std::string ini = WriteIni(name, false);
  Start({}, ini);
  const fs::path wake = dir_ / "run" / "Vorlane" / (name + ".ctr");
  ASSERT_TRUE(qvtest::WaitUntil([&] { return fs::exists(wake) && Log().find("[302]") != std::string::npos; }, 20000));
  int error = 0;
  std::optional<port::Process> second =
      port::Process::Spawn({std::string(QV_BIN_DIR) + "/qvserver", "-aii" + ini}, error);
  ASSERT_TRUE(second) << error;
  ASSERT_TRUE(second->Wait(30000)) << "the second server runs";
  ASSERT_TRUE(second->Exit());
  EXPECT_EQ(second->Exit()->code, 1);
  EXPECT_NE(Log().find("[342]Another job server named " + name + " is running (it holds the lock file " +
                       (dir_ / "run" / "Vorlane" / (name + ".lock")).string() + "), so this one does not start"),
            std::string::npos)
      << Log();
  EXPECT_TRUE(server_->IsAlive()) << "the first server stopped";
  StopServer();
  EXPECT_EQ(RunSingleScan({}, ini), 0) << Log();
}

// An XML data file of repeated invoices and no record setting, printed by the real print
// agent and its XML import with the shipped settings: each invoice is a copy of the form
// of its own, one page each as Ghostscript reads the PostScript, and the agent's log says
// which element it took as the record. Under two repeated names the job fails, its
// response naming the setting.
TEST_F(JobOutcome, RepeatedXmlRecordsPrintAPageEach) {
  ASSERT_TRUE(WriteMdfFile((dir_ / "forms" / "invoice.mdf").string(), SampleInvoiceForm(InvoicePrinter::kPostScript)));
  const char* customers[] = {"Alder Works", "Birch Supplies", "Cedar Tools"};
  std::string invoices;
  for (const char* c : customers) invoices += std::string("<inv><CUSTOMER>") + c + "</CUSTOMER><INVNO>N</INVNO></inv>";
  struct Case {
    const char* name;
    std::string xml;
    int code;             // the agent's exit code
    const char* record;   // a record switch, or nothing
  } cases[] = {
      {"one repeated name", "<invoices>" + invoices + "</invoices>", 0, nullptr},
      {"two repeated names", "<invoices>" + invoices + "<note><t>a</t></note><note><t>b</t></note></invoices>", 10, nullptr},
      // The record the job names is obeyed: the document element, one page.
      {"the record set", "<invoices>" + invoices + "</invoices>", 0, "-AXRECORD=invoices"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::ofstream(dir_ / "inv.xml", std::ios::trunc) << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" << c.xml;
    for (const char* f : {"inv.ps", "agent.log", "agent.rsp"}) fs::remove(dir_ / f);
    const std::string bin = QV_BIN_DIR;
    std::vector<std::string> argv = {bin + "/qvmerge", "invoice", (dir_ / "inv.xml").string(),
                                     "-afp" + (dir_ / "forms").string() + "/", "-z" + (dir_ / "inv.ps").string(),
                                     "-aii" + bin + "/qvmerge.ini", "-all" + (dir_ / "agent.log").string(),
                                     "-arx" + (dir_ / "agent.rsp").string(), "-V-10"};
    if (c.record) argv.push_back(c.record);
    const ToolRun agent = RunTool(argv);
    ASSERT_EQ(agent.code, c.code) << agent.out << ReadText(dir_ / "agent.log");
    const std::string log = ReadText(dir_ / "agent.log");
    if (c.code != 0) {
      const std::string rsp = ReadText(dir_ / "agent.rsp");
      EXPECT_NE(rsp.find("\"inv\" and \"note\" repeat under \"invoices\": [XMLOptions] Record"), std::string::npos) << rsp;
      EXPECT_FALSE(fs::exists(dir_ / "inv.ps"));
      continue;
    }
    EXPECT_EQ(log.find("[292]XML data import: No record element is set and the elements \"inv\" under \"invoices\" "
                       "repeat: each one is taken as a record ([XMLOptions] Record=inv)") != std::string::npos,
              c.record == nullptr)
        << log;
    fs::remove_all(dir_ / "pages");
    fs::create_directories(dir_ / "pages");
    const ToolRun gs = RunTool({"gs", "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-sDEVICE=txtwrite",
                                "-sOutputFile=" + (dir_ / "pages" / "p%d.txt").string(), (dir_ / "inv.ps").string()});
    ASSERT_EQ(gs.code, 0) << gs.out;
    const std::size_t pages = c.record ? 1 : std::size(customers);
    ASSERT_EQ(Files("pages").size(), pages) << ::testing::PrintToString(Files("pages"));
    for (std::size_t i = 0; i < pages; ++i) {
      const std::string page = ReadText(dir_ / "pages" / ("p" + std::to_string(i + 1) + ".txt"));
      // A page each, each with its own customer only (the record set: the one page).
      for (std::size_t k = 0; k < std::size(customers); ++k)
        if (!c.record) {
          EXPECT_EQ(page.find(customers[k]) != std::string::npos, k == i) << "page " << i + 1 << " " << customers[k]
                                                                          << "\n" << page;
        }
    }
  }
}

}  // namespace

namespace {

// A value of more lines than its field goes on in the fields after it, and the print
// agent's log says which field took them and nowhere that lines are not printed; every
// line prints (as Ghostscript reads the PostScript). Data lines fill the fields line by
// line: the address's fourth and fifth lines go where the invoice number and the date go,
// and the items past the first page's five go on in the next page's items field. With
// the reformat mode B the value is wrapped as one text and the rest carried on.
TEST_F(JobOutcome, LinesPastAFieldAreSaidToGoOnInTheNextField) {
  const std::string address = "^field ADDRESS\nLine one\nLine two\nLine three\nLine four\nLine five\n";
  const std::vector<std::string> addressLines = {"Line one", "Line three", "Line four", "Line five"};
  struct Case {
    std::string data;
    std::vector<std::string> said, printed;
  } cases[] = {{address,
                {"[167]The text of field ADDRESS does not fit; the lines below it go on in field INVNO",
                 "[167]The text of field INVNO does not fit; the lines below it go on in field DATE"},
                addressLines},
               {"^reformat B\n" + address,
                {"[167]The text of field ADDRESS does not fit; the lines below it go on in field INVNO"},
                addressLines},
               {"^field ITEMS\nItem 1\nItem 2\nItem 3\nItem 4\nItem 5\nItem 6\nItem 7\nItem 8\n",
                {"[167]The text of field ITEMS does not fit; the lines below it go on in field ITEMS"},
                {"Item 1", "Item 5", "Item 6", "Item 8"}}};
  ASSERT_TRUE(WriteMdfFile((dir_ / "forms" / "invoice.mdf").string(), SampleInvoiceForm(InvoicePrinter::kPostScript)));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.data);
    fs::remove(dir_ / "agent.log");
    std::ofstream(dir_ / "inv.dat") << "^job invoice\n^field CUSTOMER\nOrvex\n" << c.data;
    const std::string bin = QV_BIN_DIR;
    const ToolRun agent = RunTool({bin + "/qvmerge", "invoice", (dir_ / "inv.dat").string(),
                                   "-afp" + (dir_ / "forms").string() + "/", "-z" + (dir_ / "inv.ps").string(),
                                   "-aii" + bin + "/qvmerge.ini", "-all" + (dir_ / "agent.log").string(),
                                   "-arx" + (dir_ / "agent.rsp").string()});
    ASSERT_EQ(agent.code, 0) << agent.out << ReadText(dir_ / "agent.log");
    const std::string log = ReadText(dir_ / "agent.log");
    for (const std::string& said : c.said) EXPECT_NE(log.find(said), std::string::npos) << said << "\n" << log;
    EXPECT_EQ(log.find("are not printed"), std::string::npos) << log;
    const ToolRun gs = RunTool({"gs", "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-sDEVICE=txtwrite", "-sOutputFile=-",
                                (dir_ / "inv.ps").string()});
    ASSERT_EQ(gs.code, 0) << gs.out;
    for (const std::string& line : c.printed) EXPECT_NE(gs.out.find(line), std::string::npos) << line << "\n" << gs.out;
  }
}

}  // namespace

namespace {

// The page_log lines of the private scheduler: one for each job it completed.
std::string PageLog(const port::PrivateCupsd& cupsd) { return ReadText(fs::path(cupsd.dir()) / "log" / "page_log"); }

// The scheduler's jobs of the queue in the state, as lpstat lists them.
std::string QueueJobs(const char* which) { return RunTool({"lpstat", "-W", which, "-o", "forms"}).out; }

}  // namespace

// A job whose card names a PostScript form and whose "^form" lines then name a form of
// another printer language fails before that form writes anything, its report naming both
// forms and their languages; neither the queue nor the output directory gets anything of
// it: the scheduler completes no job of it and no file stays. The same job with a second
// form of its own language prints.
TEST_F(JobOutcome, AFormOfAnotherLanguageFailsTheJobAndDeliversNothing) {
  ASSERT_TRUE(WriteMdfFile((dir_ / "forms" / "invps.mdf").string(), SampleInvoiceForm(InvoicePrinter::kPostScript)));
  ASSERT_TRUE(WriteMdfFile((dir_ / "forms" / "invpdf.mdf").string(), SampleInvoiceForm(InvoicePrinter::kPdf)));
  ASSERT_TRUE(WriteMdfFile((dir_ / "forms" / "invps2.mdf").string(), SampleInvoiceForm(InvoicePrinter::kPostScript)));
  struct Case {
    const char* name;
    const char* first;   // the card's form
    const char* second;  // the form of the ^form line
    bool queue;          // to the queue "forms", else to a file in output/
    const char* firstLanguage;
    const char* secondLanguage;  // nullptr: the job prints
  } cases[] = {
      {"PostScript then PDF, a queue", "invps", "invpdf", true, "PostScript", "PDF"},
      {"PostScript then PDF, a file", "invps", "invpdf", false, "PostScript", "PDF"},
      {"PDF then PostScript, a file", "invpdf", "invps", false, "PDF", "PostScript"},
      {"PDF then PCL, a queue", "invpdf", "invoice", true, "PDF", "PCL 5"},
      {"two PostScript forms, a queue", "invps", "invps2", true, "PostScript", nullptr},
      {"two PostScript forms, a file", "invps", "invps2", false, "PostScript", nullptr},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE("case " + std::to_string(i) + ": " + c.name);
    port::TcpSink printer;
    port::PrivateCupsd cupsd;
    ASSERT_TRUE(cupsd.ok()) << cupsd.error();
    ASSERT_TRUE(cupsd.AddRawQueue("forms", printer.port())) << cupsd.error() << cupsd.ErrorLog();
    UseDevice(c.queue ? std::string("forms") : (dir_ / "output").string() + "/mixed.out");
    const std::string ini = WriteIni("SRVMIXED", false);
    std::string data = SampleInvoiceData(3);
    data.replace(0, data.find('\n'), std::string("^job ") + c.first);
    const std::string again = SampleInvoiceData(2);
    data += std::string("^form ") + c.second + again.substr(again.find('\n'));
    Drop("collector/mixed.dat", data);
    ASSERT_EQ(RunSingleScan({}, ini), 0);
    if (!c.secondLanguage) {
      EXPECT_EQ(ReadText(dir_ / "backup/mixed.dat"), data) << ReadText(dir_ / "error/mixed.err");
      if (c.queue) {
        const std::optional<std::string> got = printer.WaitForJobs(1, 60000);
        ASSERT_TRUE(got.has_value()) << cupsd.ErrorLog();
        EXPECT_EQ(got->rfind("%!", 0), 0u) << "not the PostScript job";
        EXPECT_TRUE(qvtest::WaitUntil([&] { return !PageLog(cupsd).empty(); }, 30000)) << cupsd.ErrorLog();
      } else {
        EXPECT_EQ(ReadText(dir_ / "output/mixed.out").rfind("%!", 0), 0u);
      }
    } else {
      EXPECT_EQ(ReadText(dir_ / "error/mixed.dat"), data);
      EXPECT_FALSE(fs::exists(dir_ / "backup/mixed.dat"));
      const std::string report = ReadText(dir_ / "error/mixed.err");
      const std::string form = (dir_ / "forms" / c.second).string() + ".mdf (" + c.secondLanguage + ")";
      const std::string first = (dir_ / "forms" / c.first).string() + ".mdf (" + c.firstLanguage + ")";
      EXPECT_NE(report.find("[297]Form " + form + " is for another printer language than the job's first form " +
                            first + ", and one job prints on one printer: the job is not printed."),
                std::string::npos)
          << report;
      EXPECT_EQ(Files("output"), std::vector<std::string>{});
      if (c.queue) {
        // The scheduler is asked after the job has ended: what it has completed by now
        // it logged; a job it was sent and told to cancel is not completed.
        EXPECT_EQ(QueueJobs("completed"), "") << QueueJobs("all");
        EXPECT_EQ(PageLog(cupsd), "");
      }
    }
    for (const char* d : {"backup", "error", "output"})
      for (const std::string& f : Files(d)) fs::remove(dir_ / d / f);
  }
}

// A queue that does not accept jobs (cupsreject) fails the job, the report's first line
// naming the queue and the scheduler's reason, and the printer gets nothing.
TEST_F(JobOutcome, AQueueThatRejectsJobsIsNamedWithItsReason) {
  port::TcpSink printer;
  port::PrivateCupsd cupsd;
  ASSERT_TRUE(cupsd.ok()) << cupsd.error();
  ASSERT_TRUE(cupsd.AddRawQueue("forms", printer.port())) << cupsd.error() << cupsd.ErrorLog();
  const ToolRun rejected = RunTool({"cupsreject", "-r", "closed for the audit", "forms"});
  if (rejected.code == 127) GTEST_SKIP() << "cupsreject is missing (Debian package cups-client)";
  ASSERT_EQ(rejected.code, 0) << rejected.out;
  UseDevice("forms");
  const std::string ini = WriteIni("SRVREJECT", false);
  const std::string data = SampleInvoiceData(3);
  Drop("collector/inv.dat", data);
  ASSERT_EQ(RunSingleScan({}, ini), 0);
  EXPECT_EQ(ReadText(dir_ / "error/inv.dat"), data);
  const std::string report = ReadText(dir_ / "error/inv.err");
  EXPECT_EQ(report.substr(0, report.find('\n')),
            "[3014]The print queue forms did not accept the job: Destination \"forms\" is not accepting jobs.")
      << report;
  EXPECT_EQ(report.find("output device"), std::string::npos) << report;
  EXPECT_EQ(QueueJobs("all"), "");
}
