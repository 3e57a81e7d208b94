// The default job card handler: its rules as the library reads them, and the built
// qvnojob writing the data file again behind the card it found, or answering the card in
// its response file.
#include <gtest/gtest.h>

#include "tools/nojob.h"
#include "tools/tests/tool_run.h"

namespace {

using tools_test::fs::path;
using tools_test::ReadText;
using tools_test::RunTool;
using tools_test::TempDir;
using tools_test::ToolPath;
using tools_test::WriteText;

TEST(NoJob, RulesParse) {
  struct Case {
    const char* line;
    int rc;
    int first, last;
    const char* search;
    const char* card;
  } cases[] = {
      {"1 1 INVOICE \"^job inv -z1\"", 0, 1, 1, "INVOICE", "^job inv -z1"},
      {"\t2\t10 \"two words\" ^JOB~x", 0, 2, 10, "two words", "^JOB~x"},
      {"1 1 \"say \"\"hi\"\"\" \"^job \"\"q\"\"\"", 0, 1, 1, "say \"hi\"", "^job \"q\""},
      {"", 1, 0, 0, "", ""},
      {"   \t ", 1, 0, 0, "", ""},
      {"# a comment", kNoJobBadLines, 0, 0, "", ""},
      {"0 5 X ^job", kNoJobBadLines, 0, 0, "", ""},
      {"5 4 X ^job", kNoJobBadLines, 0, 0, "", ""},
      {"1", kNoJobBadLines, 0, 0, "", ""},
      {"1 1", kNoJobBadSearch, 0, 0, "", ""},
      {"1 1 \"open", kNoJobBadSearch, 0, 0, "", ""},
      {"1 1 \"x\"y ^job", kNoJobBadSearch, 0, 0, "", ""},
      {"1 1 X", kNoJobBadCard, 0, 0, "", ""},
      {"1 1 X \"^job", kNoJobBadCard, 0, 0, "", ""},
      {"1 1 X ^print", kNoJobCardNoJob, 0, 0, "", ""},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    NoJobRule rule;
    ASSERT_EQ(NoJobParseRule(cases[i].line, rule), cases[i].rc) << "case " << i;
    if (cases[i].rc != 0) continue;
    EXPECT_EQ(rule.first, cases[i].first) << "case " << i;
    EXPECT_EQ(rule.last, cases[i].last) << "case " << i;
    EXPECT_EQ(rule.search, cases[i].search) << "case " << i;
    EXPECT_EQ(rule.card, cases[i].card) << "case " << i;
  }
  // The lengths: search text 100, card 4,094; 4,095 and 4,096 are 111, more 109.
  NoJobRule rule;
  EXPECT_EQ(NoJobParseRule("1 1 " + std::string(100, 's') + " ^job", rule), 0);
  EXPECT_EQ(NoJobParseRule("1 1 " + std::string(101, 's') + " ^job", rule), kNoJobBadSearch);
  EXPECT_EQ(NoJobParseRule("1 1 X ^job" + std::string(4090, 'c'), rule), 0);
  EXPECT_EQ(NoJobParseRule("1 1 X ^job" + std::string(4091, 'c'), rule), kNoJobCardTooLong);
  EXPECT_EQ(NoJobParseRule("1 1 X ^job" + std::string(4092, 'c'), rule), kNoJobCardTooLong);
  EXPECT_EQ(NoJobParseRule("1 1 X ^job" + std::string(4093, 'c'), rule), kNoJobBadCard);
}

struct NoJobRun {
  TempDir dir;
  tools_test::ToolResult result;
  std::string Rsp() const { return ReadText(dir.path / "vorlane.rsp"); }
  // The files the run made beside the data file.
  std::vector<path> Made() const {
    std::vector<path> made;
    for (const auto& e : tools_test::fs::directory_iterator(dir.path))
      if (e.path().filename().string().size() == 12 && e.path().extension() == ".dat") made.push_back(e.path());
    return made;
  }
};

void RunNoJob(NoJobRun& run, const std::string& data, const std::string& rules, std::vector<std::string> extra = {}) {
  WriteText(run.dir.path / "data.dat", data);
  WriteText(run.dir.path / "rules.txt", rules);
  std::vector<std::string> argv{ToolPath("qvnojob"), "data.dat", "rules.txt"};
  argv.insert(argv.end(), extra.begin(), extra.end());
  run.result = RunTool(argv, run.dir.path);
}

TEST(NoJob, ProgramWritesTheCardBeforeTheData) {
  struct Case {
    const char* data;
    const char* rules;
    int status;
    const char* card;  // the output's first line; nullptr: no output
  } cases[] = {
      {"Orvex invoice 17\nline two\n", "1 1 INVOICE \"^job inv -z1\"\n", 0, "^job inv -z1"},
      // A byte-order mark is not part of the first line, nor of the output.
      {"\xEF\xBB\xBFinvoice\n", "1 1 INVOICE ^job~inv\n", 0, "^job~inv"},
      // The first rule that matches wins; empty lines are passed over.
      {"a\nb\nstatement\n", "\n1 2 statement ^job~one\n3 3 STATEMENT ^job~two\n1 3 a ^job~three\n", 0, "^job~two"},
      // A first line number of 0 stops the run even where a later rule would match.
      {"invoice\n", "0 1 invoice ^job~a\n1 1 invoice ^job~b\n", 106, nullptr},
      {"invoice\n", "# rules\n1 1 invoice ^job~b\n", 106, nullptr},
      {"nothing here\n", "1 1 invoice ^job~a\n", 107, nullptr},
      // The window is the rule's lines only: text after it, or a window past the file's end.
      {"a\nb\nc\nINVOICE\n", "1 3 invoice ^job~a\n5 9 invoice ^job~b\n", 107, nullptr},
      {"a\nb\nc\nINVOICE\n", "1 3 invoice ^job~a\n4 4 invoice ^job~b\n", 0, "^job~b"},
      {"invoice\n", "1 1 invoice \"^job\n", 109, nullptr},
      {"invoice\n", "1 1 invoice ^print\n", 113, nullptr},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    NoJobRun run;
    RunNoJob(run, cases[i].data, cases[i].rules);
    ASSERT_EQ(run.result.status, cases[i].status) << "case " << i << run.result.err;
    const std::string status = cases[i].status == 0 ? "0" : "-" + std::to_string(cases[i].status);
    EXPECT_EQ(run.Rsp().rfind("^field status\n" + status + "\n^field message\n", 0), 0u) << "case " << i << run.Rsp();
    const std::vector<path> made = run.Made();
    if (cases[i].card == nullptr) {
      EXPECT_TRUE(made.empty()) << "case " << i;
      continue;
    }
    ASSERT_EQ(made.size(), 1u) << "case " << i;
    std::string data = cases[i].data;
    if (data.rfind("\xEF\xBB\xBF", 0) == 0) data.erase(0, 3);
    EXPECT_EQ(ReadText(made[0]), std::string(cases[i].card) + "\n" + data) << "case " << i;
    // The data file stays as it was.
    EXPECT_EQ(ReadText(run.dir.path / "data.dat"), cases[i].data) << "case " << i;
  }
  NoJobRun missing;
  missing.result = RunTool({ToolPath("qvnojob")}, missing.dir.path);
  EXPECT_EQ(missing.result.status, 100);
  missing.result = RunTool({ToolPath("qvnojob"), "data.dat"}, missing.dir.path);
  EXPECT_EQ(missing.result.status, 101);
  missing.result = RunTool({ToolPath("qvnojob"), "data.dat", "rules.txt"}, missing.dir.path);
  EXPECT_EQ(missing.result.status, 103);
  WriteText(missing.dir.path / "rules.txt", "1 1 x ^job\n");
  missing.result = RunTool({ToolPath("qvnojob"), "data.dat", "rules.txt"}, missing.dir.path);
  EXPECT_EQ(missing.result.status, 102);
}

// The name: HHMMSS, a sequence number 01 to 99 that no file has yet, the extension. Two
// runs in one second never replace one another's file.
TEST(NoJob, OutputNamesAndDirectory) {
  EXPECT_EQ(NoJobOutputName("out/", "093005", 7, "dat"), "out/09300507.dat");
  NoJobRun run;
  tools_test::fs::create_directory(run.dir.path / "out");
  for (int i = 0; i < 2; ++i) RunNoJob(run, "INVOICE\n", "1 1 invoice ^job~x\n", {"-d out"});
  std::vector<std::string> names;
  for (const auto& e : tools_test::fs::directory_iterator(run.dir.path / "out")) names.push_back(e.path().filename());
  ASSERT_EQ(names.size(), 2u);
  std::sort(names.begin(), names.end());
  for (const std::string& n : names) EXPECT_EQ(ReadText(run.dir.path / "out" / n), "^job~x\nINVOICE\n") << n;
  // The same second or the next: either way two different names.
  EXPECT_NE(names[0], names[1]);
  // A -d directory that does not exist: reported (114), the data file's directory used.
  NoJobRun other;
  RunNoJob(other, "INVOICE\n", "1 1 invoice ^job~x\n", {"-dnowhere"});
  EXPECT_EQ(other.result.status, 0);
  EXPECT_EQ(other.Made().size(), 1u);
  // A name past 254 characters: 112, nothing written.
  NoJobRun deep;
  const path far = deep.dir.path / std::string(80, 'a') / std::string(80, 'b') / std::string(80, 'c');
  tools_test::fs::create_directories(far);
  RunNoJob(deep, "INVOICE\n", "1 1 invoice ^job~x\n", {"-d" + far.string()});
  EXPECT_EQ(deep.result.status, 112);
  EXPECT_TRUE(tools_test::fs::is_empty(far));
}

TEST(NoJob, AnswerModeAnswersTheCard) {
  NoJobRun run;
  RunNoJob(run, "x\nOrvex INVOICE\n", "1 2 invoice \"^job inv -z1\"\n", {"-X"});
  ASSERT_EQ(run.result.status, 0) << run.result.err;
  EXPECT_EQ(run.Rsp(), "^field status\n0\n^field message\nJob card found.\n^field jobcard\n_^job inv -z1\n");
  EXPECT_TRUE(run.Made().empty());
}

}  // namespace
