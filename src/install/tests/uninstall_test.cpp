// The uninstall program's sequence on a recording host, and its command line.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "install/uninstall.h"
#include "install/uninstall_args.h"

namespace install {
namespace {

// Answers from public fields that a test sets beforehand, and touches nothing on the system.
// Removals, waits, the question and the directory lookup are appended to events in call order; the
// state queries leave no trace there, so an expected list need not mention them.
class RecordingHost : public UninstallHost {
 public:
  std::map<std::string, ServiceState> services;
  bool console = false, admin = true, askAnswer = true;
  std::vector<std::string> extraLogs;
  std::vector<std::string> events;  // what was done, in order
  std::vector<std::string> shown, logged;
  bool logOpened = false;

  std::string InstallDirectory(const std::string& version) override {
    events.push_back("dir " + version);
    return "/opt/x";
  }
  bool ConsoleRunning(const std::string&) override { return console; }
  bool IsAdministrator() override { return admin; }
  // operator[] adds a value-initialized state for a name the test never set, so a test may leave
  // services out.
  ServiceState QueryService(const std::string& name) override { return services[name]; }
  std::string DisplayName(const std::string& name) override { return name + " display"; }
  int RemoveService(const std::string& name) override {
    events.push_back("remove " + name);
    services[name] = {};
    return 0;
  }
  void RemoveEventLogKey(const std::string& name) override { events.push_back("eventlog " + name); }
  std::vector<std::string> ExtraLogs(const std::string&) override { return extraLogs; }
  bool RunUninstaller(const std::string&, const std::string& log, bool, int&) override {
    events.push_back("uninstaller " + log);
    return true;
  }
  void WaitForProcess(int pid) override { events.push_back("wait " + std::to_string(pid)); }
  void DeleteProgram(const std::string& path, const std::string&) override { events.push_back("delete " + path); }
  bool Ask(const std::string&, const std::string&) override {
    events.push_back("ask");
    return askAnswer;
  }
  void Show(const std::string& caption, const std::string& text, MessageIcon) override {
    shown.push_back(caption + ": " + text);
  }
  bool OpenLog() override { return logOpened = true; }
  void Log(const std::string& text) override { logged.push_back(text); }
};

bool Has(const std::vector<std::string>& v, const std::string& s) {
  for (const auto& x : v)
    if (x == s) return true;
  return false;
}

// Each case has one obstacle, and the checks before it pass, so the message shows which check
// ended the run. Both services exist in every case; the first is removed only in the last row,
// where the loop gets past it to the second.
TEST(UninstallTest, RefusalsRemoveNothing) {
  struct Case {
    const char* name;
    bool console, admin;
    bool serverRunning, mailRunning;
    const char* message;
    std::vector<std::string> removed;
  };
  const Case cases[] = {
      {"console running", true, true, false, false, "Orbanel Control is running.\nCannot uninstall the software.", {}},
      {"not administrator", false, false, false, false,
       "This uninstall of Orvex Orbanel Voradi Rozazi requires that you have Administrator Privliges!.\nCannot "
       "uninstall the software.",
       {}},
      {"job server running", false, true, true, false,
       "The VorlaneOrbanel display is not stopped.\nCannot uninstall the software.", {}},
      // The job server's service goes before the mail reader's refusal is seen.
      {"mail reader running", false, true, false, true,
       "The DiZAzadAvavovi display is not stopped.\nCannot uninstall the software.",
       {"remove VorlaneOrbanel", "eventlog VorlaneOrbanel"}},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    RecordingHost host;
    host.console = c.console;
    host.admin = c.admin;
    host.services["VorlaneOrbanel"] = {true, c.serverRunning, 0};
    host.services["DiZAzadAvavovi"] = {true, c.mailRunning, 0};
    RunUninstall(UninstallSettings{}, host);
    // One message also means that no completion text follows a refusal; ASSERT is needed because
    // the next line reads shown[0].
    ASSERT_EQ(host.shown.size(), 1u) << i << " " << c.name;
    EXPECT_EQ(host.shown[0], std::string("Orvex Orbanel Voradi Rozazi 5.5 Uninstall: ") + c.message) << i;
    // rfind with position 0 matches only at the start of the string. The filter drops "ask" and
    // "dir 5.5", which are recorded before the checks and remove nothing.
    std::vector<std::string> removed;
    for (const auto& e : host.events)
      if (e.rfind("remove ", 0) == 0 || e.rfind("eventlog ", 0) == 0 || e.rfind("uninstaller ", 0) == 0)
        removed.push_back(e);
    EXPECT_EQ(removed, c.removed) << i << " " << c.name;
  }
}

// The second service does not exist, so it yields neither a remove nor an eventlog event. The
// directory is looked up twice: by the first phase for the console check, and again by the second
// phase just before the main uninstaller.
TEST(UninstallTest, RunsInOrderAndReportsCompletion) {
  RecordingHost host;
  host.services["VorlaneOrbanel"] = {true, false, 0};
  host.services["DiZAzadAvavovi"] = {false, false, 0};
  RunUninstall(UninstallSettings{}, host);
  const std::vector<std::string> want = {"ask", "dir 5.5", "remove VorlaneOrbanel", "eventlog VorlaneOrbanel",
                                         "dir 5.5", "uninstaller install_manifest.txt"};
  EXPECT_EQ(host.events, want);
  ASSERT_EQ(host.shown.size(), 1u);
  EXPECT_EQ(host.shown[0],
            "Orvex Orbanel Voradi Rozazi 5.5 Uninstall: Uninstall of the Orvex Orbanel Voradi Rozazi Software complete.");
}

// The question comes before even the directory lookup, so "ask" is the only event, although a
// stopped service is there to be removed.
TEST(UninstallTest, CancelEndsBeforeAnything) {
  RecordingHost host;
  host.askAnswer = false;
  host.services["VorlaneOrbanel"] = {true, false, 0};
  RunUninstall(UninstallSettings{}, host);
  EXPECT_EQ(host.events, std::vector<std::string>{"ask"});
  EXPECT_TRUE(host.shown.empty());
}

TEST(UninstallTest, SilentShowsNothingAndLogsNoResult) {
  RecordingHost host;
  host.services["VorlaneOrbanel"] = {true, true, 0};
  RunUninstall(ParseUninstallArgs("-s"), host);
  // The refusal comes in the first phase, before the log exists: dropped.
  EXPECT_TRUE(host.shown.empty());
  EXPECT_TRUE(host.logged.empty());
  EXPECT_FALSE(Has(host.events, "ask"));

  // With no services set, this run gets through to the second phase, which opens the log. The
  // completion text goes to neither the window nor the log, so both lists stay empty.
  RecordingHost done;
  RunUninstall(ParseUninstallArgs("-s"), done);
  EXPECT_TRUE(done.shown.empty());
  EXPECT_TRUE(done.logOpened);
  EXPECT_TRUE(done.logged.empty());
  EXPECT_TRUE(Has(done.events, "uninstaller install_manifest.txt"));
}

// "deisl1.ISU" and "DeIsL1.isu" both match the last log's name when case is ignored. The loop
// skips them and that name is run once after it, so three listed logs give two extra runs, then
// the main log.
TEST(UninstallTest, ExtraLogsOnlyWithU) {
  for (bool u : {false, true}) {
    RecordingHost host;
    host.extraLogs = {"DeIsL1.isu", "DeIsL2.isu", "deisl1.ISU"};
    RunUninstall(ParseUninstallArgs(u ? "-u" : ""), host);
    std::vector<std::string> runs;
    for (const auto& e : host.events)
      if (e.rfind("uninstaller ", 0) == 0) runs.push_back(e);
    const std::vector<std::string> want =
        u ? std::vector<std::string>{"uninstaller DeIsL2.isu", "uninstaller DeIsL1.isu",
                                     "uninstaller install_manifest.txt"}
          : std::vector<std::string>{"uninstaller install_manifest.txt"};
    EXPECT_EQ(runs, want) << "u " << u;
  }
}

// A parent pid leads straight to the second phase. Event 0 is the directory lookup made on the way
// there, so the wait and the deletion are events 1 and 2, in that order because the program must
// have ended first.
TEST(UninstallTest, SecondPhaseWaitsAndDeletes) {
  RecordingHost host;
  RunUninstall(ParseUninstallArgs("-h4242 -p/opt/x/bin/QvCtrlUn"), host);
  ASSERT_GE(host.events.size(), 3u);
  EXPECT_EQ(host.events[1], "wait 4242");
  EXPECT_EQ(host.events[2], "delete /opt/x/bin/QvCtrlUn");
  EXPECT_FALSE(Has(host.events, "ask"));
}

// The cut at each dash turns "-h-5" into "h" with an empty value and "5", an unknown letter, so no
// pid is set; "x12" fails as a number. A bare "-v" still counts as given and empties the version.
TEST(UninstallArgsTest, Pieces) {
  struct Case {
    const char* line;
    bool silent, u, versionGiven;
    const char* version;
    int pid;
    const char* path;
  };
  const Case cases[] = {
      {"", false, false, false, "5.5", 0, ""},
      {"-s", true, false, false, "5.5", 0, ""},
      {"-v5.55", false, false, true, "5.5", 0, ""},  // four characters: three kept
      {"-v6.0 -u -s", true, true, true, "6.0", 0, ""},
      {"-x -u", false, true, false, "5.5", 0, ""},  // another letter is ignored
      {"-h123 -p/usr/bin/Qv-Ctrl Un", false, false, false, "5.5", 123, "/usr/bin/Qv-Ctrl Un"},
      {"-hx12 -h-5", false, false, false, "5.5", 0, ""},
      {"-v", false, false, true, "", 0, ""},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    UninstallSettings s = ParseUninstallArgs(c.line);
    EXPECT_EQ(s.silent, c.silent) << i;
    EXPECT_EQ(s.removeExtraLogs, c.u) << i;
    EXPECT_EQ(s.versionGiven, c.versionGiven) << i;
    EXPECT_EQ(s.version, c.version) << i;
    // The parser stores positive ids only, so 0 can stand for no pid here.
    EXPECT_EQ(s.parentPid.value_or(0), c.pid) << i;
    EXPECT_EQ(s.programPath, c.path) << i;
  }
}

// "5.55" is cut to "5.5" before both uses. Event 0 is the question, so the lookup is event 1.
TEST(UninstallTest, VersionGoesIntoKeyAndCaption) {
  RecordingHost host;
  RunUninstall(ParseUninstallArgs("-v5.55"), host);
  EXPECT_EQ(host.events[1], "dir 5.5");
  ASSERT_FALSE(host.shown.empty());
  EXPECT_EQ(host.shown.back().rfind("Orvex Orbanel Voradi Rozazi 5.5 Uninstall: ", 0), 0u);
}

}  // namespace
}  // namespace install
