// The image dispatchers and the scale every image writer shares. A language with a
// writer begins the image (1); one whose writer is not part of this build fails it with
// message -650; a language without one prints nothing and succeeds (0).
#include "printagent/drivers/image_output.h"

#include "printagent/drivers/output_languages.h"
#include "printagent/drivers/tests/driver_fixture.h"
#include "printagent/render/image_row.h"

namespace {

using ImageOutput = DriverTest;

TEST_F(ImageOutput, DispatchByLanguage) {
  struct Case {
    int language;
    bool colour;
    int result;
  } cases[] = {
      {.language = kLangPCL, .colour = false, .result = 1},
      {.language = kLangPDF, .colour = true, .result = 1},
      {.language = kLangBracket, .colour = false, .result = 1},
      {.language = kLangZPL, .colour = false, .result = 1},  // a stored graphic named
      {.language = kLangDPL, .colour = true, .result = 1},
      {.language = kLangBracket, .colour = true, .result = 0},  // no colour writer: nothing
      {.language = kLangCharPrinter, .colour = false, .result = 0},
      {.language = kLangNone, .colour = true, .result = 0},
      {.language = kLangWindows, .colour = true, .result = 1},  // an empty picture: nothing to draw
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    UseIni("");
    Job().OutputLanguage = cases[i].language;
    ImageRecord image;
    image.kind = cases[i].colour ? kImageRGB : kImageBilevel;
    const uint8_t* name = reinterpret_cast<const uint8_t*>("logo.pcx");
    const int r = cases[i].colour ? drivers::OutputColourImage(0, name, 0, 0, image)
                                  : drivers::OutputImage(0, name, 0, 0, image);
    EXPECT_EQ(r, cases[i].result) << "case " << i;
    EXPECT_EQ(Reported(650), cases[i].result < 0) << "case " << i << LogText();
  }
}

// Expected scales worked out from the rule: device resolution over image resolution
// without a box, else the smaller box ratio (in device dots, PostScript in form units).
TEST_F(ImageOutput, Scale) {
  struct Case {
    int language;
    int raster;  // the library record's raster resolution (0: the form's)
    int kind;
    int resolution;
    int width, height, boxWidth, boxHeight;
    double scale;
  } cases[] = {
      {kLangPCL, 300, kImageBilevel, 200, 10, 10, 0, 0, 1.5},    // 200 dpi needs a 600 dpi raster
      {kLangPCL, 600, kImageBilevel, 200, 10, 10, 0, 0, 1.0},    // taken as it is
      {kLangPCL, 300, kImageRGB, 150, 10, 10, 0, 0, 2.0},        // colour: the raster resolution
      {kLangPostScript, 600, kImageBilevel, 0, 10, 10, 0, 0, 1.0},  // unknown: 300, the form's 300
      {kLangPDF, 0, kImageBilevel, 300, 100, 50, 600, 600, 6.0},    // box ratios 6 and 12
      {kLangPostScript, 0, kImageBilevel, 300, 100, 50, 300, 100, 2.0},
      {kLangZPL, 600, kImageBilevel, 300, 100, 100, 100, 200, 2.0},  // f = 600 / 300
      {kLangPDF, 0, kImageBilevel, 300, 0, 0, 600, 600, 0.25},      // no pixels: kept
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    Job().OutputLanguage = c.language;
    Job().xdpi = 300;
    Job().loadedForm.imageXdpi = c.raster;
    ImageRecord image;
    image.kind = c.kind;
    image.resolution = c.resolution;
    image.width = c.width;
    image.height = c.height;
    image.boxWidth = c.boxWidth;
    image.boxHeight = c.boxHeight;
    image.scale = 0.25;
    drivers::ComputeImageScale(image);
    EXPECT_DOUBLE_EQ(image.scale, c.scale) << "case " << i;
  }
}

}  // namespace
