// Graphic environments: invalid areas, the paint loop, attaching, the caret, fitting and
// substitute faces, seen through the recording driver.
#include <gtest/gtest.h>

#include "lib/graphics/tests/graphics_fixture.h"
#include "lib/graphics/testing/host_standins.h"

namespace {

// Each test has its own driver, environment and handler. A test acts on the environment and then
// reads the driver's log with Take, which also empties it, so a bare Take before a step discards
// what came earlier. The environment holds the driver's address, so the driver must stay declared
// before it. The handler is not connected here: a test that wants painting passes it to
// EventHandler first.
struct EnvFixture : ::testing::Test {
  // An inch is 72,000 units, so at 100 dots per inch a pixel is 720 units and the whole surface is
  // 720,000 by 720,000, the figures in the expected clips.
  qvGfxRecordingDriver driver{1000, 1000, 100};  // 10 x 10 inches
  qvGfxRecordingEnv env{&driver};
  qvGfxRecordingHandler handler;
  // The default unit is set by a static call and so outlives one test; setting it here keeps a
  // test independent of those run before it.
  void SetUp() override { qvUnitSpan::DefaultUnits(qvUnitSpan::UnitInch); }

  // Keeps the environment's own order, so comparing the result checks the order of the areas as
  // well as their bounds and erase flags.
  std::vector<std::string> Areas() const {
    std::vector<std::string> out;
    for (uint32_t i = 0; i < env.InvalidAreaCount(); ++i)
      out.push_back(GfxText(env.InvalidAreaAt(i)->Area()) + " erase " + std::to_string(env.InvalidAreaAt(i)->Erase()));
    return out;
  }
};

// Steps are applied in turn, and the expected list is in the order the environment keeps. A merged
// area erases if either part asked for it, whichever came first, while an ignored empty area
// passes on neither its bounds nor its flag.
TEST_F(EnvFixture, InvalidAreasMergeWithoutOverlaps) {
  struct Step {
    qvRect area;
    int erase;
  };
  struct Case {
    std::vector<Step> steps;
    std::vector<std::string> areas;
  } cases[] = {
      {{{Rect3(0, 0, 10, 10), 0}, {Rect3(5, 5, 20, 20), 1}}, {"0,0 20,20 erase 1"}},
      {{{Rect3(0, 0, 10, 10), 0}, {Rect3(10, 0, 20, 10), 0}}, {"0,0 20,10 erase 0"}},  // touching edges merge
      {{{Rect3(0, 0, 10, 10), 0}, {Rect3(2, 2, 5, 5), 1}}, {"0,0 10,10 erase 1"}},
      {{{Rect3(0, 0, 10, 10), 1}, {Rect3(2, 2, 5, 5), 0}}, {"0,0 10,10 erase 1"}},
      {{{Rect3(0, 0, 10, 10), 0}, {Rect3(0, 0, 0, 50), 1}}, {"0,0 10,10 erase 0"}},  // no width: ignored
      {{{Rect3(0, 0, 1, 1), 0}, {Rect3(5, 5, 6, 6), 0}}, {"0,0 1,1 erase 0", "5,5 6,6 erase 0"}},
      // The third swallows the first and then touches the second at a corner: one area
      // holds all.
      {{{Rect3(0, 0, 1, 1), 0}, {Rect3(5, 5, 6, 6), 0}, {Rect3(0, 0, 5, 5), 0}}, {"0,0 6,6 erase 0"}},
      // Swallowing the first, but apart from the second: the new area goes last.
      {{{Rect3(0, 0, 1, 1), 0}, {Rect3(5, 5, 6, 6), 0}, {Rect3(0, 0, 4, 4), 0}},
       {"5,5 6,6 erase 0", "0,0 4,4 erase 0"}},
      {{{Rect3(2, 2, 3, 3), 1}, {Rect3(0, 0, 9, 9), 0}}, {"0,0 9,9 erase 1"}},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    // A new environment for each case, since areas left from the case before would merge with
    // these.
    qvGfxRecordingEnv e(&driver);
    for (const Step& s : cases[i].steps) e.InvalidateArea(s.area, s.erase);
    // The same text as Areas(), which reads the fixture's environment and not this local one.
    std::vector<std::string> got;
    for (uint32_t k = 0; k < e.InvalidAreaCount(); ++k)
      got.push_back(GfxText(e.InvalidAreaAt(k)->Area()) + " erase " + std::to_string(e.InvalidAreaAt(k)->Erase()));
    EXPECT_EQ(got, cases[i].areas) << i;
  }
}

// The area of 72,000 units is 100 pixels, so growing it by one pixel on each side gives -1 to 101.
// The clip stays at the area as invalidated, which keeps the grown border off the surface. The
// fill comes from the erase flag and the line from the handler.
TEST_F(EnvFixture, PaintingClearsEachAreaAndHandsItToTheHandler) {
  env.InvalidateArea(Rect3(0, 0, 72000, 72000), 1);
  EXPECT_TRUE(driver.Take().empty()) << "invalidating only records";
  ASSERT_EQ(Areas(), (std::vector<std::string>{"0,0 72000,72000 erase 1"}));
  env.EventHandler(&handler);
  driver.Take();
  env.WindowUpdate();
  // Cleared and painted grown by one pixel (720) and snapped to the pixel grid.
  // The visible area is asked of the driver first (attached on its own; the detach
  // resets the clip to the whole surface).
  EXPECT_EQ(driver.Take(), (std::vector<std::string>{
                               "attach 0",
                               "detach 0",
                               "clip 0,0 720000,720000",
                               "attach 0",
                               "clip 0,0 72000,72000",
                               "fill -720,-720 72720,72720 = -1,-1 101,101 mode 0",
                               "line -720,-720 72720,72720 = -1,-1 101,101 mode 0",
                               "clip 0,0 720000,720000",
                               "detach 0",
                               "clip 0,0 720000,720000",
                           }));
  // The handler is given the grown rectangle that was filled, not the narrower clip.
  EXPECT_EQ(handler.painted, (std::vector<std::string>{"-720,-720 72720,72720"}));
  EXPECT_EQ(env.InvalidAreaCount(), 0u);
}

// Without a handler nobody could repaint the area, so WindowUpdate leaves it in the list for a
// later call.
TEST_F(EnvFixture, NoHandlerKeepsTheAreas) {
  env.InvalidateArea(Rect3(0, 0, 72000, 72000), 1);
  env.WindowUpdate();
  EXPECT_EQ(env.InvalidAreaCount(), 1u);
}

// An exception of the library's own kind is caught inside WindowUpdate and kept for
// PaintExceptions, and the loop goes on to the next area.
TEST_F(EnvFixture, AThrowingHandlerStillLetsTheSecondAreaPaint) {
  env.EventHandler(&handler);
  handler.during = [](int call) {
    if (call == 1) QvExThrow(17729);
  };
  // The two areas lie 64,800 units apart on both axes, so they stay separate and the handler is
  // called once for each.
  env.InvalidateArea(Rect3(0, 0, 7200, 7200), 0);
  env.InvalidateArea(Rect3(72000, 72000, 79200, 79200), 0);
  env.WindowUpdate();
  EXPECT_EQ(handler.calls, 2);
  // One line entry for two calls: the first call threw before its line was drawn.
  EXPECT_EQ(driver.Take("line").size(), 1u) << "the second area painted";
  qvExFull kept;
  EXPECT_EQ(env.PaintExceptions(kept), 1);
  EXPECT_EQ(kept.FirstResId(), 17729);
  // The attach count is back at 0 although a handler threw in the middle of a repaint.
  EXPECT_EQ(env.AttachCount(), 0);
  env.PaintExceptionsClear();
  EXPECT_EQ(env.PaintExceptions(kept), 0);
}

// An exception of a foreign type is not kept but leaves WindowUpdate. The area not yet painted is
// dropped with the rest, and the driver is still detached on the way out.
TEST_F(EnvFixture, OtherExceptionsDropTheRestAndPassOn) {
  env.EventHandler(&handler);
  handler.during = [](int) { throw std::runtime_error("host failure"); };
  env.InvalidateArea(Rect3(0, 0, 7200, 7200), 0);
  env.InvalidateArea(Rect3(72000, 72000, 79200, 79200), 0);
  EXPECT_THROW(env.WindowUpdate(), std::runtime_error);
  EXPECT_EQ(env.InvalidAreaCount(), 0u);
  EXPECT_EQ(env.AttachCount(), 0);
  EXPECT_EQ(driver.Detaches(), 2) << "once after the visible area, once after the repaint";
}

TEST_F(EnvFixture, TheCaretIsHiddenAroundARepaint) {
  env.EventHandler(&handler);
  driver.SetCaretVisible(1);
  env.WindowPaint(Rect3(0, 0, 7200, 7200));
  const auto log = driver.Take();
  // Stops the test here when the log is short, since the lines below index it from both ends.
  ASSERT_GE(log.size(), 6u);
  EXPECT_EQ(log[4], "caret hide") << "after the visible area's attachment and the repaint's";
  // Two entries follow; by the order seen in the paint test they are the detach and the clip
  // reset, so the caret returns while the driver is still attached.
  EXPECT_EQ(log[log.size() - 3], "caret show");
  driver.SetInteractive(0);
  // A second environment is needed because the first has already remembered that its surface is
  // interactive.
  qvGfxRecordingEnv printer(&driver);
  printer.EventHandler(&handler);
  printer.WindowPaint(Rect3(0, 0, 7200, 7200));
  EXPECT_TRUE(driver.Take("caret").empty()) << "not on a surface that is not interactive";
}

// Attaches are counted: the outermost pair reaches the driver and the inner pair changes the count
// alone. The driver still knows its environment after the detach, and one detach too many raises
// 17510.
TEST_F(EnvFixture, NestedAttachesAttachOnce) {
  env.DriverAttach();
  env.DriverAttach();
  env.DriverDetach();
  env.DriverDetach();
  EXPECT_EQ(driver.Attaches(), 1);
  EXPECT_EQ(driver.Detaches(), 1);
  EXPECT_EQ(driver.Env(), &env);
  EXPECT_EQ(GfxRaised([&] { env.DriverDetach(); }), 17510);
  // With no driver, attaching, drawing settings and coordinate conversion all raise the same
  // message.
  qvGfxRecordingEnv none(nullptr);
  EXPECT_EQ(GfxRaised([&] { none.DriverAttach(); }), 17508);
  EXPECT_EQ(GfxRaised([&] { none.Draw3dEffects(1); }), 17508);
  EXPECT_EQ(GfxRaised([&] { none.DevH(In3(1)); }), 17508);
}

TEST_F(EnvFixture, InteractiveIsAskedOnce) {
  driver.SetInteractive(0);
  EXPECT_EQ(env.Interactive(), 0);
  driver.SetInteractive(1);
  EXPECT_EQ(env.Interactive(), 0) << "remembered";
  env.WindowCaretShow();
  EXPECT_TRUE(driver.Take("caret").empty());
  // Setting the value replaces the remembered answer, so caret calls reach the driver from here
  // on.
  env.Interactive(1);
  env.WindowCaretSet(Pt3(10, 20), In3(1), In3(2));
  EXPECT_EQ(driver.Take("caret"), (std::vector<std::string>{"caret size 1x2", "caret move 10,20"}));
}

// FitPage takes the smaller of the two ratios: 10 / 20 inches across gives 0.5 and 10 / 10 down
// gives 1, so the scale is 0.5 and the whole page fits. A page or strip without width has no ratio
// and raises 17509.
TEST_F(EnvFixture, FittingThePageAndTheSides) {
  EXPECT_EQ(GfxRaised([&] { env.FitPage(Rect3(0, 0, 0, 100)); }), 17509);
  EXPECT_EQ(GfxRaised([&] { env.FitSides(In3(5), In3(5), In3(0), 0); }), 17509);
  env.FitPage(Rect3(0, 0, 1440000, 720000));  // 20 x 10 inches on a 10 x 10 inch device
  EXPECT_DOUBLE_EQ(env.Scale(), 0.5);
  EXPECT_EQ(env.DevX(In3(1440000)), 1000);
  ASSERT_EQ(env.InvalidAreaCount(), 1u);
  EXPECT_EQ(GfxText(env.InvalidAreaAt(0)->Area()), "0,0 1440000,1440000") << "the visible area at the new scale";
  // A strip of one inch spread over ten inches gives the scale 10, with its left side at pixel 0.
  env.FitSides(In3(72000), In3(144000), In3(0), 12);
  EXPECT_DOUBLE_EQ(env.Scale(), 10.0);
  EXPECT_EQ(env.DevX(In3(72000)), 0);
  EXPECT_EQ(env.DevY(In3(0)), 1000) << "aligned to the bottom";
}

TEST_F(EnvFixture, SubstituteFacesIgnoreCaseAndLoadLazily) {
  // This lookup finds nothing but still loads the table, which is why the names registered next
  // stay unseen until Refresh.
  EXPECT_EQ(env.SubstituteFont(qvString(u"Arial")), nullptr);
  env.Substitutes({{qvString(u"Arial"), qvString(u"Liberation Sans")}, {qvString(u"arial"), qvString(u"Second")}});
  EXPECT_EQ(env.SubstituteFont(qvString(u"Arial")), nullptr) << "loaded once, at the first lookup";
  env.Refresh();
  const qvString* s = env.SubstituteFont(qvString(u"ARIAL"));
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(std::string(static_cast<const char*>(*s)), "Liberation Sans") << "the first registered of equal names";
  // One load for the first lookup and one after Refresh; the lookups between them added none.
  EXPECT_EQ(env.Loads(), 2);
  // The driver makes its device fonts under the substitute.
  qvGfxTypeface arial;
  arial.Name(qvString(u"Arial"));
  const qvGfxFont f(qvGfxDevInfo(), &arial, In3(10000));
  // The driver is told its environment directly, without an attach call, so that it can look up
  // the substitute there.
  driver.Env(&env);
  EXPECT_EQ(std::string(static_cast<const char*>(driver.DeviceFace(f))), "Liberation Sans");
}

}  // namespace
