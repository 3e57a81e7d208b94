// The display's drawing: its text runs and decoration lines handed to a host's handler,
// the line a short extent cuts ending the drawing, a range drawn in the default selection
// colours, and the paint bracketed by a scrolling view (also when an object's drawing
// fails).
#include <gtest/gtest.h>

#include <stdexcept>

#include "lib/graphics/testing/host_standins.h"
#include "lib/richtext/baseline_shift.h"
#include "lib/textlayout/graphic_handler.h"
#include "lib/textlayout/tests/draw_fixture.h"

namespace {

using W = SansFont;

std::string P(int32_t x, int32_t y) { return std::to_string(x) + "," + std::to_string(y); }

// Records the runs ("text@x,y weight") and lines ("line x1,y1 x2,y2") it is handed.
class RunRecorder : public qvGraphicHandler {
 public:
  void TextRun(const qvTextAttr& attr, qvCoordPair& at, const qvString& text) override {
    got.push_back(std::string(static_cast<const char*>(text)) + "@" + GfxText(at) + " " + std::to_string(attr.Weight()));
  }
  void DecorationLine(qvGfxLineAttr&, qvCoordPair& from, qvCoordPair& to) override {
    got.push_back("line " + GfxText(from) + " " + GfxText(to));
  }
  std::vector<std::string> got;
};

std::vector<std::string> Runs(ShownText& t) {
  qvGfxRecordingDriver driver(2550, 3300, 300);
  qvGfxRecordingEnv env(&driver);
  RunRecorder r;
  t.display->EnumTextRuns(env, r);
  return r.got;
}

// Two attributes give two runs, each from the x where its attribute starts, on its own
// baseline (shifted by the attribute's shift); the running attribute carries over to the
// next line, so that line's run follows without a change.
TEST(DisplayRuns, TwoAttributesGiveTwoRuns) {
  SansFont sans;
  struct Case {
    int shift;  // points added to the second run's baseline
  } cases[] = {{0}, {-3}};
  for (size_t i = 0; i < std::size(cases); ++i) {
    ShownText t(sans, u"ab cd ef", In72(W::Width(u"ab cd ") + 1));
    qvTextAttr bold;
    bold.Weight(700);
    if (cases[i].shift) bold.BaselineShift(qvBaselineShift(Pt(cases[i].shift)));
    t.Attribute(3, 8, bold);
    ASSERT_EQ(t.display->LineCount(), 2u) << i;
    const int32_t y0 = V(t.Line(0).Metrics().BaselineOffset()), shift = V(Pt(cases[i].shift));
    const int32_t y1 = V(t.Line(1).Top() + t.Line(1).Metrics().BaselineOffset());
    EXPECT_EQ(Runs(t), (std::vector<std::string>{"ab @" + P(0, y0) + " 400",
                                                 "cd @" + P(W::Width(u"ab "), y0 + shift) + " 700",
                                                 "ef@" + P(0, y1 + shift) + " 700"}))
        << i;
  }
}

// Decoration lines go to the handler in drawing coordinates. A change of strike-out code
// reports the strike-out drawn so far, as drawing does.
TEST(DisplayRuns, DecorationLinesGoToTheHandler) {
  SansFont sans;
  ShownText t(sans, u"ab cd", In(3));
  t.Attribute(0, 2, StruckOut(1));
  qvTextAttr under = Underlined(2);
  t.Attribute(3, 5, under);
  const qvTextLineMetrics& m = t.Line(0).Metrics();
  const qvUnitSpan base = m.BaselineOffset();
  const qvUnitSpan strikeY = base + m.ascent * -0.4 + m.ascent * 0.04 / 2;
  const qvUnitSpan underY = base + m.descent * 0.4 + m.descent * 0.16 / 2;
  const std::vector<std::string> got = Runs(t);
  ASSERT_EQ(got.size(), 5u);
  EXPECT_EQ(got[3], "line " + GfxText(qvCoordPair(In72(0), strikeY)) + " " +
                        GfxText(qvCoordPair(In72(W::Width(u"ab")), strikeY)));
  EXPECT_EQ(got[4], "line " + GfxText(qvCoordPair(In72(W::Width(u"ab ")), underY)) + " " +
                        GfxText(qvCoordPair(In72(W::Width(u"ab cd")), underY)));
}

// The characters drawn within area (the stream's extent when null).
std::vector<std::string> DrawnTexts(const qvTextDisplay& d, qvGfxEnv& env, const qvRect* area = nullptr) {
  auto* driver = static_cast<qvGfxRecordingDriver*>(env.Driver());
  driver->Take();
  if (area) d.GfxDraw(env, *area, nullptr, nullptr);
  else d.GfxDraw(env, nullptr);
  return driver->Take("text ");
}

// A block whose height cuts its second line: the line is drawn when more than half of it
// shows, and neither it nor a later line when less does. The first line always is.
TEST(DisplayDraw, ALineShowingLessThanHalfInsideTheExtentEndsTheDrawing) {
  SansFont sans;
  struct Case {
    double shown;  // of the second line's height inside the block
    size_t lines;  // drawn
  } cases[] = {{0.75, 2}, {0.25, 1}, {0.0, 1}};
  for (size_t i = 0; i < std::size(cases); ++i) {
    auto s = std::make_unique<qvTextBlock>(qvTextStream(), &sans.mapper, &sans.pool);
    Fill(*s, u"a$b$c", PlainAttr(sans));
    s->Width(In(2)), s->Height(In(2));
    s->EnforceDisplayExtent(1);
    qvTextDisplay* d = s->CreateDisplay(static_cast<qvGfxConnect*>(nullptr));
    ASSERT_EQ(d->LineCount(), 3u);
    const qvTextDispLine& second = *d->Line(1);
    const qvUnitSpan height = second.Top() + second.Height() * cases[i].shown;
    s->Height(height);
    ASSERT_EQ(d->LineCount(), 3u) << i;
    qvGfxRecordingDriver driver(2550, 3300, 300);
    qvGfxRecordingEnv env(&driver);
    EXPECT_EQ(DrawnTexts(*d, env).size(), cases[i].lines) << i;
  }
}

TEST(DisplayDraw, ARangeIsDrawnInTheDefaultSelectionColours) {
  SansFont sans;
  ShownText t(sans, u"ab", In(3));
  AttrRecordingDriver driver(2550, 3300, 300);
  qvGfxRecordingEnv env(&driver);
  const qvTextRange range(t.stream.get(), t.At(0), t.At(2));
  t.display->GfxDraw(env, &range);
  const std::vector<std::string> attrs = driver.All("text attr 2");
  ASSERT_EQ(attrs.size(), 1u);
  EXPECT_EQ(attrs[0], "text attr 255,255,255 on 0,0,0");
}

class FailingEmbed : public FixedEmbed {
 public:
  using FixedEmbed::FixedEmbed;
  qvTextEmbed* Clone() const override { return new FailingEmbed(Width(), Height()); }
  void GfxDraw(qvGfxEnv&) override { throw std::runtime_error("the object cannot draw"); }
};

// Shown in a scrolling view, an area of the environment is painted with the text moved by
// the view's shift (here its base offset); the view's offset is popped again when an
// object's drawing fails.
// An optional hyphen (U+00AD, RTF's \-) takes no room and is not drawn, since lines break
// at blanks only; a non-breaking hyphen (U+2011, RTF's \_) is drawn as a hyphen and keeps
// its word whole: a line too narrow for both words breaks at the blank.
TEST(DisplayDraw, HyphenSymbolsDrawAsTheyPrint) {
  SansFont sans;
  struct Case {
    int32_t width;  // 1/72,000 in
    std::vector<std::string> runs;
  } cases[] = {{W::Width(u"coop non-br") + 1, {"coop non-br"}}, {W::Width(u"coop non") + 1, {"coop ", "non-br"}}};
  for (size_t i = 0; i < std::size(cases); ++i) {
    ShownText t(sans, u"co\u00ADop non\u2011br", In72(cases[i].width));
    ASSERT_EQ(t.display->LineCount(), cases[i].runs.size()) << i;
    std::vector<std::string> runs;
    for (const std::string& r : Runs(t)) runs.push_back(r.substr(0, r.find('@')));
    EXPECT_EQ(runs, cases[i].runs) << i;
    qvGfxRecordingDriver driver(2550, 3300, 300);
    qvGfxRecordingEnv env(&driver);
    std::string drawn;
    for (const std::string& d : DrawnTexts(*t.display, env)) drawn += d.substr(6, d.find('"', 6) - 6);
    EXPECT_EQ(drawn, "coopnon-br") << i;
  }
  // On one line the word after the blank starts where "coop " ends.
  ShownText t(sans, u"co\u00ADop non\u2011br", In(3));
  const int32_t y = V(t.Line(0).Metrics().BaselineOffset());
  EXPECT_EQ(Runs(t), (std::vector<std::string>{"coop non-br@" + P(0, y) + " 400"}));
  EXPECT_EQ(V(t.Line(0).ContentWidth()), W::Width(u"coop non-br"));
}

TEST(DisplayDraw, AScrollingViewBracketsThePaint) {
  SansFont sans;
  RecordingHost host;
  ShownText t(sans, u"ab", In(3), &host);
  qvGfxRecordingDriver driver(2550, 3300, 300);
  qvGfxRecordingEnv env(&driver);
  qvGfxTestScrollingView view(Pt(14), Pt(10));
  const qvRect area(In(1), In(2), In(4), In(5));
  view.Extent(area);
  view.BaseOffset(qvCoordPair(-In(1), -In(2)));
  view.AddEnv(&env);
  t.display->Connection().ScrollingView(&view);
  const int32_t y = V(t.Line(0).Metrics().BaselineOffset());
  EXPECT_EQ(DrawnTexts(*t.display, env, &area), (std::vector<std::string>{
                                             "text \"a\" at " + P(V(In(1)), V(In(2)) + y) + " mode 0",
                                             "text \"b\" at " + P(V(In(1)) + W::Width(u"a"), V(In(2)) + y) + " mode 0"}));

  FailingEmbed model(Pt(5), Pt(5));
  qvTextPosn(t.stream.get(), t.At(1), qvTextPosnBase::PosnAdvance).Insert(&model);
  qvGfxDriver* d = env.DriverAttach();
  EXPECT_THROW(t.display->GfxDraw(env, area, nullptr, nullptr), std::runtime_error);
  EXPECT_EQ(d->Offset(0), qvCoordPair(In72(0), In72(0)));
  EXPECT_EQ(env.AttachCount(), 1);
  env.DriverDetach();
  view.RemoveEnv(&env);
}

}  // namespace
