// The built qvmerge run as a process: the common start-up, its own INI file beside it
// (with the program's [Messages] and [Usage]), the exit code and the response file.
#include "port/process.h"
#include "printagent/merge/tests/merge_fixture.h"

namespace {

using Program = MergeTest;

TEST_F(Program, ExitCodesAndResponseFiles) {
  Write("data.dat", "^field name\nOrvex\n");
  struct Case {
    std::vector<std::string> args;
    int exitCode;
    std::string response;  // the beginning of the response file
  } cases[] = {
      {{"-?"}, 0, "^field status\n0\n^field message\n\n^field NumberPages\n0\n"},
      // Passed through to a file (the printer drivers refuse a port no device is set up for).
      {{"inv", "data.dat", "-ajb", "-zpass.prn"}, 0, "^field status\n0\n^field message\n\n^field NumberPages\n0\n"},
      {{"inv", "missing.dat", "-ajb", "-zpass.prn"},
       10,
       "^field status\n-10\n^field message\n[10]Data file missing.dat not found or cannot be opened.\n"},
      // The data stream starts the form, which is not there.
      {{"inv", "data.dat"}, 6, "^field status\n-6\n^field message\n[6]Unable to open or write file inv.mdf\n"},
      {{"inv", "-agsmRandom"},
       199,
       "^field status\n-199\n^field message\n[199]Invalid option value Random\n"},
      // A refused record size is reported and left unset; the job then goes on to the form.
      {{"inv", "-i50000"}, 6, "^field status\n-6\n^field message\n[6]Unable to open or write file inv.mdf"},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const std::string rsp = Path("run" + std::to_string(i) + ".rsp");
    std::vector<std::string> argv = {std::string(QV_BIN_DIR) + "/qvmerge", "-j", "-arx" + rsp};
    argv.insert(argv.end(), cases[i].args.begin(), cases[i].args.end());
    int error = 0;
    std::optional<port::Process> p = port::Process::Spawn(argv, error);
    ASSERT_TRUE(p) << "case " << i << ": cannot start qvmerge, errno " << error;
    ASSERT_TRUE(p->Wait(60000)) << "case " << i;
    ASSERT_TRUE(p->Exit()) << "case " << i;
    EXPECT_EQ(p->Exit()->signal, 0) << "case " << i;
    EXPECT_EQ(p->Exit()->code, cases[i].exitCode) << "case " << i;
    EXPECT_EQ(Read(rsp).substr(0, cases[i].response.size()), cases[i].response) << "case " << i;
  }
}

// A site's older INI file given with -aii: the numbers it lacks show the program's built-in
// texts; the numbers it has show its own wording.
TEST_F(Program, AnOlderIniFallsBackOnTheBuiltInTexts) {
  std::string ini = Read(std::string(QV_BIN_DIR) + "/qvmerge.ini");
  auto line = [&ini](const std::string& key) {
    const std::size_t at = ini.find("\n" + key + "=");
    EXPECT_NE(at, std::string::npos) << key;
    return at == std::string::npos ? std::pair<std::size_t, std::size_t>{0, 0}
                                   : std::pair<std::size_t, std::size_t>{at + 1, ini.find('\n', at + 1) - at};
  };
  for (const char* key : {"Msg10", "Msg199"}) {
    const auto [at, n] = line(key);
    ini.erase(at, n);
  }
  const auto [at, n] = line("Msg6");
  ini.replace(at, n - 1, "Msg6=30 Older wording: @P1.");
  const std::string old = Write("old.ini", ini);
  Write("data.dat", "^field name\nOrvex\n");
  struct Case {
    std::vector<std::string> args;
    std::string response;
  } cases[] = {
      {{"inv", "missing.dat", "-ajb", "-zpass.prn"},
       "^field status\n-10\n^field message\n[10]Data file missing.dat not found or cannot be opened.\n"},
      {{"inv", "-agsmRandom"}, "^field status\n-199\n^field message\n[199]Invalid option value Random\n"},
      {{"inv", "data.dat"}, "^field status\n-6\n^field message\n[6]Older wording: inv.mdf\n"},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const std::string rsp = Path("old" + std::to_string(i) + ".rsp");
    std::vector<std::string> argv = {std::string(QV_BIN_DIR) + "/qvmerge", "-j", "-arx" + rsp, "-aii" + old};
    argv.insert(argv.end(), cases[i].args.begin(), cases[i].args.end());
    int error = 0;
    std::optional<port::Process> p = port::Process::Spawn(argv, error);
    ASSERT_TRUE(p) << "case " << i << ": cannot start qvmerge, errno " << error;
    ASSERT_TRUE(p->Wait(60000)) << "case " << i;
    EXPECT_EQ(Read(rsp).substr(0, cases[i].response.size()), cases[i].response) << "case " << i;
    EXPECT_EQ(Read(rsp).find("not in .ini file"), std::string::npos) << "case " << i;
  }
}

// The agent's log, past LogFileSize bytes at the end of a job, becomes the newest of
// LogFileCount generations beside it (agent.bak, agent.bak.1, the oldest going); a log
// that cannot be opened gives way to standard error at once, and the job writes nothing
// into its current directory.
TEST_F(Program, TheLogIsRotatedAndAnUnopenableLogGoesToStandardError) {
  std::string ini = Read(std::string(QV_BIN_DIR) + "/qvmerge.ini");
  ini.insert(0, "[Options]\nLogFileSize=1\nLogFileCount=2\n");
  const std::string small = Write("small.ini", ini);
  Write("data.dat", "^field name\nOrvex\n");
  // Each job logs its data file's name: a run's log tells which job wrote it.
  auto run = [&](const std::string& log, const std::string& job) {
    const std::string data = Write(job + ".dat", "^field name\nOrvex\n");
    std::vector<std::string> argv = {std::string(QV_BIN_DIR) + "/qvmerge", "-j", "inv", data, "-ajb",
                                     "-z" + Path(job + ".prn"), "-aii" + small, "-all" + log};
    int error = 0;
    std::optional<port::Process> p = port::Process::Spawn(argv, error);
    EXPECT_TRUE(p && p->Wait(60000) && p->Exit() && p->Exit()->code == 0) << job << " errno " << error;
  };
  const std::string log = Path("agent.log");
  run(log, "one");
  run(log, "two");
  run(log, "three");
  struct Case {
    const char* file;
    const char* job;  // the job whose lines the file holds, "" when there is none
  } cases[] = {{"agent.log", ""}, {"agent.bak", "three"}, {"agent.bak.1", "two"}, {"agent.bak.2", ""}};
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const std::string text = Read(Path(cases[i].file));
    if (*cases[i].job == '\0') {
      EXPECT_TRUE(text.empty()) << "case " << i << ": " << cases[i].file << "\n" << text;
      continue;
    }
    EXPECT_NE(text.find(Path(std::string(cases[i].job) + ".dat")), std::string::npos)
        << "case " << i << ": " << cases[i].file << "\n" << text;
    EXPECT_EQ(text.find(Path("one.dat")), std::string::npos) << "case " << i << ": the oldest stayed\n" << text;
  }

  // A log in a directory that does not exist: the job prints, its lines on standard
  // error after message 6 with the reason, and leaves no file in the current directory
  // beside those it was given.
  const std::string err = Path("stderr.txt");
  const std::string missing = Path("no/such/agent.log");
  std::vector<std::string> argv = {"/bin/sh", "-c", "exec \"$0\" \"$@\" 2>" + err,
                                   std::string(QV_BIN_DIR) + "/qvmerge", "-j", "inv", Path("data.dat"), "-ajb",
                                   "-z" + Path("four.prn"), "-aii" + small, "-all" + missing};
  std::vector<std::string> before;
  for (const auto& e : std::filesystem::directory_iterator(std::filesystem::current_path()))
    before.push_back(e.path().filename().string());
  int error = 0;
  std::optional<port::Process> p = port::Process::Spawn(argv, error);
  ASSERT_TRUE(p && p->Wait(60000) && p->Exit()) << error;
  EXPECT_EQ(p->Exit()->code, 0);
  const std::string said = Read(err);
  EXPECT_NE(said.find("[6]"), std::string::npos) << said;
  EXPECT_NE(said.find(missing + ": No such file or directory"), std::string::npos) << said;
  EXPECT_NE(said.find(Path("data.dat")), std::string::npos) << "the job's lines: " << said;
  for (const auto& e : std::filesystem::directory_iterator(std::filesystem::current_path())) {
    const std::string name = e.path().filename().string();
    EXPECT_TRUE(std::find(before.begin(), before.end(), name) != before.end() || name == "four.prn" ||
                name == "stderr.txt")
        << "left in the current directory: " << name;
  }
}

}  // namespace
