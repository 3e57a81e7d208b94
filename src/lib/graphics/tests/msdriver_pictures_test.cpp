// qvGfxMsDriver's raster pictures drawn into a memory context's bitmap: a two-colour picture
// paints its black pixels in the fill colour and leaves the rest; its bitmap is made once
// per picture object and survives a scale change; the stretched form fills its size. A
// Windows picture (a BMP file through its filter) plays its metafile into a viewport at the
// position, of its frame's size.
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <vector>

#include "lib/graphics/logo.h"
#include "lib/graphics/mslogo.h"
#include "lib/graphics/tests/msdriver_fixture.h"

namespace {

using D = qvGfxDriver;

constexpr int kSide = 64;
constexpr uint32_t kYellow = 0xFFFF00, kRed = 0xFF0000;

// A driver drawing into a 64 x 64 bitmap filled yellow; its pixels as 0x00RRGGBB.
struct PictureCanvas {
  HDC page = qvCreateRasterDC(300, 9);
  HDC memory = CreateCompatibleDC(page);
  HBITMAP bitmap = CreateBitmap(kSide, kSide, 1, 32, nullptr);
  HGDIOBJ was = SelectObject(memory, bitmap);
  std::unique_ptr<qvGfxMsDriver> driver;
  qvGfxFillAttr red{qvGfxAttr::StyleSolid, 100, Rgb(255, 0, 0), Rgb(255, 255, 255)};

  PictureCanvas() {
    qvUnitSpan::DefaultUnits(qvUnitSpan::UnitInch);
    const HBRUSH yellow = CreateSolidBrush(0x00FFFF);
    const RECT all{0, 0, kSide, kSide};
    FillRect(memory, &all, yellow);
    DeleteObject(yellow);
    driver = std::make_unique<qvGfxMsDriver>(memory, memory);
    driver->Attach(0);
    driver->FillAttr(&red);
  }
  ~PictureCanvas() {
    driver->Detach(0);
    driver.reset();
    SelectObject(memory, was);
    DeleteObject(bitmap);
    DeleteDC(memory);
    DeleteDC(page);
  }
  uint32_t At(int x, int y) const {
    std::vector<uint8_t> bits(4 * kSide * kSide);
    GetBitmapBits(bitmap, static_cast<LONG>(bits.size()), bits.data());
    const uint8_t* p = &bits[4 * (y * kSide + x)];
    return static_cast<uint32_t>(p[2]) << 16 | p[1] << 8 | p[0];
  }
};

// 16 x 8 pixels, the left half black, the right half white.
qvGfxLogo HalfBlack() {
  qvGfxLogo logo(16, 8, In3(kPx), 2);
  for (unsigned y = 0; y < 8; ++y)
    for (unsigned x = 0; x < 16; ++x) logo.SetPixel(x, y, x < 8 ? 0 : 1);
  return logo;
}

TEST(MsDriverPictures, ATwoColourPicturePaintsItsBlackPixelsInTheFillColour) {
  PictureCanvas c;
  const qvGfxLogo logo = HalfBlack();
  c.driver->AbsPosition(PxPt(10, 20));
  c.driver->AbsLogo(logo, D::DrawNormal);
  EXPECT_EQ(c.At(10, 20), kRed) << "the top left corner at the position";
  EXPECT_EQ(c.At(17, 27), kRed);
  EXPECT_EQ(c.At(18, 20), kYellow) << "white pixels leave the background";
  EXPECT_EQ(c.At(9, 20), kYellow);
  EXPECT_EQ(c.At(10, 28), kYellow) << "8 rows";
}

TEST(MsDriverPictures, ThePictureIsMadeOnceAndKeptAcrossAScaleChange) {
  PictureCanvas c;
  qvGfxLogo logo = HalfBlack();
  c.driver->AbsPosition(PxPt(0, 0));
  c.driver->AbsLogo(logo, D::DrawNormal);
  // Pixels changed after the first draw do not reach the cached bitmap.
  for (unsigned y = 0; y < 8; ++y)
    for (unsigned x = 0; x < 16; ++x) logo.SetPixel(x, y, 0);
  c.driver->AbsPosition(PxPt(0, 20));
  c.driver->AbsLogo(logo, D::DrawNormal);
  EXPECT_EQ(c.At(12, 20), kYellow) << "the second draw is the first bitmap";
  c.driver->Fit(2.0, PxPt(0, 0), 0);
  c.driver->FillAttr(&c.red);
  c.driver->AbsPosition(PxPt(0, 20));
  c.driver->AbsLogo(logo, D::DrawNormal);
  EXPECT_EQ(c.At(12, 40), kYellow) << "a raster picture keeps its bitmap at a new scale";
  EXPECT_EQ(c.At(4, 40), kRed);
}

TEST(MsDriverPictures, TheStretchedFormFillsItsSize) {
  PictureCanvas c;
  const qvGfxLogo logo = HalfBlack();
  c.driver->AbsPosition(PxPt(4, 4));
  c.driver->AbsLogo(logo, In3(32 * kPx), In3(16 * kPx), D::DrawNormal);
  EXPECT_EQ(c.At(4, 4), kRed);
  EXPECT_EQ(c.At(19, 19), kRed) << "the black half is 16 pixels wide and high";
  EXPECT_EQ(c.At(20, 4), kYellow);
  EXPECT_EQ(c.At(4, 20), kYellow);
}

// A 24-bit BMP file of 8 x 4 grey pixels in a directory of its own.
struct BmpFile {
  std::string dir;
  std::string path;
  BmpFile() {
    char tmpl[] = "/tmp/qv-msdriver-XXXXXX";
    dir = mkdtemp(tmpl) != nullptr ? tmpl : "/tmp";
    path = dir + "/grey.bmp";
    std::vector<uint8_t> b(54 + 4 * 24, 0x80);
    auto put = [&b](std::size_t at, uint32_t v, int n) {
      for (int i = 0; i < n; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
    };
    b[0] = 'B', b[1] = 'M';
    put(2, static_cast<uint32_t>(b.size()), 4), put(6, 0, 4), put(10, 54, 4), put(14, 40, 4), put(18, 8, 4);
    put(22, 4, 4), put(26, 1, 2), put(28, 24, 2), put(30, 0, 4), put(34, 96, 4), put(38, 2835, 4), put(42, 2835, 4);
    put(46, 0, 4), put(50, 0, 4);
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f != nullptr) std::fwrite(b.data(), 1, b.size(), f), std::fclose(f);
  }
  ~BmpFile() {
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
};

TEST(MsDriverPictures, AWindowsPictureAtSizeZeroPlaysIntoItsFrameAtThePosition) {
  BmpFile bmp;
  MsRecording r;
  std::unique_ptr<qvGfxLogo> logo(r.driver->LoadLogo(qvFileId(qvString(bmp.path.c_str())), In3(kPx), nullptr));
  ASSERT_NE(logo, nullptr);
  ASSERT_EQ(logo->Type(), qvGfxType::kMsLogo);
  const auto& ms = static_cast<const qvGfxMsLogo&>(*logo);
  r.Mark();
  r.driver->AbsPosition(PxPt(30, 40));
  r.driver->AbsLogo(*logo, D::DrawNormal);
  const std::vector<std::string> got =
      EmfLines(r.Finish(), {"SAVEDC", "SETSTRETCHBLTMODE", "SETMAPMODE", "SETWINDOWORGEX", "SETWINDOWEXTEX",
                            "SETVIEWPORTORGEX", "SETVIEWPORTEXTEX", "RESTOREDC"});
  const std::string frame = std::to_string(ms.MetaW()) + " " + std::to_string(ms.MetaH());
  ASSERT_GE(got.size(), 8u) << Lines(got);
  EXPECT_EQ(Lines({got.begin(), got.begin() + 7}),
            "SAVEDC\nSETSTRETCHBLTMODE 3\nSETMAPMODE 8\nSETWINDOWORGEX " + std::to_string(ms.MetaX()) + " " +
                std::to_string(ms.MetaY()) + "\nSETWINDOWEXTEX " + frame + "\nSETVIEWPORTORGEX 30 40\nSETVIEWPORTEXTEX " +
                frame + "\n");
  EXPECT_EQ(got.back(), "RESTOREDC -1");
}

}  // namespace
