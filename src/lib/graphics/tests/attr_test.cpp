// Line, fill and text attributes and rectangle drawing options.
#include <gtest/gtest.h>

#include "lib/graphics/attr.h"
#include "lib/graphics/rect_options.h"
#include "lib/graphics/tests/graphics_fixture.h"

namespace {

TEST(Attr, DefaultsAndColoursKeptAsCodes) {
  // A fresh fill is solid black on white at full shade, 100 of 100. The standard colours are
  // reported as codes.
  qvGfxFillAttr a;
  EXPECT_EQ(a.Style(), qvGfxAttr::StyleSolid);
  EXPECT_EQ(a.Shade(), 100);
  EXPECT_EQ(a.ShadeScale(), 100);
  EXPECT_EQ(a.ColourCode(), qvGfxColour::StdBlack);
  EXPECT_EQ(a.ColourBgCode(), qvGfxColour::StdWhite);
  // Black given on the scale of 100 is matched to the standard black, so the attribute keeps its
  // code. Colour() then returns the shared object, and the scale reads back as 255, not the 100
  // passed in.
  a.Colour(qvGfxColour(0, 0, 0, 100));
  EXPECT_EQ(a.ColourCode(), qvGfxColour::StdBlack);
  EXPECT_EQ(a.Colour().Scale(), 255) << "the shared black";
  // 10, 20, 30 of 100 matches no standard colour. The code becomes StdNone and the attribute has
  // to hold a colour of its own.
  a.Colour(qvGfxColour(10, 20, 30, 100));
  ASSERT_EQ(a.ColourCode(), qvGfxColour::StdNone);
  // The address is taken because the values alone could not show whether the second set replaced
  // the held colour. A caller's reference from Colour() stays good across an equivalent set.
  const qvGfxColour* held = &a.Colour();
  a.Colour(qvGfxColour(10, 20, 30, 100));
  EXPECT_EQ(&a.Colour(), held) << "an equivalent colour keeps the held copy";
  a.Colour(qvGfxColour::White());
  EXPECT_EQ(a.ColourCode(), qvGfxColour::StdWhite);
  EXPECT_EQ(&a.Colour(), &qvGfxColour::White());
}

TEST(Attr, ShadesAndShadeColour) {
  struct Case {
    long shade, scale, newScale;
    long wantShade, wantScale;
  } cases[] = {{150, 100, 0, 100, 100}, {-1, 100, 0, 0, 100}, {50, 100, 255, 128, 255}, {50, 100, -3, 50, 100}};
  for (size_t i = 0; i < std::size(cases); ++i) {
    qvGfxLineAttr a;
    a.Shade(cases[i].shade);
    // A newScale of 0 in the table means that the call is left out, not that 0 is tried as a
    // scale.
    if (cases[i].newScale) a.ShadeScale(cases[i].newScale);
    EXPECT_EQ(a.Shade(), cases[i].wantShade) << i;
    EXPECT_EQ(a.ShadeScale(), cases[i].wantScale) << i;
  }
  // Half a shade of black over white is a mix of both colours: 0.5 * 0 + 0.5 * 255 = 127.5 for
  // each component, on the scale of 255.
  qvGfxFillAttr half(qvGfxAttr::StyleSolid, 50, qvGfxColour::Black(), qvGfxColour::White());
  const qvGfxColour c = half.ShadeColour();
  EXPECT_EQ(c.R(), 128);  // 127.5 rounds up
  EXPECT_EQ(c.G(), 128);
  EXPECT_EQ(c.B(), 128);
  EXPECT_EQ(c.Scale(), 255);
}

TEST(Attr, EquivalenceAndEquality) {
  qvGfxLineAttr a, b;
  // A name counts for equality but not for equivalence, which looks at how the attribute draws.
  b.Name(qvString(u"thin"));
  EXPECT_TRUE(a.Equivalent(b));
  EXPECT_FALSE(a == b);
  // Both widths hold the same internal value, 720. The unit does not enter the comparison.
  qvGfxLineAttr inches(qvUnitSpan(qvUnitSpan::UnitInch, 720), qvGfxAttr::StyleSolid, 100, qvGfxColour::Black(),
                       qvGfxColour::White());
  qvGfxLineAttr points(qvUnitSpan(qvUnitSpan::UnitPoint, 720), qvGfxAttr::StyleSolid, 100, qvGfxColour::Black(),
                       qvGfxColour::White());
  EXPECT_TRUE(inches == points) << "equal lengths in different units";
  qvGfxTextAttr t1, t2;
  t2.Overline(qvGfxTextAttr::OverSingle);
  EXPECT_FALSE(t1.Equivalent(t2));
  EXPECT_EQ(qvGfxFillAttr::NoFill()->Style(), qvGfxAttr::StyleNone);
  // These calls return pointers, so this checks that the default fill is the very same object as
  // the white fill.
  EXPECT_EQ(qvGfxFillAttr::DefaultFill(), qvGfxFillAttr::WhiteFill());
  // With 72000 units to the inch, the default line is a hundredth of an inch wide.
  EXPECT_EQ(qvGfxLineAttr::DefaultLine()->Width().Value(), 720);
}

TEST(Attr, RecordsRoundTripWithAndWithoutTypeIds) {
  qvGfxLineAttr line(qvUnitSpan(qvUnitSpan::UnitPoint, 2500), qvGfxAttr::StyleDash, 40, qvGfxColour(10, 20, 30, 100),
                     qvGfxColour::Gray());
  qvGfxFillAttr fill(qvGfxAttr::StyleHatchCross, 70, qvGfxColour::DarkGray(), qvGfxColour(1, 2, 3, 255));
  qvGfxTextAttr text(qvGfxTextAttr::UnderSingle, qvGfxAttr::StyleSolid, 100, qvGfxColour(5, 6, 7, 100),
                     qvGfxColour::White(), qvGfxTextAttr::StrikeSingle, qvGfxTextAttr::OverSingle);
  struct Case {
    const qvGfxAttr* attr;
    uint16_t type;
  } cases[] = {{&line, 0x4408}, {&fill, 0x4409}, {&text, 0x4407}};
  for (size_t i = 0; i < std::size(cases); ++i) {
    // GfxReadByType finds the class from the type id in the record, so the record must be written
    // with flags 1.
    auto made = GfxReadByType(GfxRecord(*cases[i].attr, 1));
    ASSERT_TRUE(made) << i;
    // The type is asserted before the casts below, because static_cast does not check what it is
    // given.
    ASSERT_EQ(made->Type(), cases[i].type) << i;
    // The qualified name limits the comparison to the part that all attributes share. The text
    // attribute's own Equivalent also looks at the overline, which its record does not carry, so
    // it would fail here.
    EXPECT_TRUE(static_cast<qvGfxAttr*>(made.get())->qvGfxAttr::Equivalent(*cases[i].attr)) << i;
    // Comparing the bytes covers what the shared comparison leaves out, such as the line width and
    // the underline.
    EXPECT_EQ(GfxRecord(*made, 0), GfxRecord(*cases[i].attr, 0)) << i;
  }
  qvGfxLineAttr lineBack;
  GfxReadRecord(lineBack, GfxRecord(line, 0));
  EXPECT_TRUE(lineBack == line);
  // Only the underline code is archived: overline and strikeout keep the reader's values.
  qvGfxTextAttr textBack;
  GfxReadRecord(textBack, GfxRecord(text, 0));
  EXPECT_EQ(textBack.Underline(), qvGfxTextAttr::UnderSingle);
  EXPECT_EQ(textBack.Overline(), qvGfxTextAttr::OverNone);
  EXPECT_EQ(textBack.Strikeout(), qvGfxTextAttr::StrikeNone);
}

TEST(RectDrawOptions, VersionsAndGradients) {
  qvGfxRectDrawOptions o;
  o.SetAllRadii(In3(100));
  o.ShowLeft(0);
  o.Shadow(In3(30), In3(40));
  qvGfxRectDrawOptions back;
  // The target starts with a gradient so that the read has to set it back to none. A target with
  // default values could not show that.
  back.GraduatedFill(qvGfxRectDrawOptions::GradLeftToRight);
  GfxReadRecord(back, GfxRecord(o, 0));
  EXPECT_TRUE(back == o);
  EXPECT_EQ(back.GraduatedFill(), qvGfxRectDrawOptions::GradNone);
  // The two gradient colours are written when there is a gradient, which makes this record longer
  // than the one above.
  o.GraduatedFill(qvGfxRectDrawOptions::GradTopToBottom);
  o.GradColourStart(qvGfxColour(100, 0, 0, 100));
  o.GradColourEnd(qvGfxColour(0, 0, 100, 100));
  const std::string withColours = GfxRecord(o, 0);
  EXPECT_GT(withColours.size(), GfxRecord(back, 0).size()) << "both colours are in the record";
  qvGfxRectDrawOptions graded;
  GfxReadRecord(graded, withColours);
  EXPECT_TRUE(graded == o);
  // A version 1 record: four radii, four sides (5 reads as 1), shadow x, and nothing more.
  GfxRecordStream v1;
  v1.s.BeginSerialize();
  v1.s.WriteNum(uint32_t{1});
  for (int i = 0; i < 4; ++i) In3(9).Serialize(&v1.s, 0);
  // The left side is the second of the four values, as ShowLeft() coming back 0 shows below.
  for (int32_t show : {1, 0, 5, 1}) v1.s.WriteNum(show);
  In3(77).Serialize(&v1.s, 0);
  v1.s.EndSerialize();
  qvGfxRectDrawOptions old;
  // The option flag and the gradient start away from their defaults. The old record has neither,
  // so the read must reset them to 1 and none instead of leaving what was there.
  old.OptionFlag(0);
  old.GraduatedFill(qvGfxRectDrawOptions::GradBottomToTop);
  GfxReadRecord(old, v1.Bytes());
  // The record ends after shadow x, and the vertical shadow takes the same value, 77.
  EXPECT_EQ(old.ShadowY().Value(), 77);
  EXPECT_EQ(old.OptionFlag(), 1);
  EXPECT_EQ(old.GraduatedFill(), qvGfxRectDrawOptions::GradNone);
  EXPECT_EQ(old.ShowLeft(), 0);
  EXPECT_EQ(old.ShowRight(), 1);
}

}  // namespace
