// The real console under a private X server: Xvfb on a display of its own, the
// console driven by xdotool (XTEST keys, windowfocus; no window manager), windows found by
// title, screenshots by ImageMagick's import kept in the build's gui-shots/ for a reviewer
// and checked here (size, not blank, changed by what the step did).
#include "qvserver/qvcntrl/tests/gui/gui_fixture.h"

namespace {

using qvgui::ConsoleGuiTest;

// The tests that need a display run without a window manager and under twm.
class MainGuiTest : public ConsoleGuiTest, public ::testing::WithParamInterface<bool> {
 protected:
  void SetUp() override {
    ConsoleGuiTest::SetUp();
    if (GetParam()) StartWindowManager();
  }
};

const std::string kMainTitle = "Orvex Orbanel Voradi Rozazi - Orbanel Control-Main Server";

TEST_P(MainGuiTest, MainWindowMenusAndAbout) {
  StartConsole();
  ASSERT_TRUE(WaitWindow(kMainTitle, true));
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  const kit::Picture main = PaintedShot("main-window");
  EXPECT_EQ(main.width, 1280);
  EXPECT_EQ(main.height, 1024);
  EXPECT_GT(Colours(main), 2);  // the window and its menu bar's text on the black root

  Keys(kMainTitle, {"alt+f"});
  EXPECT_GT(Differences(Shot("file-menu"), main), 1000u);
  Keys(kMainTitle, {"Escape", "alt+h"});
  EXPECT_GT(Differences(Shot("help-menu"), main), 1000u);

  Keys(kMainTitle, {"a"});
  ASSERT_TRUE(WaitWindow("About Orbanel Control", true));
  EXPECT_GT(Differences(Shot("about"), main), 1000u);
  Keys("", {"Return"});
  EXPECT_TRUE(WaitWindow("About Orbanel Control", false));

  // F1 opens the help file beside the program at its contents.
  Keys(kMainTitle, {"F1"});
  EXPECT_TRUE(WaitWindow("Orbanel Control Help", true));
  EXPECT_GT(Differences(Shot("help-view"), main), 10000u);

  // File, Exit ends the console normally.
  Keys(kMainTitle, {"alt+f", "x"});
  EXPECT_EQ(console.Wait(10000), 0) << Read(Path("console.log"));
}

TEST_F(ConsoleGuiTest, WithoutDisplayExitsWithItsMessage) {
  ::unsetenv("DISPLAY");
  const auto start = std::chrono::steady_clock::now();
  StartConsole();
  EXPECT_EQ(console.Wait(5000), 1);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
  EXPECT_EQ(Read(Path("console.log")), "qvcntrl: cannot open display (none)\n");
  // A display named but not there: the same, with its name.
  ::setenv("DISPLAY", ":987", 1);
  StartConsole();
  EXPECT_EQ(console.Wait(5000), 1);
  EXPECT_EQ(Read(Path("console.log")), "qvcntrl: cannot open display :987\n");
}

// The monitor and editor windows of an instance with queued files, a status file and a
// paged log, each screenshot kept and checked against the main window.
TEST_P(MainGuiTest, InstanceStatusEditorAndPagedLog) {
  Write("install.ini", "[Configuration]\nmain=" + Path("main.ini") + "\nsecond=" + Path("second.ini") + "\n");
  Write("second.ini", "[Vorlane]\nWindowTitle=Second Server\n");
  Write("main.ini", "[QvServer]\nServerName=main\n[Vorlane]\nWindowTitle=Main Server\nLogFile=" + Path("server.log") + "\nStatusFile=" +
                        Path("server.sts") + "\n[Processes]\nQVSERVER=Vorlane Server\n[Options]\nPauseTime=120\n"
                        "FileSpec=*.dat\n[Paths]\nDataPath=" + Path("data") + "\n");
  Write("server.sts", "Idle: waiting up to 120 seconds\n");
  for (const char* f : {"a.dat", "b.dat", "qvctrl01.msg"}) Write(std::string("data/") + f, "^job GOOD\n");
  ASSERT_EQ(std::system(("seq 1 20000 > '" + Path("server.log") + "'").c_str()), 0);
  StartConsole();
  ASSERT_TRUE(WaitWindow(kMainTitle, true));
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  const kit::Picture main = PaintedShot("instance-main");

  Keys(kMainTitle, {"alt+f", "Down", "Return"});
  ASSERT_TRUE(WaitWindow("Select Instance of Orbanel", true)) << Read(Path("console.log"));
  EXPECT_GT(Differences(Shot("select-instance"), main), 1000u);
  Keys("", {"Escape"});
  ASSERT_TRUE(WaitWindow("Select Instance of Orbanel", false));

  Keys(kMainTitle, {"alt+n", "c"});
  ASSERT_TRUE(WaitWindow("Configure Orbanel and Agents", true));
  Keys("", {"Down", "Return"});
  ASSERT_TRUE(WaitWindow("Main Configuration for Main Server", true));
  EXPECT_GT(Differences(Shot("server-editor"), main), 1000u);
  Keys("", {"Escape"});
  ASSERT_TRUE(WaitWindow("Main Configuration for Main Server", false));

  Keys(kMainTitle, {"alt+d", "s"});
  ASSERT_TRUE(WaitWindow("Orbanel Status and Queue", true));
  EXPECT_GT(Differences(Shot("status-window"), main), 1000u);

  Keys(kMainTitle, {"alt+d", "l"});
  ASSERT_TRUE(WaitWindow("Log File for Main Server", true));
  const kit::Picture paged = Shot("paged-log");
  EXPECT_GT(Differences(paged, main), 1000u);
  // The wheel scrolls the view up through the block, which grows as it nears its top.
  ASSERT_EQ(Xdo({"search", "--name", "^Log File for Main Server$", "windowfocus", "--sync"}), 0);
  ASSERT_EQ(Xdo({"mousemove", "640", "400"}), 0);
  for (int i = 0; i < 8; ++i) ASSERT_EQ(Xdo({"click", "--repeat", "5", "--delay", "30", "4"}), 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  EXPECT_GT(Differences(Shot("paged-log-scrolled"), paged), 1000u);

  Keys(kMainTitle, {"alt+f", "x"});
  EXPECT_EQ(console.Wait(10000), 0) << Read(Path("console.log"));
}

INSTANTIATE_TEST_SUITE_P(WindowManager, MainGuiTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Twm" : "Bare"; });

}  // namespace
