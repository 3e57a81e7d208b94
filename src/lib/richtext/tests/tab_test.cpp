// Tab stops: the next, previous and n-th stop, setting and clearing, the uniform interval,
// comparison across units and the archive record.
#include <gtest/gtest.h>

#include "lib/graphics/testing/record_stream.h"
#include "lib/richtext/tab.h"

namespace {

// The count is in thousandths of a point whatever the unit, 72000 to the inch, so Inch(0.5) holds
// 36000.
qvUnitSpan Inch(double v) { return qvUnitSpan(qvUnitSpan::UnitInch, static_cast<int32_t>(v * 72000)); }

double InchesOf(const qvTextTab& t) { return t.TabStop().ValueAsUnit(qvUnitSpan::UnitInch) / 72000.0; }

enum Op { kNext, kPrev, kNth };

struct TabCase {
  const char* what;
  std::vector<double> stops;
  int noUniform;
  Op op;
  // Inches for kNext and kPrev; for kNth the number of the stop, counted from 1.
  double at;
  // In inches, with 0 where there is no such stop: the zeroth, or the next one after the last when
  // the uniform interval is off.
  double expected;
};

TEST(TabList, NextPrevAndNthStops) {
  // The half-inch grid takes over only behind the last stop that was set: with 1 and 3, next of 0
  // is 1 and not 0.5, but next of 3 is 3.5. Numbering runs on into the grid, so the third stop is
  // 3.5 and the fourth 4.
  const TabCase cases[] = {
      {"new list, next of 0", {}, 0, kNext, 0, 0.5},
      {"new list, next of 0.5", {}, 0, kNext, 0.5, 1},
      {"new list, next of 0.7", {}, 0, kNext, 0.7, 1},
      {"new list, prev of 1", {}, 0, kPrev, 1, 0.5},
      {"new list, prev of 0.7", {}, 0, kPrev, 0.7, 0.5},
      {"new list, prev of 0", {}, 0, kPrev, 0, 0},
      {"1 and 3, next of 0", {1, 3}, 0, kNext, 0, 1},
      {"1 and 3, next of 1", {1, 3}, 0, kNext, 1, 3},
      {"1 and 3, next of 3", {1, 3}, 0, kNext, 3, 3.5},
      {"1 and 3, third", {1, 3}, 0, kNth, 3, 3.5},
      {"1 and 3, fourth", {1, 3}, 0, kNth, 4, 4},
      {"1 and 3, prev of 3", {1, 3}, 0, kPrev, 3, 1},
      {"1 and 3, prev of 4", {1, 3}, 0, kPrev, 4, 3.5},
      {"1 and 3, prev of 3.2", {1, 3}, 0, kPrev, 3.2, 3},
      {"no uniform, next after the last", {1, 3}, 1, kNext, 3.5, 0},
      {"no uniform, prev after the last", {1, 3}, 1, kPrev, 5, 3},
      {"zeroth", {1, 3}, 0, kNth, 0, 0},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    const TabCase& c = cases[i];
    qvTextTabList list;
    for (double s : c.stops) list.Set(qvTextTab(Inch(s), qvTextTab::Left));
    if (c.noUniform) list.NoUniform(1);
    const qvTextTab& t = c.op == kNext   ? list.Next(Inch(c.at))
                         : c.op == kPrev ? list.Prev(Inch(c.at))
                                         : list[static_cast<unsigned>(c.at)];
    // One count is about 0.000014 inch, so the tolerance lets only the exact count pass.
    EXPECT_NEAR(InchesOf(t), c.expected, 1e-9) << "case " << i << ": " << c.what;
  }
}

TEST(TabList, SetReplacesAtAPositionAndUniformKeepsAPositiveInterval) {
  qvTextTabList list;
  list.Set(qvTextTab(Inch(1), qvTextTab::Left));
  list.Set(qvTextTab(Inch(1), qvTextTab::Right));
  EXPECT_EQ(list.Size(), 1u);
  EXPECT_EQ(list[1].TabType(), qvTextTab::Right);
  // An interval of zero is not taken; the half inch of a new list stays in force.
  list.Uniform(qvTextTab(Inch(0), qvTextTab::Left));
  EXPECT_NEAR(InchesOf(list.Uniform()), 0.5, 1e-9);
  // Clearing goes by position alone: the stop held here is Right, the one passed is Center.
  list.Clear(qvTextTab(Inch(1), qvTextTab::Center));
  EXPECT_EQ(list.Size(), 0u);
}

TEST(TabList, UnitsDoNotMatterAndTheRecordReadsBackEqual) {
  qvTextTabList inches, points;
  inches.Set(qvTextTab(Inch(1), qvTextTab::Decimal));
  // 72000 thousandths of a point are 72 points, the same place as Inch(1).
  points.Set(qvTextTab(qvUnitSpan(qvUnitSpan::UnitPoint, 72000), qvTextTab::Decimal));
  EXPECT_TRUE(inches == points);
  inches.Set(qvTextTab(Inch(2), qvTextTab::Center));
  inches.Uniform(qvTextTab(Inch(0.25), qvTextTab::Left));
  const std::string bytes = GfxRecord(inches, 1);
  // The id is stored low byte first, so the second byte is its high half.
  EXPECT_EQ(static_cast<unsigned char>(bytes[1]), 0x4A) << "the type id leads the record";
  qvTextTabList back;
  GfxReadRecord(back, GfxRecord(inches, 0));
  EXPECT_TRUE(back == inches);
  EXPECT_FALSE(back == points);
}

}  // namespace
