// The database editor and the Reload Printer dialog in the real console: the jobs list of
// a JMD of 2500 jobs (its first page and the next), a job window, the New Task dialog.
#include "qvserver/qvcntrl/tests/gui/gui_fixture.h"

namespace {

using qvgui::ConsoleGuiTest;

const std::string kMain = "Orvex Orbanel Voradi Rozazi - Orbanel Control-Main Server";

// Runs each test twice, without a window manager and under twm, on a job database, a status file
// and a listening socket laid out before the test starts the console.
class EditorGuiTest : public ConsoleGuiTest, public ::testing::WithParamInterface<bool> {
 protected:
  void SetUp() override {
    ConsoleGuiTest::SetUp();
    if (GetParam()) StartWindowManager();
    std::string jmd = "# Vorlane Job Management Database (JMD) file\n!p LASER1 L1 nul * 0 *\n!p LASER2 L2 nul * 0 *\n"
                      "!x QVMERGE * qvmerge * *\n";
    // Names run from JOB0001 to JOB2500, seven characters and the terminator, well inside the
    // buffer.
    for (int i = 1; i <= 2500; ++i) {
      char name[16];
      std::snprintf(name, sizeof name, "JOB%04d", i);
      jmd += std::string("!f ") + name + " LASER1 " + name + ".mdf * 1 T QVMERGE * * C *\n";
      // The first job gets a second line for LASER2, so the file holds 2501 "!f" lines for 2500
      // job names.
      if (i == 1) jmd += "!f JOB0001 LASER2 second.mdf * 1 T QVMERGE * * C *\n";
    }
    Write("jobs.jmd", jmd);
    Write("server.sts", "running\n");
    // Must come before StartConsole: it also sets QV_RUNTIME_DIR, which the console inherits when
    // it is spawned.
    server = ListenAsServer("main");
    std::filesystem::create_directories(Path("data"));
    // Replaces the main.ini written by the base SetUp; WindowTitle must stay "Main Server", since
    // the window titles searched for end in it.
    Write("main.ini", "[QvServer]\nServerName=main\n[Vorlane]\nWindowTitle=Main Server\nStatusFile=" + Path("server.sts") + "\n[Options]\nJMDFileName=" +
                          Path("jobs.jmd") + "\n[Paths]\nDataPath=" + Path("data") + "\n");
  }
  void TearDown() override {
    ::close(server);
    ConsoleGuiTest::TearDown();
    ::unsetenv("QV_RUNTIME_DIR");
  }
  int server = -1;
};

TEST_P(EditorGuiTest, ListsJobWindowAndDialogs) {
  StartConsole();
  ASSERT_TRUE(WaitWindow(kMain, true));
  const kit::Picture main = PaintedShot("editor-main");

  Keys(kMain, {"alt+f", "j", "j"});
  ASSERT_TRUE(WaitWindow("Jobs", true)) << Read(Path("console.log"));
  const kit::Picture first = Shot("jobs-first-page");
  // Differences counts colour bytes, not pixels, so one changed pixel adds up to three.
  EXPECT_GT(Differences(first, main), 10000u);

  Keys("Jobs", {"alt+x"});
  const kit::Picture next = Shot("jobs-next-page");
  // Compared with the first page, not the main window, so a list that did not move fails.
  EXPECT_GT(Differences(next, first), 1000u);

  // Back to the first page, and a double click on its first job.
  Keys("Jobs", {"alt+p"});
  // The point is relative to the client area of Jobs; the two clicks come 80 ms apart.
  ClickIn("Jobs", 60, 40, 2);
  ASSERT_TRUE(WaitWindow("Edit Job", true));
  EXPECT_GT(Differences(Shot("job-window"), next), 1000u);
  Keys("Edit Job", {"alt+c"});
  ASSERT_TRUE(WaitWindow("Edit Job", false));

  Keys(kMain, {"alt+f", "j", "t"});
  ASSERT_TRUE(WaitWindow("Tasks", true));
  Keys("Tasks", {"alt+n"});
  ASSERT_TRUE(WaitWindow("New Task", true));
  EXPECT_GT(Differences(Shot("new-task-dialog"), main), 1000u);
  // No title, so the key goes to the dialog that holds the focus.
  Keys("", {"Escape"});
  ASSERT_TRUE(WaitWindow("New Task", false));

  Keys(kMain, {"alt+c", "p"});
  ASSERT_TRUE(WaitWindow("Reload Printer for Main Server", true));
  EXPECT_GT(Differences(Shot("reload-printer-dialog"), main), 1000u);
  Keys("", {"Escape"});
  ASSERT_TRUE(WaitWindow("Reload Printer for Main Server", false));

  // Jobs and Tasks are still open here, so the exit has to close them too and still return 0.
  Keys(kMain, {"alt+f", "x"});
  EXPECT_EQ(console.Wait(10000), 0) << Read(Path("console.log"));
}

INSTANTIATE_TEST_SUITE_P(WindowManager, EditorGuiTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Twm" : "Bare"; });

}  // namespace
