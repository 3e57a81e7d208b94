// The agents the job server runs once for every job (the transformation agent, the
// messaging agent, the preview agent and the default job card handler) keep their logs
// as the print agent does: past [Vorlane] LogFileSize bytes at the end of a run the log
// becomes the newest of LogFileCount generations beside it (agent.bak, then agent.bak.1),
// the oldest going, so that a log of thousands of jobs stays a few files of that size.
#include <gtest/gtest.h>

#include "tools/tests/tool_run.h"

namespace {

using tools_test::ReadText;
using tools_test::RunTool;
using tools_test::TempDir;
using tools_test::ToolPath;
using tools_test::WriteText;

TEST(AgentLogs, EveryAgentTheServerRunsRotatesItsLog) {
  struct Case {
    const char* program;
    std::vector<std::string> args;  // "#" stands for the run's number
    const char* marker;             // what a run's log holds, "#" its number; "" none
  } const cases[] = {
      {"QvTrans", {"-j", "report#.txt", "out.dat", "def.tdf"}, "report#.txt"},
      {"qvemsend", {"-emto=a@example.org", "-emsys=nosuch#", "*", "*"}, "nosuch#"},
      {"QvPvAgent", {}, ""},
      {"qvnojob", {"missing.dat"}, ""},
  };
  constexpr int kRuns = 4;
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(std::string("case ") + std::to_string(i) + ": " + c.program);
    TempDir dir;
    // Its shipped settings, with a log that is due at every run and two generations.
    std::string ini = ReadText(ToolPath(std::string(c.program) + ".ini"));
    const std::string limits = "LogFileSize=1\nLogFileCount=2\n";
    if (const std::size_t at = ini.find("[Vorlane]\n"); at != std::string::npos)
      ini.insert(at + 10, limits);
    else
      ini.insert(0, "[Vorlane]\n" + limits);
    WriteText(dir.path / "agent.ini", ini);
    auto withRun = [](std::string text, int run) {
      if (const std::size_t at = text.find('#'); at != std::string::npos) text.replace(at, 1, std::to_string(run));
      return text;
    };
    std::vector<std::string> texts;  // the log each run left, as its newest generation
    for (int run = 1; run <= kRuns; ++run) {
      std::vector<std::string> argv = {ToolPath(c.program), "-aii" + (dir.path / "agent.ini").string(),
                                       "-all" + (dir.path / "agent.log").string(),
                                       "-arx" + (dir.path / "agent.rsp").string()};
      for (const std::string& a : c.args) argv.push_back(withRun(a, run));
      RunTool(argv, dir.path);
      std::error_code ec;
      EXPECT_EQ(tools_test::fs::file_size(dir.path / "agent.log", ec), ec ? static_cast<std::uintmax_t>(-1) : 0u)
          << "run " << run << ": the log was not moved\n" << ReadText(dir.path / "agent.log");
      texts.push_back(ReadText(dir.path / "agent.bak"));
      EXPECT_FALSE(texts.back().empty()) << "run " << run;
      if (*c.marker) {
        EXPECT_NE(texts.back().find(withRun(c.marker, run)), std::string::npos) << "run " << run << "\n" << texts.back();
      }
    }
    // The newest two runs' logs are kept, in order; the older ones went.
    EXPECT_EQ(ReadText(dir.path / "agent.bak.1"), texts[kRuns - 2]);
    EXPECT_FALSE(tools_test::fs::exists(dir.path / "agent.bak.2"));
  }
}

}  // namespace
