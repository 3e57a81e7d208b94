// Bar and text placement by text code, with the bar height 0.5 in, the text 0.1 in high
// and 1 in wide on a 2 in symbol, and the narrow space 0.01 in (36,000, 7,200, 72,000,
// 144,000 and 720 units).
#include <gtest/gtest.h>

#include "lib/textlayout/bc_elements.h"
#include "lib/textlayout/bc_layout.h"

namespace {

constexpr int32_t kH = 36000, kTH = 7200, kTW = 72000, kW = 144000, kG = 720;

TEST(BarLayout, TopsBottomsAndHeightsByTextCode) {
  struct Case {
    int code;
    int32_t top, bottom, textBarTop, textBarBottom, height, textTop;
  };
  const Case cases[] = {
      // 18: every bar 0 to 0.5 in, text top 0.5 in, height 0.6 in.
      {18, 0, kH, 0, kH, kH + kTH, kH},
      // 16: bars under the text 0 to 0.5 in, the others to 0.6 in.
      {16, 0, kH + kTH, 0, kH, kH + kTH, kH},
      {17, 0, kH + kTH / 2, 0, kH, kH + kTH, kH},
      {19, 0, kH, 0, kH, kH + kTH + kTH / 2, kH + kTH / 2},
      // 34: every bar 0.11 to 0.61 in, text top 0, height 0.61 in.
      {34, 7920, 43920, 7920, 43920, 43920, 0},
      {32, 0, 43920, 7920, 43920, 43920, 0},
      {33, kTH / 2, 43920, 7920, 43920, 43920, 0},
      // 35: every bar from 1.5 TH down to H + 1.5 TH.
      {35, 10800, 46800, 10800, 46800, 46800, 0},
      // No text, text at the origin, and an unknown code: every bar 0 to H.
      {0, 0, kH, 0, kH, kH, 0},
      {1, 0, kH, 0, kH, kH, 0},
      {20, 0, kH, 0, kH, kH, 0},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    const qvbc::BarLayout l = qvbc::LayoutBars(c.code, kH, kTW, kTH, kW, kG);
    EXPECT_EQ(l.top, c.top) << "case " << i;
    EXPECT_EQ(l.bottom, c.bottom) << "case " << i;
    EXPECT_EQ(l.textBarTop, c.textBarTop) << "case " << i;
    EXPECT_EQ(l.textBarBottom, c.textBarBottom) << "case " << i;
    EXPECT_EQ(l.height, c.height) << "case " << i;
    EXPECT_EQ(l.textTop, c.textTop) << "case " << i;
  }
}

TEST(BarLayout, ABarTouchingTheTextEdgeMeetsIt) {
  const qvbc::BarLayout l = qvbc::LayoutBars(16, kH, kTW, kTH, kW, kG);
  ASSERT_EQ(l.textLeft, 36000);
  ASSERT_EQ(l.textRight, 108000);
  struct Case {
    int32_t x, w;
    bool meets;
  };
  const Case cases[] = {
      {35000, 1000, true},   // right edge on the text's left edge
      {34999, 1000, false},  // one unit short
      {108000, 720, true},   // left edge on the text's right edge
      {108001, 720, false},  {50000, 720, true},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(l.MeetsText(cases[i].x, cases[i].w), cases[i].meets) << "case " << i;
}

TEST(BarLayout, PostalShortBarsStandOnTheTallBarsBaseline) {
  // Bar heights 0.05 and 0.123333 in: a short bar runs from 0.073333 to 0.123333 in.
  const int32_t tall = qvbc::InchUnits(0.123333), shortBar = qvbc::InchUnits(0.05);
  ASSERT_EQ(tall, 8880);
  ASSERT_EQ(shortBar, 3600);
  EXPECT_EQ(qvbc::PostalBarTop(tall, shortBar), qvbc::InchUnits(0.073333));
  EXPECT_EQ(qvbc::PostalBarTop(tall, tall), 0);
}

}  // namespace
