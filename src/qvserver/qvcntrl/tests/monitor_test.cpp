// The status and queue window and the reject and queue windows, on instances written by
// each test; `ls -tr` is the oracle of the queue order and `touch -d` sets equal times.
#include "qvserver/qvcntrl/monitor.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "qvserver/qvcntrl/queue_files.h"
#include "qvserver/qvcntrl/resources_views.h"
#include "qvserver/qvcntrl/tests/command_output.h"
#include "qvserver/qvcntrl/tests/console_fixture.h"
#include "qvserver/qvcntrl/view_messages.h"

namespace {

using kit::Window;
namespace fs = std::filesystem;


class MonitorTest : public ConsoleTest {
 protected:
  void SetUp() override {
    ConsoleTest::SetUp();
    ConsoleSetMessageNumbers(false);
  }
  // The instance INI main.ini: its title, [Vorlane] lines, [Options] lines and the
  // collector data/.
  void WriteMain(const std::string& vorlane, const std::string& options) {
    Write("main.ini", "[Vorlane]\nWindowTitle=Main Server\n" + vorlane + "[Options]\n" + options + "[Paths]\nDataPath=" +
                          Path("data") + "\nErrorPath=" + Path("error") + "\n");
    ProfileUnload(Path("main.ini").c_str());
  }
  // A file with its modification time set by touch -d.
  void Touch(const std::string& rel, const std::string& when) {
    Write(rel, "^job GOOD\n");
    ASSERT_EQ(std::system(("touch -d '" + when + "' '" + Path(rel) + "'").c_str()), 0);
  }
  // The file names of an instance's block, from its third line on.
  static std::vector<std::string> Names(const std::vector<std::string>& block) {
    std::vector<std::string> names;
    for (std::size_t i = 2; i < block.size(); ++i) names.push_back(block[i].substr(32));
    return names;
  }
  std::vector<std::string> Block(const std::string& instance) {
    std::vector<std::string> lines;
    ListInstanceStatus(lines, instance);
    return lines;
  }
  std::string Msg(int n) { return ConsoleMsgText(n); }
};

// The status line is the server's status file as its log line has it, without the path
// of the program between the stamp and the message; other texts stay as they are.
TEST_F(MonitorTest, StatusLineWithoutTheProgramsPath) {
  WriteMain("StatusFile=" + Path("main.sts") + "\n", "FileSpec=*.dat\n");
  fs::create_directories(Path("data"));
  struct Case {
    const char* file;
    const char* shown;
  } cases[] = {
      {"261225 10:26:11 /opt/vorlane/bin/qvserver: [308]Idle: waiting up to 30 seconds\n",
       "  - 261225 10:26:11 [308]Idle: waiting up to 30 seconds"},
      {"Running, idle\n", "  - Running, idle"},
  };
  for (const Case& c : cases) {
    Write("main.sts", c.file);
    const auto block = Block("main");
    ASSERT_GE(block.size(), 2u);
    EXPECT_EQ(block[1], c.shown);
  }
}

TEST_F(MonitorTest, QueueOrderIsAgeWithControlFilesFirst) {
  WriteMain("StatusFile=" + Path("main.sts") + "\n", "FileSpec=*.dat;*.txt\n");
  Write("main.sts", "Running, idle\nsecond line\n");
  fs::create_directories(Path("data"));
  Touch("data/old.dat", "2026-01-01 10:00:00");
  Touch("data/new.dat", "2026-01-01 12:00:00");
  Touch("data/note.txt", "2026-01-01 09:00:00");  // the second pattern is not listed
  for (const char* tie : {"t1.dat", "t3.dat", "t2.dat"}) Touch(std::string("data/") + tie, "2026-01-01 11:00:00");
  Touch("data/qvctrl01.msg", "2026-01-01 13:00:00");  // newer than every data file
  Touch("data/qvctrl00.msg", "2026-01-01 08:00:00");
  const auto block = Block("main");
  ASSERT_GE(block.size(), 3u) << block[0];
  EXPECT_EQ(block[0], "Main Server - ");
  EXPECT_EQ(block[1], "  - Running, idle");
  // The collector as the INI gives it, not made relative to the console's directory.
  const std::string collector = Path("data");
  const std::string column = "  " + collector + std::string(28 - std::min<std::size_t>(28, collector.size()), ' ') + "  ";
  EXPECT_EQ(block[2].substr(0, column.size()), column);
  for (std::size_t i = 3; i < block.size(); ++i) EXPECT_EQ(block[i].substr(0, column.size()), std::string(column.size(), ' '));

  // Control files by age, then data files by age: what ls -tr gives for each, with the
  // tied names in the directory's own order (ls -U).
  std::vector<std::string> want = CommandLines("cd data && ls -tr qv*.msg");
  std::vector<std::string> data = CommandLines("cd data && ls -tr *.dat");
  const std::vector<std::string> unsorted = CommandLines("cd data && ls -U");
  std::vector<std::string> ties;
  for (const std::string& n : unsorted)
    if (n.size() == 6 && n[0] == 't') ties.push_back(n);
  ASSERT_EQ(data.size(), 5u);
  data = {data.front(), ties[0], ties[1], ties[2], data.back()};
  want.insert(want.end(), data.begin(), data.end());
  EXPECT_EQ(Names(block), want);
  EXPECT_EQ(want.front(), "qvctrl00.msg");
}

TEST_F(MonitorTest, StopFileGoesFirstOfItsList) {
  fs::create_directories(Path("q"));
  Touch("q/a.msg", "2026-01-01 10:00:00");
  Touch("q/stopserv.msg", "2026-01-01 12:00:00");
  Touch("q/b.msg", "2026-01-01 11:00:00");
  FileList target{"before"};
  MergeFilesByTime(Path("q"), *ListDirectoryFiles(Path("q"), "*.msg"), target);
  EXPECT_EQ(target, (FileList{"before", "stopserv.msg", "a.msg", "b.msg"}));
  struct {
    const char* pattern;
    const char* name;
    bool match;
  } const cases[] = {
      {"*.DAT", "x.dat", true}, {"qv*.msg", "QVCTRL01.MSG", true}, {"*.*", "noext", true},
      {"[ab].dat", "a.dat", false}, {"[ab].dat", "[ab].dat", true}, {"?.dat", "ab.dat", false},
  };
  for (const auto& c : cases) EXPECT_EQ(QueuePatternMatch(c.pattern, c.name), c.match) << c.pattern << " " << c.name;
  EXPECT_FALSE(ListDirectoryFiles(Path("none"), "*.*"));
}

TEST_F(MonitorTest, BadInstancesGiveTheirLineAndOthersAreListed) {
  fs::create_directories(Path("data"));
  const std::string ok = Path("main.ini");
  const std::string nospec = WriteInstanceIni("nospec.ini", "No Spec", "", "");
  // Written by hand: the fixture's INI always sets DataPath.
  const std::string nopath = Write("nopath.ini", "[Vorlane]\nWindowTitle=No Path\n[Options]\nFileSpec=*.dat\n");
  const std::string nodir = Write("nodir.ini", "[Vorlane]\nWindowTitle=No Dir\n[Options]\nFileSpec=*.dat\n[Paths]\nDataPath=" +
                                                 Path("missing") + "\n");
  const std::string binary = Write("binary.ini", std::string("[Vorlane]\nWindowTitle=Bin\x01\xff\n[Options]\nFileSpec=") +
                                                     std::string(100000, 'x') + "\n[Paths]\nDataPath=\x02\n");
  WriteMain("StatusFile=" + Path("empty.sts") + "\n", "FileSpec=*.dat\n");
  Write("empty.sts", "\n");
  Write("install.ini", "[Configuration]\nmain=" + ok + "\nnospec=" + nospec + "\nnopath=" + nopath + "\nnodir=" + nodir +
                           "\nbinary=" + binary + "\nnoini=x\n");
  ProfileFreeCache();
  auto pad = [](std::string s) { return s + std::string(30 - std::min<std::size_t>(30, s.size()), ' '); };
  ProfileSetFile(ini);
  const auto lines = StatusListLines();
  const std::vector<std::string> want = {
      "Main Server - ",
      "  - " + Msg(kMsgStatusEmpty),
      "  " + pad(PathShortened(Path("data"))).substr(0, 28) + "  " + Msg(kMsgNothingQueued),
      pad("No Spec") + ConsoleFormat(Msg(kMsgKeyMissing), {"Options", PathShortened(nospec), "FileSpec"}),
      pad("No Path") + Msg(kMsgNoPath),
      pad("No Dir") + ConsoleFormat(Msg(kMsgNoDirectory), {PathShortened(Path("missing"))}),
      pad("Bin\x01\xff") + Msg(kMsgNoPath),
      pad(" ") + ConsoleFormat(Msg(kMsgKeyMissing), {"Options", "noini", "FileSpec"}),
  };
  EXPECT_EQ(lines, want);
}

// A collector this user may not reach (a user outside the submitters' group, kept out of
// /var/spool/vorlane) is not said to be missing: the line gives the reason. The status is
// read by an ordinary user (nobody, for a test run as root, whom no permission overrides).
TEST_F(MonitorTest, AnUnreachableCollectorIsNotCalledMissing) {
  fs::create_directories(Path("spool/collector"));
  fs::permissions(Path("spool"), fs::perms::owner_all);
  Write("file", "x");
  // The test's own files stay readable to that user.
  const fs::path top = fs::path(Path("file")).parent_path();
  fs::permissions(top, fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
  struct Case {
    std::string dataPath;
    std::string line;  // the second part of the instance's line, "@" the path shortened
  } const cases[] = {
      {Path("spool/collector"), "The directory @ cannot be reached by the console's user: Permission denied. Start the "
                                "console as a user the directory lets in (the README says which)."},
      {Path("none"), "The directory @ does not exist."},
      {Path("file"), "The directory @ does not exist."},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    Write("main.ini", "[Vorlane]\nWindowTitle=Main Server\n[Options]\nFileSpec=*.dat\n[Paths]\nDataPath=" + c.dataPath + "\n");
    for (const char* f : {"main.ini", "install.ini", "qvcntrl.ini"})
      fs::permissions(Path(f), fs::perms::others_read | fs::perms::group_read, fs::perm_options::add);
    ProfileUnload(Path("main.ini").c_str());
    const std::string got = AsOrdinaryUser([&] {
      const std::vector<std::string> block = Block("main");
      return block.empty() ? std::string() : block.front();
    });
    std::string want = c.line;
    want.replace(want.find('@'), 1, PathShortened(c.dataPath));
    EXPECT_EQ(got, std::string("Main Server").append(30 - 11, ' ') + want) << "case " << i;
  }
  fs::permissions(Path("spool"), fs::perms::owner_all | fs::perms::group_read | fs::perms::others_read);
}

TEST_F(MonitorTest, WindowRefreshesOnItsTimer) {
  // The last setting stays for the window below.
  for (const auto& [setting, ms] : std::vector<std::pair<std::string, int>>{{"", 10000}, {"QueueRefreshCycle=3\n", 3000},
                                                                            {"QueueRefreshCycle=-5\n", 1000},
                                                                            {"QueueRefreshCycle=0\n", 1000}}) {
    WriteIni(setting);
    EXPECT_EQ(QueueRefreshMs(), ms) << setting;
  }
  WriteMain("", "FileSpec=*.dat\n");
  fs::create_directories(Path("data"));
  const Window task = Start();
  const int own = h->liveTimers();  // the console's own
  h->Command(task, kCmdStatusQueue);
  const Window w = StatusWindow();
  ASSERT_NE(w, kit::kNoWindow);
  EXPECT_EQ(kit::ListLines(w, kStatusList), StatusListLines());
  EXPECT_EQ(kit::ListFirstSelected(w, kStatusList), 0);
  EXPECT_EQ(kit::WinGetFont(w), kit::FixedFont());
  Touch("data/late.dat", "2026-01-01 10:00:00");
  h->Advance(999);
  EXPECT_EQ(kit::ListCount(w, kStatusList), 3);
  EXPECT_EQ(kit::ListGet(w, kStatusList, 2).substr(32), Msg(kMsgNothingQueued));
  h->Advance(1);
  EXPECT_EQ(kit::ListGet(w, kStatusList, 2).substr(32), "late.dat");
  // An instance added to the install INI by hand shows at the next refresh, and File ->
  // Select Instance, disabled with one instance, can choose it from then on.
  EXPECT_FALSE(kit::MenuEnabled(task, kCmdSelectInstance));
  WriteInstanceIni("second.ini", "Second Server", "");
  std::ofstream(Path("install.ini"), std::ios::app) << "second=" << Path("second.ini") << "\n";
  ProfileUnload(Path("install.ini").c_str());
  h->Advance(1000);
  EXPECT_EQ(kit::ListLines(w, kStatusList), StatusListLines());
  EXPECT_TRUE(kit::MenuEnabled(task, kCmdSelectInstance));
  // Opening it again refreshes the one window.
  h->Command(task, kCmdStatusQueue);
  EXPECT_EQ(StatusWindow(), w);
  h->Click(w, kStatusClose);
  EXPECT_EQ(StatusWindow(), kit::kNoWindow);
  EXPECT_EQ(h->liveTimers(), own);
}

// Without the status window open, an instance added to the install INI by hand can be
// chosen in File -> Select Instance within a refresh cycle.
TEST_F(MonitorTest, AnInstanceAddedByHandCanBeChosenWithoutTheStatusWindow) {
  WriteIni("QueueRefreshCycle=2\n");
  WriteMain("", "FileSpec=*.dat\n");
  fs::create_directories(Path("data"));
  const Window task = Start();
  EXPECT_FALSE(kit::MenuEnabled(task, kCmdSelectInstance));
  WriteInstanceIni("second.ini", "Second Server", "");
  std::ofstream(Path("install.ini"), std::ios::app) << "second=" << Path("second.ini") << "\n";
  ProfileUnload(Path("install.ini").c_str());
  h->Advance(1999);
  EXPECT_FALSE(kit::MenuEnabled(task, kCmdSelectInstance));
  h->Advance(1);
  EXPECT_TRUE(kit::MenuEnabled(task, kCmdSelectInstance));
  EXPECT_EQ(StatusWindow(), kit::kNoWindow);
}

}  // namespace

namespace {

using kit::Window;
namespace fs = std::filesystem;

class RejectWindowTest : public ConsoleTest {
 protected:
  // The reject or queue window the command opened, kNoWindow when it is gone.
  Window Opened(Window task, int command) {
    const auto before = kit::WinChildren(task);
    h->Command(task, command);
    for (Window w : kit::WinChildren(task))
      if (std::find(before.begin(), before.end(), w) == before.end()) return w;
    return kit::kNoWindow;
  }
};

TEST_F(RejectWindowTest, ServerAndAgentRejects) {
  WriteIni("QVEMIO=1\n");
  Write("qvemio.ini", "[Paths]\nErrorPath=" + Path("agent-error") + "\nDataPath=" + Path("agent-in") + "\n");
  fs::create_directories(Path("error"));
  const Window task = Start();
  // No files: one line saying so, nothing to view.
  Window w = Opened(task, kCmdServerRejects);
  ASSERT_NE(w, kit::kNoWindow);
  EXPECT_EQ(kit::WinGetTitle(w), "Orbanel Rejects - Main Server");
  EXPECT_EQ(kit::ListLines(w, kRejectList),
            std::vector<std::string>{ConsoleFormat(ConsoleMsgText(kMsgNoRejects), {PathShortened(Path("error"))})});
  EXPECT_FALSE(kit::CtlEnabled(w, kRejectList));
  EXPECT_FALSE(kit::CtlEnabled(w, kRejectView));
  // Refresh finds what arrived since.
  Write("error/bad.dat", "^job BAD\n");
  Write("error/bad.err", "boom\n");
  h->Click(w, kRejectRefresh);
  auto lines = kit::ListLines(w, kRejectList);
  std::sort(lines.begin(), lines.end());
  EXPECT_EQ(lines, (std::vector<std::string>{"bad.dat", "bad.err"}));
  EXPECT_TRUE(kit::CtlEnabled(w, kRejectView));
  EXPECT_EQ(kit::CtlGetText(w, kRejectLabel), ConsoleMsgText(kMsgRejectLabel));
  EXPECT_EQ(kit::ListFirstSelected(w, kRejectList), 0);
  h->Click(w, kRejectClose);
  EXPECT_FALSE(kit::WinExists(w));

  // The agent's error directory is not there: message 184, no window.
  EXPECT_EQ(Opened(task, kCmdEmailRejects), kit::kNoWindow);
  EXPECT_EQ(BoxTexts().back(), ConsoleFormat(ConsoleMsgText(kMsgNoErrorDirectory), {PathShortened(Path("agent-error"))}));

  // The agent's queue: its stop file first, then the data files oldest first.
  fs::create_directories(Path("agent-in"));
  Write("agent-in/new.dat", "x");
  Write("agent-in/old.dat", "x");
  fs::last_write_time(Path("agent-in/old.dat"), fs::file_time_type::clock::now() - std::chrono::hours(2));
  Write("agent-in/stopread.msg", "");
  fs::last_write_time(Path("agent-in/stopread.msg"), fs::file_time_type::clock::now() - std::chrono::hours(1));
  w = Opened(task, kCmdEmailQueue);
  ASSERT_NE(w, kit::kNoWindow);
  EXPECT_EQ(kit::WinGetTitle(w), "E-Mail Agent Queue - Main Server");
  EXPECT_EQ(kit::ListLines(w, kQueueList), (std::vector<std::string>{"stopread.msg", "old.dat", "new.dat"}));
  EXPECT_EQ(kit::CtlGetText(w, kQueueLabel), ConsoleMsgText(kMsgQueueLabel));
}

TEST_F(RejectWindowTest, MissingSettingsCloseTheWindow) {
  struct {
    const char* vorlane;   // the instance INI, written whole
    int command;
    int message;
  } const cases[] = {
      {"[Paths]\nDataPath=x\n", kCmdServerRejects, kMsgKeyMissing},
      {"[Paths]\nErrorPath=\x01\n", kCmdServerRejects, kMsgKeyMissing},
      {"[Paths]\nErrorPath=/no/such/dir\n", kCmdServerRejects, kMsgNoErrorDirectory},
      {"[QVEMIO]\nIniFileName=\n", kCmdEmailQueue, kMsgKeyMissing},
      {"[QVEMIO]\nIniFileName=/no/such.ini\n", kCmdEmailQueue, kMsgIniNotOpened},
      {"[QVEMIO]\nIniFileName=/no/such.ini\n", kCmdEmailRejects, kMsgIniNotOpened},
  };
  WriteIni("QVEMIO=1\n");
  const Window task = Start();
  for (const auto& c : cases) {
    Write("main.ini", std::string("[Vorlane]\nWindowTitle=Main Server\n") + c.vorlane);
    ProfileUnload(Path("main.ini").c_str());
    h->ClearRecords();
    EXPECT_EQ(Opened(task, c.command), kit::kNoWindow) << c.vorlane;
    ASSERT_EQ(h->boxes().size(), 1u) << c.vorlane;
    // The message's own words, up to where its first argument goes.
    const std::string text = ConsoleMsgText(c.message);
    const std::string words = text.substr(0, text.find('%'));
    EXPECT_EQ(h->boxes()[0].text.substr(0, words.size()), words) << c.vorlane;
  }
}

}  // namespace
