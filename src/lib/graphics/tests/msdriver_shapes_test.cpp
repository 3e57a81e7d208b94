// qvGfxMsDriver's shapes and text on a recording context: the calls each case makes, in
// device pixels of a 300-dpi page (one pixel is 240 steps of unit code 3). Expected
// sequences are the drawing steps' own: corners, offsets and pens as they describe them.
#include <functional>

#include "lib/graphics/testing/recording_driver.h"
#include "lib/graphics/tests/msdriver_fixture.h"

namespace {

using D = qvGfxDriver;


// One drawing and the records it must leave, in order. A kind that is listed but does not occur in
// expected asserts that the drawing makes no such record. A null expected marks a case whose
// result is checked piecewise after the loop's comparison. The list in kinds refers to an array
// that lives with the table, so a Case must not be kept beyond it.
struct Case {
  const char* what;
  std::function<void(qvGfxMsDriver&)> draw;
  std::initializer_list<const char*> kinds;  // the records compared
  const char* expected;
};

// No case sets a line, fill or font, so the sequences rest on the attributes the driver starts
// with, such as the three-pixel line of the first two cases. Changing those defaults changes the
// expected records here.
TEST(MsDriverShapes, CallSequences) {
  const Case cases[] = {
      {"a 3-pixel horizontal line is three one-pixel lines at y - 1, y, y + 1",
       [](qvGfxMsDriver& d) { d.AbsLine(PxPt(10, 10), PxPt(50, 10), D::DrawNormal); },
       {"CREATEPEN", "SELECTOBJECT", "MOVETOEX", "LINETO"},
       "CREATEPEN n 0 1 0 0x000000\nSELECTOBJECT n\nMOVETOEX 10 9\nLINETO 50 9\nMOVETOEX 10 10\nLINETO 50 10\n"
       "MOVETOEX 10 11\nLINETO 50 11\nSELECTOBJECT n\n"},
      {"a diagonal line of the same width uses the pen",
       [](qvGfxMsDriver& d) { d.AbsLine(PxPt(10, 10), PxPt(50, 30), D::DrawNormal); },
       {"CREATEPEN", "MOVETOEX", "LINETO"},
       "MOVETOEX 10 10\nLINETO 50 30\n"},
      {"an etched line at scale 1: grey, then white a pixel lower and to the right",
       [](qvGfxMsDriver& d) { d.AbsLine(PxPt(10, 10), PxPt(50, 10), D::DrawAlternate); },
       {"CREATEPEN", "SELECTOBJECT", "MOVETOEX", "LINETO"},
       "CREATEPEN n 0 1 0 0x808080\nSELECTOBJECT n\nMOVETOEX 10 10\nLINETO 50 10\nSELECTOBJECT n\n"
       "SELECTOBJECT stock6\nMOVETOEX 11 11\nLINETO 51 11\nSELECTOBJECT n\n"},
      {"a plain rectangle: the brush origin at its corner, then transparent",
       [](qvGfxMsDriver& d) { d.AbsRect(PxRect(10, 10, 50, 30), D::DrawNormal); },
       {"SETBRUSHORGEX", "RECTANGLE", "SETBKMODE"},
       "SETBRUSHORGEX 10 10\nRECTANGLE 10 10 50 30\nSETBKMODE 1\n"},
      {"case A: options without corners or hidden sides are the plain rectangle",
       [](qvGfxMsDriver& d) { d.AbsRect(PxRect(10, 10, 50, 30), qvGfxRectDrawOptions(), D::DrawNormal); },
       {"RECTANGLE", "ROUNDRECT", "POLYGON"},
       "RECTANGLE 10 10 50 30\n"},
      {"case B: four equal radii are one RoundRect, the radius its corner's width",
       [](qvGfxMsDriver& d) {
         qvGfxRectDrawOptions o;
         // The radius of 4 * 240 = 960 steps comes back as the 4 4 at the end of the ROUNDRECT
         // record.
         o.SetAllRadii(In3(4 * kPx));
         d.AbsRect(PxRect(10, 10, 50, 30), o, D::DrawNormal);
       },
       {"SETBRUSHORGEX", "RECTANGLE", "ROUNDRECT", "POLYGON"},
       "SETBRUSHORGEX 10 10\nROUNDRECT 10 10 50 30 4 4\n"},
      {"case C: one rounded corner makes a polygon from the top right corner, clockwise",
       [](qvGfxMsDriver& d) {
         qvGfxRectDrawOptions o;
         // Only the bottom right corner gets a radius. The curve makes too many points to write
         // out, hence the null expected; with a radius of 2 it begins at 30 - 2 = 28 on the right
         // side and ends at 50 - 2 = 48 on the bottom.
         o.RadiusBR(In3(2 * kPx));
         d.AbsRect(PxRect(10, 10, 50, 30), o, D::DrawNormal);
       },
       {"RECTANGLE", "ROUNDRECT", "POLYGON"},
       nullptr},
      {"hidden bottom: the whole fill, then the right, left and top sides",
       [](qvGfxMsDriver& d) {
         qvGfxRectDrawOptions o;
         // With a side hidden, fill and outline part ways: the polygon still has all four corners,
         // but no line runs from (50, 30) to (10, 30).
         o.ShowBottom(0);
         d.AbsRect(PxRect(10, 10, 50, 30), o, D::DrawNormal);
       },
       {"POLYGON", "POLYLINE", "MOVETOEX", "LINETO"},
       "POLYGON 50,10 50,30 10,30 10,10\nPOLYLINE 50,10 50,30\nPOLYLINE 10,30 10,10\nMOVETOEX 10 10\nLINETO 50 10\n"},
      {"a shadow: clipped to the rectangle less the moved one, filled black under it",
       [](qvGfxMsDriver& d) {
         qvGfxRectDrawOptions o;
         // The moved rectangle is 12 12 52 32, two pixels further on each coordinate. The last
         // CLIP record stands between the two RECTANGLE records, so the shape itself is drawn
         // under a clip selected anew and not under the shadow's.
         o.Shadow(In3(2 * kPx), In3(2 * kPx));
         d.AbsRect(PxRect(10, 10, 50, 30), o, D::DrawNormal);
       },
       {"CLIP", "RECTANGLE", "CREATEBRUSHINDIRECT"},
       "CLIP mode 5 rects 1\nCLIP mode 5 rects 1\nCLIP mode 3 rects 1\nCREATEBRUSHINDIRECT n 0 0x000000 0\n"
       "RECTANGLE 12 12 52 32\n"
       "CLIP mode 5 rects 1\nRECTANGLE 10 10 50 30\n"},
      {"a check mark with the current pen",
       [](qvGfxMsDriver& d) { d.AbsCheck(PxRect(10, 10, 20, 20), D::DrawNormal); },
       {"MOVETOEX", "LINETO"},
       "MOVETOEX 10 10\nLINETO 19 19\nMOVETOEX 18 10\nLINETO 9 19\n"},
      {"a check mark in mode 1: a black pen two pixels wide",
       [](qvGfxMsDriver& d) { d.AbsCheck(PxRect(10, 10, 20, 20), D::DrawAlternate); },
       {"CREATEPEN", "MOVETOEX", "LINETO"},
       "CREATEPEN n 0 2 0 0x000000\nMOVETOEX 11 11\nLINETO 18 18\nMOVETOEX 18 11\nLINETO 11 18\n"},
      {"a circle 12 pixels across in mode 2 is the small mark",
       [](qvGfxMsDriver& d) { d.AbsCircle(PxPt(30, 30), In3(6 * kPx), static_cast<D::DrawMode>(2)); },
       {"ELLIPSE", "POLYLINE"},
       "ELLIPSE 24 24 36 36\nPOLYLINE 29,34 32,33 34,30 34,29\nPOLYLINE 31,25 27,26 25,29 25,30\n"
       "POLYLINE 24,30 26,33 29,35 30,35 33,33 35,30 35,29\nPOLYLINE 35,29 33,26 29,24 30,24 26,26 24,29 24,30\n"},
      {"a circle 16 pixels across in mode 2 is the ring",
       [](qvGfxMsDriver& d) { d.AbsCircle(PxPt(30, 30), In3(8 * kPx), static_cast<D::DrawMode>(2)); },
       {"ELLIPSE"},
       "ELLIPSE 22 22 39 38\nELLIPSE 22 22 38 39\nELLIPSE 23 22 38 38\nELLIPSE 22 23 38 38\nELLIPSE 22 22 38 38\n"},
      {"an ellipse at a right angle",
       [](qvGfxMsDriver& d) { d.AbsEllipse(PxRect(10, 10, 50, 30), D::DrawNormal); },
       {"SETBRUSHORGEX", "ELLIPSE", "SETBKMODE"},
       "SETBRUSHORGEX 10 10\nELLIPSE 10 10 50 30\nSETBKMODE 1\n"},
      {"a raised button: the black block, the white face, grey shading, the light grey middle",
       [](qvGfxMsDriver& d) { d.AbsButton(PxRect(10, 10, 50, 30), D::ButtonUp); },
       {"RECTANGLE", "MOVETOEX", "LINETO"},
       "RECTANGLE 11 10 50 31\nRECTANGLE 10 11 51 30\nRECTANGLE 12 12 49 29\nMOVETOEX 12 28\nLINETO 48 28\n"
       "LINETO 48 11\nMOVETOEX 13 27\nLINETO 47 27\nLINETO 47 12\nRECTANGLE 14 14 48 28\n"},
      {"text on its baseline at the position, in the font's code page",
       [](qvGfxMsDriver& d) {
         d.AbsPosition(PxPt(300, 600));
         // The sharp s and the euro sign have a byte in the font's code page and are listed by
         // their character numbers, 223 and 8364. The last character has none and becomes a
         // question mark. The position is the baseline as it stands, and no SETTEXTALIGN record
         // may appear.
         d.AbsText(qvString(u"Gr\u00FC\u00DFe \u20AC\u4E00"), D::DrawNormal);
       },
       {"TEXT", "SETTEXTALIGN"},
       "TEXT 300 600 \"Gr\\u252\\u223e \\u8364?\"\n"},
  };
  // Each case gets a recording and a driver of its own, so no pen, position or clip left by one
  // case can change the records of the next.
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    MsRecording r;
    cases[i].draw(*r.driver);
    // Finish detaches and destroys the driver and closes the recording, so it comes after the last
    // drawing call and can be called once only.
    const std::vector<std::string> got = EmfLines(r.Finish(), cases[i].kinds);
    if (cases[i].expected != nullptr) {
      EXPECT_EQ(Lines(got), cases[i].expected) << "case " << i << ": " << cases[i].what;
      continue;
    }
    // The polygon of case C: square corners one point each, the bottom right corner's
    // curve from (50, 28) to (48, 30) in half-degree steps.
    ASSERT_EQ(got.size(), 1u) << "case " << i;
    // Searching backwards from position 0 can match only at the start, so this tests how the
    // record begins. The fixed points before and after the curve are compared, and the points
    // along it are left free.
    EXPECT_EQ(got[0].rfind("POLYGON 50,10 50,28 ", 0), 0u) << got[0];
    EXPECT_NE(got[0].find(" 48,30 10,30 10,10"), std::string::npos) << got[0];
  }
}

// The rectangle is 100 pixels wide and gets one pen for each column, hence 100 pens. Column i has
// gone i / 100 of the way from the left colour to the right one, with i from 0 to 99, so the start
// colour is never quite reached: 255 * 0.99 is about 252.5 red, leaving about 2.5 blue.
TEST(MsDriverShapes, AGradientFromRightToLeftEndsAtNinetyNineHundredths) {
  qvGfxRectDrawOptions o;
  o.GraduatedFill(qvGfxRectDrawOptions::GradRightToLeft);
  o.GradColourStart(Rgb(255, 0, 0));
  o.GradColourEnd(Rgb(0, 0, 255));
  MsRecording r;
  r.driver->AbsRect(PxRect(10, 10, 110, 30), o, D::DrawNormal);
  const std::vector<std::string> pens = EmfLines(r.Finish(), {"CREATEPEN"});
  ASSERT_EQ(pens.size(), 100u);
  EXPECT_EQ(pens.front(), "CREATEPEN n 0 0 0 0xFF0000") << "the left column has the end colour";
  // The last column: 99/100 of the way from blue to red, 252 or 253 red, 2 or 3 blue.
  const unsigned last = std::stoul(pens.back().substr(pens.back().rfind(' ') + 1), nullptr, 16);
  // Windows colours hold red in the lowest byte and blue in the third, so the mask gives red and
  // the shift by 16 gives blue.
  EXPECT_GE(last & 0xFF, 252u) << pens.back();
  EXPECT_LE(last >> 16, 3u) << pens.back();
  // A second recording is needed because Finish has used up the first. Left and right are both 10
  // here, and the column count must come out as zero.
  MsRecording empty;
  empty.driver->AbsRect(PxRect(10, 10, 10, 30), o, D::DrawNormal);
  EXPECT_TRUE(EmfLines(empty.Finish(), {"CREATEPEN"}).empty()) << "no width, no gradient line";
}

// The bottom and right sides meet at (50, 30), so with both hidden the corner between them must
// not be drawn either, although it has a radius like the other three. The top side is shown but
// not counted, since it is drawn with MOVETOEX and LINETO and not as a POLYLINE.
TEST(MsDriverShapes, TheBottomRightCornerOfTwoHiddenSidesIsNotOutlined) {
  qvGfxRectDrawOptions o;
  o.SetAllRadii(In3(4 * kPx));
  o.ShowBottom(0);
  o.ShowRight(0);
  MsRecording r;
  r.driver->AbsRect(PxRect(10, 10, 50, 30), o, D::DrawNormal);
  const std::vector<std::string> lines = EmfLines(r.Finish(), {"POLYLINE"});
  // The top right, bottom left and top left corners and the left side.
  ASSERT_EQ(lines.size(), 4u) << Lines(lines);
  for (const std::string& l : lines) EXPECT_EQ(l.find("50,30"), std::string::npos) << l;
}

// The raised face lies 4 pixels inside the left and top edges and 3 inside the right and bottom
// ones: 10 + 4 = 14, 50 - 3 = 47, 30 - 3 = 27. Pressing moves it by one pixel both ways without
// changing its size.
TEST(MsDriverShapes, APressedButtonsFaceIsOnePixelFurther) {
  MsRecording r;
  const qvRect up = r.driver->QueryButton(PxRect(10, 10, 50, 30), D::ButtonUp);
  const qvRect down = r.driver->QueryButton(PxRect(10, 10, 50, 30), static_cast<D::ButtonState>(2));
  EXPECT_EQ(GfxText(up), GfxText(PxRect(14, 14, 47, 27)));
  EXPECT_EQ(GfxText(down), GfxText(PxRect(15, 15, 48, 28)));
}

TEST(MsDriverShapes, TextAdvancesByItsExtentAndDetachRestoresTheObjects) {
  MsRecording r;
  qvGfxTypeface arial;
  arial.Name(qvString("Arial"));
  const qvGfxFont font(r.driver->DevInfo(), &arial, In3(10000));
  r.driver->Font(&font);
  r.driver->AbsPosition(PxPt(300, 600));
  r.driver->AbsText(qvString(u"Abc"), D::DrawNormal);
  // The driver keeps its position in its own units, so DevX turns it back into pixels before it is
  // compared with the extent.
  const long first = r.driver->DevX(r.driver->AbsPosition().X());
  SIZE extent{};
  // The extent is measured on the recording context while the driver's font is still selected
  // there, so it is the width of the text just drawn. Measured after Finish, the context would no
  // longer exist.
  GetTextExtentPointA(r.recording, "Abc", 3, &extent);
  EXPECT_EQ(first, 300 + extent.cx);
  r.driver->AbsText(qvString(u"Abc"), D::DrawNormal);
  EXPECT_EQ(r.driver->DevX(r.driver->AbsPosition().X()), 300 + 2 * extent.cx) << "a second write continues after it";
  // Passing true keeps the records after the DETACH entry, which Finish otherwise leaves out; the
  // selections looked at below are among them.
  const std::vector<std::string> all = r.Finish(true);
  const auto detach = std::find(all.begin(), all.end(), "DETACH");
  ASSERT_NE(detach, all.end());
  // The pen, brush and font the context had before the first selection are selected back.
  EXPECT_EQ(Lines(EmfLines({detach, all.end()}, {"SELECTOBJECT"})), "SELECTOBJECT stock7\nSELECTOBJECT stock0\nSELECTOBJECT stock13\n");
}

}  // namespace
