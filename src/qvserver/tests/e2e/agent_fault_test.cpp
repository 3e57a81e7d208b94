// The print agent's write paths under a failing disk: qvmerge runs the sample invoice with
// the file-system fault library preloaded (port/testing/fault_env.h), its faults only on
// the one directory that holds the path under test. Each path is run once to count its
// writes, then failed at its first, a middle and its last write. The job then fails with a
// numbered message that names the file and gives the system's reason, the response file
// (when it is not the file that failed) says the same, the directory holds nothing the job
// began, and the same job with the fault cleared prints. A job for a print queue (a raw
// queue of a private CUPS scheduler) that fails reaches the scheduler not at all: lpstat
// lists only the jobs that printed.
#include <cstring>

#include "port/process.h"
#include "port/testing/fault_env.h"
#include "port/testing/private_cupsd.h"
#include "printagent/merge/testing/sample_invoice.h"
#include "qvserver/tests/e2e/outside_tool.h"
#include "qvserver/tests/server_fixture.h"

namespace {

namespace fs = qvtest::fs;
using qvtest::FaultPlan;
using qvtest::FaultScope;
using qvtest::ReadText;

struct AgentRun {
  int code = -1;
  std::string response;
  std::string log;
};

class AgentFault : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/qvagentfault-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    for (const char* d : {"forms", "disk", "tmp"}) fs::create_directories(dir_ / d);
    std::ofstream(dir_ / "inv.dat") << SampleInvoiceData(17);
  }
  void TearDown() override { fs::remove_all(dir_); }
  void UseForm(InvoicePrinter printer) const {
    ASSERT_TRUE(WriteMdfFile((dir_ / "forms" / "invoice.mdf").string(), SampleInvoiceForm(printer)));
  }
  // qvmerge on the invoice into dest, its temporary files in tmp/, under the plan.
  AgentRun Run(const std::string& dest, const std::string& rsp, const FaultPlan& plan) const {
    AgentRun run;
    fs::remove(rsp);
    const std::string bin = QV_BIN_DIR;
    std::vector<std::string> argv = {bin + "/qvmerge", "invoice", (dir_ / "inv.dat").string(),
                                     "-afp" + (dir_ / "forms").string() + "/", "-z" + dest,
                                     "-aii" + bin + "/qvmerge.ini", "-arx" + rsp, "-all" + (dir_ / "agent.log").string()};
    fs::remove(dir_ / "agent.log");
    setenv("TMPDIR", (dir_ / "tmp").c_str(), 1);
    int error = 0;
    std::optional<port::Process> p;
    {
      FaultScope scope(plan);
      p = port::Process::Spawn(argv, error);
    }
    unsetenv("TMPDIR");
    if (!p || !p->Wait(60000) || !p->Exit()) return run;
    run.code = p->Exit()->signal != 0 ? 128 + p->Exit()->signal : p->Exit()->code;
    run.response = ReadText(rsp);
    run.log = ReadText(dir_ / "agent.log");
    return run;
  }
  std::vector<std::string> Files(const char* sub) const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir_ / sub)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
  fs::path dir_;
};

struct PathCase {
  const char* name;
  InvoicePrinter printer;
  const char* dest;      // the output location, "DISK/" standing for the faulted directory
  const char* faulted;   // the directory whose writes fail: "disk" or "tmp"
  bool responseFaulted;  // the response file is in the faulted directory
  const char* error;
  const char* reason;    // strerror of error
  const char* named;     // what the message names
  const char* program = "qvmerge";  // whose writes fail
  bool queue = false;    // dest is the raw queue "rawq" of a private scheduler
  // Item lines of the invoice: a PDF's preparation text goes to its file only past a
  // megabyte (some thousand pages of it); a smaller one is held in memory.
  int items = 17;
};

// The jobs the scheduler knows on the queue, whatever their state, as lpstat lists them.
std::size_t QueueJobs() {
  const qvtest::ToolRun run = qvtest::RunTool({"lpstat", "-W", "all", "-o", "rawq"});
  std::size_t n = 0;
  for (std::size_t at = run.out.find("rawq-"); at != std::string::npos; at = run.out.find("rawq-", at + 1)) ++n;
  return n;
}

TEST_F(AgentFault, EveryWritePathFailsSafeAndTheNextJobPrints) {
  const PathCase cases[] = {
      {.name = "output file", .printer = InvoicePrinter::kPcl, .dest = "DISK/inv.prn", .faulted = "disk",
       .responseFaulted = false, .error = "ENOSPC", .reason = "No space left on device", .named = "inv.prn"},
      {.name = "unique output file", .printer = InvoicePrinter::kPostScript, .dest = "DISK/,u.ps", .faulted = "disk",
       .responseFaulted = false, .error = "EIO", .reason = "Input/output error", .named = "disk/"},
      {.name = "PDF file", .printer = InvoicePrinter::kPdf, .dest = "DISK/inv.pdf", .faulted = "disk",
       .responseFaulted = false, .error = "EDQUOT", .reason = "Disk quota exceeded", .named = "inv.pdf"},
      {.name = "PDF preparation file", .printer = InvoicePrinter::kPdf, .dest = "DISK/inv.pdf", .faulted = "tmp",
       .responseFaulted = false, .error = "ENOSPC", .reason = "No space left on device", .named = "tmp/QV",
       .items = 12000},
      // The command's own write fails; the print agent names the command and its end.
      {.name = "output command", .printer = InvoicePrinter::kPcl, .dest = "/bin/dd of=DISK/cmd.prn status=none,p",
       .faulted = "disk", .responseFaulted = false, .error = "ENOSPC", .reason = "ended with status 1",
       .named = "/bin/dd", .program = "dd"},
      {.name = "response file", .printer = InvoicePrinter::kPcl, .dest = "OUT/inv.prn", .faulted = "disk",
       .responseFaulted = true, .error = "EIO", .reason = "Input/output error", .named = "inv.rsp"},
      // Made in the temporary directory, then written.
      {.name = "print queue spool file", .printer = InvoicePrinter::kPcl, .dest = "rawq", .faulted = "tmp",
       .responseFaulted = false, .error = "EIO", .reason = "Input/output error", .named = "tmp/QVQ", .queue = true},
  };
  for (const PathCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::ofstream(dir_ / "inv.dat", std::ios::trunc) << SampleInvoiceData(c.items);
    std::optional<port::TcpSink> printer;
    std::optional<port::PrivateCupsd> cupsd;
    if (c.queue) {
      printer.emplace();
      cupsd.emplace();
      ASSERT_TRUE(cupsd->ok()) << cupsd->error();
      ASSERT_TRUE(cupsd->AddRawQueue("rawq", printer->port())) << cupsd->error() << cupsd->ErrorLog();
    }
    UseForm(c.printer);
    fs::create_directories(dir_ / "out");
    std::string dest = c.dest;
    if (std::size_t at = dest.find("DISK/"); at != std::string::npos) dest.replace(at, 4, (dir_ / "disk").string());
    if (dest.rfind("OUT/", 0) == 0) dest = (dir_ / "out").string() + "/" + dest.substr(4);
    const std::string rsp = ((c.responseFaulted ? dir_ / "disk" : dir_) / "inv.rsp").string();
    const std::string faulted = (dir_ / c.faulted).string(), counts = (dir_ / "counts").string();
    fs::remove(counts);
    const AgentRun clean = Run(dest, rsp, {.dir = faulted, .program = c.program, .countFile = counts});
    ASSERT_EQ(clean.code, 0) << clean.response << clean.log;
    const long long n = qvtest::FaultCalls(counts, c.program);
    ASSERT_GT(n, 0) << "no write was counted";
    for (const char* d : {"disk", "out", "tmp"})
      for (const std::string& f : Files(d)) fs::remove(dir_ / d / f);
    for (long long at : qvtest::FirstMiddleLast(n)) {
      SCOPED_TRACE("fault after " + std::to_string(at) + " of " + std::to_string(n) + " writes");
      const AgentRun run = Run(dest, rsp, {.after = at, .error = c.error, .dir = faulted, .program = c.program});
      EXPECT_NE(run.code, 0) << run.response << run.log;
      // The reason and the file, in the response file or else in the log.
      const std::string& said = c.responseFaulted ? run.log : run.response;
      EXPECT_NE(said.find(c.reason), std::string::npos) << said << "\n" << run.log;
      EXPECT_NE(said.find(c.named), std::string::npos) << said << "\n" << run.log;
      EXPECT_EQ(said.find("output device"), std::string::npos) << said;
      // What a command leaves is its own.
      if (!c.responseFaulted && std::string(c.program) == "qvmerge") {
        EXPECT_TRUE(Files("disk").empty()) << "left behind: " << ::testing::PrintToString(Files("disk"));
      }
      EXPECT_TRUE(Files("tmp").empty()) << "left behind: " << ::testing::PrintToString(Files("tmp"));
      if (c.queue) {
        EXPECT_EQ(QueueJobs(), 1u) << "a failed job reached the queue";
      }
      for (const std::string& f : Files("out")) fs::remove(dir_ / "out" / f);
      for (const std::string& f : Files("disk")) fs::remove(dir_ / "disk" / f);
    }
    // Space is back: the same job prints.
    const AgentRun after = Run(dest, rsp, {.dir = faulted, .program = c.program});
    EXPECT_EQ(after.code, 0) << after.response << after.log;
    EXPECT_NE(after.response.find("^field status\n0\n"), std::string::npos) << after.response;
    if (c.queue) {
      EXPECT_EQ(QueueJobs(), 2u);
      const std::optional<std::string> printed = printer->WaitForJobs(2, 60000);
      ASSERT_TRUE(printed) << cupsd->ErrorLog();
      EXPECT_EQ(printed->rfind("\x1b" "E", 0), 0u) << "not the PCL job";
    }
    for (const char* d : {"disk", "out", "tmp"})
      for (const std::string& f : Files(d)) fs::remove(dir_ / d / f);
  }
}

// The directory of the output (or of the response file) that cannot be synced after the
// file's rename: the rename may not last, and the job says so with the reason instead of
// answering success.
TEST_F(AgentFault, ADirectoryThatCannotBeSyncedFailsTheJob) {
  struct Case {
    const char* name;
    InvoicePrinter printer;
    const char* file;      // the output in disk/
    bool responseFaulted;  // the response file is in disk/, the output in out/
  } cases[] = {
      {"PCL file", InvoicePrinter::kPcl, "inv.prn", false},
      {"PDF file", InvoicePrinter::kPdf, "inv.pdf", false},
      {"response file", InvoicePrinter::kPcl, "inv.prn", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UseForm(c.printer);
    fs::create_directories(dir_ / "out");
    const std::string dest = ((c.responseFaulted ? dir_ / "out" : dir_ / "disk") / c.file).string();
    const std::string rsp = ((c.responseFaulted ? dir_ / "disk" : dir_) / "inv.rsp").string();
    const AgentRun run =
        Run(dest, rsp, {.calls = "dirsync", .after = 0, .error = "EIO", .dir = (dir_ / "disk").string()});
    EXPECT_NE(run.code, 0) << run.response << run.log;
    const std::string& said = c.responseFaulted ? run.log : run.response;
    EXPECT_NE(said.find("Input/output error"), std::string::npos) << said << "\n" << run.log;
    EXPECT_NE(said.find(c.responseFaulted ? "inv.rsp" : c.file), std::string::npos) << said << "\n" << run.log;
    EXPECT_EQ(run.response.find("^field status\n0\n"), std::string::npos) << run.response;
    for (const char* d : {"disk", "out"})
      for (const std::string& f : Files(d)) fs::remove(dir_ / d / f);
  }
}

}  // namespace
