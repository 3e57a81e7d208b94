// The console as an administrator uses it, with and without a window manager: the Edit menu
// on a list window while the main window has the focus, the question boxes' keys, labels'
// mnemonics, a server that was killed, a hand-edited install INI, and every window's
// layout as X shows it (the layout record) with a screenshot of each.
#include <fstream>

#include "qvserver/qvcntrl/tests/gui/gui_fixture.h"

namespace {

const std::string kAdminMain = "Orvex Orbanel Voradi Rozazi - Orbanel Control-Main Server";

class AdminGuiTest : public qvgui::ConsoleGuiTest, public ::testing::WithParamInterface<bool> {
 protected:
  void SetUp() override {
    ConsoleGuiTest::SetUp();
    if (GetParam()) StartWindowManager();
    Write("jobs.jmd", "# Vorlane Job Management Database (JMD) file\n!p LASER1 L1 nul * 0 *\n"
                      "!x ALPHA * alpha -a *\n!x BETA * beta * *\n!x GAMMA * gamma * *\n"
                      "!f JOB1 LASER1 job1.mdf * 1 T ALPHA * * C *\n!m L1 4096 *\n");
    std::filesystem::create_directories(Path("data"));
    std::filesystem::create_directories(Path("run"));
    ::setenv("QV_RUNTIME_DIR", Path("run").c_str(), 1);
    Write("install.ini", "[Configuration]\nmain=" + Path("main.ini") + "\nsecond=" + Path("second.ini") + "\n");
    Write("second.ini", "[Vorlane]\nWindowTitle=Second Server\n");
    Write("main.ini", "[Vorlane]\nWindowTitle=Main Server\nStatusFile=" + Path("server.sts") + "\nLogFile=" +
                          Path("server.log") + "\n[Processes]\nQVSERVER=Job server\nQVMERGE=Print agent\n[QVMERGE]\n"
                          "IniFileName=" + Path("qvmerge.ini") + "\n[Options]\nJMDFileName=" + Path("jobs.jmd") +
                          "\n[Paths]\nDataPath=" + Path("data") + "\nErrorPath=" + Path("error") +
                          "\n[Messages]\nMsg310=10 Job server ended\nMsg315=10 Server paused now\n");
    Write("qvmerge.ini", "[Vorlane]\nVerbosity=0\nLogFile=" + Path("merge.log") + "\n");
    Write("server.log", "10:00 [311]Job server started\n");
    Write("merge.log", "10:00 print agent\n");
  }
  void TearDown() override {
    ConsoleGuiTest::TearDown();
    ::unsetenv("QV_RUNTIME_DIR");
  }
  std::string Suffix() const { return GetParam() ? "-wm" : ""; }
  // Leaves the console; the unsaved-changes question, if any, answered with the key.
  void Exit() {
    Keys(kAdminMain, {"alt+f", "x"});
    EXPECT_EQ(console.Wait(10000), 0) << Read(Path("console.log"));
  }
};

// Copy a task and paste it under a new id, delete another, through the main window's Edit
// menu and the list window's keys; the unsaved-changes question's Escape keeps the console,
// its Return saves and exits. Read back from the database file the console writes.
TEST_P(AdminGuiTest, EditMenuQuestionBoxesAndMnemonics) {
  StartConsole();
  ASSERT_TRUE(WaitWindow(kAdminMain, true));
  Keys(kAdminMain, {"alt+f", "j", "t"});
  ASSERT_TRUE(WaitWindow("Tasks", true)) << Read(Path("console.log"));
  ClickIn("Tasks", 60, 40);  // the first row: ALPHA
  // The menu is chosen in the main window, which takes the focus.
  Keys(kAdminMain, {"alt+e", "c"});
  Keys(kAdminMain, {"alt+e", "p"});
  ASSERT_TRUE(WaitWindow("New Task", true)) << "Paste stayed disabled";
  Shot("paste-task" + Suffix());
  // Alt+I goes to the Task Id field (its label's mnemonic), which takes the new id.
  Keys("", {"alt+i", "ctrl+a", "D", "E", "L", "T", "A", "Return"});
  ASSERT_TRUE(WaitWindow("New Task", false));
  // Del typed in the list window deletes the selected row after asking; Escape cancels.
  ClickIn("Tasks", 60, 40);
  Keys("Tasks", {"Delete"});
  ASSERT_TRUE(WaitWindow("Orbanel Control", true)) << "Del asked nothing";
  Shot("delete-question" + Suffix());
  Keys("", {"Escape"});
  ASSERT_TRUE(WaitWindow("Orbanel Control", false));
  Keys("Tasks", {"Delete"});
  ASSERT_TRUE(WaitWindow("Orbanel Control", true));
  Keys("", {"Return"});
  ASSERT_TRUE(WaitWindow("Orbanel Control", false));
  // Exit asks to save: Escape is Cancel, the console stays.
  Keys(kAdminMain, {"alt+f", "x"});
  ASSERT_TRUE(WaitWindow("Orbanel Control", true));
  Keys("", {"Escape"});
  ASSERT_TRUE(WaitWindow("Orbanel Control", false));
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  ASSERT_TRUE(WaitWindow(kAdminMain, true)) << "Escape left the console";
  EXPECT_EQ(Read(Path("jobs.jmd")).find("DELTA"), std::string::npos);
  // Return is Save.
  Keys(kAdminMain, {"alt+f", "x"});
  ASSERT_TRUE(WaitWindow("Orbanel Control", true));
  Keys("", {"Return"});
  EXPECT_EQ(console.Wait(10000), 0) << Read(Path("console.log"));
  const std::string jmd = Read(Path("jobs.jmd"));
  EXPECT_NE(jmd.find("!x DELTA * alpha -a"), std::string::npos) << jmd;
  EXPECT_EQ(jmd.find("!x ALPHA"), std::string::npos) << jmd;
  EXPECT_NE(jmd.find("!x BETA"), std::string::npos) << jmd;
  EXPECT_TRUE(std::filesystem::exists(Path("jobs.JBK")) || std::filesystem::exists(Path("jobs.jbk")));
}

// A server killed with SIGKILL leaves its status file saying it runs and its socket file
// with nobody behind it: Pause says the server is not running, at once, and writes nothing.
TEST_P(AdminGuiTest, KilledServerIsNotRunning) {
  Write("server.sts", "10:00 [311]Job server started\n");
  // A listener closed leaves its socket file, as the kill does.
  ::close(ListenAsServer("main"));
  ASSERT_TRUE(std::filesystem::exists(Path("run") + "/Vorlane/main.ctr"));
  StartConsole();
  ASSERT_TRUE(WaitWindow(kAdminMain, true));
  Keys(kAdminMain, {"alt+c", "a"});
  ASSERT_TRUE(WaitWindow("Orbanel Control", true));
  Shot("killed-server-pause" + Suffix());
  Keys("", {"Return"});
  ASSERT_TRUE(WaitWindow("Orbanel Control", false));
  EXPECT_TRUE(std::filesystem::is_empty(Path("data")));
  Exit();
}

// An instance added to the install INI by hand while the console runs can be chosen.
TEST_P(AdminGuiTest, HandEditedInstallIni) {
  StartConsole();
  ASSERT_TRUE(WaitWindow(kAdminMain, true));
  Write("third.ini", "[Vorlane]\nWindowTitle=Third Server\n");
  std::ofstream(Path("install.ini"), std::ios::app) << "third=" << Path("third.ini") << "\n";
  Keys(kAdminMain, {"alt+f", "Down", "Return"});
  ASSERT_TRUE(WaitWindow("Select Instance of Orbanel", true));
  Shot("select-instance-third" + Suffix());
  ClickIn("Select Instance of Orbanel", 60, 36 + 2 * 16 + 8);  // the third line
  Keys("", {"Return"});
  EXPECT_TRUE(WaitWindow("Orvex Orbanel Voradi Rozazi - Orbanel Control-Third Server", true));
  Keys("Orvex Orbanel Voradi Rozazi - Orbanel Control-Third Server", {"alt+f", "x"});
  EXPECT_EQ(console.Wait(10000), 0);
}

// Every window and dialog at its default size: a screenshot of each, and the layout record
// says no label is clipped and no two controls overlap.
TEST_P(AdminGuiTest, EveryWindowLaidOutAndShot) {
  Write("server.sts", "10:00 [311]Job server started\n");
  const int server = ListenAsServer("main");
  StartConsole();
  ASSERT_TRUE(WaitWindow(kAdminMain, true));
  PaintedShot("all-main" + Suffix());
  struct Step {
    std::vector<std::string> open;  // keys to the main window, then to the focused window
    std::string title;
    std::vector<std::string> close;  // keys to the window, "" title: the focused one
    bool modal;
  };
  const Step steps[] = {
      {{"alt+h", "a"}, "About Orbanel Control", {"Return"}, true},
      {{"alt+f", "Down", "Return"}, "Select Instance of Orbanel", {"Escape"}, true},
      {{"alt+n", "c"}, "Configure Orbanel and Agents", {"Escape"}, true},
      {{"alt+d", "s"}, "Orbanel Status and Queue", {"alt+F4"}, false},
      {{"alt+c", "p"}, "Reload Printer for Main Server", {"Escape"}, true},
      {{"alt+f", "j", "j"}, "Jobs", {}, false},
      {{"alt+f", "j", "t"}, "Tasks", {}, false},
      {{"alt+f", "j", "p"}, "Printers", {}, false},
      {{"alt+f", "j", "m"}, "Printer Managed Memory", {}, false},
  };
  for (const Step& s : steps) {
    Keys(kAdminMain, s.open);
    ASSERT_TRUE(WaitWindow(s.title, true)) << s.title << Read(Path("console.log"));
    std::string name = s.title;
    for (char& c : name) c = c == ' ' ? '-' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    PaintedShot("all-" + name + Suffix());
    if (s.modal) {
      Keys("", s.close);
      ASSERT_TRUE(WaitWindow(s.title, false)) << s.title;
    }
  }
  // The row dialogs from their lists, and the server's and print agent's editors.
  const std::pair<std::string, std::string> rows[] = {
      {"Tasks", "New Task"}, {"Printers", "New Printer"}, {"Printer Managed Memory", "New Printer Managed Memory"}};
  for (const auto& [list, dialog] : rows) {
    Keys(list, {"alt+n"});
    ASSERT_TRUE(WaitWindow(dialog, true)) << dialog;
    PaintedShot("all-" + dialog.substr(4) + Suffix());
    Keys("", {"Escape"});
    ASSERT_TRUE(WaitWindow(dialog, false));
  }
  Keys(kAdminMain, {"alt+n", "c"});
  ASSERT_TRUE(WaitWindow("Configure Orbanel and Agents", true));
  Keys("", {"Down", "Return"});
  ASSERT_TRUE(WaitWindow("Main Configuration for Main Server", true));
  PaintedShot("all-server-editor" + Suffix());
  Keys("", {"alt+l"});
  ASSERT_TRUE(WaitWindow("Orbanel File Locations for Main Server", true));
  PaintedShot("all-file-locations" + Suffix());
  Keys("", {"Escape"});
  ASSERT_TRUE(WaitWindow("Orbanel File Locations for Main Server", false));
  Keys("", {"Escape"});
  ASSERT_TRUE(WaitWindow("Main Configuration for Main Server", false));
  Keys(kAdminMain, {"alt+n", "c"});
  ASSERT_TRUE(WaitWindow("Configure Orbanel and Agents", true));
  Keys("", {"Down", "Down", "Return"});
  ASSERT_TRUE(WaitWindow("Print Agent Configuration for Main Server", true));
  PaintedShot("all-print-agent-editor" + Suffix());
  Keys("", {"Escape"});
  ASSERT_TRUE(WaitWindow("Print Agent Configuration for Main Server", false));

  const auto record = LayoutRecord();
  for (const char* title : {"About Orbanel Control", "Select Instance of Orbanel", "Configure Orbanel and Agents",
                            "Orbanel Status and Queue", "Reload Printer for Main Server", "Jobs", "Tasks", "New Task",
                            "New Printer", "Main Configuration for Main Server", "Orbanel File Locations for Main Server",
                            "Print Agent Configuration for Main Server"})
    EXPECT_TRUE(record.count(title)) << title << " is missing from the layout record";
  for (const auto& [title, problems] : record) EXPECT_EQ(problems, std::vector<std::string>{}) << title;
  Exit();
  ::close(server);
}

INSTANTIATE_TEST_SUITE_P(WindowManager, AdminGuiTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Twm" : "Bare"; });

}  // namespace
