// Logos: sizes of generated pictures, pixels by colour on 2, 16 and 256 colours, copies,
// equality and the record, hostile records refused before anything is allocated.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "lib/graphics/logo.h"
#include "lib/graphics/tests/graphics_fixture.h"

namespace {

// Checks how a logo packs pixels and keeps its palette, first in memory and then through its
// record. Sizes, pixel writes and palette growth are compared with bytes worked out by hand, so a
// change in bit order or row padding shows at once. SampleLogo supplies one filled logo for the
// copy and round-trip checks, while ForgedRecord writes the same field order by hand with sizes of
// its own choosing. GfxRaised turns a raise into its message id, and 0 stands for no raise.
TEST(Logo, GenerateSizesAndPalettes) {
  struct Case {
    unsigned width, height;
    int colours;
    // Rows are padded to an even number of bytes: 17 pixels at one bit need 3 bytes and take 4,
    // and 10 pixels at four bits need 5 and take 6.
    unsigned rowSize = 0, logoSize = 0;
    int capacity = 0, paletteCount = 0;
    uint16_t raised = 0;
  } cases[] = {
      {.width = 10, .height = 3, .colours = 2, .rowSize = 2, .logoSize = 6, .capacity = 2, .paletteCount = 2},
      {.width = 10, .height = 3, .colours = 0, .rowSize = 2, .logoSize = 6, .capacity = 2, .paletteCount = 2},
      {.width = 10, .height = 3, .colours = -5, .rowSize = 2, .logoSize = 6, .capacity = 2, .paletteCount = 2},
      {.width = 10, .height = 3, .colours = 16, .rowSize = 6, .logoSize = 18, .capacity = 16},
      {.width = 10, .height = 3, .colours = 3, .rowSize = 6, .logoSize = 18, .capacity = 16},
      {.width = 10, .height = 3, .colours = 256, .rowSize = 10, .logoSize = 30, .capacity = 256},
      {.width = 10, .height = 3, .colours = 17, .rowSize = 10, .logoSize = 30, .capacity = 256},
      {.width = 17, .height = 1, .colours = 2, .rowSize = 4, .logoSize = 4, .capacity = 2, .paletteCount = 2},
      {.width = 0, .height = 5, .colours = 2, .rowSize = 0, .logoSize = 0, .capacity = 2, .paletteCount = 2},
      {.width = 1, .height = 1, .colours = 257, .raised = qvGfxMsg::kLogoColours},
      {.width = 100000, .height = 100000, .colours = 256, .raised = qvGfxMsg::kLogoTooLarge},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    qvGfxLogo logo;
    EXPECT_EQ(GfxRaised([&] { logo.Generate(c.width, c.height, In3(240), c.colours); }), c.raised) << "case " << i;
    // A refused logo has no sizes to compare, so the raising rows leave those fields at 0.
    if (c.raised != 0) continue;
    EXPECT_EQ(logo.RowSize(), c.rowSize) << "case " << i;
    EXPECT_EQ(logo.LogoSize(), c.logoSize) << "case " << i;
    EXPECT_EQ(logo.Colours(), c.capacity) << "case " << i;
    EXPECT_EQ(logo.Monochrome(), c.capacity == 2) << "case " << i;
    EXPECT_TRUE(logo.IsBuilt()) << "case " << i;
    // Asserted rather than expected, because the next lines index the palette.
    ASSERT_EQ(logo.Palette().Count(), static_cast<uint32_t>(c.paletteCount)) << "case " << i;
    if (c.paletteCount == 2) {
      EXPECT_TRUE(qvGfxColour::Black(logo.Palette()[0u])) << "case " << i;
      EXPECT_TRUE(qvGfxColour::White(logo.Palette()[1u])) << "case " << i;
    }
  }
}

// Until Generate gives it a colour capacity, a default logo refuses pixel reads and writes with
// the colours message.
TEST(Logo, APlainLogoHasNoPixels) {
  qvGfxLogo logo;
  EXPECT_FALSE(logo.IsBuilt());
  EXPECT_EQ(logo.Resolution(), In3(240));
  EXPECT_EQ(GfxRaised([&] { logo.Build(); }), qvGfxMsg::kLogoNoBuild);
  EXPECT_EQ(GfxRaised([&] { static_cast<void>(logo.GetPixel(0, 0)); }), qvGfxMsg::kLogoColours);
  EXPECT_EQ(GfxRaised([&] { logo.SetPixel(0, 0, 1); }), qvGfxMsg::kLogoColours);
}

// The threshold lies between 127 and 128: grey 128 is stored as 1 (white), grey 127 as 0 (black).
// The leftmost pixel is the highest bit of its byte, hence 0x80.
TEST(Logo, TwoColourPixelsFollowLightness) {
  qvGfxLogo logo(10, 3, In3(240), 2);
  logo.SetPixel(0, 0, qvGfxColour(128, 128, 128, 255));
  EXPECT_EQ(logo.GetPixel(0, 0), 1);
  EXPECT_EQ(static_cast<uint8_t>(logo.GetRow(0)[0]), 0x80);
  logo.SetPixel(0, 0, qvGfxColour(127, 127, 127, 255));
  EXPECT_EQ(logo.GetPixel(0, 0), 0);
  logo.SetPixel(9, 2, 5);  // any non-zero value is white
  // Pixel 9 is in byte 9 / 8 = 1 at bit 9 % 8 = 1 from the top, so 0x80 >> 1 = 0x40.
  EXPECT_EQ(static_cast<uint8_t>(logo.GetRow(2)[1]), 0x40);
  qvGfxColour out;
  EXPECT_TRUE(qvGfxColour::White(logo.GetPixel(9, 2, out)));
  EXPECT_TRUE(qvGfxColour::Black(logo.GetPixel(8, 2, out)));
}

TEST(Logo, SixteenColoursFillThePaletteInOrder) {
  // Seventeen pixels leave one over after sixteen distinct colours have filled the palette; it
  // serves for the repeated colour and for the one too many.
  qvGfxLogo logo(17, 1, In3(240), 16);
  for (unsigned x = 0; x < 16; ++x) logo.SetPixel(x, 0, qvGfxColour(x * 10, 0, 0, 255));
  EXPECT_EQ(logo.Palette().Count(), 16u);
  EXPECT_EQ(static_cast<uint8_t>(logo.GetRow(0)[0]), 0x01);  // pixels 0 and 1: indices 0, 1
  // Two pixels share a byte, the left one in the high half: pixels 14 and 15 hold indices 14 and
  // 15, giving 0xEF.
  EXPECT_EQ(static_cast<uint8_t>(logo.GetRow(0)[7]), 0xEF);
  logo.SetPixel(16, 0, qvGfxColour(30, 0, 0, 255));  // an equal colour: its index again
  // Red 30 was the fourth colour, index 3. Pixel 16 is the high half of byte 8 and the low half is
  // padding, so 0x30.
  EXPECT_EQ(static_cast<uint8_t>(logo.GetRow(0)[8]), 0x30);
  EXPECT_EQ(GfxRaised([&] { logo.SetPixel(16, 0, qvGfxColour(1, 2, 3, 255)); }), qvGfxMsg::kLogoPaletteFull);
  qvGfxColour out;
  EXPECT_EQ(logo.GetPixel(15, 0, out).R(), 150);
}

// Here a non-zero value means black, the reverse of a two-colour logo. The palette starts empty,
// so the order of the writes sets the indices: black is added first as 0, white second as 1, and
// GetPixel returns those indices, not the values passed in.
TEST(Logo, ValuesOnManyColoursPaintBlackForNonZero) {
  qvGfxLogo logo(4, 2, In3(240), 256);
  logo.SetPixel(1, 1, 1);
  logo.SetPixel(2, 1, 0);
  EXPECT_EQ(logo.GetPixel(1, 1), 0);
  EXPECT_EQ(logo.GetPixel(2, 1), 1);
  EXPECT_EQ(logo.Palette().Count(), 2u);
  EXPECT_EQ(static_cast<uint8_t>(logo.GetRow(1)[2]), 1);
  // A value past the palette reads as the null item, black.
  logo.SetRow(0, "\x07\x07\x07\x07");
  // Starts as a colour that is not black, so black cannot be left over from the initial value.
  qvGfxColour out(50, 50, 50, 100);
  EXPECT_TRUE(qvGfxColour::Black(logo.GetPixel(0, 0, out)));
}

// Builds a 5 x 3 logo with 15 distinct colours, which fit the 16 places of its palette. Painting
// row by row gives pixel (x, y) the index y * 5 + x.
qvGfxLogo SampleLogo() {
  qvGfxLogo logo(5, 3, qvUnitSpan(qvUnitSpan::UnitInchMicro, 3333), 16);
  for (unsigned y = 0; y < 3; ++y)
    for (unsigned x = 0; x < 5; ++x) logo.SetPixel(x, y, qvGfxColour((x * 50) % 256, y * 80, 7, 255));
  logo.Name(qvString(u"sample"));
  return logo;
}

TEST(Logo, CopiesAndRecordsKeepEverything) {
  const qvGfxLogo logo = SampleLogo();
  qvGfxLogo copy(logo);
  EXPECT_TRUE(copy == logo);
  // Starts with another size and capacity, so the assignment has to replace both.
  qvGfxLogo assigned(2, 2, In3(240), 2);
  assigned = logo;
  EXPECT_TRUE(assigned == logo);
  // This colour is already in the palette as index 0, from pixel (0, 0). Only the pixel's index
  // changes, from 14 to 0, so the inequality must come from the pixel bytes.
  assigned.SetPixel(4, 2, qvGfxColour(0, 0, 7, 255));
  EXPECT_TRUE(assigned != logo);

  qvGfxLogo back;
  GfxReadRecord(back, GfxRecord(logo, 0));
  EXPECT_TRUE(back == logo);
  EXPECT_EQ(back.Name(), qvString(u"sample"));
  EXPECT_EQ(back.RowSize(), 4u);
  // Built with an explicit length, since pixel data contains zero bytes.
  EXPECT_EQ(std::string(back.GetLogo(), back.LogoSize()), std::string(logo.GetLogo(), logo.LogoSize()));

  // With QV_GRAPHICS_FUZZ_SEEDS set, the records of logos of each capacity and of an
  // empty one are written there as seeds of fuzz_logo_records.
  if (const char* seeds = std::getenv("QV_GRAPHICS_FUZZ_SEEDS")) {
    qvGfxLogo two(11, 3, In3(240), 2), many(3, 2, In3(100), 256);
    two.SetPixel(3, 1, 1);
    many.SetPixel(2, 1, qvGfxColour(1, 2, 3, 255));
    const qvGfxLogo* logos[] = {&two, &logo, &many, &back};
    const char* names[] = {"logo-2", "logo-16", "logo-256", "logo-read"};
    for (size_t i = 0; i < std::size(logos); ++i)
      std::ofstream(std::string(seeds) + "/" + names[i], std::ios::binary) << GfxRecord(*logos[i], 0);
    std::ofstream(std::string(seeds) + "/logo-empty", std::ios::binary) << GfxRecord(qvGfxLogo(), 0);
  }

  // By type, through the registered prototype.
  GfxRecordStream typed(GfxRecord(logo, 1));
  std::unique_ptr<qvArchObj> made(qvArchObj::DeserializeByType(&typed.s));
  // The record was written with its type, so the reader chooses the class; the cast must be proven
  // before the next line dereferences it.
  ASSERT_NE(dynamic_cast<qvGfxLogo*>(made.get()), nullptr);
  EXPECT_TRUE(*dynamic_cast<qvGfxLogo*>(made.get()) == logo);
}

// A logo record with the given fields after the device-object part and the span, and
// `pixels` raw bytes.
std::string ForgedRecord(uint32_t width, uint32_t height, int32_t colours, uint32_t rowSize, uint32_t logoSize,
                         uint32_t pixels) {
  GfxRecordStream out;
  qvStreamFile* f = &out.s;
  f->BeginSerialize();
  const qvGfxColour base;
  // The qualified call writes only the device-object part of the colour, not the colour's own
  // fields.
  base.qvGfxDevObj::Serialize(f, 0);
  f->WriteNum(uint32_t{0});
  f->WriteNum(width);
  f->WriteNum(height);
  In3(240).Serialize(f, 0);
  f->WriteNum(colours);
  // An empty palette, whatever the capacity claims.
  qvArchArray<qvGfxColour>().Serialize(f, 0);
  f->WriteNum(rowSize);
  f->WriteNum(logoSize);
  // The byte count is independent of logoSize, so a record can promise more than it holds.
  for (uint32_t i = 0; i < pixels; ++i) f->Write('\x55');
  f->EndSerialize();
  return out.Bytes();
}

// The first two rows are consistent and must load, which shows that the forged layout itself is
// readable and that the other rows fail for their sizes. The last row is sound arithmetic, 70000 /
// 8 = 8750 and 8750 x 70000 = 612500000, but no pixel bytes follow.
TEST(Logo, RecordsOfImpossibleSizesAreRefused) {
  struct Case {
    uint32_t width, height;
    int32_t colours;
    uint32_t rowSize, logoSize, pixels;
    uint16_t raised;
  } cases[] = {
      {10, 3, 2, 2, 6, 6, 0},
      {10, 3, 256, 10, 30, 30, 0},
      {10, 3, 2, 2, 6, 5, kGfxRecordCountPast},           // the record ends early
      {10, 3, 2, 4, 12, 12, kGfxRecordCountPast},          // rows wider than the width
      {10, 3, 2, 2, 8, 8, kGfxRecordCountPast},            // not row size x height
      {10, 3, 5, 6, 18, 18, kGfxRecordCountPast},          // no such capacity
      {100, 100, 256, 100, 4000000000u, 4, kGfxRecordCountPast},  // a size the record lacks
      {70000, 70000, 2, 8750, 612500000u, 0, kGfxRecordCountPast},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    qvGfxLogo logo;
    EXPECT_EQ(GfxRaised([&] { GfxReadRecord(logo, ForgedRecord(c.width, c.height, c.colours, c.rowSize, c.logoSize, c.pixels)); }),
              c.raised)
        << "case " << i;
    if (c.raised == 0) {
      EXPECT_EQ(logo.LogoSize(), c.logoSize) << "case " << i;
      // The last byte carries the filler, so the pixel block was read to its end.
      EXPECT_EQ(static_cast<uint8_t>(logo.GetLogo()[c.logoSize - 1]), 0x55) << "case " << i;
    }
  }
}

}  // namespace
