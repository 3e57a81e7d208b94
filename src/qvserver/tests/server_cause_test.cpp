// A failure tells its cause first: the report of a job that could not run begins with what
// is wrong with the job (a printer the job's rows do not have, a file without a card), and
// a server that cannot start names the setting or the file and the system's reason,
// never an empty name or a temporary file's pattern.
#include "qvserver/tests/e2e/outside_tool.h"
#include "qvserver/tests/server_fixture.h"

namespace {

using qvtest::ReadText;
using qvtest::ServerFixture;

class ServerCause : public ServerFixture {
 protected:
  std::string FirstLine(const std::string& rel) const {
    const std::string text = ReadText(dir_ / rel);
    return text.substr(0, text.find('\n'));
  }
};

// The report's first line for a job whose rows are all for other printers, and for a
// file without a card on a database that has no QvNoJob task.
TEST_F(ServerCause, AReportBeginsWithWhatIsWrongWithTheJob) {
  struct Case {
    const char* name;
    std::string rows;
    const char* data;
    std::string first;  // how the report's first line begins
    const char* then;   // what the first line says after that, or nothing
  } cases[] = {
      {"a printer the job's rows are not for", "!f invoice LASER1 invoice.mdf * 0 * OKTASK * * * *\n!p LASER1 L1 nul * 0\n!p DEFAULT DEF nul * 0\n",
       "^job invoice -zLASER2\n^field NAME\nx\n",
       "No !f row of job invoice is for printer LASER2, so the job's name was taken as the form's: ",
       "Printer LASER2 is not in the job management database"},
      {"no card, no QvNoJob task", "!f invoice * invoice.mdf * 0 * OKTASK * * * *\n!p DEFAULT DEF nul * 0\n",
       "^field NAME\nx\n",
       "The file " + (dir_ / "collector" / "job.dat").string() + " has no ^job card, and no QvNoJob task (the task of files without one) is defined in "
       "the job management database",
       nullptr},
      // The job the database does not know at all keeps its message.
      {"a job of no row", "!f invoice * invoice.mdf * 0 * OKTASK * * * *\n!p DEFAULT DEF nul * 0\n",
       "^job nosuch -zLASER2\n", "Job nosuch is not in the job management database (no !f row)",
       "Printer LASER2 is not in the job management database"},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE("case " + std::to_string(i) + ": " + c.name);
    WriteJmd(c.rows + Task("OKTASK", "done @InFileBase"));
    const std::string ini = WriteIni("SRVCAUSE", false);
    Drop("collector/job.dat", c.data);
    ASSERT_EQ(RunSingleScan({}, ini), 0);
    EXPECT_EQ(ReadText(dir_ / "error/job.dat"), c.data);
    const std::string first = FirstLine("error/job.err");
    EXPECT_EQ(first.rfind(c.first, 0), 0u) << first;
    if (c.then) {
      EXPECT_NE(first.find(c.then), std::string::npos) << first;
    }
    EXPECT_EQ(Record().find("done"), std::string::npos) << "the task ran";
    for (const char* d : {"backup", "error"})
      for (const std::string& f : Files(d)) qvtest::fs::remove(dir_ / d / f);
  }
}

// A server whose database is not named, or cannot be opened, does not start, and its log
// says which setting or file, and why.
TEST_F(ServerCause, ADatabaseThatCannotBeOpenedIsNamed) {
  WriteJmd("!p DEFAULT DEF nul * 0\n");
  const std::string jmd = (dir_ / "jobs.jmd").string();
  struct Case {
    const char* name;
    std::string setting;  // JMDFileName
    std::string logged;
  } cases[] = {
      {"no name", "",
       "[349]No job management database is named: [Options] JMDFileName of the INI file is empty, so the server "
       "does not start"},
      {"a missing file", (dir_ / "none.jmd").string(),
       "[386]Unable to open the job management database file " + (dir_ / "none.jmd").string() +
           ": No such file or directory"},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE("case " + std::to_string(i) + ": " + cases[i].name);
    qvtest::fs::remove(dir_ / "server.log");
    const std::string ini = WriteIni("SRVNOJMD", false);
    qvtest::ReplaceInFile(ini, "JMDFileName=" + jmd, "JMDFileName=" + cases[i].setting);
    Drop("collector/job.dat", "^job invoice\n");
    EXPECT_EQ(RunSingleScan({}, ini), 1);
    EXPECT_NE(Log().find(cases[i].logged), std::string::npos) << Log();
    EXPECT_TRUE(qvtest::fs::exists(dir_ / "collector/job.dat")) << "the file was taken";
  }
}

// A collector setting spelt wrong (its key or its section), or left empty, stops the server
// at its start, naming the key it looked for and the INI file; the files of the directory
// it was started in (a unit's is the INI file's) are not taken.
TEST_F(ServerCause, AMissingCollectorSettingIsNamed) {
  WriteJmd("!f invoice * invoice.mdf * 0 * OKTASK * * * *\n!p DEFAULT DEF nul * 0\n" + Task("OKTASK", "done @InFileBase"));
  const std::string collector = "DataPath=" + (dir_ / "collector").string();
  const struct Case {
    const char* name;
    std::string from, to;  // the INI file's text changed
  } cases[] = {
      {"a misspelt key", collector, "DataPth=" + (dir_ / "collector").string()},
      {"a misspelt section", "[Paths]\n", "[Path]\n"},
      {"an empty value", collector, "DataPath="},
  };
  qvtest::fs::create_directories(dir_ / "started-here");
  struct Cwd {
    qvtest::fs::path old = qvtest::fs::current_path();
    ~Cwd() { qvtest::fs::current_path(old); }
  } restore;
  qvtest::fs::current_path(dir_ / "started-here");
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE("case " + std::to_string(i) + ": " + c.name);
    const std::string ini = WriteIni("SRVNOCOLL", false);
    qvtest::ReplaceInFile(ini, c.from, c.to);
    qvtest::fs::remove(dir_ / "server.log");
    Drop("started-here/job.dat", "^job invoice\n");
    Start({}, ini);
    ASSERT_TRUE(server_->Wait(20000)) << "the server runs without a collector";
    EXPECT_EQ(server_->Exit()->code, 1);
    EXPECT_NE(Log().find("[369]No collector directory is named: [Paths] DataPath of the INI file " + ini +
                         " is missing or empty"),
              std::string::npos)
        << Log();
    EXPECT_TRUE(qvtest::fs::exists(dir_ / "started-here/job.dat")) << "a file of where it was started was taken";
    EXPECT_EQ(Record().find("done"), std::string::npos) << "the task ran";
  }
}

// A task whose program cannot be started fails its job, the report naming the program and
// the system's reason.
TEST_F(ServerCause, AProgramThatCannotBeStartedIsNamed) {
  const std::string missing = (dir_ / "no-such-program").string();
  WriteJmd("!f invoice * invoice.mdf * 0 * NOPROG * * * *\n!p DEFAULT DEF nul * 0\n!x NOPROG * " + missing +
           " \"@InFile\"\n");
  const std::string ini = WriteIni("SRVNOPROG", false);
  Drop("collector/job.dat", "^job invoice\n");
  ASSERT_EQ(RunSingleScan({}, ini), 0);
  const std::string why = "The program " + missing + " of the task cannot be started: No such file or directory";
  EXPECT_NE(Log().find("[625]" + why), std::string::npos) << Log();
  EXPECT_TRUE(qvtest::fs::exists(dir_ / "error/job.dat"));
  // The cause stands first: in the server's line of the failed task and on the first line
  // of the error report, before the command line.
  EXPECT_NE(Log().find("[314]Task failed: " + why + " (task " + missing), std::string::npos) << Log();
  const std::string report = ReadText(dir_ / "error/job.err");
  EXPECT_EQ(report.substr(0, report.find('\n')).rfind(why + " (task " + missing, 0), 0u) << report;
}

// "-?" asks for the usage, as it does of the print agent: it is printed and nothing starts.
TEST_F(ServerCause, AskingForTheUsageStartsNothing) {
  WriteJmd("!p DEFAULT DEF nul * 0\n");
  // The shipped usage text, in the fixture's INI file.
  const std::string built = ReadText(std::string(QV_BIN_DIR) + "/qvserver.ini");
  const std::size_t usage = built.find("[Usage]\n");
  ASSERT_NE(usage, std::string::npos);
  const std::string ini =
      WriteIni("SRVUSAGE", false, "", built.substr(usage, built.find("\n[", usage + 1) + 1 - usage));
  Drop("collector/job.dat", "^job invoice\n");
  for (const char* ask : {"-?", "-h"}) {
    SCOPED_TRACE(ask);
    const qvtest::ToolRun run = qvtest::RunTool({std::string(QV_BIN_DIR) + "/qvserver", "-e", ask, "-aii" + ini});
    EXPECT_EQ(run.code, 0) << run.out;
    EXPECT_EQ(run.out.rfind("usage: qvserver", 0), 0u) << run.out;
    EXPECT_EQ(Log().find("[300]"), std::string::npos) << Log();
    EXPECT_TRUE(qvtest::fs::exists(dir_ / "collector/job.dat"));
  }
}

}  // namespace
