// A layer window shown in a kit window by the FLTK backend under a private X server
// (Xvfb on a display of its own): the window's pixels on the screen, captured with ImageMagick's
// import, are the layer window's surface.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include "port/gdi/tests/gdi_test_util.h"
#include "port/kit/fltk/fltk_backend.h"
#include "port/kit/gdi_window.h"
#include "port/process.h"
#include "port/testing/xvfb_display.h"

namespace {

// Both the layer window and the kit window take this size, so the captured file and the surface
// can be compared byte by byte: 160 * 120 * 3 = 57600 bytes each.
constexpr int kWidth = 160, kHeight = 120;

// The window procedure: a page of coloured rules, a black frame and a diagonal.
void PaintPage(HWND window, void*) {
  PAINTSTRUCT ps{};
  const HDC dc = BeginPaint(window, &ps);
  // Colours are 0x00BBGGRR, so 0x0000C8 is a red of 200 and 0xC80000 a blue of 200; red and blue
  // swapped on the way to the screen would show as differing pixels.
  const struct {
    RECT r;
    COLORREF c;
  } fills[] = {{{10, 10, 150, 30}, 0x0000C8}, {{10, 40, 80, 100}, 0xC80000}, {{90, 40, 150, 100}, 0x00A000}};
  for (const auto& f : fills) {
    const HBRUSH b = CreateSolidBrush(f.c);
    FillRect(dc, &f.r, b);
    DeleteObject(b);
  }
  MoveToEx(dc, 0, 0, nullptr);
  LineTo(dc, kWidth - 1, kHeight - 1);
  EndPaint(window, &ps);
}

class KitGdiGui : public ::testing::Test {
 protected:
  // DISPLAY has to be set before AppRun opens the display; a failed assertion here keeps the test
  // body from running.
  void SetUp() override {
    display_ = qvtest::StartXvfb(xvfb_, "640x480x24");
    ASSERT_FALSE(display_.empty()) << "Xvfb gave no display";
    ::setenv("DISPLAY", display_.c_str(), 1);
  }
  void TearDown() override {
    if (xvfb_ && xvfb_->IsAlive()) {
      ::kill(xvfb_->pid(), SIGKILL);
      // Collects the killed server's exit, so that no process is left behind for the next test.
      xvfb_->Wait(5000);
    }
    ::unsetenv("DISPLAY");
  }
  std::optional<port::Process> xvfb_;
  std::string display_;
};

TEST_F(KitGdiGui, TheWindowOnTheScreenShowsTheLayerSurface) {
  const HWND layer = qvCreateWindow(kWidth, kHeight, 32, PaintPage, nullptr);
  ASSERT_NE(layer, 0u);
  // Without an update region the first kUpdate would not run PaintPage, and the surface would stay
  // unpainted.
  InvalidateRect(layer, nullptr, 1);
  const std::string shot = ::testing::TempDir() + "kit_gdi_window.rgb";
  std::remove(shot.c_str());
  std::string failure, capture;
  // The -1 stays when the capture never runs, so the check for 0 after AppRun fails then too.
  int ticks = 0, captured = -1;
  kit::SetBackend(kit::MakeFltkBackend());
  kit::AppConfig config;
  config.appName = "layer host";
  // Centred on the 640 pixel wide screen, the task window begins at x = 220, clear of the page,
  // which ends at 20 + 160 = 180 and must not be covered when it is captured.
  config.taskRect = {-1, -1, 200, 60};
  config.taskHandler = [&](kit::Window task, const kit::Event& e) {
    if (e.type == kit::Ev::kCreate) {
      const kit::WindowRes res{.id = 1, .kind = kit::WinKind::kDocument, .title = "layer page",
                               .rect = {20, 100, kWidth, kHeight}};
      kit::WinCreate(res, kit::kNoWindow, kit::GdiWindowHandler(layer, nullptr));
      // The timer repeats, and the fifth tick, about a second on, takes the capture; the wait
      // gives the page time to be mapped and drawn.
      kit::TimerCreate(task, 200);
    } else if (e.type == kit::Ev::kTimer && ++ticks == 5) {
      // The window's contents as the X server holds them, its client area from its corner.
      capture = port::gdi::testing::RunTool("id=$(xdotool search --name '^layer page$' | head -1) && import -window \"$id\" -depth 8 "
                        "'rgb:" + shot + "'",
                        &captured);
      // Quitting comes after the capture, which needs the page still on the screen.
      kit::AppQuit();
    }
    return true;
  };
  ASSERT_TRUE(kit::AppRun(config, failure)) << failure;
  ASSERT_EQ(captured, 0) << capture;
  std::ifstream in(shot, std::ios::binary);
  const std::string rgb((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const kit::Picture surface = kit::GdiWindowPicture(layer);
  ASSERT_EQ(surface.width, kWidth);
  ASSERT_EQ(surface.height, kHeight);
  ASSERT_EQ(rgb.size(), surface.rgb.size()) << "the window is the layer window's size";
  std::size_t differ = 0, ink = 0;
  for (std::size_t i = 0; i < rgb.size(); i += 3) {
    differ += std::memcmp(rgb.data() + i, surface.rgb.data() + i, 3) != 0;
    ink += surface.rgb[i] != 255 || surface.rgb[i + 1] != 255 || surface.rgb[i + 2] != 255;
  }
  // The three fills cover 2800 + 4200 + 3600 = 10600 pixels, well over the limit; two blank
  // pictures would agree and prove nothing.
  EXPECT_GT(ink, 5000u) << "the surface is painted";
  EXPECT_EQ(differ, 0u) << "pixels of the screen unlike the surface";
  std::remove(shot.c_str());
  qvDestroyWindow(layer);
}

}  // namespace
