// The row pipeline: grey conversion, the three grey-scale methods, rotation and scaling,
// and the cut-off of rows beyond the announced height.
#include <numeric>

#include "printagent/render/image_dither.h"
#include "printagent/render/image_transform.h"
#include "printagent/render/tests/image_fixture.h"

namespace {

class ImagePipelineTest : public ImageTest {
 protected:
  void SetUp() override {
    ImageTest::SetUp();
    Job().OutputLanguage = 0;  // PCL: monochrome, the pipeline turns and scales
  }
  static ImageRecord GreyRecord(int width, int height) {
    ImageRecord r;
    r.kind = kImageGrey;
    r.invert = 1;
    r.bitsPerPixel = 8;
    r.width = width;
    r.bytesPerRow = width;
    r.height = height;
    return r;
  }
  // Streams rows through the pipeline; the result of phase 0.
  int Stream(ImageRecord& record, std::vector<std::vector<uint8_t>> rows) {
    const int started = ImageRow(kImageBegin, {.name = "test"}, 10, 20, record);
    if (started != 1) return started;
    for (auto& row : rows) ImageRow(kImageRow, {.row = &row}, 10, 20, record);
    ImageRow(kImageEnd, {}, 10, 20, record);
    return started;
  }
  // The share of printed pixels in the written rows.
  double Coverage(int width) const {
    long set = 0, total = 0;
    for (const std::string& row : driver_.imageRows()) {
      for (int x = 0; x < width; ++x) set += (static_cast<uint8_t>(row[static_cast<std::size_t>(x / 8)]) >> (7 - x % 8)) & 1;
      total += width;
    }
    return total == 0 ? -1 : static_cast<double>(set) / total;
  }
};

TEST_F(ImagePipelineTest, ThresholdAndContrast) {
  struct Case {
    int contrast, brightness, threshold;
    uint8_t luminance;
    bool black;
  } cases[] = {
      {50, 50, 50, 128, false}, {50, 50, 50, 127, true},   {100, 50, 50, 191, false},
      {100, 50, 50, 60, true},  {50, 50, 75, 100, false},  {50, 50, 0, 255, true},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    Job().active.greyscale = {kGreyThreshold, cases[i].contrast, cases[i].brightness, cases[i].threshold};
    ImageRecord r = GreyRecord(3, 1);
    const uint8_t row[3] = {cases[i].luminance, cases[i].luminance, cases[i].luminance};
    uint8_t out[1] = {0x55};
    DitherThreshold(row, out, cases[i].threshold, r);
    EXPECT_EQ(out[0], cases[i].black ? 0xE0 : 0x00) << "case " << i;
  }
}

TEST_F(ImagePipelineTest, GreyConversionOfPaletteRGBAndGrey) {
  // A 1-bit palette row 0x80: the first pixel's stored value 1 is entry 0, the other
  // seven are entry 1.
  ImageRecord p;
  p.kind = kImagePalette;
  p.bitsPerPixel = 1;
  p.width = 8;
  p.bytesPerRow = 1;
  p.height = 1;
  p.colourMap = {255, 0, 0, 255, 255, 255};
  p.colourMapSize = 6;
  ASSERT_EQ(ImageRowToGrey(kImageBegin, nullptr, p), 1);
  EXPECT_EQ(p.colourMapSize, 2);
  std::vector<uint8_t> row = {0x80};
  ImageRecord again = p;
  again.kind = kImagePalette;
  again.bitsPerPixel = 1;
  ASSERT_EQ(ImageRowToGrey(kImageRow, &row, again), 1);
  ASSERT_GE(row.size(), 8u);
  EXPECT_EQ(row[0], (30 * 255) / 100);
  for (int i = 1; i < 8; ++i) EXPECT_EQ(row[static_cast<std::size_t>(i)], 255) << "pixel " << i;
  EXPECT_EQ(again.kind, kImageGrey);
  EXPECT_EQ(again.bytesPerRow, 8);

  // RGB: stored complemented; luminance (30 R + 59 G + 11 B) / 100.
  ImageRecord c;
  c.kind = kImageRGB;
  c.bitsPerPixel = 24;
  c.width = 2;
  c.bytesPerRow = 6;
  c.height = 1;
  std::vector<uint8_t> rgb = {255, 255, 255, 0, 255, 255};  // black, red
  ImageRowToGrey(kImageRow, &rgb, c);
  EXPECT_EQ(rgb[0], 0);
  EXPECT_EQ(rgb[1], 76);

  // Grey stored complemented (invert 0) comes back as luminance.
  ImageRecord g = GreyRecord(2, 1);
  g.invert = 0;
  std::vector<uint8_t> grey = {0, 200};
  ImageRowToGrey(kImageRow, &grey, g);
  EXPECT_EQ(grey[0], 255);
  EXPECT_EQ(grey[1], 55);
  ImageRowToGrey(kImageEnd, nullptr, g);
}

TEST_F(ImagePipelineTest, MethodsGiveEveryRowAndTheRightDensity) {
  struct Case {
    int method;
    uint8_t luminance;
    double coverage;  // expected share of black pixels
  } cases[] = {
      {kGreyDither, 64, 0.75},     {kGreyDither, 192, 0.25},     {kGreyDither, 255, 0.0},
      {kGreyBlueNoise, 64, 0.75},  {kGreyBlueNoise, 192, 0.25},  {kGreyBlueNoise, 0, 1.0},
      {kGreyThreshold, 100, 1.0},  {kGreyThreshold, 200, 0.0},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    driver_.Clear();
    Job().active.greyscale = {cases[i].method, 50, 50, 50};
    ImageRecord r = GreyRecord(64, 48);
    ASSERT_EQ(Stream(r, std::vector<std::vector<uint8_t>>(48, std::vector<uint8_t>(64, cases[i].luminance))), 1)
        << "case " << i;
    EXPECT_EQ(driver_.imageRows().size(), 48u) << "case " << i;
    const WrittenImage w = Written();
    EXPECT_EQ(w.writer, "OutputImage") << "case " << i;
    EXPECT_EQ(w.kind, kImageBilevel) << "case " << i;
    EXPECT_EQ(w.bytesPerRow, 8) << "case " << i;
    EXPECT_NEAR(Coverage(64), cases[i].coverage, 0.04) << "case " << i;
  }
}

TEST_F(ImagePipelineTest, DitherStartsWithTheFirstRowAndBlueNoiseRepeats) {
  // A white first row and black rows after it: the first written row is white.
  Job().active.greyscale = {kGreyDither, 50, 50, 50};
  ImageRecord r = GreyRecord(16, 3);
  std::vector<std::vector<uint8_t>> rows = {std::vector<uint8_t>(16, 255), std::vector<uint8_t>(16, 0),
                                            std::vector<uint8_t>(16, 0)};
  Stream(r, rows);
  ASSERT_EQ(driver_.imageRows().size(), 3u);
  EXPECT_EQ(driver_.imageRows()[0], std::string(2, '\0'));
  EXPECT_EQ(driver_.imageRows()[2], std::string(2, '\xFF'));

  // BlueNoise restarts its generator with each image: the same rows twice.
  Job().active.greyscale = {kGreyBlueNoise, 60, 50, 50};
  std::vector<std::vector<uint8_t>> ramp(20, std::vector<uint8_t>(40));
  for (std::size_t y = 0; y < ramp.size(); ++y)
    for (std::size_t x = 0; x < 40; ++x) ramp[y][x] = static_cast<uint8_t>(x * 6 + y);
  driver_.Clear();
  ImageRecord a = GreyRecord(40, 20);
  Stream(a, ramp);
  const std::vector<std::string> first = driver_.imageRows();
  driver_.Clear();
  ImageRecord b = GreyRecord(40, 20);
  Stream(b, ramp);
  EXPECT_EQ(driver_.imageRows(), first);
}

TEST_F(ImagePipelineTest, BilevelPassesUntouchedAndExtraRowsAreCut) {
  ImageRecord r;
  r.kind = kImageBilevel;
  r.bitsPerPixel = 1;
  r.width = 12;
  r.bytesPerRow = 2;
  r.height = 2;
  Stream(r, {{0xA5, 0xF0}, {0x0F, 0x30}, {0xFF, 0xFF}, {0xFF, 0xFF}});
  ASSERT_EQ(driver_.imageRows().size(), 2u);
  EXPECT_EQ(driver_.imageRows()[0], "\xA5\xF0");
  EXPECT_EQ(driver_.imageRows()[1], std::string("\x0F\x30", 2));
  EXPECT_EQ(r.kind, kImageBilevel);
  EXPECT_EQ(r.bytesPerRow, 2);
}

TEST_F(ImagePipelineTest, RotateBitmap) {
  // A 3 x 2 image of bytes: rows "abc" and "def".
  struct Case {
    int angle;
    int width, height;
    const char* pixels;  // result rows, padded to 4 bytes
  } cases[] = {
      {90, 2, 3, "cf\0\0be\0\0ad\0\0"},   {450, 2, 3, "cf\0\0be\0\0ad\0\0"}, {180, 3, 2, "fed\0cba\0"},
      {270, 2, 3, "da\0\0eb\0\0fc\0\0"},  {45, 3, 2, "abc\0def\0"},          {-90, 2, 3, "da\0\0eb\0\0fc\0\0"},
  };
  const uint8_t source[8] = {'a', 'b', 'c', 0, 'd', 'e', 'f', 0};
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    int32_t w = 3, h = 2;
    const std::vector<uint8_t> out = RotateBitmap(source, w, h, cases[i].angle, 8);
    EXPECT_EQ(w, cases[i].width) << "case " << i;
    EXPECT_EQ(h, cases[i].height) << "case " << i;
    const std::size_t n = static_cast<std::size_t>(cases[i].height) * BitmapRowBytes(cases[i].width, 8);
    EXPECT_EQ(std::string(out.begin(), out.end()), std::string(cases[i].pixels, n)) << "case " << i;
  }
  // 1-bit pixels move bit by bit: a 10 x 1 row 1100000001 turned by 90 is 1 x 10.
  const uint8_t bits[4] = {0xC0, 0x40, 0, 0};
  int32_t w = 10, h = 1;
  const std::vector<uint8_t> col = RotateBitmap(bits, w, h, 90, 1);
  ASSERT_EQ(w, 1);
  ASSERT_EQ(h, 10);
  std::string column;
  for (int j = 0; j < 10; ++j) column += (col[static_cast<std::size_t>(j) * 4] & 0x80) ? '1' : '0';
  EXPECT_EQ(column, "1000000011");
}

TEST_F(ImagePipelineTest, ScaleBitmap) {
  ImageRecord r;
  r.bitsPerPixel = 8;
  r.scale = 0.5;
  const uint8_t row[8] = {10, 11, 12, 13, 14, 0, 0, 0};
  int32_t w = 5, h = 1;
  EXPECT_TRUE(ScaleBitmap(row, w, h, r).empty());  // one row halved is no row
  const uint8_t rows[16] = {10, 11, 12, 13, 14, 0, 0, 0, 20, 21, 22, 23, 24, 0, 0, 0};
  w = 5;
  h = 2;
  std::vector<uint8_t> half = ScaleBitmap(rows, w, h, r);
  ASSERT_EQ(w, 2);
  ASSERT_EQ(h, 1);
  EXPECT_EQ(half[0], 10);
  EXPECT_EQ(half[1], 12);

  // 1 bit doubled: most significant bit first, rows padded to 4 bytes.
  r.bitsPerPixel = 1;
  r.scale = 2.0;
  const uint8_t one[4] = {0xA0, 0, 0, 0};  // 101
  w = 3;
  h = 1;
  std::vector<uint8_t> twice = ScaleBitmap(one, w, h, r);
  ASSERT_EQ(w, 6);
  ASSERT_EQ(h, 2);
  EXPECT_EQ(twice.size(), 2 * 4 + 1u);
  EXPECT_EQ(twice[0], 0xCC);
  EXPECT_EQ(twice[4], 0xCC);
}

TEST_F(ImagePipelineTest, TransformStage) {
  // A 2 x 3 bilevel image turned by 90 on a language that cannot turn it.
  ImageRecord r;
  r.kind = kImageBilevel;
  r.bitsPerPixel = 1;
  r.width = 2;
  r.bytesPerRow = 1;
  r.height = 3;
  r.rotation = 90;
  ASSERT_EQ(Stream(r, {{0x40}, {0x00}, {0xC0}}), 1);
  WrittenImage w = Written();
  EXPECT_EQ(w.width, 3);
  EXPECT_EQ(w.height, 2);
  ASSERT_EQ(driver_.imageRows().size(), 2u);
  EXPECT_EQ(static_cast<uint8_t>(driver_.imageRows()[0][0]), 0xA0);  // the right column, top to bottom
  EXPECT_EQ(static_cast<uint8_t>(driver_.imageRows()[1][0]), 0x20);

  // PostScript turns images itself: the rows pass as they are.
  driver_.Clear();
  Job().OutputLanguage = 1;
  ImageRecord same = r;
  same.rotation = 90;
  Stream(same, {{0x40}, {0x00}, {0xC0}});
  EXPECT_EQ(driver_.imageRows().size(), 3u);

  // A scale that leaves no pixel ends the image with -4 and writes nothing.
  driver_.Clear();
  Job().OutputLanguage = 0;
  driver_.SetImageScale(0.1);
  ImageRecord tiny = r;
  tiny.rotation = 0;
  ASSERT_EQ(ImageRow(kImageBegin, {.name = "tiny"}, 0, 0, tiny), 1);
  std::vector<uint8_t> row = {0xC0};
  for (int i = 0; i < 3; ++i) ImageRow(kImageRow, {.row = &row}, 0, 0, tiny);
  EXPECT_EQ(ImageRow(kImageEnd, {}, 0, 0, tiny), -4);
  EXPECT_EQ(driver_.Count("OutputImage"), 0);
}

// Where the pipeline turns and scales, it holds the whole result: a picture that the
// writer's scale (or its own size) makes larger than the picture limit is refused at the
// start with -129, before any buffer is sized by it.
TEST_F(ImagePipelineTest, ScaledPicturesLargerThanAPageAreRefused) {
  struct Case {
    int32_t width, height, rotation;
    double scale;  // the writer's
    int started;   // result of phase 0
  } cases[] = {
      {2, 3, 0, 1e6, -129},           // 2,000,000 x 3,000,000
      {1, 1, 0, 1e12, -129},          // one side alone past the limit
      {16384, 16384, 0, 2.0, -129},   // 2^30 pixels
      {1 << 20, 1 << 20, 90, 1.0, -129},  // turned only: the turned copy is as large
      {100, 100, 90, 4.0, 1},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    driver_.Clear();
    UseImageIni("");
    driver_.SetImageScale(c.scale);
    ImageRecord r;
    r.kind = kImageBilevel;
    r.bitsPerPixel = 1;
    r.width = c.width;
    r.bytesPerRow = (c.width + 7) / 8;
    r.height = c.height;
    r.rotation = c.rotation;
    EXPECT_EQ(ImageRow(kImageBegin, {.name = "big.pcx"}, 0, 0, r), c.started) << "case " << i;
    if (c.started == 1) {
      std::vector<uint8_t> row(static_cast<std::size_t>(r.bytesPerRow), 0xFF);
      for (int32_t j = 0; j < c.height; ++j) ImageRow(kImageRow, {.row = &row}, 0, 0, r);
      EXPECT_EQ(ImageRow(kImageEnd, {}, 0, 0, r), 1) << "case " << i;
      EXPECT_EQ(Written().width, c.height * 4) << "case " << i;
    } else {
      EXPECT_EQ(Reports(-129), 1) << "case " << i << "\n" << LogText();
      EXPECT_EQ(driver_.Count("OutputImage"), 0) << "case " << i;
    }
  }
  // The resize itself refuses a result past the limit.
  ImageRecord r;
  r.bitsPerPixel = 8;
  r.scale = 1e5;
  const uint8_t pixel[4] = {1, 0, 0, 0};
  int32_t w = 1, h = 1;
  EXPECT_TRUE(ScaleBitmap(pixel, w, h, r).empty());
}

}  // namespace
