// The log of a task that gave no response: found as the task's own start-up finds it, and
// read for the last numbered message the task wrote during the command.
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "runtime/profile.h"
#include "runtime/task.h"
#include "runtime/tests/temp_dir_test.h"

namespace {

class TaskLogTest : public TempDirTest {
 protected:
  void TearDown() override {
    ProfileFreeCache();
    TempDirTest::TearDown();
  }
};

TEST_F(TaskLogTest, TheLogIsWhereTheTasksStartUpPutsIt) {
  const std::string named = Write("conf/named.ini", "[Vorlane]\nLogFile=/var/log/named.log\n[Options]\nLogFile=/x\n");
  const std::string options = Write("conf/options.ini", "[Options]\nLogFile=/var/log/options.log\n");
  Write("bin/agent.ini", "[Vorlane]\nLogFile=/var/log/beside.log\n");
  const std::string console = Write("conf/console.ini", "[Vorlane]\nLogFile=stdout\n");
  const std::string agent = Path("bin/agent");
  struct Case {
    std::vector<std::string> args;
    std::string log;
  } cases[] = {
      // The last -all wins, over any INI file.
      {{agent, "-all/a.log", "x", "-ALL/b.log", "-aii" + named}, "/b.log"},
      {{agent, "-aii" + named}, "/var/log/named.log"},
      {{agent, "-aii" + options}, "/var/log/options.log"},
      // Without -aii: the program's name with ".ini", beside it.
      {{agent + ".exe", "data"}, "/var/log/beside.log"},
      {{agent, "-aii" + console}, ""},
      {{agent, "-aii" + Path("conf/missing.ini")}, ""},
      {{"agent", "data"}, ""},
      {{}, ""},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(TaskLogFile(cases[i].args), cases[i].log) << "case " << i;
}

// The INI file is read once for many commands, and again once it changed: rewritten with
// another length, rewritten with the same length later, replaced by another file, removed.
TEST_F(TaskLogTest, AChangedIniFileIsReadAgain) {
  const std::string ini = Write("conf/agent.ini", "[Vorlane]\nLogFile=/var/log/one.log\n");
  const std::vector<std::string> args{Path("bin/agent"), "-aii" + ini};
  EXPECT_EQ(TaskLogFile(args), "/var/log/one.log");
  EXPECT_EQ(TaskLogFile(args), "/var/log/one.log");
  const std::string texts[] = {"[Vorlane]\nLogFile=/var/log/longer.log\n", "[Vorlane]\nLogFile=/var/log/rename.log\n"};
  const std::string logs[] = {"/var/log/longer.log", "/var/log/rename.log"};
  for (std::size_t i = 0; i < std::size(texts); ++i) {
    Write("conf/agent.ini", texts[i]);
    std::filesystem::last_write_time(ini, std::filesystem::file_time_type::clock::now() +
                                              std::chrono::seconds(10 * static_cast<int>(i + 1)));
    EXPECT_EQ(TaskLogFile(args), logs[i]) << "rewrite " << i;
  }
  const std::string other = Write("conf/other.ini", "[Options]\nLogFile=/var/log/other.log\n");
  std::filesystem::rename(other, ini);
  EXPECT_EQ(TaskLogFile(args), "/var/log/other.log");
  std::filesystem::remove(ini);
  EXPECT_EQ(TaskLogFile(args), "");
}

TEST_F(TaskLogTest, TheLastNumberedMessageOfTheCommand) {
  const std::string before = "261217 09:00:00 /opt/bin/qvmerge: [209]1 page printed.\n";
  const std::string log = Write("agent.log", before +
                                                 "261217 09:00:01 /opt/bin/qvmerge: [125]Reading data file a: b\n"
                                                 "261217 09:00:02 /opt/bin/qvmerge: Output file x removed\n"
                                                 "261217 09:00:02 /opt/bin/qvmerge: [623]The response file /c/vorlane.rsp "
                                                 "cannot be written: No space left on device\r\n"
                                                 "261217 09:00:03 /opt/bin/qvmerge: not [numbered]: [x]\n");
  const long from = static_cast<long>(before.size());
  EXPECT_EQ(TaskLogLastMessage(log, from),
            "[623]The response file /c/vorlane.rsp cannot be written: No space left on device");
  // Only what the command wrote counts.
  Write("short.log", before + "261217 09:00:01 /opt/bin/qvmerge: plain text\n");
  EXPECT_EQ(TaskLogLastMessage(Path("short.log"), from), "");
  EXPECT_EQ(TaskLogLastMessage(Path("short.log"), 0), "[209]1 page printed.");
  EXPECT_EQ(TaskLogLastMessage(Path("none.log"), 0), "");
  EXPECT_EQ(TaskLogLastMessage(log, 1 << 20), "");
}

}  // namespace
