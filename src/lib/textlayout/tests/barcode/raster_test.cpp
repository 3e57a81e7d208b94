// Barcodes drawn through the Windows graphic environment on a 300-dpi page raster, written
// as PNG and decoded by ImageMagick: with
// the text below and the bars over it stopping at the bar height (text code 16), the
// bars in black without a fill attribute and in the fill's colour with one.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "lib/graphics/attr.h"
#include "lib/graphics/msenv.h"
#include "lib/graphics/testing/picture_files.h"
#include "lib/graphics/testing/recording_driver.h"
#include "lib/textlayout/tests/barcode/base_fixture.h"
#include "lib/textlayout/tests/line_fixture.h"

namespace {

using namespace barcode_base_test;

constexpr int32_t kDpi = 300, kMargin = 18000;  // the symbol 0.25 in from the page's corner

int Px(int32_t units) { return static_cast<int>((kMargin + units) * int64_t{kDpi} / 72000); }

struct Bar {
  int32_t left, right, bottom;
};

// The bars as a recording driver receives them, in 1/72,000 in from the symbol's origin.
std::vector<Bar> RecordedBars(qvBarcode& b, std::size_t count) {
  qvGfxRecordingDriver driver(2550, 3300, kDpi);
  qvGfxRecordingEnv env(&driver);
  b.GfxDraw(env);
  std::vector<Bar> bars;
  for (const std::string& l : driver.Log()) {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    if (bars.size() < count && std::sscanf(l.c_str(), "fill %d,%d %d,%d", &left, &top, &right, &bottom) == 4)
      bars.push_back({left, right, bottom});
  }
  return bars;
}

// The page of a Letter raster with the barcode drawn at the margin.
class Page {
 public:
  explicit Page(qvBarcode& b) {
    const HDC raster = qvCreateRasterDC(kDpi, 1);
    {
      qvGfxMsEnv env(raster, 0, 0);
      qvGfxDriver* driver = env.DriverAttach();
      driver->PushOffset(0, qvCoordPair(Inch(kMargin), Inch(kMargin)));
      b.GfxDraw(env);
      driver->PopOffset();
      env.DriverDetach();
    }
    const std::string png = dir_.Path("page.png");
    EXPECT_TRUE(qvWriteRasterPng(raster, png.c_str()));
      picture_ = GfxImageMagickDecode(png);
    EXPECT_EQ(picture_.width, 8 * kDpi + kDpi / 2);
  }
  // 0xRRGGBB; 0x1000000 outside the page.
  uint32_t Pixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= picture_.width || y >= picture_.height) return 0x1000000u;
    const uint8_t* p = picture_.At(x, y);
    return uint32_t{p[0]} << 16 | uint32_t{p[1]} << 8 | p[2];
  }

 private:
  GfxTempDir dir_;
  GfxRgbPicture picture_;
};

// "1234567" under bars of 0.05 and 0.1 in with spaces of 0.05 in, so that bars stand
// both under the text and beside it.
struct WideBarcode {
  WideBarcode() : b(0, qvBarcode::TextBelowFull) {
    b.BarWidth(0, Inch(3600));
    b.BarWidth(1, Inch(7200));
    b.BarSpace(0, Inch(3600));
    b.FontMapper(&sans.mapper);
    Fill(*b.Field(), u"1234567", sans.attr);
  }
  SansFont sans;
  DigitCode b;
};

TEST(BarcodeRaster, BarsOverTheTextStopAtTheBarHeight) {
  WideBarcode w;
  const std::vector<Bar> bars = RecordedBars(w.b, 7);
  ASSERT_EQ(bars.size(), 7u);
  const int32_t TH = w.b.TextHeight().ValueAsUnit(qvUnitSpan::UnitInch);
  const int32_t TW = w.b.TextWidth().ValueAsUnit(qvUnitSpan::UnitInch);
  const int32_t W = w.b.Width().ValueAsUnit(qvUnitSpan::UnitInch);
  const int32_t textLeft = (W - TW) / 2, textRight = textLeft + TW;
  const Page page(w.b);
  int underText = 0, beside = 0;
  for (std::size_t k = 0; k < bars.size(); ++k) {
    const Bar& bar = bars[k];
    const bool atText = !(bar.left > textRight || bar.right < textLeft);
    const int x = Px((bar.left + bar.right) / 2);
    EXPECT_EQ(bar.bottom, atText ? kBarHeight : kBarHeight + TH) << "bar " << k;
    EXPECT_EQ(page.Pixel(x, Px(0) + 2), 0x000000u) << "bar " << k;
    EXPECT_EQ(page.Pixel(x, Px(kBarHeight) - 2), 0x000000u) << "bar " << k;
    if (atText) {
      // The line's top above the digits' ink: white below the bar's foot.
      ++underText;
      EXPECT_EQ(page.Pixel(x, Px(kBarHeight) + 2), 0xFFFFFFu) << "bar " << k;
    } else {
      ++beside;
      EXPECT_EQ(page.Pixel(x, Px(kBarHeight + TH) - 2), 0x000000u) << "bar " << k;
      EXPECT_EQ(page.Pixel(x, Px(kBarHeight + TH) + 2), 0xFFFFFFu) << "bar " << k;
    }
  }
  EXPECT_GT(underText, 0);
  EXPECT_GT(beside, 0);
  // The digits are drawn under the bars, inside the text's box.
  int ink = 0;
  for (int y = Px(kBarHeight); y < Px(kBarHeight + TH); ++y)
    for (int x = Px(textLeft); x < Px(textRight); ++x) ink += page.Pixel(x, y) == 0x000000u;
  EXPECT_GT(ink, 100);
}

TEST(BarcodeRaster, BarsInBlackOrInTheFillColour) {
  struct Case {
    bool red;
    uint32_t expected;
  };
  const Case cases[] = {{false, 0x000000u}, {true, 0xFF0000u}};
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    WideBarcode w;
    w.b.Text(qvBarcode::TextNone);
    if (cases[i].red) {
      qvGfxFillAttr red;
      red.Colour(qvGfxColour(255, 0, 0, 255));
      red.ColourBg(qvGfxColour(255, 0, 0, 255));
      w.b.FillAttr(red);
    }
    const std::vector<Bar> bars = RecordedBars(w.b, 7);
    ASSERT_EQ(bars.size(), 7u) << "case " << i;
    const Page page(w.b);
    for (std::size_t k = 0; k < bars.size(); ++k) {
      EXPECT_EQ(page.Pixel(Px((bars[k].left + bars[k].right) / 2), Px(kBarHeight / 2)), cases[i].expected)
          << "case " << i << " bar " << k;
      // The space after each bar stays white.
      EXPECT_EQ(page.Pixel(Px(bars[k].right + 1800), Px(kBarHeight / 2)), 0xFFFFFFu) << "case " << i << " bar " << k;
    }
    }
}

}  // namespace
