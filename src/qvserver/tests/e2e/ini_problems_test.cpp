// A program that cannot read its INI file says so on standard error, with the path and the
// reason, before anything else can go wrong unsaid (the INI file names the log); the job
// server that then cannot start says that too. An INI file saved with a UTF-8 byte-order
// mark is read as any other.
#include "qvserver/tests/e2e/outside_tool.h"
#include "qvserver/tests/server_fixture.h"

namespace {

namespace fs = qvtest::fs;
using qvtest::ReadText;
using qvtest::RunTool;
using qvtest::ToolRun;

using IniProblems = qvtest::ServerFixture;

TEST_F(IniProblems, AnIniFileThatCannotBeReadIsNamedOnStandardError) {
  const std::string bin = QV_BIN_DIR;
  const std::string server = ReadText(bin + "/qvserver.ini");
  // UTF-16 as a Windows editor saves it ("Unicode"), by iconv.
  std::ofstream(dir_ / "utf8.ini") << server;
  const ToolRun utf16 = RunTool({"iconv", "-f", "UTF-8", "-t", "UTF-16", (dir_ / "utf8.ini").string()});
  ASSERT_EQ(utf16.code, 0);
  std::ofstream(dir_ / "utf16.ini", std::ios::binary) << utf16.out;
  fs::create_directories(dir_ / "folder.ini");
  const std::string missing = (dir_ / "missing.ini").string();
  struct Case {
    const char* program;
    std::string ini;
    std::string said;
  } cases[] = {
      {"qvserver", missing, "qvserver: cannot read INI file " + missing + ": No such file or directory\n"},
      {"qvserver", (dir_ / "utf16.ini").string(),
       "qvserver: INI file " + (dir_ / "utf16.ini").string() + " is UTF-16LE: save it as UTF-8\n"},
      {"qvserver", (dir_ / "folder.ini").string(),
       "qvserver: cannot read INI file " + (dir_ / "folder.ini").string() + ": Is a directory\n"},
      {"qvmerge", missing, "qvmerge: cannot read INI file " + missing + ": No such file or directory\n"},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE("case " + std::to_string(i));
    std::vector<std::string> argv = {bin + "/" + c.program, "-aii" + c.ini};
    if (std::string(c.program) == "qvserver") argv.push_back("-e");
    else argv.insert(argv.end(), {"invoice", (dir_ / "none.dat").string(), "-arx" + (dir_ / "r.rsp").string()});
    const ToolRun run = RunTool(argv);
    EXPECT_NE(run.code, 0) << run.out;
    EXPECT_NE(run.out.find(c.said), std::string::npos) << run.out;
    if (std::string(c.program) == "qvserver") {
      EXPECT_NE(run.out.find("qvserver: INI file is missing or corrupted\n"), std::string::npos) << run.out;
    }
  }
}

TEST_F(IniProblems, AServerThatCannotStartSaysWhyOnStandardError) {
  WriteJmd("");
  // A readable INI file with a byte-order mark, whose database is missing.
  const std::string ini = WriteIni("SRVINI", false);
  std::string text = ReadText(ini);
  const std::string jmd = (dir_ / "jobs.jmd").string();
  fs::remove(jmd);
  std::ofstream(ini, std::ios::trunc) << "\xEF\xBB\xBF" << text;
  const ToolRun run = RunTool({std::string(QV_BIN_DIR) + "/qvserver", "-aii" + ini, "-e"});
  EXPECT_EQ(run.code, 1) << run.out;
  EXPECT_EQ(run.out.find("INI file"), std::string::npos) << run.out;  // the marked file was read
  EXPECT_NE(run.out.find("qvserver: the job server cannot start: [386]"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find(jmd), std::string::npos) << run.out;
  EXPECT_NE(Log().find("[386]"), std::string::npos) << Log();
}

}  // namespace
