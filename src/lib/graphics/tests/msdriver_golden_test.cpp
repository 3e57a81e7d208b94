// qvGfxMsDriver's drawing as pixels: each case drawn through the driver into a 32-bit
// bitmap of a memory context compatible with a 300-dpi page raster, compared pixel for
// pixel with tests/data/msdriver/<case>.png. QV_UPDATE_GOLDEN=1 writes the pictures anew
// (look at them before committing).
#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "lib/graphics/msmetafile.h"
#include "lib/graphics/tests/msdriver_fixture.h"

namespace {

using D = qvGfxDriver;

// The size of the bitmap each case draws on and of each stored picture, in device pixels. The
// drawing functions keep within it: their coordinates reach at most 230 across and 150 down, and
// the shadowed rectangle ending at 220 reaches 224.
constexpr int kWidth = 240;
constexpr int kHeight = 160;

std::string GoldenPath(const std::string& name) {
  return std::string(QV_TEST_DATA) + "/msdriver/" + name + ".png";
}

// Rows of 0x00RRGGBB pixels as an 8-bit RGB PNG.
bool WritePng(const std::string& path, const std::vector<uint32_t>& px) {
  // Neither the length of px nor the picture's size is checked here, so the caller must pass
  // exactly kWidth * kHeight pixels; the test asserts that before it writes.
  FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // libpng reports an error by jumping back to this point, so a failure in a later png call enters
  // this branch, which frees both structures, closes the file and returns false.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
    return false;
  }
  png_init_io(png, f);
  png_set_IHDR(png, info, kWidth, kHeight, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  std::vector<png_byte> row(3 * kWidth);
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      const uint32_t p = px[y * kWidth + x];
      row[3 * x] = static_cast<png_byte>(p >> 16);
      row[3 * x + 1] = static_cast<png_byte>(p >> 8);
      row[3 * x + 2] = static_cast<png_byte>(p);
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  // Closing flushes what is still buffered, so a write that fails only now, on a full disk for
  // instance, also makes the result false.
  return std::fclose(f) == 0;
}

// A PNG's pixels as 0x00RRGGBB rows; empty when it cannot be read or is not kWidth x kHeight.
std::vector<uint32_t> ReadPng(const std::string& path) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_file(&image, path.c_str()) == 0) return {};
  // The format is chosen after the header is read and before the buffer is sized: libpng converts
  // what the file holds to three bytes a pixel, and PNG_IMAGE_SIZE depends on this choice.
  image.format = PNG_FORMAT_RGB;
  std::vector<png_byte> bytes(PNG_IMAGE_SIZE(image));
  const bool sized = image.width == kWidth && image.height == kHeight;
  // The read is finished before the size is looked at, also for a picture of the wrong size,
  // because finishing is what releases libpng's reading state.
  if (png_image_finish_read(&image, nullptr, bytes.data(), 0, nullptr) == 0 || !sized) return {};
  std::vector<uint32_t> px(kWidth * kHeight);
  for (std::size_t i = 0; i < px.size(); ++i)
    px[i] = static_cast<uint32_t>(bytes[3 * i]) << 16 | bytes[3 * i + 1] << 8 | bytes[3 * i + 2];
  return px;
}

// The case drawn on a white bitmap, by a driver on it or, with recorded, by the
// metafile driver into a recording that is then played onto it; its pixels.
std::vector<uint32_t> Draw(const std::function<void(qvGfxMsDriver&)>& draw, bool recorded = false) {
  qvUnitSpan::DefaultUnits(qvUnitSpan::UnitInch);
  const HDC page = qvCreateRasterDC(300, 9);
  const HDC memory = CreateCompatibleDC(page);
  // The bitmap is created without initial bits, so its contents are undefined until the PatBlt
  // below whitens it. It must be selected first, as a new memory context has only a one-pixel
  // monochrome bitmap.
  const HBITMAP bitmap = CreateBitmap(kWidth, kHeight, 1, 32, nullptr);
  const HGDIOBJ was = SelectObject(memory, bitmap);
  PatBlt(memory, 0, 0, kWidth, kHeight, WHITENESS);
  if (recorded) {
    const HDC recording = CreateEnhMetaFileA(page, nullptr, nullptr, nullptr);
    {
      // The inner block ends the driver's life before CloseEnhMetaFile, which invalidates the
      // context the driver draws on.
      qvGfxMsMetafileDriver driver(recording, page);
      driver.Attach(0);
      draw(driver);
      driver.Detach(0);
    }
    const HMETAFILE picture = CloseEnhMetaFile(recording);
    PlayMetaFile(memory, picture);
    DeleteMetaFile(picture);
  } else {
    // The memory context serves as both drawing and attribute context; being compatible with the
    // page, it gives the driver the page's resolution.
    qvGfxMsDriver driver(memory, memory);
    driver.Attach(0);
    draw(driver);
    driver.Detach(0);
  }
  std::vector<uint8_t> bits(4 * kWidth * kHeight);
  const LONG got = GetBitmapBits(bitmap, static_cast<LONG>(bits.size()), bits.data());
  // A bitmap cannot be deleted while it is selected into a context, so the former one is put back
  // first.
  SelectObject(memory, was);
  DeleteObject(bitmap);
  DeleteDC(memory);
  DeleteDC(page);
  // A short read gives an empty result, which the callers' size assertions turn into a failure.
  if (got != static_cast<LONG>(bits.size())) return {};
  std::vector<uint32_t> px(kWidth * kHeight);
  // Each pixel is stored as blue, green, red and an unused byte, so bytes C8 00 00 become
  // 0x0000C8, a blue of 200. The fourth byte is dropped and never takes part in a comparison.
  for (std::size_t i = 0; i < px.size(); ++i)
    px[i] = static_cast<uint32_t>(bits[4 * i + 2]) << 16 | bits[4 * i + 1] << 8 | bits[4 * i];
  return px;
}

// One golden case; the name is both the stem of its PNG file and the label in failure messages, so
// renaming a case means renaming its picture.
struct Picture {
  const char* name;
  std::function<void(qvGfxMsDriver&)> draw;
};

// The five styles are drawn one pixel wide at y = 10, 18, 26, 34 and 42. The three-pixel line
// follows once level and once slanted, since the driver draws a level one as several thin lines
// and a slanted one with the pen itself.
void DrawLines(qvGfxMsDriver& d) {
  const qvGfxAttr::StyleCode styles[] = {qvGfxAttr::StyleSolid, qvGfxAttr::StyleDash, qvGfxAttr::StyleDot,
                                         qvGfxAttr::StyleDashDot, qvGfxAttr::StyleDashDotDot};
  int y = 10;
  for (const qvGfxAttr::StyleCode s : styles) {
    const qvGfxLineAttr line(In3(kPx), s, 100, Rgb(0, 0, 0), Rgb(255, 255, 255));
    d.LineAttr(&line);
    d.AbsLine(PxPt(10, y), PxPt(230, y), D::DrawNormal);
    y += 8;
  }
  const qvGfxLineAttr thick(In3(3 * kPx), qvGfxAttr::StyleSolid, 100, Rgb(0, 0, 255), Rgb(255, 255, 255));
  d.LineAttr(&thick);
  d.AbsLine(PxPt(10, 60), PxPt(230, 60), D::DrawNormal);
  d.AbsLine(PxPt(10, 70), PxPt(120, 150), D::DrawNormal);
  // Etched: the black line over the white fill.
  d.LineAttr(qvGfxLineAttr::BlackLine());
  d.FillAttr(qvGfxFillAttr::WhiteFill());
  d.AbsLine(PxPt(130, 80), PxPt(230, 80), D::DrawAlternate);
  d.AbsLine(PxPt(130, 90), PxPt(130, 150), D::DrawAlternate);
}

// The top row starts its rectangles at x = 10, 65, 120 and 175, each 45 wide with a gap of 10. The
// rows below take one drawing option each, so a changed area of the picture points to the option
// concerned.
void DrawRectangles(qvGfxMsDriver& d) {
  const qvGfxLineAttr line(In3(kPx), qvGfxAttr::StyleSolid, 100, Rgb(0, 0, 0), Rgb(255, 255, 255));
  d.LineAttr(&line);
  const qvGfxAttr::StyleCode hatches[] = {qvGfxAttr::StyleSolid, qvGfxAttr::StyleHatchHorizontal,
                                          qvGfxAttr::StyleHatchCross, qvGfxAttr::StyleHatchDiagCross};
  int x = 10;
  for (const qvGfxAttr::StyleCode h : hatches) {
    const qvGfxFillAttr fill(h, 100, Rgb(200, 0, 0), Rgb(255, 255, 200));
    d.FillAttr(&fill);
    d.AbsRect(PxRect(x, 10, x + 45, 50), D::DrawNormal);
    x += 55;
  }
  const qvGfxFillAttr grey(qvGfxAttr::StyleSolid, 100, Rgb(192, 192, 192), Rgb(255, 255, 255));
  d.FillAttr(&grey);
  qvGfxRectDrawOptions round;
  round.SetAllRadii(In3(8 * kPx));
  d.AbsRect(PxRect(10, 60, 70, 100), round, D::DrawNormal);
  qvGfxRectDrawOptions corner;
  corner.RadiusBR(In3(10 * kPx));
  d.AbsRect(PxRect(80, 60, 140, 100), corner, D::DrawNormal);
  qvGfxRectDrawOptions shadow;
  shadow.Shadow(In3(4 * kPx), In3(4 * kPx));
  d.AbsRect(PxRect(150, 60, 220, 100), shadow, D::DrawNormal);
  qvGfxRectDrawOptions open;
  open.ShowBottom(0);
  d.AbsRect(PxRect(10, 110, 70, 150), open, D::DrawNormal);
  qvGfxRectDrawOptions graded;
  graded.GraduatedFill(qvGfxRectDrawOptions::GradRightToLeft);
  graded.GradColourStart(Rgb(255, 0, 0));
  graded.GradColourEnd(Rgb(0, 0, 255));
  // Replaces the grey fill that the rectangles above share, so that the gradient is drawn with no
  // fill style set.
  const qvGfxFillAttr none(qvGfxAttr::StyleNone, 100, Rgb(0, 0, 0), Rgb(255, 255, 255));
  d.FillAttr(&none);
  d.AbsRect(PxRect(80, 110, 220, 150), graded, D::DrawNormal);
}

void DrawShapes(qvGfxMsDriver& d) {
  const qvGfxLineAttr line(In3(2 * kPx), qvGfxAttr::StyleSolid, 100, Rgb(0, 128, 0), Rgb(255, 255, 255));
  d.LineAttr(&line);
  const qvGfxFillAttr fill(qvGfxAttr::StyleHatchRising, 100, Rgb(0, 0, 160), Rgb(255, 255, 255));
  d.FillAttr(&fill);
  d.AbsEllipse(PxRect(10, 10, 110, 70), D::DrawNormal);
  // A circle is given by centre and radius, so this one spans 140 to 200 across and 10 to 70 down,
  // beside the ellipse.
  d.AbsCircle(PxPt(170, 40), In3(30 * kPx), D::DrawNormal);
  d.AbsCheck(PxRect(10, 90, 40, 120), D::DrawNormal);
  d.AbsCheck(PxRect(50, 90, 80, 120), D::DrawAlternate);
  d.AbsButton(PxRect(100, 90, 160, 120), D::ButtonUp);
  d.AbsButton(PxRect(170, 90, 230, 120), static_cast<D::ButtonState>(2));
}

void DrawWords(qvGfxMsDriver& d) {
  const qvGfxTypeface arial = SwissFace("Arial");
  // One pixel is 240 steps, so 10000 steps are about 41.7 pixels, which is 10 points at 300 dpi.
  const qvGfxFont font(d.DevInfo(), &arial, In3(10000));
  d.Font(&font);
  const qvGfxLineAttr line(In3(kPx), qvGfxAttr::StyleSolid, 100, Rgb(128, 0, 0), Rgb(255, 255, 255));
  d.LineAttr(&line);
  d.AbsPosition(PxPt(10, 60));
  d.AbsText(qvString(u"Gr\u00FC\u00DFe"), D::DrawNormal);
  d.AbsPosition(PxPt(10, 130));
  d.AbsText(qvString(u"\u20AC 12,50"), D::DrawNormal);
}

const Picture kPictures[] = {{"lines", DrawLines}, {"rectangles", DrawRectangles}, {"shapes", DrawShapes}, {"text", DrawWords}};

TEST(MsDriverGolden, PixelsMatchThePictures) {
  const char* update = std::getenv("QV_UPDATE_GOLDEN");
  for (const Picture& c : kPictures) {
    const std::vector<uint32_t> got = Draw(c.draw);
    ASSERT_EQ(got.size(), static_cast<std::size_t>(kWidth * kHeight)) << c.name;
    // Only a value starting with 1 writes pictures; unset, empty or 0 compares. A writing run
    // compares nothing and passes once the files are written.
    if (update != nullptr && *update == '1') {
      EXPECT_TRUE(WritePng(GoldenPath(c.name), got)) << c.name;
      continue;
    }
    const std::vector<uint32_t> want = ReadPng(GoldenPath(c.name));
    // ReadPng returns nothing both for an unreadable file and for one of another size, so this
    // message can mean either.
    ASSERT_EQ(want.size(), got.size()) << c.name << ": no picture " << GoldenPath(c.name);
    int differ = 0;
    int first = -1;
    // The count is zero only at the first difference, so first keeps that index. Index 14500, for
    // example, is reported as (100, 60), since 14500 = 60 * 240 + 100.
    for (std::size_t i = 0; i < got.size(); ++i)
      if (got[i] != want[i] && differ++ == 0) first = static_cast<int>(i);
    EXPECT_EQ(differ, 0) << c.name << ": first at (" << first % kWidth << ", " << first / kWidth << ")";
  }
}

// A rectangle with a shadow or a gradient in each of its three shapes, recorded by the
// metafile driver and played, draws as the driver draws it directly; and what is drawn
// after it is not cut away by the clip of the shadow.
TEST(MsDriverGolden, ShadowsAndGradientsPlayedFromAMetafileAreTheDirectDrawing) {
  const auto rounded = [] {
    qvGfxRectDrawOptions o;
    o.SetAllRadii(In3(8 * kPx));
    return o;
  };
  const auto corner = [] {
    qvGfxRectDrawOptions o;
    o.RadiusBR(In3(10 * kPx));
    return o;
  };
  struct Case {
    const char* what;
    qvGfxRectDrawOptions options;
  } cases[] = {{"square corners", {}}, {"four equal corners", rounded()}, {"one rounded corner", corner()}};
  for (Case& c : cases) {
    for (const bool graded : {false, true}) {
      // The options are copied for each round, so the gradient and shadow set here do not carry
      // over into the case's other drawing.
      qvGfxRectDrawOptions o = c.options;
      if (graded) {
        o.GraduatedFill(qvGfxRectDrawOptions::GradLeftToRight);
        o.GradColourStart(Rgb(255, 0, 0));
        o.GradColourEnd(Rgb(0, 0, 255));
      }
      o.Shadow(In3(4 * kPx), In3(4 * kPx));
      const auto draw = [&o](qvGfxMsDriver& d) {
        const qvGfxFillAttr grey(qvGfxAttr::StyleSolid, 100, Rgb(192, 192, 192), Rgb(255, 255, 255));
        d.FillAttr(&grey);
        d.AbsRect(PxRect(20, 20, 100, 70), o, D::DrawNormal);
        // Drawn after it, away from it: outside every clip the shape selected.
        const qvGfxFillAttr blue(qvGfxAttr::StyleSolid, 100, Rgb(0, 0, 200), Rgb(255, 255, 255));
        d.FillAttr(&blue);
        d.AbsRect(PxRect(140, 90, 220, 150), D::DrawNormal);
      };
      // The same function draws both times, so a difference can only come from recording and
      // playing. Equality would also hold if both lost the same part, which is why two pixels are
      // checked for fixed values below.
      const std::vector<uint32_t> direct = Draw(draw), played = Draw(draw, true);
      ASSERT_EQ(direct.size(), static_cast<std::size_t>(kWidth * kHeight)) << c.what;
      ASSERT_EQ(played.size(), direct.size()) << c.what;
      int differ = 0;
      for (std::size_t i = 0; i < direct.size(); ++i) differ += direct[i] != played[i];
      EXPECT_EQ(differ, 0) << c.what << (graded ? ", graded" : "");
      // Pixel (180, 120) is the middle of the blue rectangle, which spans 140 to 220 and 90 to
      // 150; its blue of 200 is 0xC8.
      EXPECT_EQ(played[120 * kWidth + 180], 0x0000C8u) << c.what << (graded ? ", graded" : "");
      // The shadow is black below and right of the shape.
      EXPECT_EQ(played[72 * kWidth + 60], 0x000000u) << c.what << (graded ? ", graded" : "");
    }
  }
}

}  // namespace
