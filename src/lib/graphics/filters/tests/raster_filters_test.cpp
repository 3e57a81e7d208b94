// The raster import filters through qvGfxMsLogo::LoadBitmapA on a 300-dpi page, where a
// raster picture's pixel (1/300 inch) is a device pixel: pictures made by ImageMagick
// (and libtiff's tiffcp for CCITT data) render to the pixels ImageMagick decodes from the
// same files (JPEG within 2 a channel); the frame is the picture's size; bad files fail
// with 17584 and the filter's result.
#include <gtest/gtest.h>

#include "lib/graphics/filters/tests/filter_fixture.h"

namespace {

struct RasterCase {
  const char* name;
  std::vector<std::string> make;  // convert's arguments after the source, the output last
  const char* ccitt = nullptr;    // then tiffcp -c this
  int tolerance = 0;
};

TEST(RasterFilters, PicturesRenderAsImageMagickDecodesThem) {
  const std::vector<std::string> plasma = {"-size", "61x37", "plasma:fractal"};
  const RasterCase cases[] = {
      {"a24.bmp", {"-compress", "none", "BMP3:"}},
      {"a8.bmp", {"-colors", "100", "-compress", "none", "BMP3:"}},
      {"a4.bmp", {"-colors", "12", "-compress", "none", "BMP3:"}},
      {"a1.bmp", {"-colorspace", "gray", "-threshold", "50%", "-type", "bilevel", "-compress", "none", "BMP3:"}},
      {"r8.bmp", {"-colors", "60", "-compress", "RLE", "BMP3:"}},
      {"a.gif", {"-colors", "64", "GIF:"}},
      {"i.gif", {"-colors", "64", "-interlace", "GIF", "GIF:"}},
      {"a.jpg", {"-quality", "90", "JPEG:"}, nullptr, 2},
      {"g.jpg", {"-colorspace", "gray", "-quality", "90", "JPEG:"}, nullptr, 2},
      {"a.pcx", {"PCX:"}},
      {"p.pcx", {"-colors", "50", "PCX:"}},
      {"b.pcx", {"-colorspace", "gray", "-threshold", "50%", "-type", "bilevel", "PCX:"}},
      {"a.tif", {"-depth", "8", "-compress", "none", "TIFF:"}},
      {"p.TIF", {"-depth", "8", "-compress", "RLE", "TIFF:"}},  // PackBits
      {"g.tif", {"-depth", "8", "-colorspace", "gray", "-compress", "none", "TIFF:"}},
      // The colour map's 16-bit values are taken by their high byte; ImageMagick rounds.
      {"pal.tif", {"-colors", "16", "-type", "palette", "-compress", "none", "TIFF:"}, nullptr, 1},
      {"g4.tif", {"-colorspace", "gray", "-threshold", "50%", "-depth", "1", "-type", "bilevel", "-compress", "none", "TIFF:"}, "g4"},
      {"g3.tif", {"-colorspace", "gray", "-threshold", "50%", "-depth", "1", "-type", "bilevel", "-compress", "none", "TIFF:"}, "g3"},
  };
  GfxTempDir dir;
  for (size_t i = 0; i < std::size(cases); ++i) {
    const RasterCase& c = cases[i];
    std::vector<std::string> argv = {"convert"};
    argv.insert(argv.end(), plasma.begin(), plasma.end());
    argv.insert(argv.end(), c.make.begin(), c.make.end());
    const std::string path = dir.Path(c.name);
    argv.back() += c.ccitt != nullptr ? path + ".plain" : path;
    ASSERT_TRUE(GfxRunTool(argv)) << "case " << i;
    if (c.ccitt != nullptr) {
      ASSERT_TRUE(GfxRunTool({"tiffcp", "-c", c.ccitt, path + ".plain", path})) << "case " << i;
    }
    const GfxRgbPicture want = GfxImageMagickDecode(path);
    ASSERT_EQ(want.width, 61) << "case " << i;
    const FilterLoad got = LoadFile(path, nullptr, true, 300);
    ASSERT_EQ(got.raised, 0) << "case " << i << " " << got.text;
    EXPECT_EQ(got.metaW, 61) << "case " << i;
    EXPECT_EQ(got.metaH, 37) << "case " << i;
    EXPECT_EQ(DifferingPixels(got.picture, want, c.tolerance), 0) << "case " << i;
  }
}

TEST(RasterFilters, BadFilesFailWithTheFiltersResult) {
  GfxTempDir dir;
  struct Case {
    std::string name, bytes;
    int result;
  } cases[] = {
      {"bad.bmp", "BM but no more", kFilterNotPicture},
      {"bad.gif", "GIF89a", kFilterNotPicture},
      {"bad.jpg", std::string("\xFF\xD8\xFF\xE0", 4), kFilterNotPicture},
      {"bad.tif", "II*\0\x08\0\0\0", kFilterNotPicture},
      {"bad.pcx", std::string(128, '\x0A'), kFilterNotPicture},
      {"bad.wmf", "not a metafile", kFilterNotPicture},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    const FilterLoad got = LoadFile(dir.Write(cases[i].name, cases[i].bytes));
    EXPECT_EQ(got.raised, qvGfxMsg::kFilterFailed) << "case " << i;
    EXPECT_NE(got.text.find(std::to_string(cases[i].result)), std::string::npos) << "case " << i << " " << got.text;
  }
  const FilterLoad missing = LoadFile(dir.Path("none.gif"));
  EXPECT_EQ(missing.raised, qvGfxMsg::kFilterFailed);
  EXPECT_NE(missing.text.find(std::to_string(kFilterCannotOpen)), std::string::npos) << missing.text;
}

}  // namespace
