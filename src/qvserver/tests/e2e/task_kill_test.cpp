// A print agent killed at the end of its run, under the real job server: qvmerge prints the
// sample invoice (PDF, PostScript or PCL 5) into output/inv.out and is killed (SIGKILL, by
// the file-system fault library at one chosen call) at a chosen moment of its end.
//  - After the output's link (at the sync of output/ that follows it), before its final
//    answer: the output is whole (the bytes of the same job run unkilled; a PDF passes
//    qpdf --check), and the job is printed, its data file in the backup directory, the log
//    saying why (624).
//  - Before the link (the link itself): there is no output, and the job fails with a
//    report naming the signal.
// Either way the agent's $TMPDIR is as it was, also when its preparation text went to a
// file there (an invoice of thousands of items).
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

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
    const std::string bin = QV_BIN_DIR;
    WriteJmd("!p DEFAULT DEF nul * 0\n!x DEFAULT * " + bin + "/qvmerge \"@MDFName @InFile -afp" +
             (dir_ / "forms").string() + "/ -z" + (dir_ / "output").string() + "/@InFileBase..out -aii" + bin +
             "/qvmerge.ini\"\n");
  }
  void Clear() const {
    for (const char* d : {"collector", "backup", "error", "output", "tmp"})
      for (const auto& e : fs::directory_iterator(dir_ / d)) fs::remove_all(e.path());
    fs::remove(dir_ / "server.log");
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
    InvoicePrinter printer;
    const char* calls;  // the agent is killed at its first such call in output/
    int items;          // invoice lines: 12000 spill a PDF's preparation text into tmp/
    bool printed;
  } cases[] = {
      {.name = "PDF after the link", .printer = InvoicePrinter::kPdf, .calls = "dirsync", .items = 3, .printed = true},
      {.name = "PDF after the link, preparation file in TMPDIR",
       .printer = InvoicePrinter::kPdf,
       .calls = "dirsync",
       .items = 12000,
       .printed = true},
      {.name = "PDF at the link", .printer = InvoicePrinter::kPdf, .calls = "rename", .items = 3, .printed = false},
      {.name = "PDF at the link, preparation file in TMPDIR",
       .printer = InvoicePrinter::kPdf,
       .calls = "rename",
       .items = 12000,
       .printed = false},
      {.name = "PostScript after the link",
       .printer = InvoicePrinter::kPostScript,
       .calls = "dirsync",
       .items = 3,
       .printed = true},
      {.name = "PostScript at the link",
       .printer = InvoicePrinter::kPostScript,
       .calls = "rename",
       .items = 3,
       .printed = false},
      {.name = "PCL after the link", .printer = InvoicePrinter::kPcl, .calls = "dirsync", .items = 3, .printed = true},
      {.name = "PCL after the link, many pages",
       .printer = InvoicePrinter::kPcl,
       .calls = "dirsync",
       .items = 3000,
       .printed = true},
      {.name = "PCL at the link", .printer = InvoicePrinter::kPcl, .calls = "rename", .items = 3, .printed = false},
  };
  const std::string ini = WriteIni("SRVTASKKILL", false);
  const fs::path out = dir_ / "output" / "inv.out";
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE("case " + std::to_string(i) + ": " + c.name);
    ASSERT_TRUE(WriteMdfFile((dir_ / "forms" / "invoice.mdf").string(), SampleInvoiceForm(c.printer)));
    // The same job unkilled: the output a printed job has.
    Clear();
    Drop("collector/inv.dat", SampleInvoiceData(c.items));
    ASSERT_EQ(RunSingleScan({}, ini), 0) << Log();
    ASSERT_TRUE(fs::exists(dir_ / "backup" / "inv.dat")) << Log() << ReadText(dir_ / "error" / "inv.err");
    const std::string whole = ReadText(out);
    ASSERT_FALSE(whole.empty());

    Clear();
    Drop("collector/inv.dat", SampleInvoiceData(c.items));
    ASSERT_EQ(RunKilled(ini, {.calls = c.calls, .after = 0, .dir = (dir_ / "output").string()}), 0) << Log();
    EXPECT_EQ(Files("collector"), std::vector<std::string>{}) << Log();
    EXPECT_EQ(Files("tmp"), std::vector<std::string>{}) << "left in TMPDIR";
    if (c.printed) {
      EXPECT_TRUE(fs::exists(dir_ / "backup" / "inv.dat")) << Log() << ReadText(dir_ / "error" / "inv.err");
      EXPECT_EQ(Files("error"), std::vector<std::string>{});
      EXPECT_NE(Log().find("[624]Task qvmerge ended by signal 9 after it had answered"), std::string::npos) << Log();
      EXPECT_TRUE(ReadText(out) == whole) << "the output is not the whole job's";
      if (c.printer == InvoicePrinter::kPdf) {
        const qvtest::ToolRun check = qvtest::RunTool({"qpdf", "--check", out.string()});
        EXPECT_EQ(check.code, 0) << check.out;
      }
    } else {
      EXPECT_FALSE(fs::exists(out));
      ASSERT_TRUE(fs::exists(dir_ / "error" / "inv.dat")) << Log();
      const std::string report = ReadText(dir_ / "error" / "inv.err");
      EXPECT_NE(report.substr(0, report.find('\n')).find("ended by signal 9"), std::string::npos) << report;
    }
  }
}

// A task that makes a file in its TMPDIR and is then killed cannot remove it: the server
// does, once the task has ended. The task says where its TMPDIR was, so the test sees that
// the file was made there and then gone; the second job's task is killed too, its file as
// gone.
TEST_F(TaskKill, WhatAKilledTaskLeftInTmpdirGoesWithIt) {
  const fs::path script = dir_ / "leaves.sh";
  std::ofstream(script) << "#!/bin/sh\nleft=$(mktemp \"${TMPDIR:-/tmp}/left.XXXXXX\") || exit 3\n"
                           "echo \"$left\" >> \""
                        << (dir_ / "made.txt").string() << "\"\nkill -KILL $$\n";
  fs::permissions(script, fs::perms::owner_all);
  WriteJmd("!p DEFAULT DEF nul * 0\n!x DEFAULT * " + script.string() + " \"@InFile\"\n");
  const std::string ini = WriteIni("SRVTASKTMP", false);
  Clear();
  Drop("collector/one.dat", "^job x\n^field a\nb\n");
  Drop("collector/two.dat", "^job x\n^field a\nb\n", 20);
  setenv("TMPDIR", (dir_ / "tmp").c_str(), 1);
  const int code = RunSingleScan({}, ini);
  unsetenv("TMPDIR");
  ASSERT_EQ(code, 0) << Log();
  EXPECT_EQ(Files("error"), (std::vector<std::string>{"one.dat", "one.err", "two.dat", "two.err"})) << Log();
  EXPECT_NE(ReadText(dir_ / "error" / "one.err").find("ended by signal 9"), std::string::npos)
      << ReadText(dir_ / "error" / "one.err");
  std::istringstream made(ReadText(dir_ / "made.txt"));
  std::vector<std::string> files;
  for (std::string line; std::getline(made, line);) files.push_back(line);
  ASSERT_EQ(files.size(), 2u) << ReadText(dir_ / "made.txt");
  for (std::size_t i = 0; i < files.size(); ++i) {
    SCOPED_TRACE("job " + std::to_string(i));
    // Made in a directory of the task's own in the server's TMPDIR, not the server's itself.
    EXPECT_EQ(fs::path(files[i]).parent_path().parent_path(), dir_ / "tmp") << files[i];
    EXPECT_FALSE(fs::exists(files[i]));
  }
  EXPECT_NE(fs::path(files[0]).parent_path(), fs::path(files[1]).parent_path());
  EXPECT_EQ(Files("tmp"), std::vector<std::string>{}) << "left in TMPDIR";
}

// The task directories a killed server left: those whose task has ended go at the next
// start, with what is in them; one whose task still runs (its lock held) and other names
// stay.
TEST_F(TaskKill, AKilledServersTaskDirectoriesGoAtTheNextStart) {
  const std::string ini = WriteIni("SRVTASKLEFT", false);
  Clear();
  struct Left {
    const char* name;
    bool locked;
    bool stays;
  } lefts[] = {
      {.name = "qvtask-AbC123", .locked = false, .stays = false},
      {.name = "qvtask-zzzzzz", .locked = false, .stays = false},
      {.name = "qvtask-held01", .locked = true, .stays = true},
      {.name = "qvother-AbC123", .locked = false, .stays = true},
  };
  std::vector<int> held;
  for (const Left& l : lefts) {
    const fs::path d = dir_ / "tmp" / l.name;
    fs::create_directories(d / "sub");
    std::ofstream(d / "qvmABCDEF") << "image";
    std::ofstream(d / "sub" / "x") << "x";
    const int fd = ::open((d / ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    if (l.locked) {
      ASSERT_EQ(::flock(fd, LOCK_EX), 0);
      held.push_back(fd);
    } else {
      ::close(fd);
    }
  }
  setenv("TMPDIR", (dir_ / "tmp").c_str(), 1);
  const int code = RunSingleScan({}, ini);
  unsetenv("TMPDIR");
  ASSERT_EQ(code, 0) << Log();
  for (std::size_t i = 0; i < std::size(lefts); ++i)
    EXPECT_EQ(fs::exists(dir_ / "tmp" / lefts[i].name / "qvmABCDEF"), lefts[i].stays)
        << "case " << i << ": " << lefts[i].name;
  for (int fd : held) ::close(fd);
  EXPECT_EQ(Files("tmp"), (std::vector<std::string>{"qvother-AbC123", "qvtask-held01"}));
}

}  // namespace
