// The handle table and the calls' answers: stale and wrong-kind handles fail, objects are
// shared by every context, memory contexts start monochrome, pictures record and play.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "port/gdi/api/gdi_windows.h"
#include "port/gdi/api/tests/api_test_util.h"
#include "port/gdi/tests/wmf_builder.h"

namespace port::gdi::testing {
namespace {

TEST(GdiHandles, StaleAndWrongKindHandlesGetTheFailureResult) {
  BitmapCanvas canvas(4, 4);
  const HPEN pen = CreatePen(PS_SOLID, 0, 0x0000FF);
  const HBRUSH brush = CreateSolidBrush(0x00FF00);
  ASSERT_NE(pen, 0u);
  ASSERT_TRUE(DeleteObject(pen));
  struct Case {
    const char* what;
    bool failed;
  };
  uint8_t bits[64];
  BITMAP bm;
  const Case cases[] = {
      {"selecting a deleted pen", SelectObject(canvas.dc, pen) == 0},
      {"deleting it twice", DeleteObject(pen) == 0},
      {"a brush's bits", GetBitmapBits(brush, sizeof bits, bits) == 0},
      {"a brush as a context", LineTo(brush, 1, 1) == 0},
      {"a context as a bitmap", GetObjectA(canvas.dc, sizeof bm, &bm) == 0},
      {"a bitmap as a picture", PlayMetaFile(canvas.dc, canvas.bitmap) == 0},
      {"a pen as a region", SelectClipRgn(canvas.dc, brush) == RGN_ERROR},
      {"no handle at all", GetDeviceCaps(0, LOGPIXELSX) == 0},
      {"a selected bitmap into a second context", [&] {
         HDC other = CreateCompatibleDC(0);
         const bool refused = SelectObject(other, canvas.bitmap) == 0;
         DeleteDC(other);
         return refused;
       }()},
      {"deleting a selected brush", [&] {
         HBRUSH old = SelectObject(canvas.dc, brush);
         const bool refused = DeleteObject(brush) == 0;
         SelectObject(canvas.dc, old);
         return refused;
       }()},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) EXPECT_TRUE(cases[i].failed) << "case " << i << ": " << cases[i].what;
  EXPECT_TRUE(DeleteObject(brush));
}

TEST(GdiHandles, ObjectsAreSharedByEveryContext) {
  const HPEN red = CreatePen(PS_SOLID, 0, 0x0000FF);
  BitmapCanvas a(4, 1), b(4, 1);
  for (BitmapCanvas* c : {&a, &b}) {
    HPEN old = SelectObject(c->dc, red);
    ASSERT_NE(old, 0u);
    MoveToEx(c->dc, 0, 0, nullptr);
    LineTo(c->dc, 4, 0);
    SelectObject(c->dc, old);
  }
  EXPECT_EQ(Joined(a.Picture(0x0000FF)), "####\n");
  EXPECT_EQ(Joined(b.Picture(0x0000FF)), "####\n");
  LOGPEN lp;
  ASSERT_EQ(GetObjectA(red, sizeof lp, &lp), static_cast<int>(sizeof lp));
  EXPECT_EQ(lp.lopnColor, 0x0000FFu);
  EXPECT_TRUE(DeleteObject(red));
}

TEST(GdiHandles, AMemoryContextStartsMonochromeAndTheScreenIsColour) {
  HDC mem = CreateCompatibleDC(0);
  ASSERT_NE(mem, 0u);
  const HBITMAP mono = CreateCompatibleBitmap(mem, 10, 3), colour = CreateCompatibleBitmap(GetDC(0), 10, 3);
  BITMAP m, c;
  ASSERT_GT(GetObjectA(mono, sizeof m, &m), 0);
  ASSERT_GT(GetObjectA(colour, sizeof c, &c), 0);
  EXPECT_EQ(m.bmBitsPixel, 1);
  EXPECT_EQ(m.bmWidthBytes, 2);  // 10 pixels padded to 16 bits
  EXPECT_EQ(c.bmBitsPixel, 32);
  EXPECT_EQ(c.bmWidthBytes, 40);
  // On the monochrome bitmap a colour shows as the nearer of black and white.
  EXPECT_EQ(GetNearestColor(mem, 0x0000FF), 0x000000u);
  EXPECT_EQ(GetNearestColor(mem, 0xC0C0C0), 0xFFFFFFu);
  EXPECT_EQ(GetNearestColor(GetDC(0), 0x123456), 0x123456u);
  EXPECT_EQ(GetDeviceCaps(GetDC(0), LOGPIXELSX), 96);
  EXPECT_EQ(GetDeviceCaps(GetDC(0), TECHNOLOGY), DT_RASDISPLAY);
  HBITMAP old = SelectObject(mem, mono);
  EXPECT_EQ(SetPixel(mem, 3, 1, 0x202020), 0x000000u);
  EXPECT_EQ(GetPixel(mem, 3, 1), 0x000000u);
  EXPECT_EQ(GetPixel(mem, 10, 1), CLR_INVALID);
  SelectObject(mem, old);
  DeleteObject(mono), DeleteObject(colour);
  EXPECT_TRUE(DeleteDC(mem));
  EXPECT_FALSE(DeleteDC(mem));
}

TEST(GdiHandles, CapsAndVersion) {
  HDC rec = CreateEnhMetaFileA(0, nullptr, nullptr, nullptr);
  HDC raster = qvCreateRasterDC(300, 9);
  EXPECT_EQ(GetDeviceCaps(rec, TECHNOLOGY), DT_METAFILE);
  EXPECT_EQ(GetDeviceCaps(raster, TECHNOLOGY), DT_RASPRINTER);
  EXPECT_EQ(GetDeviceCaps(raster, LOGPIXELSY), 300);
  DeleteMetaFile(CloseEnhMetaFile(rec));
  DeleteDC(raster);
  OSVERSIONINFOA v;
  v.dwOSVersionInfoSize = sizeof v;
  ASSERT_TRUE(GetVersionExA(&v));
  EXPECT_NE(v.dwPlatformId, 0u);
  v.dwOSVersionInfoSize = 12;
  EXPECT_FALSE(GetVersionExA(&v));
  EXPECT_FALSE(CreateBitmap(1 << 15, 1 << 14, 1, 32, nullptr));  // 2^29 pixels
}

// A raster picture recorded by one StretchDIBits plays back as its pixels.
TEST(GdiHandles, ARecordedBitmapIsOneStretchDibitsThatPlaysBack) {
  HDC rec = CreateEnhMetaFileA(0, nullptr, nullptr, nullptr);
  ASSERT_NE(rec, 0u);
  struct {
    BITMAPINFOHEADER h;
    RGBQUAD colours[2];
  } bmi{{40, 2, -2, 1, 1, BI_RGB, 0, 0, 0, 2, 0}, {{0, 0, 255, 0}, {255, 0, 0, 0}}};
  const uint8_t rows[8] = {0x40, 0, 0, 0, 0x80, 0, 0, 0};  // top-down: red blue, blue red
  ASSERT_EQ(StretchDIBits(rec, 0, 0, 2, 2, 0, 0, 2, 2, rows, reinterpret_cast<const BITMAPINFO*>(&bmi), DIB_RGB_COLORS, SRCCOPY), 2);
  const HMETAFILE mf = CloseEnhMetaFile(rec);
  ASSERT_NE(mf, 0u);
  std::vector<uint8_t> bytes(GetEnhMetaFileBits(mf, 0, nullptr));
  GetEnhMetaFileBits(mf, static_cast<UINT>(bytes.size()), bytes.data());
  std::vector<uint32_t> types;
  for (std::size_t at = 0; at + 8 <= bytes.size();) {
    uint32_t type, size;
    std::memcpy(&type, &bytes[at], 4), std::memcpy(&size, &bytes[at + 4], 4);
    types.push_back(type);
    if (size < 8) break;
    at += size;
  }
  EXPECT_EQ(types, (std::vector<uint32_t>{1, 81, 14}));  // header, STRETCHDIBITS, end
  QVMETAFILEINFO info;
  ASSERT_TRUE(qvGetMetaFileInfo(mf, &info));
  EXPECT_EQ(info.dpiX, 96);
  EXPECT_GT(info.rclFrame.right, 0);
  BitmapCanvas canvas(2, 2);
  ASSERT_TRUE(PlayMetaFile(canvas.dc, mf));
  EXPECT_EQ(Joined(canvas.Picture(0x0000FF)), "#.\n.#\n");
  EXPECT_EQ(Joined(canvas.Picture(0xFF0000)), ".#\n#.\n");
  EXPECT_TRUE(DeleteMetaFile(mf));
  EXPECT_FALSE(PlayMetaFile(canvas.dc, mf));
}

// The frame a recording is given is the picture's, whatever it draws; without one the
// drawing's bounds make it. Played into a rectangle, the given frame fills it.
TEST(GdiHandles, ARecordingKeepsTheFrameItIsGiven) {
  struct Case {
    bool given;
    RECT frame;  // what the header holds
  } cases[] = {{true, {0, 0, 21590, 27940}}, {false, {0, 0, 2540, 2540}}};
  for (const Case& c : cases) {
    HDC rec = CreateEnhMetaFileA(0, nullptr, c.given ? &c.frame : nullptr, nullptr);
    ASSERT_NE(rec, 0u);
    // A square an inch wide at 96 dpi: (0, 0) to (96, 96).
    SelectObject(rec, GetStockObject(BLACK_BRUSH));
    SelectObject(rec, GetStockObject(NULL_PEN));
    Rectangle(rec, 0, 0, 96, 96);
    const HMETAFILE mf = CloseEnhMetaFile(rec);
    ASSERT_NE(mf, 0u);
    QVMETAFILEINFO info;
    ASSERT_TRUE(qvGetMetaFileInfo(mf, &info));
    // The drawing's bounds: the square, in hundredths of a millimetre, to a pixel.
    EXPECT_NEAR(info.rclFrame.left, c.frame.left, 30) << c.given;
    EXPECT_NEAR(info.rclFrame.top, c.frame.top, 30) << c.given;
    EXPECT_NEAR(info.rclFrame.right, c.frame.right, 30) << c.given;
    EXPECT_NEAR(info.rclFrame.bottom, c.frame.bottom, 30) << c.given;
    if (c.given) {
      EXPECT_EQ(info.rclFrame.right, 21590);
    }
    // Into 170 x 220 pixels (a letter page at 20 dpi): the inch square covers 20 x 20 of
    // them (to an edge row) with the given frame, nearly all of them with its own.
    BitmapCanvas canvas(170, 220);
    const RECT into{0, 0, 170, 220};
    ASSERT_TRUE(PlayEnhMetaFile(canvas.dc, mf, &into));
    const std::vector<std::string> rows = canvas.Picture(0);
    std::size_t black = 0;
    for (const std::string& row : rows) black += static_cast<std::size_t>(std::count(row.begin(), row.end(), '#'));
    if (c.given) {
      EXPECT_GE(black, 19u * 19u);
      EXPECT_LE(black, 21u * 21u);
    } else {
      EXPECT_GE(black, 168u * 218u);
    }
    DeleteMetaFile(mf);
  }
}

// A 16-bit metafile becomes a picture once and plays in the context's mapping.
TEST(GdiHandles, AWindowsMetafilePlaysInTheCallersMapping) {
  // A window of 10 x 10 units and a black rectangle over its left half.
  const std::vector<uint8_t> wmf = WmfBuilder()
                                       .Rec(0x020B, {0, 0})
                                       .Rec(0x020C, {10, 10})
                                       .Rec(0x02FC, WmfBuilder::Join({{0}, WmfBuilder::Colour(0, 0, 0), {0}}))
                                       .Rec(0x012D, {0})
                                       .Rec(0x02FA, WmfBuilder::Join({{0, 0, 0}, WmfBuilder::Colour(0, 0, 0)}))
                                       .Rec(0x012D, {1})
                                       .Rec(0x041B, {10, 5, 0, 0})
                                       .Finish(2);
  const HMETAFILE mf = SetMetaFileBitsEx(static_cast<UINT>(wmf.size()), wmf.data());
  ASSERT_NE(mf, 0u);
  BitmapCanvas canvas(8, 4);
  SetMapMode(canvas.dc, MM_ANISOTROPIC);
  SetViewportOrgEx(canvas.dc, 2, 0, nullptr);
  SetViewportExtEx(canvas.dc, 4, 4, nullptr);
  ASSERT_TRUE(PlayMetaFile(canvas.dc, mf));
  EXPECT_EQ(Joined(canvas.Picture(0)), "..##....\n..##....\n..##....\n..##....\n");
  DeleteMetaFile(mf);
  const uint8_t junk[] = {1, 2, 3};
  EXPECT_EQ(SetMetaFileBitsEx(sizeof junk, junk), 0u);
}

}  // namespace
}  // namespace port::gdi::testing
