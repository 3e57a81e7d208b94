// The display connections: repaint rectangles moved from object to line to host, and a
// resized object making the display reformat.
#include <gtest/gtest.h>

#include "lib/graphics/testing/host_standins.h"
#include "lib/graphics/testing/recording_driver.h"
#include "lib/textlayout/tests/layout_fixture.h"
#include "lib/textlayout/text_connect.h"

namespace {

struct Chain {
  Chain() : host(&outer), line(&host) {
    host.Display(&display);
    line.Origin(qvCoordPair(In(1), In(2)));
    line.BaselineOffset(Pt(20));
    line.LineHeight(Pt(30));
  }
  qvGfxRecordingConnect outer;
  RecordingDisplay display;
  qvTextGfxConnect host;
  qvTextDispLineConnect line;
};

TEST(TextConnect, HostFormsWithAndWithoutEnvironmentAgree) {
  Chain c;
  qvRect r(Pt(0), Pt(0), Pt(10), Pt(10));
  c.host.InvalidateArea(nullptr, r, 1);
  c.host.InvalidateArea(r, 1);
  ASSERT_EQ(c.outer.invalidated.size(), 2u);
  EXPECT_EQ(c.outer.invalidated[0], c.outer.invalidated[1]);
  EXPECT_EQ(c.host.CanInvalidate(), 1);
  EXPECT_EQ(qvTextGfxConnect().CanInvalidate(), 0);
}

// The object's rectangle moves by its x on the line, to its place by where it stands,
// and by the line's origin.
TEST(TextConnect, ObjectRepaintLandsOnItsPlaceInTheDisplay) {
  struct Case {
    int embedAt;
    double top;  // the object's top below the line top, points
  } cases[] = {{0, 20 - 8}, {2, 30 - 8}, {1, 0}};
  for (size_t i = 0; i < std::size(cases); ++i) {
    Chain c;
    FixedEmbed object(Pt(6), Pt(8));
    object.embedAt = cases[i].embedAt;
    qvTextEmbedConnect e(&object, &c.line);
    e.X(Pt(40));
    e.InvalidateArea(qvRect(Pt(1), Pt(2), Pt(3), Pt(4)), 0);
    qvRect expected = qvRect(Pt(1), Pt(2), Pt(3), Pt(4)) + qvCoordPair(Pt(40), Pt(cases[i].top)) +
                      qvCoordPair(In(1), In(2));
    ASSERT_EQ(c.outer.invalidated.size(), 1u) << i;
    EXPECT_EQ(c.outer.invalidated[0], GfxText(expected) + " erase 0") << i;
    EXPECT_EQ(c.display.updates, 0) << i;
  }
}

TEST(TextConnect, ResizedObjectReformatsAndIsUnequal) {
  Chain c;
  FixedEmbed object(Pt(6), Pt(8));
  qvTextEmbedConnect e(&object, &c.line), same(e);
  EXPECT_TRUE(e == same);
  object.Resize(Pt(12), Pt(8));
  e.InvalidateArea(qvRect(Pt(0), Pt(0), Pt(1), Pt(1)), 1);
  EXPECT_TRUE(c.outer.invalidated.empty());
  EXPECT_EQ(c.display.updates, 1);
  EXPECT_EQ(e.Width(), Pt(12));
  EXPECT_EQ(e.Resized(), 1);
  qvTextEmbedConnect fresh(&object, &c.line);
  EXPECT_FALSE(e == fresh);
}

TEST(TextConnect, LineWithoutParentIgnoresRepaints) {
  qvTextDispLineConnect orphan;
  FixedEmbed object(Pt(6), Pt(8));
  qvTextEmbedConnect e(&object, &orphan);
  e.InvalidateArea(qvRect(Pt(0), Pt(0), Pt(1), Pt(1)), 1);
  EXPECT_EQ(e.DispExtent(), nullptr);
  qvTextEmbedConnect none(&object, nullptr);
  none.InvalidateArea(qvRect(Pt(0), Pt(0), Pt(1), Pt(1)), 1);
}

}  // namespace
