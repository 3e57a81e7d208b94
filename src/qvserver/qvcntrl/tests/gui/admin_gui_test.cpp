// The console as an administrator uses it, with and without a window manager: the Edit menu
// on a list window while the main window has the focus, the question boxes' keys, labels'
// mnemonics, a server that was killed, a hand-edited install INI, and every window's
// layout as X shows it (the layout record) with a screenshot of each.
#include <fcntl.h>
#include <fstream>

#include "port/kit/kit.h"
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
    Write("main.ini", "[QvServer]\nServerName=main\n[Vorlane]\nWindowTitle=Main Server\nStatusFile=" + Path("server.sts") + "\nLogFile=" +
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
  static bool Dark(const kit::Picture& p, int x, int y) {
    const std::size_t i = (static_cast<std::size_t>(y) * p.width + x) * 3;
    return p.rgb[i] < 110 && p.rgb[i + 1] < 110 && p.rgb[i + 2] < 110;
  }
  // Rows of dark ink between y0 and y1 in the columns [x0, x1), as bands [first, last].
  static std::vector<std::pair<int, int>> InkBands(const kit::Picture& p, int x0, int x1, int y0, int y1) {
    std::vector<std::pair<int, int>> out;
    for (int y = y0; y < y1; ++y) {
      bool ink = false;
      for (int x = x0; x < x1 && !ink; ++x) ink = Dark(p, x, y);
      if (ink && (out.empty() || out.back().second != y - 1)) out.push_back({y, y});
      else if (ink) out.back().second = y;
    }
    return out;
  }
  // Where words begin in a band: ink after at least `gap` blank columns.
  static std::vector<int> WordStarts(const kit::Picture& p, int x0, int x1, std::pair<int, int> band, int gap = 5) {
    std::vector<int> out;
    int blank = 100;
    for (int x = x0; x < x1; ++x) {
      bool ink = false;
      for (int y = band.first; y <= band.second && !ink; ++y) ink = Dark(p, x, y);
      if (ink && blank >= gap) out.push_back(x);
      blank = ink ? 0 : blank + 1;
    }
    return out;
  }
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
  // The menu is chosen in the main window, which takes the focus: Copy with the mouse on the
  // menu bar (on File, the part the list window leaves uncovered, then over to Edit), Paste
  // from the keyboard.
  ClickIn(kAdminMain, 10, 13);
  Keys("", {"Right"});
  Shot("edit-menu-open");
  Keys("", {"c"});
  Keys(kAdminMain, {"alt+e", "p"});
  ASSERT_TRUE(WaitWindow("New Task", true)) << "Paste stayed disabled";
  Shot("paste-task");
  // Alt+I goes to the Task Id field (its label's mnemonic), which takes the new id.
  Keys("", {"alt+i", "ctrl+a", "D", "E", "L", "T", "A", "Return"});
  ASSERT_TRUE(WaitWindow("New Task", false));
  // Del typed in the list window deletes the selected row after asking; Escape cancels.
  ClickIn("Tasks", 60, 40);
  Keys("Tasks", {"Delete"});
  ASSERT_TRUE(WaitWindow("Orbanel Control", true)) << "Del asked nothing";
  Shot("delete-question");
  Keys("", {"Escape"});
  ASSERT_TRUE(WaitWindow("Orbanel Control", false));
  // Every button is reached from the keyboard: Tab to Cancel and Space presses it.
  Keys("Tasks", {"Delete"});
  ASSERT_TRUE(WaitWindow("Orbanel Control", true));
  Keys("", {"Tab", "space"});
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
// with nobody behind it. The Control menu of a live server shows Pause and Shut Down in
// black; a second after the kill they are greyed as Resume is, so the open menu has fewer
// black pixels, and Pause's letter does nothing: no box, no control file.
TEST_P(AdminGuiTest, KilledServerIsNotRunning) {
  Write("server.sts", "10:00 [311]Job server started\n");
  const int server = ListenAsServer("main");
  ::fcntl(server, F_SETFD, FD_CLOEXEC);  // the console must not keep it listening
  StartConsole();
  ASSERT_TRUE(WaitWindow(kAdminMain, true));
  auto black = [](const kit::Picture& p) {
    long n = 0;
    for (std::size_t i = 0; i + 2 < p.rgb.size(); i += 3) n += p.rgb[i] < 64 && p.rgb[i + 1] < 64 && p.rgb[i + 2] < 64;
    return n;
  };
  Keys(kAdminMain, {"alt+c"});
  const long live = black(Shot("control-menu-live"));
  Keys("", {"Escape"});
  // The kill: the listener closes, its socket file stays.
  ::close(server);
  ASSERT_TRUE(std::filesystem::exists(Path("run") + "/Vorlane/main.ctr"));
  long killed = live;
  for (int i = 0; i < 20 && killed >= live; ++i) {
    Keys(kAdminMain, {"alt+c"});
    killed = black(Shot("control-menu-killed"));
    if (killed >= live) Keys("", {"Escape"});
  }
  EXPECT_LT(killed, live) << "Pause and Shut Down still black after the kill";
  Keys("", {"a"});
  EXPECT_TRUE(WaitWindow(kAdminMain, true));
  EXPECT_NE(Xdo({"search", "--name", "^Orbanel Control$"}), 0) << "a box came up";
  Keys("", {"Escape"});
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
  Shot("select-instance-third");
  ClickIn("Select Instance of Orbanel", 60, 36 + 2 * 16 + 8);  // the third line
  Keys("", {"Return"});
  EXPECT_TRUE(WaitWindow("Orvex Orbanel Voradi Rozazi - Orbanel Control-Third Server", true));
  Keys("Orvex Orbanel Voradi Rozazi - Orbanel Control-Third Server", {"alt+f", "x"});
  EXPECT_EQ(console.Wait(10000), 0);
}

// The log window's one scroll bar covers a log of 200,000 lines: the thumb dragged to the
// middle and to three quarters stays there (past line 65,535) and the view follows it.
TEST_P(AdminGuiTest, LongLogOneScrollBar) {
  ASSERT_EQ(std::system(("seq 1 200000 > '" + Path("server.log") + "'").c_str()), 0);
  Write("main.ini", Read(Path("main.ini")).replace(Read(Path("main.ini")).find("QVMERGE=Print agent\n"), 20, ""));
  StartConsole();
  ASSERT_TRUE(WaitWindow(kAdminMain, true));
  Keys(kAdminMain, {"alt+d", "l"});
  const std::string title = "Log File for Main Server";
  ASSERT_TRUE(WaitWindow(title, true)) << Read(Path("console.log"));
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  const auto [left, top] = WindowOrigin(title);
  const int barX = left + 702 + 10, trackTop = top + 30 + 21, trackBottom = top + 30 + 435 - 21;
  // The thumb: the light run of the bar's middle column inside the track.
  auto thumb = [&](const kit::Picture& p) {
    int first = -1, last = -1;
    for (int y = trackTop; y < trackBottom && y < p.height; ++y) {
      const std::size_t i = (static_cast<std::size_t>(y) * p.width + barX) * 3;
      if (p.rgb[i] > 170 && p.rgb[i + 1] > 170) {
        if (first < 0) first = y;
        last = y;
      }
    }
    return first < 0 ? -1 : (first + last) / 2;
  };
  const kit::Picture end = Shot("long-log-end");
  const int atEnd = thumb(end);
  EXPECT_GT(atEnd, trackBottom - 20) << "the log opens at its end";
  kit::Picture before = end;
  for (const double at : {0.5, 0.75}) {
    const int from = thumb(before), to = trackTop + static_cast<int>((trackBottom - trackTop) * at);
    // Each step given time: the slider takes its value from the motion, not the release.
    for (const auto& step : std::vector<std::vector<std::string>>{
             {"mousemove", std::to_string(barX), std::to_string(from)}, {"mousedown", "1"},
             {"mousemove", std::to_string(barX), std::to_string((from + to) / 2)},
             {"mousemove", std::to_string(barX), std::to_string(to)}, {"mouseup", "1"}}) {
      ASSERT_EQ(Xdo(step), 0);
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(800));
    const kit::Picture shot = Shot("long-log-" + std::to_string(static_cast<int>(at * 100)));
    EXPECT_NEAR(thumb(shot), to, 8) << at;
    EXPECT_GT(Differences(shot, before), 1000u) << "the view did not follow to " << at;
    before = shot;
  }
  // One bar: the text view shows none of its own beside the window's.
  const std::size_t inner = (static_cast<std::size_t>(top + 200) * before.width + left + 702 - 8) * 3;
  EXPECT_GT(before.rgb[inner], 200) << "a second bar left of the window's";
  Exit();
}

// The columns of a list start where its headings' words do: the list and its headings are
// drawn in one fixed-pitch font. Measured on the screenshot: the x of each word's first ink
// in the heading's row and in an unselected row of the list.
TEST_P(AdminGuiTest, HeadingsLineUpWithTheirColumns) {
  Write("jobs.jmd", "# Vorlane Job Management Database (JMD) file\n!p LASER1 L1 nul * 0 *\n!p WIDEPRINTER L2 /dev/null * 0 *\n"
                    "!x ALPHA * alpha -a *\n!x BETA * beta * *\n");
  StartConsole();
  ASSERT_TRUE(WaitWindow(kAdminMain, true));
  for (const char* list : {"Tasks", "Printers"}) {
    Keys(kAdminMain, {"alt+f", "j", std::string(1, static_cast<char>(std::tolower(list[0])))});
    ASSERT_TRUE(WaitWindow(list, true)) << list;
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const kit::Picture p = Shot(std::string("headings-") + list);
    const auto [left, top] = WindowOrigin(list);
    const int x0 = left + 14, x1 = left + 436;
    auto bands = [&](int y0, int y1) { return InkBands(p, x0, x1, y0, y1); };
    auto starts = [&](std::pair<int, int> band) { return WordStarts(p, x0, x1, band); };
    const auto heading = bands(top + 8, top + 29);
    ASSERT_EQ(heading.size(), 1u) << list;
    // The first row is selected, light on dark; the second follows its highlight.
    int highlight = -1;
    for (int y = top + 34; y < top + 80; ++y) {
      const std::size_t i = (static_cast<std::size_t>(y) * p.width + x0) * 3;
      if (p.rgb[i] < 60 && p.rgb[i + 1] < 60 && p.rgb[i + 2] > 90) highlight = y;
    }
    ASSERT_GT(highlight, 0) << list;
    auto rows = bands(highlight + 1, highlight + 16);
    // A list with the focus draws a dotted box round the selected row: its lower edge is a
    // band of one line, no text.
    std::erase_if(rows, [](std::pair<int, int> band) { return band.second - band.first < 2; });
    std::string seen;
    for (const auto& [first, last] : rows) seen += " " + std::to_string(first - top) + "-" + std::to_string(last - top);
    ASSERT_EQ(rows.size(), 1u) << list << ": ink at" << seen;
    const std::vector<int> words = starts(heading[0]), columns = starts(rows[0]);
    ASSERT_GE(columns.size(), 2u) << list;
    for (int c : columns) {
      const bool under = std::any_of(words.begin(), words.end(), [c](int w) { return std::abs(w - c) <= 2; });
      EXPECT_TRUE(under) << list << ": a column at x " << c - left << " has no heading above it";
    }
  }
  Exit();
}

// The Edit menu as FLTK shows it reads each item once: Delete's key (Del) is not written
// beside it under its X name "Delete", and the other items keep their shortcuts.
TEST_P(AdminGuiTest, EditMenuReadsEachItemOnce) {
  StartConsole();
  ASSERT_TRUE(WaitWindow(kAdminMain, true));
  Exit();
  const auto items = MenuRecord(kAdminMain);
  const std::pair<std::string, std::string> edit[] = {
      {"&Edit/Cu&t", "Ctrl+X"}, {"&Edit/&Copy", "Ctrl+C"}, {"&Edit/&Paste", "Ctrl+V"}, {"&Edit/&Delete", ""}};
  for (const auto& want : edit)
    EXPECT_NE(std::find(items.begin(), items.end(), want), items.end()) << want.first << " with \"" << want.second << "\"";
  for (const auto& [path, shortcut] : items) {
    const std::string shown = kit::LabelShown(path.substr(path.rfind('/') + 1));
    EXPECT_NE(shown, shortcut) << path;
  }
}

// The Status and Queue window's heading: "Instance name / Collector directory" begins over
// the instances' names and "Status / File list" over the column of the waiting files.
TEST_P(AdminGuiTest, StatusHeadingStandsOverItsColumns) {
  std::string ini = Read(Path("main.ini"));
  Write("main.ini", ini.replace(ini.find("[Options]\n"), 10, "[Options]\nFileSpec=*.dat\n"));
  Write("server.sts", "10:00 Job server started\n");
  Write("data/waiting.dat", "x\n");
  StartConsole();
  ASSERT_TRUE(WaitWindow(kAdminMain, true));
  const std::string title = "Orbanel Status and Queue";
  Keys(kAdminMain, {"alt+d", "s"});
  ASSERT_TRUE(WaitWindow(title, true));
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  const kit::Picture p = Shot("status-heading");
  const auto [left, top] = WindowOrigin(title);
  const int x0 = left + 1, x1 = left + 600;
  const auto heading = InkBands(p, x0, x1, top + 5, top + 26);
  ASSERT_EQ(heading.size(), 1u);
  // The two headings, apart by a run of blanks far wider than a word's.
  const std::vector<int> words = WordStarts(p, x0, x1, heading[0], 20);
  // The list's lines: the title (selected, light on dark), the status, then the collector
  // with the first waiting file.
  int highlight = -1;
  for (int y = top + 30; y < top + 80; ++y) {
    const std::size_t i = (static_cast<std::size_t>(y) * p.width + left + 12) * 3;
    if (p.rgb[i] < 60 && p.rgb[i + 1] < 60 && p.rgb[i + 2] > 90) highlight = y;
  }
  ASSERT_GT(highlight, 0);
  auto rows = InkBands(p, x0 + 6, x1, highlight + 1, highlight + 40);
  std::erase_if(rows, [](std::pair<int, int> band) { return band.second - band.first < 2; });
  ASSERT_GE(rows.size(), 2u);
  const std::vector<int> columns = WordStarts(p, x0 + 6, x1, rows[1]);
  ASSERT_EQ(columns.size(), 2u) << "the collector and the file";
  ASSERT_EQ(words.size(), 2u);
  // The first heading starts within the list, left of the collector's column; the last one
  // over the file's.
  EXPECT_GT(words.front(), left + 5);
  EXPECT_LE(words.front(), columns[0]);
  EXPECT_LE(std::abs(words.back() - columns[1]), 1) << "heading at x " << words.back() - left << ", column at x "
                                                   << columns[1] - left;
  EXPECT_TRUE(LayoutRecord()[title].empty());
  Exit();
}

// With SplashTime set, the splash window shows the picture shipped beside the program.
TEST_P(AdminGuiTest, SplashShowsItsPicture) {
  std::string ini = Read(Path("qvcntrl.ini"));
  ASSERT_NE(ini.find("SplashTime=0"), std::string::npos);
  Write("qvcntrl.ini", ini.replace(ini.find("SplashTime=0"), 12, "SplashTime=5"));
  StartConsole();
  ASSERT_TRUE(WaitWindow(kAdminMain, true));
  std::this_thread::sleep_for(std::chrono::milliseconds(800));
  const kit::Picture p = PaintedShot("splash");
  // The splash (500 by 320, centred) is blue; an empty one would be grey.
  auto blue = [](const kit::Picture& shot) {
    int n = 0;
    for (int y = 512 - 150; y < 512 + 150; y += 10)
      for (int x = 640 - 240; x < 640 + 240; x += 10) {
        const std::size_t i = (static_cast<std::size_t>(y) * shot.width + x) * 3;
        n += shot.rgb[i + 2] > shot.rgb[i] + 40;
      }
    return n;
  };
  EXPECT_GT(blue(p), 1000);
  // A click takes it away (it holds the mouse until then).
  ASSERT_EQ(Xdo({"mousemove", "640", "512", "click", "1"}), 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  EXPECT_LT(blue(Shot("splash-gone")), 50);
  Exit();
}

// Every window and dialog at its default size: a screenshot of each, and the layout record
// says no label is clipped and no two controls overlap.
TEST_P(AdminGuiTest, EveryWindowLaidOutAndShot) {
  Write("server.sts", "10:00 [311]Job server started\n");
  const int server = ListenAsServer("main");
  StartConsole();
  ASSERT_TRUE(WaitWindow(kAdminMain, true));
  PaintedShot("all-main");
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
    PaintedShot("all-" + name);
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
    PaintedShot("all-" + dialog.substr(4));
    Keys("", {"Escape"});
    ASSERT_TRUE(WaitWindow(dialog, false));
  }
  Keys(kAdminMain, {"alt+n", "c"});
  ASSERT_TRUE(WaitWindow("Configure Orbanel and Agents", true));
  Keys("", {"Down", "Return"});
  ASSERT_TRUE(WaitWindow("Main Configuration for Main Server", true));
  PaintedShot("all-server-editor");
  // F1 shows the dialog's own section of the help.
  Keys("", {"F1"});
  ASSERT_TRUE(WaitWindow("Orbanel Control Help", true));
  const kit::Picture sectionShot = PaintedShot("help-server-editor");
  ASSERT_EQ(Xdo({"search", "--name", "^Main Configuration for Main Server$", "windowfocus", "--sync"}), 0);
  Keys("", {"alt+l"});
  ASSERT_TRUE(WaitWindow("Orbanel File Locations for Main Server", true));
  PaintedShot("all-file-locations");
  Keys("", {"Escape"});
  ASSERT_TRUE(WaitWindow("Orbanel File Locations for Main Server", false));
  Keys("", {"Escape"});
  ASSERT_TRUE(WaitWindow("Main Configuration for Main Server", false));
  // F1 in the main window shows the contents instead: the help window's picture changes.
  Keys(kAdminMain, {"F1"});
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  const kit::Picture contentsShot = Shot("help-contents");
  const auto [hx, hy] = WindowOrigin("Orbanel Control Help");
  std::size_t changed = 0;
  for (int y = hy + 40; y < hy + 300 && y < sectionShot.height; ++y)
    for (int x = hx; x < hx + 400 && x < sectionShot.width; ++x) {
      const std::size_t i = (static_cast<std::size_t>(y) * sectionShot.width + x) * 3;
      changed += sectionShot.rgb[i] != contentsShot.rgb[i];
    }
  EXPECT_GT(changed, 3000u) << "F1 in the dialog showed the contents";
  Keys(kAdminMain, {"alt+n", "c"});
  ASSERT_TRUE(WaitWindow("Configure Orbanel and Agents", true));
  Keys("", {"Down", "Down", "Return"});
  ASSERT_TRUE(WaitWindow("Print Agent Configuration for Main Server", true));
  PaintedShot("all-print-agent-editor");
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

// Start on an instance whose INI names no program directory says why in a box that stays
// on the 1280 by 1024 screen, its long text broken into lines.
TEST_P(AdminGuiTest, TheStartBoxFitsTheScreen) {
  std::string ini = Read(Path("main.ini"));
  ini.replace(ini.find("\nErrorPath="), 0, "\nBackupPath=" + Path("data"));
  Write("main.ini", ini);
  StartConsole();
  ASSERT_TRUE(WaitWindow(kAdminMain, true));
  Keys(kAdminMain, {"alt+c", "s"});
  ASSERT_TRUE(WaitWindow("Orbanel Control", true)) << "Start showed no box";
  PaintedShot("start-box");
  const Geometry g = WindowGeometry("Orbanel Control");
  EXPECT_GE(g.left, 0);
  EXPECT_GE(g.top, 0);
  EXPECT_LE(g.left + g.width, kScreenWidth) << g.left << " + " << g.width;
  EXPECT_LE(g.top + g.height, kScreenHeight) << g.top << " + " << g.height;
  EXPECT_LE(g.width, kScreenWidth / 2 + 200) << g.width;
  Keys("", {"Return"});
  ASSERT_TRUE(WaitWindow("Orbanel Control", false));
  Exit();
}

INSTANTIATE_TEST_SUITE_P(WindowManager, AdminGuiTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Twm" : "Bare"; });

}  // namespace
