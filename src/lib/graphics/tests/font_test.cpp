// Typefaces, fonts and character widths: the metrics and widths a font answers.
#include <gtest/gtest.h>

#include <memory>

#include "lib/core/charconv.h"
#include "lib/graphics/font.h"
#include "lib/graphics/tests/graphics_fixture.h"

namespace {

qvGfxTypeface ScaleableProportional() {
  qvGfxTypeface t;
  t.Name(qvString(u"Sans"));
  t.Pitch(qvGfxTypeface::PitchVariable);
  t.Scaleable(1);
  t.Height(In3(100000));  // 100 points
  t.Ascent(In3(80000));
  t.Descent(In3(20000));
  t.Width(In3(50000));
  t.CharWidth(u'A', In3(72000));
  t.CharWidth(u'i', In3(25000));
  t.CharWidth(u'\u00E9', In3(30000));
  return t;
}

// The default height of 10,000 is 10 points, split into 8,000 of ascent and 2,000 of descent.
TEST(Typeface, Defaults) {
  const qvGfxTypeface t;
  EXPECT_EQ(t.Name().Length(), 0u);
  EXPECT_EQ(t.Family(), qvGfxTypeface::FamilyModern);
  EXPECT_EQ(t.Weight(), 400);
  EXPECT_EQ(t.Pitch(), qvGfxTypeface::PitchFixed);
  EXPECT_EQ(t.Height().Value(), 10000);
  EXPECT_EQ(t.Ascent().Value(), 8000);
  EXPECT_EQ(t.Descent().Value(), 2000);
  EXPECT_EQ(t.Width().Value(), 8000);
  EXPECT_EQ(t.Spacing().Value(), 13500);
}

// A lookup of a code without a width answers -1. Setting a code again replaces its width, so 300
// counts once in the map, and 65 does not count there at all.
TEST(CharWidth, UnitsArrayAndMap) {
  qvGfxCharWidth w;
  EXPECT_EQ(w.Lookup(254).Value(), -1);
  EXPECT_EQ(w.Lookup(255).Value(), -1);
  w.Set(65, In3(7200));
  // Point spans count thousandths of a point, 72,000 to the inch like inch spans, so 6,000 reads
  // back as 6,000 although the table's unit is the inch.
  w.Set(300, qvUnitSpan(qvUnitSpan::UnitPoint, 5000));
  w.Set(300, qvUnitSpan(qvUnitSpan::UnitPoint, 6000));
  EXPECT_EQ(w.Unit(), qvUnitSpan::UnitInch) << "the first width's unit";
  EXPECT_EQ(w.Lookup(65).Value(), 7200);
  EXPECT_EQ(w.Lookup(300).Value(), 6000);
  EXPECT_EQ(w.MapCount(), 1u);
  w.Set(255, In3(1));
  qvGfxCharWidth back;
  // The record must carry the unit and all three widths, 255 among them, for the tables to be
  // equal.
  GfxReadRecord(back, GfxRecord(w, 0));
  EXPECT_TRUE(back == w);
  EXPECT_EQ(back.Lookup(255).Value(), 1);
}

TEST(Font, WidthsOfEveryKindOfTypeface) {
  const qvGfxTypeface scaleable = ScaleableProportional();
  // Each copy changes one property of the scaleable typeface, so a different answer comes from
  // that property alone.
  qvGfxTypeface fixedSize = scaleable;
  fixedSize.Scaleable(0);
  qvGfxTypeface mono = scaleable;
  mono.Pitch(qvGfxTypeface::PitchFixed);
  // At 72,000 dots per inch a dot is one unit, so device rounding changes nothing. What remains is
  // the grid of 6: 5,000 / 6 is 833.3, and 833 x 6 is 4,998. The average width of the fixed-pitch
  // case is not put on that grid: 10,000 is no multiple of 6.
  const qvGfxDevInfo exact(0x4416, 72000, qvGfxDevInfo::DotRound);
  struct Case {
    const qvGfxTypeface* typeface;
    int32_t height;
    char16_t ch;
    int32_t width, ascent;
  } cases[] = {
      {&scaleable, 20000, u'A', 14400, 16000},  // 72,000 x 20 / 100, a multiple of 6
      {&scaleable, 20000, u'i', 4998, 16000},   // 25,000 x 0.2 = 5,000, onto the grid of 6
      {&scaleable, 20000, u'x', -1, 16000},     // unknown to the typeface
      {&fixedSize, 20000, u'A', 72000, 80000},  // the typeface's own widths and metrics
      {&mono, 20000, u'A', 10000, 16000},       // the average width, scaled
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    const qvGfxFont f(exact, cases[i].typeface, In3(cases[i].height));
    const qvUnitSpan w = f.CharWidth(cases[i].ch);
    // A negative expected width marks an unknown character, of which just the sign is compared.
    if (cases[i].width < 0) {
      EXPECT_LT(w.Value(), 0) << i;
    } else {
      EXPECT_EQ(w.ValueAsUnit(qvUnitSpan::UnitInch), cases[i].width) << i;
    }
    EXPECT_EQ(f.Ascent().Value(), cases[i].ascent) << i;
    // Asking again must give the same answer, for unknown characters too.
    EXPECT_EQ(f.CharWidth(cases[i].ch).Value(), w.Value()) << i << ": the second lookup";
  }
}

TEST(Font, DoubleByteCharactersOnlyUnderADoubleByteCodePage) {
  const qvGfxTypeface t = ScaleableProportional();
  const qvGfxFont f(qvGfxDevInfo(0x4416, 72000, qvGfxDevInfo::DotRound), &t, In3(20000));
  // UTF-8 writes an accented letter in two bytes: it is still measured as one character.
  EXPECT_EQ(f.CharWidth(u'\u00E9').ValueAsUnit(qvUnitSpan::UnitInch), 6000);
  // The default converter is shared by the whole process, so the one in use is remembered and put
  // back below.
  const qvCharConverter* before = qvCharConverter::Default();
  std::unique_ptr<qvCharConverter> sjis(before->Clone(u"Shift_JIS"));
  // Both checks come before the default is replaced, so leaving the test here needs no restoring.
  ASSERT_TRUE(sjis);
  ASSERT_EQ(sjis->CodePageNum(), 932);
  qvCharConverter::Default(sjis.get());
  const int32_t kanji = f.CharWidth(u'\u65E5').ValueAsUnit(qvUnitSpan::UnitInch);
  const int32_t latin = f.CharWidth(u'A').ValueAsUnit(qvUnitSpan::UnitInch);
  // Restored before the comparisons and before sjis is destroyed, because the default is a plain
  // pointer to it.
  qvCharConverter::Default(before);
  // The typeface holds no width for this character; as a double-byte one it takes twice the font's
  // average width.
  EXPECT_EQ(kanji, 2 * f.Width().Value());
  EXPECT_EQ(latin, 14400);
}

// A full match scores 42 and a different weight costs 5, giving 37. A different name gives 0
// whatever else agrees.
TEST(Typeface, ScoresAndMatching) {
  qvGfxTypeface pooled;
  pooled.Name(qvString(u"Serif"));
  qvGfxTypeface request = pooled;
  request.Weight(700);
  EXPECT_EQ(pooled.Score(request), 37);
  EXPECT_EQ(pooled.Score(pooled), 42);
  qvGfxTypeface other;
  other.Name(qvString(u"Mono"));
  EXPECT_EQ(other.Score(request), 0);
  // Weight 0 in a request leaves the weight open for Match, while Equivalent still compares it.
  request.Weight(0);
  EXPECT_TRUE(pooled.Match(request));
  EXPECT_FALSE(pooled.Equivalent(request));
  // Typeface names compare equal without regard to case.
  qvGfxTypeface upper = pooled;
  upper.Name(qvString(u"SERIF"));
  EXPECT_TRUE(upper == pooled);
}

TEST(Font, WithoutTypefaceAndDefaults) {
  qvGfxFont f;
  EXPECT_EQ(GfxRaised([&] { f.Name(); }), 17748);
  EXPECT_EQ(GfxRaised([&] { f.Generate(qvGfxDevInfo(), nullptr, In3(10)); }), 17748);
  const qvGfxTypeface t = ScaleableProportional();
  const qvGfxFont made(qvGfxDevInfo(0x4416, 300, qvGfxDevInfo::DotRound), &t, qvUnitSpan(qvUnitSpan::UnitPoint, 12000));
  // Height and device survive the record but the typeface does not, so a font read back raises on
  // Name until it is given one.
  qvGfxFont back;
  GfxReadRecord(back, GfxRecord(made, 0));
  EXPECT_EQ(back.Height().Value(), 12000);
  EXPECT_EQ(back.DevInfo().DotsPerInch(), 300);
  EXPECT_EQ(GfxRaised([&] { back.Name(); }), 17748) << "the record holds no typeface";
  // The default font is made for 1 dot per inch: its 8-point width rounds to 0.
  EXPECT_EQ(qvGfxFont::DefaultFont()->Width().Value(), 0);
  // A dot is 72,000 units on this device, and 8,000 is less than half of one. The height is kept
  // as asked and not rounded to dots.
  EXPECT_EQ(qvGfxFont::DefaultFont()->Height().Value(), 10000);
  EXPECT_EQ(std::string(static_cast<const char*>(qvGfxFont::DefaultDesignFont()->Name())), "Arial");
  EXPECT_EQ(qvGfxFont::DefaultDesignFont()->Height().Value(), 8000);
}

TEST(Typeface, RecordWithWidthTable) {
  qvGfxTypeface t = ScaleableProportional();
  t.Italic(1);
  t.NoPrint(1);
  auto made = GfxReadByType(GfxRecord(t, 1));
  ASSERT_TRUE(made);
  // The type is checked before the cast below relies on it.
  ASSERT_EQ(made->Type(), 0x4404);
  auto& back = *static_cast<qvGfxTypeface*>(made.get());
  EXPECT_TRUE(back == t);
  EXPECT_EQ(back.Italic(), 1);
  EXPECT_EQ(back.NoPrint(), 1);
  // The text encoding is not part of the record.
  t.TextEncoding(qvString(u"ISO-8859-1"));
  // This reads into an object that is already filled: the encoding must come out empty and the
  // width table must still be there.
  GfxReadRecord(back, GfxRecord(t, 0));
  EXPECT_EQ(back.TextEncoding().Length(), 0u);
  ASSERT_TRUE(back.CharWidths());
  EXPECT_EQ(back.CharWidth(u'A').Value(), 72000);
}

}  // namespace
