// Colours: components, text forms, scale conversions, fractions and standard colours.
#include <gtest/gtest.h>

#include "lib/graphics/colour.h"
#include "lib/graphics/tests/graphics_fixture.h"

namespace {

struct RgbScale {
  long r, g, b, scale;
};

// The index is printed on failure to tell which row of a table was being checked.
void ExpectRgb(const qvGfxColour& c, RgbScale want, size_t i) {
  EXPECT_EQ(c.R(), want.r) << i;
  EXPECT_EQ(c.G(), want.g) << i;
  EXPECT_EQ(c.B(), want.b) << i;
  EXPECT_EQ(c.Scale(), want.scale) << i;
}

TEST(Colour, SetRgbClampsAndDefaultsTheScale) {
  const qvGfxColour black;
  ExpectRgb(black, {0, 0, 0, 100}, 0);
  EXPECT_EQ(qvGfxColour::GetStandardColourCode(black), qvGfxColour::StdBlack);
  struct Case {
    RgbScale in, out;
  } cases[] = {{{1, 2, 3, 0}, {1, 2, 3, 100}}, {{150, -4, 20, 100}, {100, 0, 20, 100}}, {{300, 10, 10, -7}, {100, 10, 10, 100}}};
  for (size_t i = 0; i < std::size(cases); ++i)
    ExpectRgb(qvGfxColour(cases[i].in.r, cases[i].in.g, cases[i].in.b, cases[i].in.scale), cases[i].out, i);
}

TEST(Colour, TextForm) {
  struct Case {
    const char16_t* text;
    RgbScale out;
  } cases[] = {
      {u"255 128 0", {255, 128, 0, 255}}, {u"300 -5 7", {255, 0, 7, 255}}, {u"10,20,30", {10, 0, 0, 255}},
      {u"1  2 3", {1, 0, 2, 255}},        {u" 1 2 3", {0, 1, 2, 255}},     {u"", {0, 0, 0, 255}},
      {u"red", {0, 0, 0, 255}},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    qvGfxColour c;
    c.SetRGB(qvString(cases[i].text));
    ExpectRgb(c, cases[i].out, i);
  }
}

TEST(Colour, ScaleConversionsRoundHalvesAway) {
  struct Case {
    RgbScale in;
    long to;
    RgbScale out;
    uint16_t raised;
  } cases[] = {
      {{25, 25, 25, 100}, 50, {13, 13, 13, 50}, 0},     // 12.5 gives 13
      {{50, 50, 50, 100}, 255, {127, 127, 127, 255}, 0},  // 255 / 100 lies just below 2.55
      {{10, 20, 30, 100}, 100, {10, 20, 30, 100}, 0},
      {{10, 20, 30, 100}, 0, {10, 20, 30, 100}, 17608},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    qvGfxColour c(cases[i].in.r, cases[i].in.g, cases[i].in.b, cases[i].in.scale);
    // An expected value of 0 means that nothing is raised. When the scale of 0 is refused, the
    // colour keeps its components and its scale.
    EXPECT_EQ(GfxRaised([&] { c.Scale(cases[i].to); }), cases[i].raised) << i;
    ExpectRgb(c, cases[i].out, i);
  }
}

TEST(Colour, FractionsWhiteMonoAndEquivalence) {
  qvGfxColour c(0, 0, 0, 255);
  // Fractions are clamped to the range 0 to 1 before they are scaled. 0.5 of 255 is 127.5, which
  // is stored as 128.
  c.NormalR(1.7);
  EXPECT_EQ(c.R(), 255);
  c.NormalR(-0.2);
  EXPECT_EQ(c.R(), 0);
  c.NormalR(0.5);
  EXPECT_EQ(c.R(), 128);
  // The limit lies at half the scale, 127.5 here, so 128 counts as white and 127 does not.
  EXPECT_TRUE(qvGfxColour(128, 128, 128, 255).WhiteMono());
  EXPECT_FALSE(qvGfxColour(127, 127, 127, 255).WhiteMono());
  // Equivalence works across scales: 255 of 255 and 100 of 100 are both full white.
  EXPECT_TRUE(qvGfxColour(255, 255, 255, 255).Equivalent(qvGfxColour(100, 100, 100, 100)));
  EXPECT_EQ(qvGfxColour::GetStandardColourCode(qvGfxColour(100, 100, 100, 100)), qvGfxColour::StdWhite);
  // 128 of 255 is about 0.502 and not one half, so close colours on different scales do not pass
  // as equivalent.
  EXPECT_FALSE(qvGfxColour(128, 128, 128, 255).Equivalent(qvGfxColour(50, 50, 50, 100)));
  EXPECT_EQ(qvGfxColour::GetStandardColourCode(qvGfxColour(64, 64, 64, 255)), qvGfxColour::StdDarkGray);
  EXPECT_EQ(qvGfxColour::GetStandardColourCode(qvGfxColour(1, 2, 3, 255)), qvGfxColour::StdNone);
  qvGfxColour named(10, 20, 30, 100), plain(10, 20, 30, 100);
  named.Name(qvString(u"ink"));
  EXPECT_TRUE(named.Equivalent(plain));
  EXPECT_FALSE(named == plain);
}

TEST(Colour, RecordRoundTripsAndKeepsComponentsAsRead) {
  qvGfxColour c(10, 20, 30, 100);
  c.Name(qvString(u"ink"));
  for (unsigned long flags : {0ul, 1ul}) {
    const std::string bytes = GfxRecord(c, flags);
    // The owner is declared outside the branch because the reference below may point into its
    // object.
    std::unique_ptr<qvArchObj> typed;
    qvGfxColour back;
    if (flags) typed = GfxReadByType(bytes);
    else GfxReadRecord(back, bytes);
    // Both arms are lvalues of the same class, so the reference binds to the object that was read
    // and no copy is made.
    const qvGfxColour& got = flags ? *static_cast<qvGfxColour*>(typed.get()) : back;
    EXPECT_TRUE(got == c) << flags;
    ExpectRgb(got, {10, 20, 30, 100}, flags);
  }
  // record: length 17 | base record (length 10: version 0, identifier 0, two empty strings
  // of 02 00 00, driver id 00 00) | version 0 | red 300 (84 2C), green -1 (40), blue 0 |
  // scale 0, which reads as 100
  const std::string base("\x0A\x00\x00\x02\x00\x00\x02\x00\x00\x00\x00", 11);
  // The byte strings are built with explicit lengths because they contain zero bytes, at which a
  // plain literal would end. The leading length counts the 11 base bytes and the 6 that follow,
  // but not itself.
  EXPECT_EQ(GfxRecord(qvGfxColour(), 0), "\x11" + base + std::string("\x00\x00\x00\x00\x81\x24", 6));
  qvGfxColour odd;
  // Reading does not clamp as the constructor does: 300 and -1 come back unchanged, and the scale
  // alone is corrected.
  GfxReadRecord(odd, "\x11" + base + std::string("\x00\x84\x2C\x40\x00\x00", 6));
  ExpectRgb(odd, {300, -1, 0, 100}, 0);
}

}  // namespace
