// The element drawers on a recording driver: bars and text by text code, a bar touching
// the text's edge, measuring passes, postal bars, the EAN/UPC drawers' bars, marks and
// digit groups.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "lib/graphics/testing/recording_driver.h"
#include "lib/textlayout/tests/barcode/base_fixture.h"
#include "lib/textlayout/tests/line_fixture.h"

namespace {

using namespace barcode_base_test;

struct FilledRect {
  int32_t left, top, right, bottom;
};

// The rectangles filled and the texts drawn, in 1/72,000 in. The bars come first; each
// text drawn fills its background before its characters.
struct Drawn {
  std::vector<FilledRect> fills;
  std::vector<std::pair<std::string, int32_t>> texts;  // text and its y
  // The characters of each label drawn (a label fills its background first; the bars'
  // fills before the first text make no group).
  std::vector<std::string> groups;
  std::vector<int32_t> groupY;  // the first character's y of each label
};

Drawn Parse(const std::vector<std::string>& log) {
  Drawn d;
  for (const std::string& l : log) {
    FilledRect f{};
    if (std::sscanf(l.c_str(), "fill %d,%d %d,%d", &f.left, &f.top, &f.right, &f.bottom) == 4) {
      d.fills.push_back(f);
      if (!d.groups.empty() && d.groups.back().empty()) continue;
      d.groups.emplace_back();
      d.groupY.push_back(0);
    }
    const std::size_t at = l.rfind(" at ");
    int32_t x = 0, y = 0;
    if (l.rfind("text \"", 0) == 0 && at != std::string::npos && std::sscanf(l.c_str() + at, " at %d,%d", &x, &y) == 2)
    {
      d.texts.push_back({l.substr(6, l.find('"', 6) - 6), y});
      if (d.groups.empty()) d.groups.emplace_back(), d.groupY.push_back(0);
      if (d.groups.back().empty()) d.groupY.back() = y;
      d.groups.back() += d.texts.back().first;
    }
  }
  return d;
}

// A digit barcode in 12-point Liberation Sans.
struct SansBarcode {
  explicit SansBarcode(qvBarcode::TextCode code, const std::u16string& data = u"1234567") : b(0, code) {
    b.FontMapper(&sans.mapper);
    Fill(*b.Field(), data, sans.attr);
  }
  SansFont sans;
  DigitCode b;
};

struct Recorder {
  Recorder() : driver(2550, 3300, 300), env(&driver) {}
  qvGfxRecordingDriver driver;
  qvGfxRecordingEnv env;
};

// Bars and text by text code. Every bar of a code that keeps the text off the bars runs
// the same length; under 16 the bars under the text stop at the bar height and the others
// run down to the text's foot.
TEST(BarcodeDrawers, BarsAndTextByTextCode) {
  const int32_t H = kBarHeight;
  const qvBarcode::TextCode codes[] = {qvBarcode::TextBelow, qvBarcode::TextBelowFull, qvBarcode::TextAbove,
                                       qvBarcode::TextAboveGap, qvBarcode::TextNone, qvBarcode::TextAtOrigin};
  for (std::size_t i = 0; i < std::size(codes); ++i) {
    SansBarcode s(codes[i]);
    Recorder r;
    s.b.GfxDraw(r.env);
    const Drawn d = Parse(r.driver.Take());
    const int32_t TH = s.b.TextHeight().ValueAsUnit(qvUnitSpan::UnitInch);
    const int32_t TW = s.b.TextWidth().ValueAsUnit(qvUnitSpan::UnitInch);
    const int32_t W = s.b.Width().ValueAsUnit(qvUnitSpan::UnitInch);
    ASSERT_GT(TH, 0) << "case " << i;
    ASSERT_EQ(d.fills.size(), codes[i] == qvBarcode::TextNone ? 7u : 8u) << "case " << i;
    const int32_t textLeft = (W - TW) / 2, textRight = textLeft + TW;
    int32_t height = H;
    for (std::size_t k = 0; k < 7; ++k) {
      const FilledRect& f = d.fills[k];
      const bool atText = !(f.left > textRight || f.right < textLeft);
      int32_t top = 0, bottom = H;
      switch (codes[i]) {
        case qvBarcode::TextBelow: height = H + TH; break;
        case qvBarcode::TextBelowFull: bottom = atText ? H : H + TH, height = H + TH; break;
        case qvBarcode::TextAbove: top = TH + kNarrow, bottom = H + TH + kNarrow, height = bottom; break;
        case qvBarcode::TextAboveGap: top = TH + TH / 2, bottom = H + TH + TH / 2, height = bottom; break;
        default: break;
      }
      EXPECT_EQ(f.top, top) << "case " << i << " bar " << k;
      EXPECT_EQ(f.bottom, bottom) << "case " << i << " bar " << k;
    }
    EXPECT_EQ(s.b.Height().ValueAsUnit(qvUnitSpan::UnitInch), height) << "case " << i;
    // The text: none without a text code; below the bars, above them, or over the origin.
    if (codes[i] == qvBarcode::TextNone) {
      EXPECT_TRUE(d.texts.empty()) << "case " << i;
      continue;
    }
    ASSERT_FALSE(d.texts.empty()) << "case " << i;
    std::string shown;
    for (const auto& t : d.texts) shown += t.first;
    EXPECT_EQ(shown, "1234567") << "case " << i;
    const int32_t y = d.texts[0].second;
    if (codes[i] == qvBarcode::TextBelow || codes[i] == qvBarcode::TextBelowFull) {
      EXPECT_GT(y, H) << "case " << i;
      EXPECT_LE(y, H + TH) << "case " << i;
    } else {
      EXPECT_GT(y, 0) << "case " << i;
      EXPECT_LE(y, TH) << "case " << i;
    }
  }
}

// Code 16: a bar whose right edge lies on the text's left edge meets the text and stops
// at the bar height; one unit further left it runs down to the text's foot.
TEST(BarcodeDrawers, ABarTouchingTheTextEdgeMeetsIt) {
  SansBarcode s(qvBarcode::TextBelowFull);
  s.b.TextDisplay();
  const int32_t TW = s.b.TextWidth().ValueAsUnit(qvUnitSpan::UnitInch);
  const int32_t TH = s.b.TextHeight().ValueAsUnit(qvUnitSpan::UnitInch);
  struct Case {
    int32_t symbolWidth;  // the text's left edge at (W - TW) / 2
    int32_t bottom;
  };
  const Case cases[] = {{TW + 2 * kWide, kBarHeight}, {TW + 2 * kWide + 2, kBarHeight + TH}};
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    Recorder r;
    {
      qvBcDrawWidth drawer(&s.b, &r.env, Inch(cases[i].symbolWidth));
      drawer.DrawBar(1);  // 0 to kWide
    }
    const Drawn d = Parse(r.driver.Take());
    ASSERT_EQ(d.fills.size(), 1u) << "case " << i;
    EXPECT_EQ(d.fills[0].right, kWide) << "case " << i;
    EXPECT_EQ(d.fills[0].bottom, cases[i].bottom) << "case " << i;
  }
}

// A measuring pass attaches no driver, fills nothing and gives the size a drawing pass
// gives; the drawing pass attaches once and leaves the driver's fill as it found it.
TEST(BarcodeDrawers, MeasuringPassAttachesNothingAndMeasuresTheSame) {
  SansBarcode s(qvBarcode::TextBelowFull);
  Recorder r;
  const qvGfxFillAttr* before = r.driver.FillAttr();
  const qvUnitSpan w = s.b.Width(), h = s.b.Height();
  EXPECT_EQ(r.driver.Attaches(), 0);
  qvCoordPair measured, drawn;
  s.b.Draw(nullptr, w, &measured);
  EXPECT_EQ(r.driver.Attaches(), 0);
  EXPECT_TRUE(r.driver.Log().empty());
  s.b.Draw(&r.env, w, &drawn);
  EXPECT_EQ(r.driver.Attaches(), 1);
  EXPECT_EQ(r.driver.Detaches(), 1);
  EXPECT_EQ(r.env.AttachCount(), 0);
  EXPECT_EQ(r.driver.FillAttr(), before);
  EXPECT_EQ(measured.X(), drawn.X());
  EXPECT_EQ(measured.Y(), drawn.Y());
  EXPECT_EQ(drawn.X(), w);
  EXPECT_EQ(drawn.Y(), h);
  EXPECT_EQ(Parse(r.driver.Log()).fills.size(), 7u + 1u);  // the bars and the text's background
}

// Postal bars of 0.05 and 0.123333 in stand on one baseline: a short bar runs from
// 0.073333 in (5,280 units) to 0.123333 in; the height reported is BarHeight(1).
TEST(BarcodeDrawers, PostalBarsStandOnTheTallBarsFoot) {
  PostalCode p;
  AppendData(p, u"12345");
  Recorder r;
  p.GfxDraw(r.env);
  const Drawn d = Parse(r.driver.Take());
  // Frame bar, 5 digits and the check digit of 5 bars each, frame bar.
  ASSERT_EQ(d.fills.size(), 32u);
  int shortBars = 0;
  for (std::size_t k = 0; k < d.fills.size(); ++k) {
    const FilledRect& f = d.fills[k];
    EXPECT_EQ(f.bottom, 8880) << "bar " << k;
    EXPECT_TRUE(f.top == 0 || f.top == 5280) << "bar " << k << " top " << f.top;
    EXPECT_EQ(f.right - f.left, 1440) << "bar " << k;
    EXPECT_EQ(f.left, static_cast<int32_t>(k) * (1440 + 2160)) << "bar " << k;
    shortBars += f.top == 5280;
  }
  EXPECT_EQ(shortBars, 18);  // three short bars to each of the six digits
  EXPECT_EQ(p.Height().Value(), 8880);
  EXPECT_EQ(p.Width().Value(), 32 * 1440 + 31 * 2160);
}

// EAN drawers: bars down to the bottom given, the marks at the advance, the height the
// lowest bar plus a share of the guard height, and the digit groups raised by G / 2 for
// EAN-13's first digit.
TEST(BarcodeDrawers, EanBarsMarksHeightsAndDigitGroups) {
  const int32_t G = 40000;
  struct Case {
    int kind;  // 13, 8, 12 (UPC-A)
    int32_t height;
    std::vector<std::string> groups;
  };
  const Case cases[] = {
      {13, G + G / 2, {"4", "006381", "333931"}},
      {8, G + G / 10, {"9638", "5074"}},
      {12, G + G / 10, {"0", "36000", "29145", "2"}},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const std::u16string data = cases[i].kind == 13 ? u"4006381333931" : cases[i].kind == 8 ? u"96385074" : u"036000291452";
    SansBarcode s(qvBarcode::TextBelow, data);
    Recorder r;
    std::unique_ptr<qvBcDrawWidthEan> drawer;
    if (cases[i].kind == 13) drawer = std::make_unique<qvBcDrawWidthEan>(&s.b, &r.env, Inch(100000), Inch(G));
    if (cases[i].kind == 8) drawer = std::make_unique<qvBcDrawWidthEan8>(&s.b, &r.env, Inch(100000), Inch(G));
    if (cases[i].kind == 12) drawer = std::make_unique<qvBcDrawWidthUpc>(&s.b, &r.env, Inch(100000), Inch(G));
    drawer->Draw({{qvbc::Element::kGuardBar, 0},
                  {qvbc::Element::kMark, 1},
                  {qvbc::Element::kSpace, 1},
                  {qvbc::Element::kMark, 2},
                  {qvbc::Element::kBar, 1},
                  {qvbc::Element::kMark, 3},
                  {qvbc::Element::kSpace, 0},
                  {qvbc::Element::kMark, 4},
                  {qvbc::Element::kMark, 5}},
                 Inch(kBarHeight));
    EXPECT_EQ(drawer->MarkAt(1).Value(), kNarrow) << "case " << i;
    EXPECT_EQ(drawer->MarkAt(2).Value(), kNarrow + kWide) << "case " << i;
    EXPECT_EQ(drawer->MarkAt(3).Value(), kNarrow + 2 * kWide) << "case " << i;
    EXPECT_EQ(drawer->MarkAt(4).Value(), 2 * kNarrow + 2 * kWide) << "case " << i;
    EXPECT_EQ(drawer->Width().Value(), 2 * kNarrow + 2 * kWide) << "case " << i;
    EXPECT_EQ(drawer->Height().Value(), cases[i].height) << "case " << i;
    drawer->DrawDigits(*s.b.TextField(), nullptr);
    drawer.reset();
    const Drawn d = Parse(r.driver.Take());
    ASSERT_EQ(d.fills.size(), 2u + cases[i].groups.size()) << "case " << i;
    EXPECT_EQ(d.fills[0].bottom, G) << "case " << i;
    EXPECT_EQ(d.fills[1].bottom, kBarHeight) << "case " << i;
    EXPECT_EQ(d.groups, cases[i].groups) << "case " << i;
    // Groups after the first stand on one line; EAN-13's first digit G / 2 higher.
    ASSERT_EQ(d.groupY.size(), cases[i].groups.size()) << "case " << i;
    for (std::size_t k = 2; k < d.groupY.size(); ++k) EXPECT_EQ(d.groupY[k], d.groupY[1]) << "case " << i;
    EXPECT_EQ(d.groupY[1] - d.groupY[0], cases[i].kind == 13 ? G / 2 : 0) << "case " << i;
  }
}

// A copy, a clone and an embedded copy of a barcode with its text draw what it draws.
TEST(BarcodeDrawers, CopiesDrawLikeTheOriginal) {
  SansBarcode s(qvBarcode::TextBelowFull);
  const auto drawing = [](qvBarcode& b) {
    Recorder r;
    b.GfxDraw(r.env);
    return r.driver.Take();
  };
  const std::vector<std::string> original = drawing(s.b);
  ASSERT_EQ(Parse(original).groups, (std::vector<std::string>{"1234567"}));
  DigitCode copy(s.b);
  EXPECT_EQ(drawing(copy), original);
  std::unique_ptr<qvBarcode> clone(s.b.Clone());
  EXPECT_EQ(drawing(*clone), original);
  qvBcEmbed anchor(s.b);
  EXPECT_EQ(drawing(*anchor.Barcode()), original);
}

}  // namespace
