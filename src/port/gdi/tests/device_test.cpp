/*
 * These tests drive a device context through its public calls and check what comes back: return
 * values, capabilities, the last error, or the colours of finished raster pages. Most open their
 * devices at 100 dpi, so expected pixels follow from inches by hand. Table-driven cases get a
 * fresh device each, because mapping, selections and document state persist in the device and
 * would leak into the next case. Drawing needs StartDoc, then StartPage; pixels are read after
 * EndPage.
 */
#include <gtest/gtest.h>

#include <functional>

#include "port/gdi/device_context.h"
#include "port/gdi/tests/gdi_test_util.h"
#include "port/shared_library.h"

namespace port::gdi {
namespace {

// A raster page at 100 dpi of A4 (827 x 1169 pixels, no margins).
struct RasterPage {
  std::unique_ptr<DeviceContext> dc;
  RasterPage() {
    GdiError e;
    dc = CreateRasterDC(100, DevMode{.paperSize = 9}, e);
    EXPECT_TRUE(dc) << e.text;
    EXPECT_GT(dc->StartDoc({"test", ""}), 0);
    EXPECT_GT(dc->StartPage(), 0);
  }
  // Ends the page on the first call and then reads page 0, so all drawing must come before it.
  // Later calls try EndPage again, ignore its failure and copy the same page once more. The index
  // is row-major: (15, 15) on a page 827 wide is 15 * 827 + 15 = 12420. A y below the page makes
  // at() throw, but an x past the width lands in a following row.
  uint32_t Pixel(int x, int y) {
    if (dc->EndPage() > 0) ended = true;
    int32_t w = 0, h = 0;
    std::vector<uint32_t> px;
    EXPECT_TRUE(PagePixels(*dc, 0, w, h, px));
    return px.at(static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x));
  }
  bool ended = false;
};

// Paper 9 is A4, 210 x 297 mm: 210 / 25.4 * 100 = 826.8, rounded to 827. Paper 1 is Letter, 8.5 x
// 11 inches, hence 850 x 1100. Landscape swaps the two sizes.
TEST(GdiDevice, RasterCapsFollowThePaperAndOrientation) {
  struct Case {
    int16_t paper, orientation;
    int width, height;
  } cases[] = {
      {.paper = 9, .orientation = kPortrait, .width = 827, .height = 1169},
      {.paper = 9, .orientation = kLandscape, .width = 1169, .height = 827},
      {.paper = 1, .orientation = kPortrait, .width = 850, .height = 1100},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    GdiError e;
    auto dc = CreateRasterDC(100, DevMode{.fields = kDmPaperSize | kDmOrientation, .orientation = cases[i].orientation,
                                          .paperSize = cases[i].paper},
                             e);
    ASSERT_TRUE(dc);
    EXPECT_EQ(dc->GetDeviceCaps(DeviceCap::kPhysicalWidth), cases[i].width) << "case " << i;
    EXPECT_EQ(dc->GetDeviceCaps(DeviceCap::kPhysicalHeight), cases[i].height) << "case " << i;
    EXPECT_EQ(dc->GetDeviceCaps(DeviceCap::kLogPixelsX), 100) << "case " << i;
    EXPECT_EQ(dc->GetDeviceCaps(DeviceCap::kPhysicalOffsetX), 0) << "case " << i;
  }
}

// A black 10 x 10 rectangle in logical units lands where the mapping puts it.
TEST(GdiDevice, MappingModesPlaceWhatIsFilled) {
  // Every case fills the same logical square, 10..20 on both axes, and probes one pixel inside and
  // one outside its image. Under the world matrix x' = y and y' = -x, so with the origin at (100,
  // 100) the square covers x 110..120 and y 80..90: (115, 85) is black and (115, 115) stays white.
  struct Case {
    int mode = kMapText;
    Size window{}, viewport{};
    Point viewportOrg{};
    bool advanced = false;
    XForm world{};
    Point inside{}, outside{};
  } cases[] = {
      {.mode = kMapText, .window = {1, 1}, .viewport = {1, 1}, .inside = {15, 15}, .outside = {25, 15}},
      // 300 logical units an inch onto 100 pixels an inch: the square covers 3 x 3 pixels.
      {.mode = kMapAnisotropic, .window = {300, 300}, .viewport = {100, 100}, .inside = {4, 4}, .outside = {8, 4}},
      {.mode = kMapText, .window = {1, 1}, .viewport = {1, 1}, .viewportOrg = {100, 200}, .inside = {115, 215},
       .outside = {15, 15}},
      // Turned a quarter: x becomes -y, the square lands left of the origin.
      {.mode = kMapText, .window = {1, 1}, .viewport = {1, 1}, .viewportOrg = {100, 100}, .advanced = true,
       .world = {0, -1, 1, 0, 0, 0}, .inside = {115, 85}, .outside = {115, 115}},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    RasterPage p;
    const Case& c = cases[i];
    // The mode goes first because in GDI the text mode fixes the extents; they take effect only in
    // a mode that lets them be set.
    p.dc->SetMapMode(c.mode);
    p.dc->SetWindowExtEx(c.window.cx, c.window.cy);
    p.dc->SetViewportExtEx(c.viewport.cx, c.viewport.cy);
    p.dc->SetViewportOrgEx(c.viewportOrg.x, c.viewportOrg.y);
    if (c.advanced) {
      // A world transform is refused in compatible mode, so the graphics mode has to change first.
      p.dc->SetGraphicsMode(kGraphicsAdvanced);
      ASSERT_TRUE(p.dc->SetWorldTransform(c.world)) << "case " << i;
    }
    ASSERT_TRUE(p.dc->FillRect({10, 10, 20, 20}, kStockBlackBrush)) << "case " << i;
    EXPECT_EQ(p.Pixel(c.inside.x, c.inside.y), 0u) << "case " << i;
    EXPECT_EQ(p.Pixel(c.outside.x, c.outside.y), 0xFFFFFFu) << "case " << i;
  }
}

TEST(GdiDevice, SaveAndRestoreBringBackTheState) {
  GdiError e;
  auto dc = CreateRasterDC(100, DevMode{}, e);
  ASSERT_TRUE(dc);
  dc->SetMapMode(kMapAnisotropic);
  // The first save holds the anisotropic mode with the origin still at (0, 0); the second adds
  // origin (5, 6) and the text colour.
  const int one = dc->SaveDC();
  dc->SetViewportOrgEx(5, 6);
  dc->SetTextColor(MakeRgb(1, 2, 3));
  const int two = dc->SaveDC();
  dc->SetMapMode(kMapText);
  EXPECT_EQ(two, one + 1);
  // A negative level counts back from the newest save, so -1 undoes just the change to text mode.
  // A positive level names a save by the number SaveDC returned.
  ASSERT_TRUE(dc->RestoreDC(-1));
  EXPECT_EQ(dc->GetMapMode(), kMapAnisotropic);
  EXPECT_EQ(dc->GetViewportOrg(), (Point{5, 6}));
  ASSERT_TRUE(dc->RestoreDC(one));
  EXPECT_EQ(dc->GetViewportOrg(), (Point{0, 0}));
  // The setter returns the colour it replaces, which shows that the colour set after the first
  // save is gone.
  EXPECT_EQ(dc->SetTextColor(0), 0u);
  EXPECT_FALSE(dc->RestoreDC(1));  // nothing saved any more
}

// Calls a device cannot take fail with a reason and change nothing.
TEST(GdiDevice, RefusedCallsSayWhy) {
  // Each lambda turns its call's own result into a bool, false meaning refused, so calls with
  // different return types share one table.
  struct Case {
    const char* what;
    std::function<bool(DeviceContext&)> call;
    int code;
  } cases[] = {
      {"window extent of 0", [](DeviceContext& dc) { dc.SetMapMode(kMapAnisotropic); return dc.SetWindowExtEx(0, 5); },
       kErrInvalidArgument},
      {"world transform in compatible mode", [](DeviceContext& dc) { return dc.SetWorldTransform({}); }, kErrBadState},
      {"singular world transform",
       [](DeviceContext& dc) {
         // Advanced mode gets the call past the mode check, leaving the matrix as the cause: its
         // determinant is 1 * 1 - 1 * 1 = 0.
         dc.SetGraphicsMode(kGraphicsAdvanced);
         return dc.SetWorldTransform({1, 1, 1, 1, 0, 0});
       },
       kErrInvalidArgument},
      {"restore without a save", [](DeviceContext& dc) { return dc.RestoreDC(-1); }, kErrInvalidArgument},
      {"select of no object", [](DeviceContext& dc) { return dc.SelectObject(12345) != kNoObject; }, kErrInvalidArgument},
      {"delete of the selected brush",
       [](DeviceContext& dc) {
         const GdiObject b = dc.CreateSolidBrush(0);
         dc.SelectObject(b);
         return dc.DeleteObject(b);
       },
       kErrBadState},
      {"page outside a document", [](DeviceContext& dc) { return dc.StartPage() > 0; }, kErrBadState},
      {"reset inside a page",
       [](DeviceContext& dc) {
         // The requested orientation is a valid one, so the open page is what causes the refusal.
         dc.StartDoc({"x", ""});
         dc.StartPage();
         return dc.ResetDC(DevMode{.fields = kDmOrientation, .orientation = kLandscape});
       },
       kErrBadState},
      {"duplex out of range",
       [](DeviceContext& dc) { return dc.ResetDC(DevMode{.fields = kDmDuplex, .duplex = 9}); }, kErrInvalidArgument},
      {"bitmap without colour table",
       [](DeviceContext& dc) {
         // The row itself is well formed: 8 pixels of 1 bit take one byte, padded to 4. Only the
         // palette is left empty.
         BitmapInfo bi;
         bi.width = 8;
         bi.height = 1;
         bi.bitCount = 1;
         const uint8_t row[4] = {};
         return dc.StretchDIBits(0, 0, 8, 1, 0, 0, 8, 1, row, bi, kRopSrcCopy) != 0;
       },
       kErrInvalidArgument},
      {"select of a font that could not be made",
       [](DeviceContext& dc) {
         // The code checked afterwards is the one the select leaves, since it is the last call
         // made.
         LogFont lf;
         lf.faceName = "No Such Face";
         return dc.SelectObject(dc.CreateFontIndirect(lf)) != kNoObject;
       },
       kErrInvalidArgument},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    GdiError e;
    auto dc = CreateRasterDC(100, DevMode{}, e);
    ASSERT_TRUE(dc);
    EXPECT_FALSE(cases[i].call(*dc)) << "case " << i << ": " << cases[i].what;
    EXPECT_EQ(dc->lastError().code, cases[i].code) << "case " << i << ": " << cases[i].what;
    EXPECT_FALSE(dc->lastError().text.empty()) << "case " << i;
  }
}

// Text drawn with current-position update advances by its measured width.
TEST(GdiDevice, TextUpdatesTheCurrentPositionByItsExtent) {
  RasterPage p;
  LogFont lf;
  lf.height = -40;
  lf.faceName = "Arial";
  p.dc->SelectObject(p.dc->CreateFontIndirect(lf));
  // With the update flag, text starts at the current position and the (0, 0) passed to the text
  // calls is ignored. Baseline alignment keeps y at 100.
  p.dc->SetTextAlign(kTaBaseline | kTaUpdateCp);
  p.dc->MoveToEx(100, 100);
  Size s;
  ASSERT_TRUE(p.dc->GetTextExtentPointA("Total", s));
  ASSERT_TRUE(p.dc->TextOutA(0, 0, "Total"));
  // The second string must start where the first ended, so its final position adds both widths:
  // 100 + s.cx + euro.
  EXPECT_EQ(p.dc->GetCurrentPosition(), (Point{100 + s.cx, 100}));
  ASSERT_TRUE(p.dc->TextOutW(0, 0, u"\u20AC"));
  int32_t euro = 0;
  p.dc->GetCharWidthW(0x20AC, 0x20AC, &euro);
  EXPECT_EQ(p.dc->GetCurrentPosition(), (Point{100 + s.cx + euro, 100}));
}

// Without cairo a device still opens; its first page fails with the library's name, and
// the same device prints once the library is there.
TEST(GdiDevice, PagesWithoutCairoFailNamingIt) {
  // The file device needs a named output for StartDoc to succeed, while the raster device accepts
  // an empty one.
  struct Case {
    const char* what;
    std::function<std::unique_ptr<DeviceContext>(GdiError&)> create;
    const char* output;
  } cases[] = {
      {"raster", [](GdiError& e) { return CreateRasterDC(100, DevMode{}, e); }, ""},
      {"file", [](GdiError& e) { return CreateFileDC(300, DevMode{}, e); }, "nul:"},
  };
  for (const Case& c : cases) {
    GdiError e;
    std::unique_ptr<DeviceContext> dc = c.create(e);
    ASSERT_TRUE(dc) << c.what << ": " << e.text;
    ASSERT_GT(dc->StartDoc({"test", c.output}), 0) << c.what;
    {
      // The refusal lasts until the closing brace. The document was started before it and is not
      // restarted after it, so the failed StartPage must leave the document open for the next
      // attempt to succeed.
      port::ScopedLibraryRefusal refused("libcairo");
      EXPECT_LE(dc->StartPage(), 0) << c.what;
      EXPECT_EQ(dc->lastError().code, kErrNoLibrary) << c.what;
      EXPECT_NE(dc->lastError().text.find("libcairo"), std::string::npos) << c.what << ": " << dc->lastError().text;
    }
    EXPECT_GT(dc->StartPage(), 0) << c.what << ": " << dc->lastError().text;
    EXPECT_GT(dc->EndPage(), 0) << c.what;
    EXPECT_GT(dc->EndDoc(), 0) << c.what;
  }
}

}  // namespace
}  // namespace port::gdi
