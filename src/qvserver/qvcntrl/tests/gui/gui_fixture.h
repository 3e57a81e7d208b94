// The real console under a private X server: Xvfb on a display of its own, the
// console driven by xdotool (XTEST keys, windowfocus, the mouse), with or without a window
// manager (twm, which places windows where they ask and gives the focus to the window under
// the pointer), windows found by title, screenshots by ImageMagick's import kept in the
// build's gui-shots/ for a reviewer. The console writes its windows' layout problems as the
// kit measures them with X's fonts into layout.txt (QV_KIT_LAYOUT).
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <thread>

#include "port/kit/picture.h"
#include "port/testing/xvfb_display.h"
#include "runtime/tests/temp_dir_test.h"

extern char** environ;

namespace qvgui {

// A child started from an argument vector, its output to a file when asked.
struct Child {
  pid_t pid = -1;
  static Child Start(const std::vector<std::string>& args, const std::string& output = {}) {
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!output.empty()) {
      posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      posix_spawn_file_actions_adddup2(&actions, 1, 2);
    }
    Child c;
    if (posix_spawnp(&c.pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) c.pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return c;
  }
  // The exit status, or -1 when it did not end within ms (it is then killed).
  int Wait(int ms) {
    if (pid < 0) return -1;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    int status = 0;
    while (::waitpid(pid, &status, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() > end) {
        Stop();
        return -1;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    pid = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  // True while it runs; one that ended is reaped here.
  bool Running() {
    if (pid < 0) return false;
    if (::waitpid(pid, nullptr, WNOHANG) == 0) return true;
    pid = -1;
    return false;
  }
  void Stop() {
    if (pid < 0) return;
    ::kill(pid, SIGTERM);
    ::waitpid(pid, nullptr, 0);
    pid = -1;
  }
};

class ConsoleGuiTest : public TempDirTest {
 protected:
  static constexpr int kScreenWidth = 1280, kScreenHeight = 1024;
  void SetUp() override {
    TempDirTest::SetUp();
    for (int attempt = 0; attempt < qvtest::kXvfbAttempts && display.empty(); ++attempt) {
      int fds[2];
      ASSERT_EQ(::pipe(fds), 0);
      const std::string screen = std::to_string(kScreenWidth) + "x" + std::to_string(kScreenHeight) + "x24";
      xvfb = Child::Start(qvtest::XvfbCommand(attempt, fds[1], screen), Path("xvfb.log"));
      ::close(fds[1]);
      display = qvtest::XvfbReadyDisplay(fds[0], 10000);
      if (display.empty()) xvfb.Stop();
    }
    ASSERT_FALSE(display.empty()) << "Xvfb gave no display: " << Read(Path("xvfb.log"));
    ::setenv("DISPLAY", display.c_str(), 1);
    ::setenv("LSAN_OPTIONS", "suppressions=" QV_SOURCE_DIR "/tests/gui/lsan.supp", 1);
    std::filesystem::create_directories(QV_SHOTS_DIR);
    std::filesystem::copy_file(QV_BIN_DIR "/qvcntrl.ini", Path("qvcntrl.ini"));
    // The shipped console INI names install.ini, here one instance.
    Write("install.ini", "[Configuration]\nmain=" + Path("main.ini") + "\n");
    Write("main.ini", "[Vorlane]\nWindowTitle=Main Server\n[QvServer]\nServerName=main\n");
  }
  void TearDown() override {
    // A failed test shows what the console, the window manager and X said, and whether the
    // console still ran: a window that never came is otherwise a bare timeout.
    if (HasFailure()) {
      const bool running = console.Running();
      std::cerr << "console " << (running ? "still running" : "ended") << "\n--- console.log\n"
                << Read(Path("console.log")) << "--- twm.log\n" << Read(Path("twm.log")) << "--- xvfb.log\n"
                << Read(Path("xvfb.log"));
    }
    if (windowManager) {
      EXPECT_TRUE(wm.Running()) << "twm ended: " << Read(Path("twm.log"));
    }
    console.Stop();
    wm.Stop();
    xvfb.Stop();
    ::unsetenv("DISPLAY");
    TempDirTest::TearDown();
  }
  void StartConsole() {
    ::setenv("QV_KIT_LAYOUT", Path("layout.txt").c_str(), 1);
    console = Child::Start({QV_BIN_DIR "/qvcntrl", "-aii" + Path("qvcntrl.ini")}, Path("console.log"));
    ::unsetenv("QV_KIT_LAYOUT");
    consoleAgain = true;
  }
  // twm on the display, placing windows where the program asks. Its fonts are X's built-in
  // "fixed": without them twm looks for "variable", which a server without the font
  // packages lacks, and exits at once. A twm that ended leaves the test without a window
  // manager, so that fails it.
  void StartWindowManager() {
    Write("twmrc", "UsePPosition \"on\"\nRandomPlacement\nNoGrabServer\nTitleFont \"fixed\"\n"
                   "ResizeFont \"fixed\"\nMenuFont \"fixed\"\nIconFont \"fixed\"\nIconManagerFont \"fixed\"\n");
    wm = Child::Start({"twm", "-f", Path("twmrc")}, Path("twm.log"));
    windowManager = true;
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    ASSERT_TRUE(wm.Running()) << "twm ended: " << Read(Path("twm.log"));
  }
  // The top-left corner of the window's client area on the screen, as xwininfo gives it.
  // xdotool's getwindowgeometry adds a reparenting window manager's frame offset twice (the
  // y under twm comes out a title bar too low), so it only finds the window here.
  std::pair<int, int> WindowOrigin(const std::string& title) {
    const Geometry g = WindowGeometry(title);
    return {g.left, g.top};
  }
  // The client area's place and size on the screen, as xwininfo gives them (-1 unknown).
  struct Geometry {
    int left, top, width, height;
  };
  Geometry WindowGeometry(const std::string& title) {
    EXPECT_EQ(Xdo({"search", "--name", "^" + title + "$"}), 0) << title;
    const std::string found = Read(Path("xdo.txt"));
    const std::string id = found.substr(0, found.find('\n'));
    EXPECT_EQ(Child::Start({"xwininfo", "-id", id}, Path("xwininfo.txt")).Wait(10000), 0) << title;
    const std::string out = Read(Path("xwininfo.txt"));
    auto value = [&](const char* key) {
      const std::size_t at = out.find(key);
      return at == std::string::npos ? -1 : std::atoi(out.c_str() + at + std::strlen(key));
    };
    return {value("Absolute upper-left X:"), value("Absolute upper-left Y:"), value("Width:"), value("Height:")};
  }
  // A click at a point of the window's client area (the pointer stays there).
  void ClickIn(const std::string& title, int x, int y, int repeat = 1) {
    const auto [left, top] = WindowOrigin(title);
    ASSERT_EQ(Xdo({"mousemove", std::to_string(left + x), std::to_string(top + y), "click", "--repeat",
                   std::to_string(repeat), "--delay", "80", "1"}),
              0);
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
  }
  // A socket listening where the server of the instance is woken, as a live server's does
  // (the console tells a live server from a killed one by it); closed by the caller.
  int ListenAsServer(const std::string& instance) {
    const std::string dir = Path("run") + "/Vorlane";
    std::filesystem::create_directories(dir);
    ::setenv("QV_RUNTIME_DIR", Path("run").c_str(), 1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s/%s.ctr", dir.c_str(), instance.c_str());
    EXPECT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    EXPECT_EQ(::listen(fd, 8), 0);
    return fd;
  }
  // The windows of the layout record, each with the problems found in it.
  std::map<std::string, std::vector<std::string>> LayoutRecord() {
    std::map<std::string, std::vector<std::string>> out;
    std::string window;
    std::istringstream in(Read(Path("layout.txt")));
    for (std::string line; std::getline(in, line);) {
      if (line.rfind("window ", 0) == 0) out[window = line.substr(7)];
      else if (line.rfind("problem ", 0) == 0) out[window].push_back(line.substr(8));
    }
    return out;
  }
  // The menu items of the layout record's window of that title: each item's path and the
  // shortcut FLTK writes beside it ("" for none).
  std::vector<std::pair<std::string, std::string>> MenuRecord(const std::string& title) {
    std::vector<std::pair<std::string, std::string>> out;
    std::string window;
    std::istringstream in(Read(Path("layout.txt")));
    for (std::string line; std::getline(in, line);) {
      if (line.rfind("window ", 0) == 0) window = line.substr(7);
      else if (window == title && line.rfind("menu ", 0) == 0) {
        const std::size_t tab = line.find('\t');
        out.push_back({line.substr(5, tab - 5), tab == std::string::npos ? "" : line.substr(tab + 1)});
      }
    }
    return out;
  }
  // xdotool with these arguments: its status (its output in xdo.txt).
  int Xdo(std::vector<std::string> args, int ms = 10000) {
    args.insert(args.begin(), "xdotool");
    return Child::Start(args, Path("xdo.txt")).Wait(ms);
  }
  // Waits until a window of that exact title is there (or gone); true when it happened.
  // Up to 30 s: a sanitizer build starting the console among a full parallel test run can
  // take longer than 10 s to map its window.
  bool WaitWindow(const std::string& title, bool present) {
    for (int i = 0; i < 300; ++i) {
      if ((Xdo({"search", "--name", "^" + title + "$"}) == 0) == present) return true;
      // In CI, under the load of the whole suite, a console has now and then ended at its
      // start saying it could not open the display, which its X server had just reported
      // ready; it was not seen anywhere else. Such a console is started once more, and
      // the test's output says so with what it said.
      if (present && consoleAgain && !console.Running()) {
        const std::string said = Read(Path("console.log"));
        if (said.find("display") != std::string::npos) {
          std::cerr << "the console ended at its start (" << said << "); started again\n";
          StartConsole();
          consoleAgain = false;
        }
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
  }
  // Keys (through XTEST) to the window of that title, after giving it the focus; with no
  // title, to the window that has it (a modal dialog takes every key while it is open).
  void Keys(const std::string& title, const std::vector<std::string>& keys) {
    if (!title.empty()) {
      ASSERT_EQ(Xdo({"search", "--name", "^" + title + "$", "windowfocus", "--sync"}), 0) << title << ": "
                                                                                       << Read(Path("xdo.txt"));
    }
    std::vector<std::string> args = {"key", "--delay", "100"};
    args.insert(args.end(), keys.begin(), keys.end());
    ASSERT_EQ(Xdo(args), 0) << Read(Path("xdo.txt"));
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
  }
  // A screenshot of the whole screen, kept under name (and the suffix), as a picture.
  kit::Picture Shot(const std::string& name) {
    const std::string png = std::string(QV_SHOTS_DIR) + "/" + name + (windowManager ? "-wm" : "") + ".png";
    EXPECT_EQ(Child::Start({"import", "-window", "root", png}).Wait(20000), 0) << name;
    EXPECT_EQ(Child::Start({"convert", png, "-type", "truecolor", "-compress", "none", "BMP3:" + Path("shot.bmp")}).Wait(20000), 0)
        << name;
    auto p = kit::PictureReadBmp(Path("shot.bmp"));
    EXPECT_TRUE(p) << name;
    // A failed shot is a black screen of the display's size: the tests read pixels at screen
    // coordinates, which must stay inside it.
    return p ? *p : kit::Picture{kScreenWidth, kScreenHeight, std::vector<std::uint8_t>(kScreenWidth * kScreenHeight * 3)};
  }
  // A screenshot taken once the screen shows more than the bare root: a window that is
  // mapped may not have painted yet when several X servers share the machine.
  kit::Picture PaintedShot(const std::string& name) {
    kit::Picture p = Shot(name);
    for (int i = 0; i < 40 && Colours(p) <= 2; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(250));
      p = Shot(name);
    }
    return p;
  }
  static int Colours(const kit::Picture& p) {
    std::set<std::uint32_t> seen;
    for (std::size_t i = 0; i + 2 < p.rgb.size() && seen.size() < 100; i += 3)
      seen.insert(p.rgb[i] << 16 | p.rgb[i + 1] << 8 | p.rgb[i + 2]);
    return static_cast<int>(seen.size());
  }
  static std::size_t Differences(const kit::Picture& a, const kit::Picture& b) {
    std::size_t n = 0;
    for (std::size_t i = 0; i < std::min(a.rgb.size(), b.rgb.size()); ++i) n += a.rgb[i] != b.rgb[i];
    return n;
  }

  Child xvfb, wm, console;
  bool windowManager = false;  // shots are named with "-wm" under it
  std::string display;
  bool consoleAgain = false;  // a console that ends at its start may be started once more
};

}  // namespace qvgui
