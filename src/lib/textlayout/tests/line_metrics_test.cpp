// Line metrics: merging, finishing, the baseline position and the line's advance.
#include <gtest/gtest.h>

#include "lib/textlayout/line_metrics.h"
#include "lib/textlayout/tests/layout_fixture.h"

namespace {

qvTextLineMetrics Metrics(double ascent, double descent, double spacing, double baseline) {
  qvTextLineMetrics m;
  m.ascent = Pt(ascent), m.descent = Pt(descent), m.fontSpacing = Pt(ascent + descent);
  m.spacing = Pt(spacing), m.baseline = Pt(baseline);
  return m;
}

TEST(LineMetrics, BaselineOffsetAndHeight) {
  struct Case {
    double spacing, baseline, before, after;
    double offset, height;
  } cases[] = {
      {20, 0, 0, 0, 17, 20},  // spacing over a 12 + 3-point font
      {20, 0, 5, 2, 22, 27},  //
      {10, 8, 0, 0, 8, 10},   // fixed baseline under a smaller spacing
      {10, 0, 4, 0, 16, 14},  // ascent below the space before
      {0, 0, 0, 0, 12, 15},   // no spacing: the font's
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    qvTextLineMetrics m = Metrics(12, 3, cases[i].spacing, cases[i].baseline);
    m.spaceBefore = Pt(cases[i].before), m.spaceAfter = Pt(cases[i].after);
    m.Finish();
    EXPECT_EQ(m.BaselineOffset(), Pt(cases[i].offset)) << i;
    EXPECT_EQ(m.Height(), Pt(cases[i].height)) << i;
  }
}

TEST(LineMetrics, MergeTakesTheLargerAcrossUnits) {
  qvTextLineMetrics a = Metrics(12, 3, 0, 0), b;
  b.ascent = In(0.25);  // 18 pt
  b.descent = Pt(1);
  b.spacing = Pt(14);
  a.Merge(b);
  EXPECT_EQ(a.ascent, Pt(18));
  EXPECT_EQ(a.descent, Pt(3));
  EXPECT_EQ(a.spacing, Pt(14));
  EXPECT_EQ(a.ObjectFlag(), 0);
}

// An enforcing object's flag, merged in, drops spacing and baseline: the line advances by
// its font spacing.
TEST(LineMetrics, ObjectFlagDropsSpacingAndBaseline) {
  qvTextLineMetrics a = Metrics(12, 3, 20, 8), object;
  object.ascent = Pt(30);
  object.SetObjectFlag();
  a.Merge(object);
  a.Finish();
  EXPECT_EQ(a.spacing.Value(), 0);
  EXPECT_EQ(a.baseline.Value(), 0);
  EXPECT_EQ(a.Height(), Pt(33));
  EXPECT_EQ(a.textHeight, Pt(33));
}

TEST(LineMetrics, ClearKeepsParagraphSpaceAndFlag) {
  qvTextLineMetrics m = Metrics(12, 3, 20, 8);
  m.spaceBefore = Pt(6);
  m.SetObjectFlag();
  m.Clear();
  EXPECT_EQ(m, qvTextLineMetrics());
  EXPECT_EQ(m.spaceBefore, Pt(6));
  EXPECT_EQ(m.ObjectFlag(), 1);
  EXPECT_EQ(m.ascent.Units(), qvUnitSpan::UnitPoint);
}

}  // namespace
