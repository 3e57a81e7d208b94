// qvGfxMsDriver's attributes on a recording context: the pens, brushes and fonts the
// attributes become, cached per attribute object (fonts per angle), and reconciling.
#include "lib/graphics/tests/msdriver_fixture.h"

namespace {


TEST(MsDriverAttributes, PensByStyle) {
  struct Case {
    qvGfxAttr::StyleCode style;
    const char* pen;  // style width (pixels) colour
  };
  const Case cases[] = {
      {qvGfxAttr::StyleSolid, "CREATEPEN n 0 2 0 0x0000FF"},   {qvGfxAttr::StyleNone, "CREATEPEN n 5 2 0 0x0000FF"},
      {qvGfxAttr::StyleDot, "CREATEPEN n 2 2 0 0x0000FF"},     {qvGfxAttr::StyleDash, "CREATEPEN n 1 2 0 0x0000FF"},
      {qvGfxAttr::StyleDashDot, "CREATEPEN n 3 2 0 0x0000FF"}, {qvGfxAttr::StyleDashDotDot, "CREATEPEN n 4 2 0 0x0000FF"},
      {qvGfxAttr::StyleHatchCross, "CREATEPEN n 0 2 0 0x0000FF"},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    MsRecording r;
    const qvGfxLineAttr line(In3(2 * kPx), cases[i].style, 100, Rgb(255, 0, 0), Rgb(255, 255, 255));
    r.driver->LineAttr(&line);
    r.driver->LineAttr(&line);  // the cached pen again
    EXPECT_EQ(Lines(r.Finish()), std::string(cases[i].pen) + "\nSELECTOBJECT n\nSELECTOBJECT n\n") << "case " << i;
  }
}

TEST(MsDriverAttributes, BrushesByHatch) {
  struct Case {
    qvGfxAttr::StyleCode style;
    const char* brush;  // style colour hatch
  };
  const Case cases[] = {
      {qvGfxAttr::StyleSolid, "CREATEBRUSHINDIRECT n 0 0x00FF00 0"},
      {qvGfxAttr::StyleNone, "CREATEBRUSHINDIRECT n 1 0x00FF00 0"},
      {qvGfxAttr::StyleHatchHorizontal, "CREATEBRUSHINDIRECT n 2 0x00FF00 0"},
      {qvGfxAttr::StyleHatchVertical, "CREATEBRUSHINDIRECT n 2 0x00FF00 1"},
      {qvGfxAttr::StyleHatchCross, "CREATEBRUSHINDIRECT n 2 0x00FF00 4"},
      {qvGfxAttr::StyleHatchRising, "CREATEBRUSHINDIRECT n 2 0x00FF00 3"},
      {qvGfxAttr::StyleHatchFalling, "CREATEBRUSHINDIRECT n 2 0x00FF00 2"},
      {qvGfxAttr::StyleHatchDiagCross, "CREATEBRUSHINDIRECT n 2 0x00FF00 5"},
      {qvGfxAttr::StyleDot, "CREATEBRUSHINDIRECT n 0 0x00FF00 0"},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    MsRecording r;
    const qvGfxFillAttr fill(cases[i].style, 100, Rgb(0, 255, 0), Rgb(0, 0, 255));
    r.driver->FillAttr(&fill);
    // Hatch gaps show the fill's background.
    EXPECT_EQ(Lines(r.Finish()), std::string(cases[i].brush) + "\nSELECTOBJECT n\nSETBKCOLOR 0xFF0000\n") << "case " << i;
  }
}

// The same attribute values in another object are another pen.
TEST(MsDriverAttributes, PensArePerAttributeObject) {
  MsRecording r;
  const qvGfxLineAttr a(In3(kPx), qvGfxAttr::StyleSolid, 100, Rgb(0, 0, 0), Rgb(255, 255, 255));
  const qvGfxLineAttr b(a);
  r.driver->LineAttr(&a);
  r.driver->LineAttr(&a);
  r.driver->LineAttr(&b);
  EXPECT_EQ(EmfLines(r.Finish(), {"CREATEPEN"}).size(), 2u);
}


// A font at 0 and at 90 degrees is two fonts, escapement and orientation 900 for the
// second; 10 pt at 300 dpi is a character height of 42 pixels.
TEST(MsDriverAttributes, TheLogicalFontAtZeroAndNinetyDegrees) {
  MsRecording r;
  const qvGfxTypeface arial = SwissFace("Arial");
  const qvGfxFont font(r.driver->DevInfo(), &arial, In3(10000));
  r.driver->Font(&font);
  r.driver->Font(&font);
  r.driver->PushAngle(0, qvAngle(int32_t{90}), 0, PxPt(0, 0));
  r.driver->Font(&font);
  r.driver->PopAngle();
  r.driver->Font(&font);
  EXPECT_EQ(Lines(EmfLines(r.Finish(), {"FONT"})),
            "FONT n height -42 escapement 0 orientation 0 weight 400 charset 0 out 5 clip 16 pitch 34 face Arial\n"
            "FONT n height -42 escapement 900 orientation 900 weight 400 charset 0 out 5 clip 16 pitch 34 face Arial\n");
}

// Arial 10 pt reconciles to a scalable, variable-pitch Arial with the device's widths.
TEST(MsDriverAttributes, ReconcilingArialGivesTheDevicesFace) {
  MsRecording r;
  const qvGfxTypeface arial = SwissFace("Arial");
  const qvGfxFont font(r.driver->DevInfo(), &arial, In3(10000));
  std::unique_ptr<qvGfxFont> made(r.driver->Reconcile(&font));
  ASSERT_NE(made, nullptr);
  const qvGfxTypeface* t = made->Typeface();
  EXPECT_EQ(std::string(static_cast<const char*>(t->Name())), "Arial");
  EXPECT_EQ(t->Pitch(), qvGfxTypeface::PitchVariable);
  EXPECT_EQ(t->Scaleable(), 1);
  EXPECT_EQ(t->DriverId(), r.driver->Type());
  EXPECT_EQ(made->Height(), In3(10000)) << "the asked height stands when the device gives it";
  // Widths at the nominal size: 'W' is wider than 'i', and the code page's 0xE4 is 'ä'.
  EXPECT_GT(t->CharWidth(u'W').ValueAsUnit(qvUnitSpan::UnitInch), t->CharWidth(u'i').ValueAsUnit(qvUnitSpan::UnitInch));
  EXPECT_GT(t->CharWidth(u'\u00E4').ValueAsUnit(qvUnitSpan::UnitInch), 0);
  EXPECT_GT(t->CharWidth(u'\u20AC').ValueAsUnit(qvUnitSpan::UnitInch), 0) << "0x80 is the euro sign in 1252";
}

TEST(MsDriverAttributes, ReconciledStyles) {
  MsRecording r;
  struct Case {
    qvGfxAttr::StyleCode in;
    qvGfxAttr::StyleCode line, fill, text;
  };
  using A = qvGfxAttr;
  const Case cases[] = {
      {A::StyleDot, A::StyleDot, A::StyleSolid, A::StyleSolid},
      {A::StyleHatchHorizontal, A::StyleSolid, A::StyleHatchHorizontal, A::StyleSolid},
      {A::StyleNone, A::StyleNone, A::StyleNone, A::StyleSolid},
      {A::StyleDashDotDot, A::StyleDashDotDot, A::StyleSolid, A::StyleSolid},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const qvGfxLineAttr line(In3(kPx), cases[i].in, 100, Rgb(0, 0, 0), Rgb(255, 255, 255));
    const qvGfxFillAttr fill(cases[i].in, 100, Rgb(0, 0, 0), Rgb(255, 255, 255));
    const qvGfxTextAttr text(qvGfxTextAttr::UnderNone, cases[i].in, 100, Rgb(0, 0, 0), Rgb(255, 255, 255),
                             qvGfxTextAttr::StrikeNone, qvGfxTextAttr::OverNone);
    std::unique_ptr<qvGfxLineAttr> l(r.driver->Reconcile(&line));
    std::unique_ptr<qvGfxFillAttr> f(r.driver->Reconcile(&fill));
    std::unique_ptr<qvGfxTextAttr> t(r.driver->Reconcile(&text));
    EXPECT_EQ(l->Style(), cases[i].line) << "case " << i;
    EXPECT_EQ(f->Style(), cases[i].fill) << "case " << i;
    EXPECT_EQ(t->Style(), cases[i].text) << "case " << i;
    EXPECT_EQ(l->DriverId(), r.driver->Type()) << "case " << i;
  }
}

TEST(MsDriverAttributes, ContextsAndDeviceAnswers) {
  EXPECT_EQ(GfxRaised([] { qvGfxMsDriver d(0, 0); }), qvGfxMsg::kNoDrawingDc);
  MsRecording r;
  EXPECT_EQ(GfxRaised([&] { qvRect a; r.driver->BeginPaint(a); }), qvGfxMsg::kNoWindowPaint);
  // A printer-like page: the physical height plus the top offset.
  EXPECT_EQ(r.driver->Height(), GetDeviceCaps(r.reference, PHYSICALOFFSETY) + GetDeviceCaps(r.reference, PHYSICALHEIGHT));
  EXPECT_EQ(r.driver->Interactive(), 0);
  EXPECT_EQ(r.driver->DotsPerInch(), 300);
  long untouched = 7;
  r.driver->DevCap(qvGfxDriver::CapNone, &untouched);
  EXPECT_EQ(untouched, 7);
  EXPECT_EQ(r.driver->DevCap(qvGfxDriver::CapNone), 0);
}

}  // namespace

// A new scale: the default objects back in the context, the made pens, brushes and fonts
// deleted, and the same attributes made again at the new scale.
TEST(MsDriverAttributes, ANewScaleMakesThePensBrushesAndFontsAgain) {
  MsRecording r;
  const qvGfxLineAttr line(In3(2 * kPx), qvGfxAttr::StyleSolid, 100, Rgb(0, 0, 0), Rgb(255, 255, 255));
  const qvGfxTypeface arial = SwissFace("Arial");
  const qvGfxFont font(r.driver->DevInfo(), &arial, In3(10000));
  r.driver->LineAttr(&line);
  r.driver->Font(&font);
  r.Mark();
  r.driver->Fit(2.0, PxPt(0, 0), 0);
  r.driver->LineAttr(&line);
  r.driver->Font(&font);
  const std::vector<std::string> got = EmfLines(r.Finish(), {"SELECTOBJECT", "DELETEOBJECT", "CREATEPEN", "FONT"});
  // The stock pen, brush and font selected; the five made objects (the default pen, brush
  // and font, the line's pen, the Arial font) deleted; the defaults made again, then the
  // 2-pixel line at 4 pixels and the 10-point font at 83 pixels.
  EXPECT_EQ(Lines(got),
            "SELECTOBJECT stock7\nSELECTOBJECT stock0\nSELECTOBJECT stock13\nDELETEOBJECT n\nDELETEOBJECT n\n"
            "DELETEOBJECT n\nDELETEOBJECT n\nDELETEOBJECT n\nCREATEPEN n 0 6 0 0x000000\nSELECTOBJECT n\n"
            "SELECTOBJECT n\nFONT n height -83 escapement 0 orientation 0 weight 400 charset 0 out 5 clip 16 pitch 49 "
            "face \nSELECTOBJECT n\nCREATEPEN n 0 4 0 0x000000\nSELECTOBJECT n\nFONT n height -83 escapement 0 "
            "orientation 0 weight 400 charset 0 out 5 clip 16 pitch 34 face Arial\nSELECTOBJECT n\n");
}
