// Layer windows shown in kit windows (headless backend): an update paints the layer
// window through its callback and draws its surface, whose pixels the picture carries; a
// size reaches the layer window; focus goes on to the host.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "port/kit/backend.h"
#include "port/kit/gdi_window.h"
#include "port/kit/headless.h"

namespace {

struct Painted {
  int calls = 0;
};

// The window procedure: a blue square in the top-left corner.
void PaintSquare(HWND window, void* data) {
  ++static_cast<Painted*>(data)->calls;
  PAINTSTRUCT ps{};
  const HDC dc = BeginPaint(window, &ps);
  const HBRUSH blue = CreateSolidBrush(0xFF0000);  // 0x00BBGGRR
  const RECT square{0, 0, 10, 10};
  FillRect(dc, &square, blue);
  DeleteObject(blue);
  EndPaint(window, &ps);
}

class KitGdiWindow : public ::testing::Test {
 protected:
  void SetUp() override { h = &kit::InstallHeadless(); }
  void TearDown() override { kit::KitReset(); }
  kit::Headless* h = nullptr;
};

TEST_F(KitGdiWindow, UpdatesPaintAndShowTheSurfaceAndSizesReachTheWindow) {
  Painted painted;
  const HWND layer = qvCreateWindow(40, 30, 32, PaintSquare, &painted);
  ASSERT_NE(layer, 0u);
  InvalidateRect(layer, nullptr, 1);
  std::vector<kit::Ev> seen;
  const kit::WindowRes res{.id = 1, .kind = kit::WinKind::kDocument, .title = "page", .rect = {-1, -1, 40, 30}};
  const kit::Window w = kit::WinCreate(res, kit::kNoWindow, kit::GdiWindowHandler(layer, [&](kit::Window, const kit::Event& e) {
    seen.push_back(e.type);
    return true;
  }));
  kit::UserUpdate(w);
  EXPECT_EQ(painted.calls, 1);
  ASSERT_FALSE(h->drawings().empty());
  const kit::DrawRecord& drawn = h->drawings().back();
  EXPECT_EQ(drawn.width, 40);
  EXPECT_EQ(drawn.height, 30);
  const kit::Picture p = kit::GdiWindowPicture(layer);
  ASSERT_EQ(p.rgb.size(), 40u * 30u * 3u);
  EXPECT_EQ((std::vector<int>{p.rgb[0], p.rgb[1], p.rgb[2]}), (std::vector<int>{0, 0, 255}));
  const std::size_t outside = (20 * 40 + 20) * 3;
  EXPECT_EQ((std::vector<int>{p.rgb[outside], p.rgb[outside + 1], p.rgb[outside + 2]}),
            (std::vector<int>{255, 255, 255}));
  kit::UserSize(w, 60, 50);
  RECT r{};
  GetClientRect(layer, &r);
  EXPECT_EQ((std::vector<LONG>{r.right, r.bottom}), (std::vector<LONG>{60, 50}));
  EXPECT_TRUE(GetUpdateRect(layer, &r, 0)) << "the resized window is painted again";
  kit::UserUpdate(w);
  EXPECT_EQ(painted.calls, 2);
  EXPECT_EQ(kit::GdiWindowPicture(layer).width, 60);
  kit::UserFocus(w, true);
  EXPECT_NE(std::find(seen.begin(), seen.end(), kit::Ev::kFocus), seen.end());
  kit::WinDestroy(w);
  qvDestroyWindow(layer);
}

}  // namespace
