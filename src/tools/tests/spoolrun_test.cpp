// The command runner through the built spoolrun: a copy command gets the input's bytes,
// lpr prints them on a private CUPS queue, any output of an lpr turns 0 into 100, and a
// command killed by a signal exits 128 + signal; no temporary file is left on any path.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "port/testing/private_cupsd.h"
#include "tools/spoolrun.h"
#include "tools/tests/tool_run.h"

namespace {

using tools_test::ReadText;
using tools_test::RunTool;
using tools_test::TempDir;
using tools_test::ToolPath;
using tools_test::WriteText;

TEST(SpoolRun, ArgumentsNameTheFile) {
  struct Case {
    std::vector<std::string> command;
    std::vector<std::string> argv;
  } cases[] = {
      {{"cp", "%file", "out"}, {"cp", "/t/ap1", "out"}},
      {{"cp", "%FILE", "%File"}, {"cp", "/t/ap1", "/t/ap1"}},
      {{"lpr", "-P", "q"}, {"lpr", "-P", "q", "/t/ap1"}},
      {{"x", "%files"}, {"x", "%files", "/t/ap1"}},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(SpoolRunArguments(cases[i].command, "/t/ap1"), cases[i].argv) << "case " << i;
}

struct SpoolRunPlace {
  TempDir dir;
  tools_test::fs::path tmp;
  SpoolRunPlace() : tmp(dir.path / "tmp") { tools_test::fs::create_directory(tmp); }
  std::vector<std::string> Env(const std::string& path = "") const {
    std::vector<std::string> env{"TMPDIR=" + tmp.string()};
    if (!path.empty()) env.push_back("PATH=" + path + ":" + std::getenv("PATH"));
    return env;
  }
  bool TempEmpty() const { return tools_test::fs::is_empty(tmp); }
};

TEST(SpoolRun, CommandsGetTheInputAndTheirCodeIsReturned) {
  SpoolRunPlace p;
  std::string input;
  for (int i = 0; i < 5000; ++i) input += static_cast<char>(i * 7 % 256);
  WriteText(p.dir.path / "in.bin", input);
  auto r = RunTool({ToolPath("spoolrun"), "cp", "%file", "out.bin"}, p.dir.path, (p.dir.path / "in.bin").string(), p.Env());
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(ReadText(p.dir.path / "out.bin"), input);
  EXPECT_TRUE(p.TempEmpty());
  // The file's name goes last without %file; the file is the owner's alone; an empty input
  // still gives the command its (empty) file.
  WriteText(p.dir.path / "look", "#!/bin/sh\nstat -c %a \"$1\" > mode; wc -c < \"$1\" > size; exit 3\n");
  tools_test::fs::permissions(p.dir.path / "look", tools_test::fs::perms::owner_all);
  r = RunTool({ToolPath("spoolrun"), "./look"}, p.dir.path, "", p.Env());
  EXPECT_EQ(r.status, 3) << r.err;
  EXPECT_EQ(ReadText(p.dir.path / "mode"), "600\n");
  EXPECT_EQ(ReadText(p.dir.path / "size"), "0\n");
  EXPECT_TRUE(p.TempEmpty());
  // A command killed by SIGKILL: 137, never 0, and the file goes.
  r = RunTool({ToolPath("spoolrun"), "sh", "-c", "kill -9 $$", "%file"}, p.dir.path, (p.dir.path / "in.bin").string(),
              p.Env());
  EXPECT_EQ(r.status, 137);
  EXPECT_TRUE(p.TempEmpty());
  // spoolrun itself stopped while the command runs: the file goes too.
  r = RunTool({ToolPath("spoolrun"), "sh", "-c", "kill -TERM $PPID; sleep 5"}, p.dir.path, "", p.Env());
  EXPECT_EQ(r.status, 128 + SIGTERM);
  EXPECT_TRUE(p.TempEmpty());
  r = RunTool({ToolPath("spoolrun"), "no-such-command-here"}, p.dir.path, "", p.Env());
  EXPECT_EQ(r.status, 4);
  EXPECT_NE(r.err.find("starting process 'no-such-command-here'"), std::string::npos) << r.err;
  EXPECT_TRUE(p.TempEmpty());
  r = RunTool({ToolPath("spoolrun")}, p.dir.path, "", p.Env());
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("Usage is: "), std::string::npos) << r.err;
}

// lpr mode: what an lpr writes to its standard output turns its 0 into 100. The mode is
// told without regard to case (the stand-in here is named LPR).
TEST(SpoolRun, AnLprThatPrintsFails) {
  SpoolRunPlace p;
  const auto bin = p.dir.path / "bin";
  tools_test::fs::create_directory(bin);
  struct Case {
    const char* script;
    int status;
  } cases[] = {
      {"#!/bin/sh\necho 'lpr: queue is busy'\nexit 0\n", 100},
      {"#!/bin/sh\nexit 0\n", 0},
      {"#!/bin/sh\necho 'lpr: no such queue'\nexit 2\n", 2},
      {"#!/bin/sh\necho to stderr >&2\nexit 0\n", 0},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    WriteText(bin / "LPR", cases[i].script);
    tools_test::fs::permissions(bin / "LPR", tools_test::fs::perms::owner_all);
    auto r = RunTool({ToolPath("spoolrun"), "LPR", "-P", "q"}, p.dir.path, "", p.Env(bin.string()));
    EXPECT_EQ(r.status, cases[i].status) << "case " << i << r.err;
    EXPECT_EQ(r.out, "") << "case " << i;
    EXPECT_TRUE(p.TempEmpty()) << "case " << i;
  }
}

// CUPS' own lpr prints the input on a private scheduler's raw queue.
TEST(SpoolRun, LprPrintsOnTheQueue) {
  port::TcpSink sink;
  port::PrivateCupsd cupsd;
  ASSERT_TRUE(cupsd.ok() && cupsd.AddRawQueue("q", sink.port())) << cupsd.error() << cupsd.ErrorLog();
  SpoolRunPlace p;
  WriteText(p.dir.path / "job.txt", "A spooled job for the queue\n");
  std::vector<std::string> env = p.Env();
  env.push_back("CUPS_SERVER=" + cupsd.socket());
  auto r = RunTool({ToolPath("spoolrun"), "lpr", "-P", "q", "-o", "raw"}, p.dir.path, (p.dir.path / "job.txt").string(),
                   env);
  ASSERT_EQ(r.status, 0) << r.err;
  const auto received = sink.WaitForJobs(1, 60000);
  ASSERT_TRUE(received) << cupsd.ErrorLog();
  EXPECT_EQ(*received, "A spooled job for the queue\n");
  EXPECT_TRUE(p.TempEmpty());
}

}  // namespace
