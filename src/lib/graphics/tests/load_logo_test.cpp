// qvLoadLogo: bitmaps made by ImageMagick read to the colours ImageMagick decodes from
// them; forged bitmaps for each rule of the reader (headers, palettes, run-length codes,
// sizes, clipboard files); the extensions that read nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lib/graphics/load_logo.h"
#include "lib/graphics/logo.h"
#include "lib/graphics/tests/graphics_fixture.h"
#include "lib/graphics/testing/picture_files.h"
#include "lib/platform/fileid.h"

namespace {

// Writes the low byte first, as bitmap headers store numbers, and overwrites in place: the string
// must already reach past at + 1. Bits above the lower 16 are ignored.
void Put16(std::string& s, std::size_t at, uint32_t v) {
  s[at] = static_cast<char>(v & 0xFF);
  s[at + 1] = static_cast<char>((v >> 8) & 0xFF);
}
// The low half goes first, so 0x00000036 is stored as 36 00 00 00.
void Put32(std::string& s, std::size_t at, uint32_t v) {
  Put16(s, at, v & 0xFFFF);
  Put16(s, at + 2, v >> 16);
}

// A bitmap file: headers, a palette of blue, green, red, 0 entries and the pixel bytes.
struct Bmp {
  int32_t width = 8, height = 2;
  uint16_t planes = 1, bits = 1;
  // Written as it stands and not taken from the palette's size, so a test can make the two
  // disagree.
  uint32_t compression = 0, coloursUsed = 0;
  int32_t pixelsPerMetre = 0;
  std::vector<uint32_t> palette = {0x000000, 0xFFFFFF};  // 0xRRGGBB
  // Taken over unchanged: the test itself stores the bottom row first and pads uncompressed rows
  // to four bytes.
  std::string pixels;
  std::string magic = "BM";

  // Builds the file around 54 bytes of headers, 14 for the file and 40 for the picture. The
  // palette follows with 4 bytes an entry, so with two entries the pixels begin at 54 + 8 = 62.
  // Fields left at zero are not used by these tests.
  std::string Bytes() const {
    std::string s(54, '\0');
    s[0] = magic[0], s[1] = magic[1];
    const uint32_t offset = static_cast<uint32_t>(54 + 4 * palette.size());
    Put32(s, 2, static_cast<uint32_t>(offset + pixels.size()));
    Put32(s, 10, offset);
    Put32(s, 14, 40);
    Put32(s, 18, static_cast<uint32_t>(width));
    // A negative height keeps its bit pattern in the cast: -2 is written as 0xFFFFFFFE.
    Put32(s, 22, static_cast<uint32_t>(height));
    Put16(s, 26, planes);
    Put16(s, 28, bits);
    Put32(s, 30, compression);
    Put32(s, 38, static_cast<uint32_t>(pixelsPerMetre));
    Put32(s, 42, static_cast<uint32_t>(pixelsPerMetre));
    Put32(s, 46, coloursUsed);
    for (uint32_t c : palette) {
      s += static_cast<char>(c & 0xFF);
      s += static_cast<char>((c >> 8) & 0xFF);
      s += static_cast<char>((c >> 16) & 0xFF);
      s += '\0';
    }
    return s + pixels;
  }
};

// Takes ints because a value such as 0xFF would not fit a list of signed chars without a cast.
std::string Bytes(std::initializer_list<int> b) {
  std::string s;
  for (int v : b) s += static_cast<char>(v);
  return s;
}

// The rows of a logo as text, top row first: one hex digit of the palette's red byte / 17
// (0 to F) per pixel, rows separated by '/'.
std::string Rows(const qvGfxLogo& logo) {
  std::string out;
  qvGfxColour c;
  for (unsigned y = 0; y < logo.Height(); ++y) {
    if (y) out += '/';
    for (unsigned x = 0; x < logo.Width(); ++x) {
      logo.GetPixel(x, y, c);
      // Brought to the range 0 to 255 first, so that dividing by 17 gives a digit: 0x88 is 136,
      // and 136 / 17 is 8. Values between two steps round down.
      c.Scale(255);
      out += "0123456789ABCDEF"[c.R() / 17];
    }
  }
  return out;
}

// Grey palette entries 0x00, 0x11 ... 0xFF: a pixel value v shows as the digit of v.
std::vector<uint32_t> GreyRamp(int n) {
  std::vector<uint32_t> p;
  // Multiplying by 0x010101 copies the byte into all three colours: entry 10 is 170, giving
  // 0xAAAAAA. This holds for up to 16 entries; entry 16 would be 272 and spill into the next
  // colour.
  for (int i = 0; i < n; ++i) p.push_back(static_cast<uint32_t>(i * 17) * 0x010101u);
  return p;
}

class LoadLogoTest : public ::testing::Test {
 protected:
  // Writes the bytes under the given name and loads them from there, returning the raised message
  // id or 0. The name matters, since its extension chooses the reader. A name used again is
  // written anew.
  uint16_t Load(qvGfxLogo& logo, const std::string& name, const std::string& bytes, int twoColour = 0,
                int invert = 0) {
    const std::string path = dir_.Write(name, bytes);
    return GfxRaised([&] { qvLoadLogo(logo, qvFileId(qvString(path.c_str())), twoColour, invert); });
  }
  GfxTempDir dir_;
};

TEST_F(LoadLogoTest, BitmapsReadByTheirRules) {
  Bmp part;  // 8 x 2, 1 bit: the first stored row all set is the bottom row
  part.pixels = Bytes({0xFF, 0, 0, 0, 0x00, 0, 0, 0});
  // Three pixels of 4 bits take a byte and a half; the spare half byte and the padding must not
  // show up as pixels. The first stored row, 123, is the bottom one.
  Bmp four;
  four.width = 3, four.height = 2, four.bits = 4, four.palette = GreyRamp(16);
  four.pixels = Bytes({0x12, 0x30, 0, 0, 0xAB, 0xC0, 0, 0});
  Bmp pastPalette;  // values past the palette read take entry 0
  pastPalette.width = 3, pastPalette.height = 1, pastPalette.bits = 8, pastPalette.coloursUsed = 3;
  pastPalette.palette = {0x444444, 0xFFFFFF, 0x888888};
  // The value 1 gives F, 7 lies past the three entries and falls back to entry 0, and 0 is entry 0
  // itself: "F44". The fourth byte is padding.
  pastPalette.pixels = Bytes({1, 7, 0, 0});
  Bmp rleLongRun;  // a run past the row's end is dropped at the next row, as is all up to its end of line
  rleLongRun.width = 4, rleLongRun.height = 3, rleLongRun.bits = 8, rleLongRun.compression = 1;
  rleLongRun.palette = GreyRamp(16);
  // The run of six 1s fills the four pixels of the bottom row. The runs of 2, 3 and 5 after it are
  // dropped up to the end of line, so the next row starts with the 7.
  rleLongRun.pixels = Bytes({6, 1, 2, 2, 2, 3, 3, 5, 0, 0, 1, 7, 0, 1});
  Bmp rleEarlyEnd;  // the end of the bitmap before the last row: the rest is entry 0
  rleEarlyEnd.width = 3, rleEarlyEnd.height = 3, rleEarlyEnd.bits = 8, rleEarlyEnd.compression = 1;
  rleEarlyEnd.palette = GreyRamp(16);
  // After the run of three 5s, the code 0, 3 announces three values written out, 7 8 9, with a
  // zero byte to make their number even. Reading that byte as a code would shift all that follows.
  rleEarlyEnd.pixels = Bytes({3, 5, 0, 0, 0, 3, 7, 8, 9, 0, 0, 1});
  Bmp rleSkip;  // a skip moves right and up; one past the picture ends at its end
  rleSkip.width = 4, rleSkip.height = 3, rleSkip.bits = 8, rleSkip.compression = 1, rleSkip.palette = GreyRamp(16);
  // The last run, a single 4, comes when the picture is already full and leaves no trace. There is
  // no end-of-bitmap code, and none is needed by then.
  rleSkip.pixels = Bytes({1, 9, 0, 2, 1, 1, 2, 6, 0, 2, 255, 255, 1, 4});
  Bmp rle4;
  rle4.width = 5, rle4.height = 2, rle4.bits = 4, rle4.compression = 2, rle4.palette = GreyRamp(16);
  // A run in 4 bits alternates the two halves of its byte, so 5 of 0x1F gives 1F1F1. The three
  // values written out, A B C, take two bytes, already an even number, so no filler follows.
  rle4.pixels = Bytes({5, 0x1F, 0, 0, 0, 3, 0xAB, 0xC0, 2, 0x77, 0, 0, 0, 1});
  Bmp eolAtRowEnd;  // an end of line right at the row's end belongs to the row
  eolAtRowEnd.width = 2, eolAtRowEnd.height = 2, eolAtRowEnd.bits = 8, eolAtRowEnd.compression = 1;
  eolAtRowEnd.palette = GreyRamp(16);
  // Were the end of line counted as a row of its own, the 4s would land one row too high.
  eolAtRowEnd.pixels = Bytes({2, 3, 0, 0, 2, 4, 0, 1});

  struct Case {
    const char* name;
    std::string bytes;
    std::string rows;
  } cases[] = {
      {"part.bmp", part.Bytes(), "00000000/FFFFFFFF"},
      {"four.bmp", four.Bytes(), "ABC/123"},
      {"past.bmp", pastPalette.Bytes(), "F44"},
      {"run.bmp", rleLongRun.Bytes(), "0000/7000/1111"},
      {"end.bmp", rleEarlyEnd.Bytes(), "000/789/555"},
      {"skip.bmp", rleSkip.Bytes(), "0000/0066/9000"},
      {"rle4.bmp", rle4.Bytes(), "ABC77/1F1F1"},
      {"eol.bmp", eolAtRowEnd.Bytes(), "44/33"},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    qvGfxLogo logo;
    ASSERT_EQ(Load(logo, cases[i].name, cases[i].bytes), 0) << "case " << i;
    EXPECT_EQ(Rows(logo), cases[i].rows) << "case " << i;
  }
  // rleSkip: after the first pixel a skip of 1 + 1 x 4 pixels leaves 0 to the row's end
  // and the next row's first two; a skip of 255 + 255 x 4 pixels ends at the picture's end.
}

TEST_F(LoadLogoTest, BadBitmapsRaiseTheirMessages) {
  // A bitmap that loads; the cases copy it and spoil one thing, so the message raised belongs to
  // that fault.
  Bmp ok;
  ok.pixels = Bytes({0xFF, 0, 0, 0, 0, 0, 0, 0});
  Bmp deep = ok;
  deep.bits = 24;
  Bmp planes = ok;
  planes.planes = 2;
  Bmp coding = ok;
  coding.compression = 3;
  Bmp magic = ok;
  magic.magic = "MB";
  // One bit a pixel allows two colours, so three in use is a format error.
  Bmp used = ok;
  used.coloursUsed = 3;
  Bmp noWidth = ok;
  noWidth.width = 0;
  Bmp topDown = ok;
  topDown.height = -2;
  // 400 million pixels declared with 8 bytes of data: the answer is "too large" and not a read
  // failure, so the size is judged before the pixels are read.
  Bmp huge = ok;
  huge.width = 20000, huge.height = 20000, huge.compression = 0;
  Bmp hugeRle = huge;
  hugeRle.bits = 8, hugeRle.compression = 1, hugeRle.pixels = Bytes({0, 1});
  // Two rows need 8 bytes; the second row ends after one.
  Bmp shortRows = ok;
  shortRows.pixels = Bytes({0xFF, 0, 0, 0, 0});
  Bmp rleCut;
  rleCut.width = 4, rleCut.height = 1, rleCut.bits = 8, rleCut.compression = 1, rleCut.palette = GreyRamp(4);
  // The data stops in the middle of a code, after its first byte.
  rleCut.pixels = Bytes({2, 1, 0});
  // The file ends where the palette should begin, which is a read failure and not a format error.
  Bmp noPalette = ok;
  noPalette.palette.clear();
  noPalette.pixels.clear();

  struct Case {
    std::string bytes;
    uint16_t raised;
  } cases[] = {
      {deep.Bytes(), qvGfxMsg::kLogoFormat},      {planes.Bytes(), qvGfxMsg::kLogoFormat},
      {coding.Bytes(), qvGfxMsg::kLogoFormat},    {magic.Bytes(), qvGfxMsg::kLogoFormat},
      {used.Bytes(), qvGfxMsg::kLogoFormat},      {noWidth.Bytes(), qvGfxMsg::kLogoFormat},
      {topDown.Bytes(), qvGfxMsg::kLogoFormat},   {huge.Bytes(), qvGfxMsg::kLogoTooLarge},
      {hugeRle.Bytes(), qvGfxMsg::kLogoTooLarge}, {shortRows.Bytes(), qvGfxMsg::kLogoRead},
      {rleCut.Bytes(), qvGfxMsg::kLogoRead},      {std::string(10, 'B'), qvGfxMsg::kLogoRead},
      {noPalette.Bytes(), qvGfxMsg::kLogoRead},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    qvGfxLogo logo;
    EXPECT_EQ(Load(logo, "bad" + std::to_string(i) + ".bmp", cases[i].bytes), cases[i].raised) << "case " << i;
  }
  qvGfxLogo logo;
  // Load is not used here, because it would create the file that has to be absent.
  EXPECT_EQ(GfxRaised([&] { qvLoadLogo(logo, qvFileId(qvString(dir_.Path("none.bmp").c_str())), 0, 0); }),
            qvGfxMsg::kLogoOpen);
}

TEST_F(LoadLogoTest, ClipboardFilesBeginAfterTheirHeader) {
  Bmp bmp;
  bmp.pixels = Bytes({0x0F, 0, 0, 0, 0xF0, 0, 0, 0});
  // Puts 96 bytes in front of a complete bitmap file, with the count in the second 16-bit field. A
  // count of -3 is stored as 0xFFFD and must be refused like 0.
  const auto clipboard = [&](int count) {
    std::string head(96, '\0');
    Put16(head, 0, 1);
    Put16(head, 2, static_cast<uint32_t>(count) & 0xFFFF);
    return head + bmp.Bytes();
  };
  qvGfxLogo logo;
  ASSERT_EQ(Load(logo, "a.CLP", clipboard(1)), 0);
  EXPECT_EQ(Rows(logo), "FFFF0000/0000FFFF");
  EXPECT_EQ(Load(logo, "b.clp", clipboard(0)), qvGfxMsg::kLogoClipboard);
  EXPECT_EQ(Load(logo, "c.clp", clipboard(-3)), qvGfxMsg::kLogoClipboard);
  // Cut inside the 96 bytes while the count itself is good, so this is a read failure and not a
  // clipboard error.
  EXPECT_EQ(Load(logo, "d.clp", clipboard(1).substr(0, 50)), qvGfxMsg::kLogoRead);
}

TEST_F(LoadLogoTest, TwoColourLoadsTestLightnessAndInvert) {
  Bmp bmp;
  bmp.width = 3, bmp.height = 1, bmp.bits = 8, bmp.coloursUsed = 3;
  // The first and third colours have a channel of 128 or more (200 and 129) and still load as
  // dark, 1, so the brightest channel alone does not decide. The middle grey, 128 throughout,
  // loads as light, 0. Invert swaps the results.
  bmp.palette = {0xC80A0A, 0x808080, 0x0A0A81};
  bmp.pixels = Bytes({0, 1, 2, 0});
  struct Case {
    int invert;
    int bits[3];
  } cases[] = {{0, {1, 0, 1}}, {1, {0, 1, 0}}};
  for (size_t i = 0; i < std::size(cases); ++i) {
    qvGfxLogo logo;
    ASSERT_EQ(Load(logo, "two.bmp", bmp.Bytes(), 1, cases[i].invert), 0) << "case " << i;
    EXPECT_TRUE(logo.Monochrome()) << "case " << i;
    for (unsigned x = 0; x < 3; ++x) EXPECT_EQ(logo.GetPixel(x, 0), cases[i].bits[x]) << "case " << i << " x " << x;
  }
}

// The file's pixels per metre become the size of one pixel in millionths of an inch: 3,780 x
// 0.0254 is 96.012 dots per inch, and 1,000,000 / 96.012 gives 10,415. Zero or negative values
// fall back to 240 units of 72,000 to the inch, which is 300 dots per inch.
TEST_F(LoadLogoTest, ResolutionIsOnePixelsSize) {
  struct Case {
    int32_t pixelsPerMetre;
    qvUnitSpan resolution;
  } cases[] = {
      {11811, qvUnitSpan(qvUnitSpan::UnitInchMicro, 3333)},  // 300 dpi
      {3780, qvUnitSpan(qvUnitSpan::UnitInchMicro, 10415)},  // 96 dpi
      {0, In3(240)},
      {-5, In3(240)},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    Bmp bmp;
    bmp.pixelsPerMetre = cases[i].pixelsPerMetre;
    bmp.pixels = std::string(8, '\0');
    qvGfxLogo logo;
    ASSERT_EQ(Load(logo, "r.bmp", bmp.Bytes()), 0) << "case " << i;
    // Unit and value are compared separately, so an equal length in another unit would not pass.
    EXPECT_EQ(logo.Resolution().Units(), cases[i].resolution.Units()) << "case " << i;
    EXPECT_EQ(logo.Resolution().Value(), cases[i].resolution.Value()) << "case " << i;
  }
}

TEST_F(LoadLogoTest, ExtensionsChooseTheReader) {
  Bmp bmp;
  bmp.pixels = Bytes({0xFF, 0, 0, 0, 0xFF, 0, 0, 0});
  // Differs from the file in size and colours, so a logo that was touched could not compare equal.
  qvGfxLogo before(2, 2, In3(100), 16);
  before.SetPixel(1, 1, qvGfxColour(9, 8, 7, 255));
  // The bytes are a good bitmap each time; the extension alone makes the loader leave the logo as
  // it was, without a message.
  for (const char* name : {"a.tif", "a.PCX", "a.lgo", "a", "a.gif"}) {
    qvGfxLogo logo(before);
    EXPECT_EQ(Load(logo, name, bmp.Bytes()), 0) << name;
    EXPECT_TRUE(logo == before) << name;
  }
  // Upper and lower case of the extension are treated alike, and the 2 x 2 logo is replaced by the
  // file's 8 x 2.
  for (const char* name : {"a.BMP", "b.Bmp"}) {
    qvGfxLogo logo(before);
    EXPECT_EQ(Load(logo, name, bmp.Bytes()), 0) << name;
    EXPECT_EQ(Rows(logo), "FFFFFFFF/FFFFFFFF") << name;
  }
}

// The tool that makes each file also decodes it, and its colours serve as the reference. The
// widths are odd, so uncompressed rows need padding: 37 pixels of 1 bit fill 5 bytes and are
// stored in 8.
TEST_F(LoadLogoTest, ImageMagickBitmapsReadToItsColours) {
  struct Case {
    const char* name;
    std::vector<std::string> make;  // after "convert"
    // The expected capacity follows the bits per pixel and not the colours in use: 12 colours give
    // 16, and 60 or 200 give 256.
    int capacity;
  } cases[] = {
      {"g1.bmp",
       {"-size", "37x11", "plasma:fractal", "-colorspace", "gray", "-threshold", "50%", "-type", "bilevel", "-compress",
        "none", "BMP3:"},
       2},
      {"g4.bmp", {"-size", "29x13", "gradient:red-blue", "-colors", "12", "-compress", "none", "BMP3:"}, 16},
      {"p8.bmp", {"-size", "31x17", "plasma:fractal", "-colors", "200", "-compress", "none", "BMP3:"}, 256},
      {"r8.bmp", {"-size", "45x19", "plasma:fractal", "-colors", "60", "-compress", "RLE", "BMP3:"}, 256},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    // A fixed seed makes the random plasma pictures the same on each run.
    std::vector<std::string> argv = {"convert", "-seed", "7"};
    argv.insert(argv.end(), cases[i].make.begin(), cases[i].make.end());
    // The last argument is the format prefix, so the path is joined to it and not passed as a
    // separate argument.
    argv.back() += dir_.Path(cases[i].name);
    ASSERT_TRUE(GfxRunTool(argv)) << "case " << i;
    const GfxRgbPicture want = GfxImageMagickDecode(dir_.Path(cases[i].name));
    // Stops here when decoding gave no picture, as the comparison would have no reference.
    ASSERT_GT(want.width, 0) << "case " << i;
    qvGfxLogo logo;
    ASSERT_EQ(GfxRaised([&] { qvLoadLogo(logo, qvFileId(qvString(dir_.Path(cases[i].name).c_str())), 0, 0); }), 0)
        << "case " << i;
    ASSERT_EQ(logo.Width(), static_cast<unsigned>(want.width)) << "case " << i;
    ASSERT_EQ(logo.Height(), static_cast<unsigned>(want.height)) << "case " << i;
    EXPECT_EQ(logo.Colours(), cases[i].capacity) << "case " << i;
    int wrong = 0;
    qvGfxColour c;
    for (int y = 0; y < want.height; ++y)
      for (int x = 0; x < want.width; ++x) {
        logo.GetPixel(static_cast<unsigned>(x), static_cast<unsigned>(y), c);
        c.Scale(255);
        const uint8_t* p = want.At(x, y);
        // Adds one for each pixel that differs in at least one channel, so a bad case reports a
        // single count and not hundreds of failures.
        wrong += c.R() != p[0] || c.G() != p[1] || c.B() != p[2];
      }
    EXPECT_EQ(wrong, 0) << "case " << i;
  }
}

}  // namespace
