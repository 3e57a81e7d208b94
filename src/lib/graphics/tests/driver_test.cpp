// The abstract driver on the recording driver: the pixels relative drawing reaches, the
// stacks, conversions, fitting, rotation and the default curves.
#include <gtest/gtest.h>

#include "lib/graphics/tests/graphics_fixture.h"
#include "lib/platform/fileid.h"
#include "lib/graphics/testing/recording_driver.h"

namespace {

// A page of 8.5 x 11 inches at 300 pixels to the inch.
struct DriverFixture : ::testing::Test {
  // At 72000 units to the inch one pixel is 240 units, a figure that the expected values below
  // rest on.
  qvGfxRecordingDriver d{2550, 3300, 300};
  // The default unit is static, so each test sets it again and does not depend on the order in
  // which tests run.
  void SetUp() override { qvUnitSpan::DefaultUnits(qvUnitSpan::UnitInch); }
};

TEST_F(DriverFixture, RelativeLinesAndFillsLandOverTheOffsets) {
  d.PushOffset(0, Pt3(72000, 0));
  // A first argument of 1 adds to the offset below it, so drawing now starts at 72000,36000, which
  // is pixel 300,150.
  d.PushOffset(1, Pt3(0, 36000));
  d.RelLine(Pt3(0, 0), Pt3(72000, 0), qvGfxDriver::DrawNormal);
  d.RelFillRect(Rect3(0, 0, 7200, 7200), qvGfxDriver::DrawAlternate);
  // The relative position is turned into an absolute one as it is set: 72000 + 100 and 36000 +
  // 100. The text must not add the offsets a second time.
  d.RelPosition(Pt3(100, 100));
  d.RelText(qvString(u"abc"), qvGfxDriver::DrawNormal);
  EXPECT_EQ(d.Take(), (std::vector<std::string>{
                          "line 72000,36000 144000,36000 = 300,150 600,150 mode 0",
                          "fill 72000,36000 79200,43200 = 300,150 330,180 mode 1",
                          "text \"abc\" at 72100,36100 mode 0",  // the current position is already absolute
                      }));
  EXPECT_EQ(GfxText(d.RelPosition()), "100,100");
  EXPECT_EQ(GfxText(d.Offset(1)), "0,36000") << "the increment of the last push";
  EXPECT_EQ(GfxText(d.AbsPosition()), "72100,36100") << "a line through points puts the position back";
}

TEST_F(DriverFixture, OffsetAndAngleQueriesOnShortStacks) {
  // Asking for the last increment on an empty stack gives zero and raises nothing.
  EXPECT_EQ(GfxText(d.Offset(1)), "0,0");
  EXPECT_EQ(d.Angle(1).ResValue(), 0);
  d.PushOffset(1, Pt3(5, 6));
  EXPECT_EQ(GfxText(d.Offset(1)), "5,6");
  // The second flag makes the rotation point relative to the current offset: 10,10 over 5,6 is
  // 15,16. RotationPoint gives the absolute point for 0 and the point as pushed for 1.
  d.PushAngle(1, qvAngle(int32_t{30}), 1, Pt3(10, 10));
  EXPECT_EQ(d.Angle(1).Degrees(), 30);
  EXPECT_EQ(GfxText(d.RotationPoint(0)), "15,16") << "made absolute by the offset";
  EXPECT_EQ(GfxText(d.RotationPoint(1)), "10,10");
  // This angle is added to the one below, 30 + 20 = 50. As with offsets, an argument of 0 asks for
  // the total and 1 for the last increment.
  d.PushAngle(1, qvAngle(int32_t{20}), 0, Pt3(0, 0));
  EXPECT_EQ(d.Angle(0).Degrees(), 50);
  EXPECT_EQ(d.Angle(1).Degrees(), 20);
}

TEST_F(DriverFixture, ClipStackIntersectsAndPopsBackToTheVisibleArea) {
  d.PushClipRect(0, Rect3(0, 0, 72000, 72000));
  d.PushOffset(0, Pt3(144000, 0));
  // The second rectangle covers 144000 to 145000 across, while the first ends at 72000. The
  // intersection is stored as an empty rectangle at the origin.
  d.PushClipRect(1, Rect3(0, 0, 1000, 1000));  // at 144000: does not meet the first
  EXPECT_EQ(GfxText(d.ClipRect(0)), "0,0 0,0");
  d.PopClipRect();
  d.PopClipRect();
  // Each push and pop hands the device its new clip. With the stack empty that is the whole page,
  // 8.5 * 72000 by 11 * 72000 units.
  EXPECT_EQ(d.Take(), (std::vector<std::string>{"clip 0,0 72000,72000", "clip 0,0 0,0", "clip 0,0 72000,72000",
                                                "clip 0,0 612000,792000"}));
}

TEST_F(DriverFixture, FailedPopsRaiseAndLeaveTheStacks) {
  d.PushOffset(0, Pt3(1, 2));
  struct Case {
    // The pops are wrapped in functions so that they run inside GfxRaised and not while the table
    // is being built.
    std::function<void()> pop;
    uint16_t id;
  } cases[] = {{[&] { d.PopAngle(); }, 17550}, {[&] { d.PopClipRect(); }, 17551}};
  for (size_t i = 0; i < std::size(cases); ++i) {
    // A failed pop of one kind must leave the offset pushed above untouched.
    EXPECT_EQ(GfxRaised(cases[i].pop), cases[i].id) << i;
    EXPECT_EQ(GfxText(d.Offset(0)), "1,2") << i;
  }
  d.PopOffset();
  // The previous line took the only offset, so this pop finds an empty stack.
  EXPECT_EQ(GfxRaised([&] { d.PopOffset(); }), 17549);
}

TEST_F(DriverFixture, ConversionsAndFit) {
  EXPECT_EQ(d.DevX(In3(72000)), 300);
  EXPECT_EQ(d.UnitX(150).Value(), 36000);
  EXPECT_EQ(d.DevUnitX().Value(), 240);
  EXPECT_EQ(d.WidthInUnits().Value(), 612000);
  // Positions are scaled about the new origin: (72000 - 36000) * 2 is again 72000 units, or 300
  // pixels. A width has no origin and simply doubles to 600.
  d.Fit(2.0, Pt3(36000, 0), 5);
  EXPECT_EQ(d.DevX(In3(72000)), 300) << "half an inch from the origin, doubled";
  EXPECT_EQ(d.DevW(In3(72000)), 600);
  // A scale of 0 comes out as 1, and with these flags the origin moves to the middle of the page,
  // 2550 / 2 and 3300 / 2 pixels.
  d.Fit(0.0, Pt3(0, 0), 2 | 8);
  EXPECT_EQ(d.Scale(), 1.0);
  EXPECT_EQ(d.DevX(In3(0)), 1275) << "centred";
  EXPECT_EQ(d.DevY(In3(0)), 1650);
  EXPECT_EQ(d.Take(), (std::vector<std::string>{"scale changed", "scale changed"}));
  d.Fit(1.0, Pt3(0, 0), 5);
  EXPECT_TRUE(d.Take().empty()) << "the same scale calls nothing";
  // Without a resolution no conversion is possible. Each of these calls raises instead of dividing
  // by 0.
  qvGfxRecordingDriver fresh(10, 10, 0);
  for (auto convert : std::vector<std::function<void()>>{[&] { fresh.DevX(In3(1)); }, [&] { fresh.UnitW(1); },
                                                         [&] { fresh.DevUnitX(); }, [&] { fresh.DotsPerInch(); }})
    EXPECT_EQ(GfxRaised(convert), 17548);
}

TEST_F(DriverFixture, RotatePoint) {
  struct Case {
    double degrees;
    qvCoordPair centre, in;
    const char* out;
  } cases[] = {
      {45, Pt3(0, 0), Pt3(1000, 0), "707,-707"},
      {90, Pt3(0, 0), Pt3(1000, 0), "0,-1000"},
      {90.5, Pt3(0, 0), Pt3(1000, 0), "0,-1000"},  // whole degrees choose the exact quarter turn
      {180, Pt3(100, 100), Pt3(200, 100), "0,100"},
      {270, Pt3(0, 0), Pt3(1000, 0), "0,1000"},
      {0, Pt3(0, 0), Pt3(5, 6), "5,6"},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    d.PushAngle(0, qvAngle(cases[i].degrees), 0, cases[i].centre);
    EXPECT_EQ(GfxText(d.RotatePoint(cases[i].in)), cases[i].out) << i;
    // The angles within a whole degree of a quarter turn count as right angles, and so does 0; in
    // this table 45 is the exception.
    EXPECT_EQ(d.AngleIsRight(), cases[i].degrees != 45) << i;
    // Popping here keeps one row's angle from staying on the stack for the next.
    d.PopAngle();
  }
}

TEST_F(DriverFixture, DefaultCirclesAndEllipsesArePolylines) {
  qvArray<qvCoordPair> quarter;
  // The quarter runs from 0 to 90 degrees in steps of half a degree with both ends included, which
  // makes 181 points and 180 lines.
  d.GenCurveFirstQuadrantPoints(Pt3(0, 0), In3(72000), In3(72000), quarter);
  ASSERT_EQ(quarter.Count(), 181u);
  EXPECT_EQ(GfxText(quarter[180]), "0,-72000");
  d.AbsCircle(Pt3(0, 0), In3(72000), qvGfxDriver::DrawNormal);
  const auto lines = d.Take("line");
  EXPECT_EQ(lines.size(), 4u * 180);
  // Half a degree along the circle is 72000 * cos 0.5 = 71997 across and 72000 * sin 0.5 = 628 up.
  // In pixels, 628 / 240 is about 2.6 and rounds to 3.
  EXPECT_EQ(lines[0], "line 72000,0 71997,-628 = 300,0 300,-3 mode 0");
  // The quadrants are drawn side by side and not one after another, so the second line is the
  // first one mirrored in x.
  EXPECT_EQ(lines[1], "line -72000,0 -71997,-628 = -300,0 -300,-3 mode 0");
  d.AbsCircle(Pt3(0, 0), In3(-5), qvGfxDriver::DrawNormal);
  EXPECT_TRUE(d.Take("line").empty()) << "a negative radius draws nothing";
  d.AbsCircle(Pt3(7, 7), In3(0), qvGfxDriver::DrawNormal);
  const auto degenerate = d.Take("line");
  ASSERT_FALSE(degenerate.empty()) << "a radius of 0 draws at the centre";
  EXPECT_EQ(degenerate.front(), "line 7,7 7,7 = 0,0 0,0 mode 0");
  // The number of lines does not depend on size or shape, so an ellipse takes as many as a circle.
  d.AbsEllipse(Rect3(0, 0, 144000, 72000), qvGfxDriver::DrawNormal);
  EXPECT_EQ(d.Take("line").size(), 4u * 180);
}

TEST_F(DriverFixture, AttachResetsAttributesAndDetachResetsStacks) {
  const qvGfxLineAttr thick(In3(7200), qvGfxAttr::StyleSolid, 100, qvGfxColour::Black(), qvGfxColour::White());
  d.LineAttr(&thick);
  // Attaching with 0 replaces the line set just before with the default one.
  d.Attach(0);
  EXPECT_EQ(d.LineAttr(), qvGfxLineAttr::DefaultLine());
  EXPECT_EQ(d.Font(), qvGfxFont::DefaultFont());
  d.PushClipRect(0, Rect3(0, 0, 10, 10));
  d.PushOffset(0, Pt3(1, 1));
  // Taking the calls also empties the list, so the next check sees what Detach does and nothing
  // earlier.
  d.Take();
  d.Detach(1);
  EXPECT_EQ(d.LineAttr(), nullptr);
  EXPECT_EQ(GfxText(d.Offset(0)), "0,0");
  EXPECT_EQ(d.Take(), (std::vector<std::string>{"detach 1"})) << "an information detach leaves the device clip";
  d.Attach(1);
  EXPECT_EQ(d.LineAttr(), nullptr) << "an information attach leaves the attributes";
  d.PushClipRect(0, Rect3(0, 0, 10, 10));
  d.Take();
  // A full detach empties the clip stack as well, and the device is given the whole page again
  // after the detach itself.
  d.Detach(0);
  EXPECT_EQ(d.Take(), (std::vector<std::string>{"detach 0", "clip 0,0 612000,792000"}));
  EXPECT_EQ(GfxRaised([&] { d.LoadLogo(qvFileId(), In3(1), nullptr); }), 17891);
}

TEST_F(DriverFixture, DefaultReconcileStampsTheDriver) {
  qvGfxFillAttr fill;
  // The string left from before must not survive, or it would be read together with the new driver
  // id.
  fill.DriverString(qvString(u"old"));
  // The caller owns the object that Reconcile returns, hence the unique_ptr.
  std::unique_ptr<qvGfxFillAttr> r(d.Reconcile(&fill));
  EXPECT_EQ(r->DriverId(), 0x4416);
  EXPECT_EQ(r->DriverString().Length(), 0u);
  // Equivalence holds although the driver string differs, because it compares how the two fills
  // draw.
  EXPECT_TRUE(r->Equivalent(fill));
}

}  // namespace
