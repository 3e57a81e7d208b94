// The real console under a private X server: Xvfb on a free display (-displayfd), the
// console driven by xdotool (XTEST keys, windowfocus; no window manager), windows found by
// title, screenshots by ImageMagick's import kept in the build's gui-shots/ for a reviewer
// and checked here (size, not blank, changed by what the step did).
#include "qvserver/qvcntrl/tests/gui/gui_fixture.h"

namespace {

using qvgui::ConsoleGuiTest;

const std::string kMainTitle = "Orvex Orbanel Voradi Rozazi - Orbanel Control-Main Server";

TEST_F(ConsoleGuiTest, MainWindowMenusAndAbout) {
  StartConsole();
  ASSERT_TRUE(WaitWindow(kMainTitle, true));
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  const kit::Picture main = Shot("main-window");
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

}  // namespace
