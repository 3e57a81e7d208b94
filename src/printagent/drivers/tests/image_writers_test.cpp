// The image writers of the page languages, byte by byte where the language fixes the
// bytes: resolutions and framing, block sizes, masks, 16-bit limits, the CCITT
// templates and the PRESCRIBE and base64 encodings. Expected bytes are written out from
// each language's command layout; PCL and PCL XL streams also pass the test-only
// stream checkers.
#include <functional>

#include "printagent/drivers/image_output.h"
#include "printagent/drivers/output_languages.h"
#include "printagent/drivers/tests/driver_fixture.h"
#include "printagent/drivers/tests/pcl_stream_check.h"
#include "printagent/drivers/tests/pclxl_stream_check.h"
#include "printagent/merge/string_pool.h"
#include "printagent/merge/variables.h"
#include "printagent/render/image_row.h"

namespace {

class ImageWriters : public DriverTest {
 protected:
  void SetUp() override {
    DriverTest::SetUp();
    JobState& j = Job();
    j.xdpi = j.ydpi = 300;
    j.formpages.resize(1);
    j.curpage = 0;
    j.loadedForm.cursorTemplate = FormBlob{true, "<%d,%d>"};
  }
  static ImageRecord Mono(int width, int rows, int resolution = 300) {
    ImageRecord im;
    im.kind = kImageBilevel;
    im.bitsPerPixel = 1;
    im.width = width;
    im.bytesPerRow = (width + 7) / 8;
    im.height = rows;
    im.resolution = resolution;
    return im;
  }
  // The bytes an image of rows (each bytes-per-row bytes, all of value fill) comes out
  // as; result gets the begin call's result.
  std::string Draw(int lang, ImageRecord im, uint8_t fill, int x = 10, int y = 20, int* result = nullptr,
                   bool colour = false) {
    return Capture(lang, [&] {
      auto call = [&](int phase, const uint8_t* p) {
        return colour ? drivers::OutputColourImage(phase, p, x, y, im) : drivers::OutputImage(phase, p, x, y, im);
      };
      const int r = call(kImageBegin, reinterpret_cast<const uint8_t*>("logo.pcx"));
      if (result) *result = r;
      if (r != 1) return;
      std::vector<uint8_t> row(static_cast<std::size_t>(im.bytesPerRow), fill);
      for (int i = 0; i < im.height; ++i) call(kImageRow, row.data());
      call(kImageEnd, nullptr);
    });
  }
};

TEST_F(ImageWriters, PCLRasterFraming) {
  struct Case {
    int resolution, raster;
    int orientation;
    uint32_t flags;
    std::string start, end;
  } cases[] = {
      // 200 dpi needs a raster resolution of 600: sent as 300.
      {200, 300, 0, 0, "\x1b*t300R\x1b*p10x20Y\x1b*r2T\x1b*r16S\x1b*r1A", "\x1b*rB\x1b*t300R"},
      {200, 600, 0, 0, "\x1b*t200R\x1b*p10x20Y\x1b*r2T\x1b*r16S\x1b*r1A", "\x1b*rB\x1b*t600R"},
      // Landscape, the printer turns raster itself: presentation mode around it, x kept.
      {300, 300, 1, 0x01, "\x1b*t300R\x1b*p10x20Y\x1b*r2T\x1b*r16S\x1b*r0F\x1b*r1A", "\x1b*rB\x1b*r3F\x1b*t300R"},
      // Landscape without: the left edge moves by the rows.
      {300, 300, 1, 0, "\x1b*t300R\x1b*p12x20Y\x1b*r2T\x1b*r16S\x1b*r1A", "\x1b*rB\x1b*t300R"},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    Job().loadedForm.imageXdpi = c.raster;
    Job().formpages[0].orientation = c.orientation;
    Job().deviceFlags = c.flags;
    const std::string out = Draw(kLangPCL, Mono(16, 2, c.resolution), 0xA5);
    const std::string row = "\x1b*b2W\xA5\xA5";
    EXPECT_EQ(out, c.start + row + row + c.end) << "case " << i;
    const PCLCheck check = CheckPCLStream(out);
    EXPECT_TRUE(check.problems.empty()) << "case " << i << ": " << check.problems.front();
  }
}

// 1000 rows of 100 bytes are 100 000 bytes: blocks of 65000 / 100 = 650 rows and 350.
// Rows over 65000 bytes still go one to a block.
TEST_F(ImageWriters, PCLXLBlocks) {
  ImageRecord wideGrey = Mono(65400, 2);
  wideGrey.kind = kImageGrey;
  wideGrey.bitsPerPixel = 8;
  wideGrey.bytesPerRow = 65400;
  struct Case {
    ImageRecord image;
    std::vector<int64_t> blocks;
    std::vector<uint8_t> first;  // the last row's first samples as the printer reads them
  } cases[] = {
      // Ink 1 0 0 0 0 0 0 1 as grey samples: 0 black, 1 white.
      {Mono(800, 1000), {650, 350}, {0, 1, 1, 1, 1, 1, 1, 0}},
      {Mono(80, 3), {3}, {0, 1, 1, 1, 1, 1, 1, 0}},
      {wideGrey, {1, 1}, {0x7E, 0x7E}},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    // A session and a page around the image, as the page start and end write them.
    const std::string out = std::string("\xD1\x58\x02\x58\x02\xF8\x89\xC0\x00\xF8\x86\x41\xC0\x00\xF8\x28\x43", 17) +
                            Draw(kLangPCLXL, cases[i].image, 0x81) + "\x44\x42";
    XLCheck check = CheckPCLXLStream(out, false);
    std::vector<XLImage> images = DecodeXLImages(check);
    ASSERT_TRUE(check.problems.empty()) << "case " << i << ": " << check.problems.front();
    ASSERT_EQ(images.size(), 1u) << "case " << i;
    EXPECT_EQ(images[0].blockHeights, cases[i].blocks) << "case " << i;
    ASSERT_EQ(images[0].rows.size(), static_cast<std::size_t>(cases[i].image.height)) << "case " << i;
    const std::vector<uint8_t>& r = images[0].rows.back();
    EXPECT_EQ(std::vector<uint8_t>(r.begin(), r.begin() + static_cast<long>(cases[i].first.size())), cases[i].first)
        << "case " << i;
    EXPECT_EQ(images[0].colourSpace, 1) << "case " << i;
  }
}

// PCL XL placement: the page origin moves to the corner the turned image starts from
// (90: down by the scaled width; 180: right and down; 270: right by the scaled height),
// the page turns by the rotation, the destination is the image scaled.
TEST_F(ImageWriters, PCLXLPlacement) {
  struct Case {
    int rotation;
    int boxWidth, boxHeight;
    int64_t originX, originY, destWidth, destHeight;
  } cases[] = {
      {0, 0, 0, 100, 200, 16, 4},
      {90, 0, 0, 100, 216, 16, 4},
      {180, 0, 0, 116, 204, 16, 4},
      {270, 0, 0, 104, 200, 16, 4},
      {0, 64, 64, 100, 200, 64, 16},  // box ratios 4 and 16: scale 4
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    ImageRecord im = Mono(16, 4);
    im.rotation = cases[i].rotation;
    im.boxWidth = cases[i].boxWidth;
    im.boxHeight = cases[i].boxHeight;
    const std::string out = std::string("\xD1\x58\x02\x58\x02\xF8\x89\xC0\x00\xF8\x86\x41\xC0\x00\xF8\x28\x43", 17) +
                            Draw(kLangPCLXL, im, 0xFF, 100, 200) + "\x44\x42";
    XLCheck check = CheckPCLXLStream(out, false);
    const std::vector<XLImage> images = DecodeXLImages(check);
    ASSERT_TRUE(check.problems.empty()) << "case " << i << ": " << check.problems.front();
    ASSERT_EQ(images.size(), 1u) << "case " << i;
    const XLImage& x = images[0];
    EXPECT_EQ(x.angle, cases[i].rotation) << "case " << i;
    EXPECT_EQ(x.originX, cases[i].originX) << "case " << i;
    EXPECT_EQ(x.originY, cases[i].originY) << "case " << i;
    EXPECT_EQ(x.destWidth, cases[i].destWidth) << "case " << i;
    EXPECT_EQ(x.destHeight, cases[i].destHeight) << "case " << i;
    EXPECT_EQ(check.count(0x61), check.count(0x60)) << "case " << i;  // PushGS and PopGS paired
  }
}

// What PCL XL cannot carry: 2 bits a pixel (-382, nothing drawn) and sizes past 16 bits
// (-433 naming the graphic).
TEST_F(ImageWriters, PCLXLRefusals) {
  struct Case {
    ImageRecord image;
    int result, message;
  } cases[] = {
      {[] {
         ImageRecord im = Mono(8, 2);
         im.kind = kImageGrey;
         im.bitsPerPixel = 2;
         return im;
       }(),
       0, 382},
      {Mono(70000, 2), -433, 433},
      {Mono(80, 70000), -433, 433},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    UseIni("");
    int result = 1;
    const std::string out = Draw(kLangPCLXL, cases[i].image, 0, 1, 2, &result);
    EXPECT_EQ(result, cases[i].result) << "case " << i;
    EXPECT_TRUE(Reported(cases[i].message)) << "case " << i << LogText();
    EXPECT_EQ(out, "") << "case " << i;
  }
  EXPECT_NE(LogText().find("logo.pcx"), std::string::npos) << LogText();
}

// An image of 80 pixels, 3 rows of 10 bytes: one block, its imagemask 80 wide and 3
// high; the hexadecimal rows are the complement of the ink.
TEST_F(ImageWriters, PostScriptBlock) {
  const std::string out = Draw(kLangPostScript, Mono(80, 3), 0x0F, 30, 60);
  const std::string row = "f0f0f0f0f0f0f0f0f0f0\r\n";
  EXPECT_EQ(out, "/Logodata\r\n<\r\n" + row + row + row +
                     "> def\r\ngsave\r\n30 un 60 un neg translate 0 rotate\r\n19.200000 0.720000 scale\r\n"
                     "80 3 false [80 0 0 -3 0 0] {Logodata} imagemask\r\ngrestore\r\n/Logodata 1 def\r\n");
}

// PDF: a monochrome image is a stencil mask unless SuppressTransparency asks for grey.
TEST_F(ImageWriters, PDFMask) {
  struct Case {
    int suppress;
    std::string header;
  } cases[] = {
      {0, "BI /W 16 /H 1 /IM true /BPC 1 \r\nID "},
      {1, "BI /W 16 /H 1 /IM false /BPC 1 /CS /G \r\nID "},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    Job().active.SuppressTransparency = cases[i].suppress;
    const std::string out = Draw(kLangPDF, Mono(16, 1), 0x80, 5, 7);
    EXPECT_EQ(out, "![EGRA]\nq\r\n16 0 0 -1  5 8 cm\n" + cases[i].header + "\x7F\x7F\r\nEI\r\nQ\r\n") << "case " << i;
  }
}

// The ESC [ letter language: one raster command while rows and 8 bytes fit 65000, else
// a command per row; a row length or position past 16 bits is refused.
TEST_F(ImageWriters, BracketLanguage) {
  const std::string head = std::string("\x1b[Q\x06\x00\x01\x04\x00\x0A\x00\x14", 11);
  struct Case {
    ImageRecord image;
    int x;
    int result;
    std::string expected;
  } cases[] = {
      {Mono(16, 2), 10, 1, head + std::string("\x1b[h\x0C\x00\x07\x01\x2C\x01\x2C\x00\x02\x00", 13) + "\xEE\xEE\xEE\xEE"},
      {Mono(8 * 40000, 2), 10, 1,
       head + std::string("\x1b[h\x48\x9C\x07\x01\x2C\x01\x2C\x00\x00\x00", 13) + std::string(40000, '\xEE') +
           std::string("\x1b[h\x41\x9C\x00", 6) + std::string(40000, '\xEE')},
      {Mono(8 * 65530, 1), 10, -433, ""},
      {Mono(8, 1), 70000, -433, ""},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    int result = 0;
    const std::string out = Draw(kLangBracket, cases[i].image, 0xEE, cases[i].x, 20, &result);
    EXPECT_EQ(result, cases[i].result) << "case " << i;
    EXPECT_TRUE(out == cases[i].expected) << "case " << i << ": " << out.size() << " bytes";
  }
}

TEST_F(ImageWriters, CharacterCellLanguages) {
  Job().loadedForm.imageXdpi = 240;
  Job().loadedForm.imageYdpi = 180;
  ImageRecord rgb = Mono(2, 1);
  rgb.kind = kImageRGB;
  rgb.bitsPerPixel = 24;
  rgb.bytesPerRow = 6;
  ImageRecord palette = Mono(4, 1);
  palette.kind = kImagePalette;
  palette.bitsPerPixel = 2;
  palette.colourMap = {255, 0, 0, 0, 0, 255};
  palette.colourMapSize = 6;
  struct Case {
    int lang;
    ImageRecord image;
    bool colour;
    std::string expected;
  } cases[] = {
      {kLangCSI, Mono(16, 1), false, "\x1b[10`\x1b[20d\x1b[2;2;240.r\x11\x11"},
      {kLangCSI, rgb, true, "\x1b[10`\x1b[20d\x1b[6;2;240;0;1;2;8;10;1;1.r\xEE\xEE\xEE\xEE\xEE\xEE"},
      {kLangCSI, palette, true,
       "\x1b[10`\x1b[20d\x1b[0;0;1000;0;0$r\x1b[0;1;0;0;1000$r\x1b[1;1;240;0;1;4;2;1;1;1.r\xEE"},
      {kLangESCPage, Mono(16, 1), false, "\x1d" "0;240;180drE<10,20>\x1d" "4;16;1;0brI\x1d" "2u{I\x11\x11\x1d" "erI"},
      {kLangPrescribe, Mono(24, 1), false, "<10,20>STR 240;SRO 1;RVRD;4;DQ1DP0;ENDR;SRO 0;"},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const std::string out = Draw(cases[i].lang, cases[i].image, 0x11, 10, 20, nullptr, cases[i].colour);
    EXPECT_EQ(out, cases[i].expected) << "case " << i;
  }
}

TEST_F(ImageWriters, PrescribeBytePairs) {
  struct Case {
    uint8_t b1, b2;
    std::string text;
  } cases[] = {
      {0x00, 0x0A, ":"}, {0x12, 0x34, "Dc4"}, {0x00, 0x00, "0"}, {0x00, 0x10, "A0"}, {0x03, 0xFF, "\x7F?"},
      {0xFF, 0xFF, "\x7F\x7F?"},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(drivers::PrescribeEncodeBytePair(cases[i].b1, cases[i].b2), cases[i].text) << "case " << i;
}

// The PCL templates of CCITT data: the defaults a form leaves unset, the compression's
// template value and the options word, substituted at begin.
TEST_F(ImageWriters, CCITTPassThrough) {
  struct Case {
    int compression, fillOrder, t4, t6;
    std::string cmp, op;
  } cases[] = {
      {4, 1, 0, 0, "99", "0"}, {4, 2, 0, 1, "99", "3"}, {3, 1, 1, 0, "98", "2"},
      {3, 2, 3, 0, "98", "7"}, {2, 2, 0, 0, "97", "1"},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    ASSERT_EQ(InitVarScopes(), 0);
    Job().loadedForm.imageXdpi = 200;
    CCITTImageInfo info;
    info.width = 1728;
    info.height = 10;
    info.compression = cases[i].compression;
    info.fillOrder = cases[i].fillOrder;
    info.t4Options = cases[i].t4;
    info.t6Options = cases[i].t6;
    const std::string out = Capture(kLangPCL, [&] {
      ASSERT_EQ(drivers::PCLOutputCCITTImage(info), 0);
      ASSERT_EQ(SetGlobalVar("$ccitt_dl", "3"), 0);
      ImageRecord im = Mono(1728, 10);
      im.bytesPerRow = 3;
      drivers::PSOutputCCITTImage(kImageBegin, reinterpret_cast<const uint8_t*>("fax.tif"), 40, 50, im);
      drivers::PSOutputCCITTImage(kImageRow, reinterpret_cast<const uint8_t*>("\x01\x02\x03"), 40, 50, im);
      drivers::PSOutputCCITTImage(kImageEnd, nullptr, 40, 50, im);
    });
    EXPECT_EQ(out, "\x1b*t200R\x1b*p40x50Y\x1b*r0F\x1b*r10t1728S\x1b*r1A\x1b*b" + cases[i].cmp + "M\x1b*b" +
                       cases[i].op + "O\x1b*b3W\x01\x02\x03\x1b*rB\x1b*r3F")
        << "case " << i;
    EXPECT_TRUE(CheckPCLStream(out).problems.empty()) << "case " << i;
  }
}

// PostScript colour: gamma correction only when the product of the image's and the
// form's gamma is neither 1 nor unset; an RGB image's colorimage after its mask.
TEST_F(ImageWriters, PostScriptGamma) {
  struct Case {
    int gamma, formGamma;
    std::string transfer;
  } cases[] = {
      {1000, 1000, ""},
      {2200, 1000, "{ 0.454545 exp } settransfer\r\n"},
      {0, 1000, ""},
      {1000, 500, "{ 2.000000 exp } settransfer\r\n"},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    Job().loadedForm.thousandths[0] = cases[i].formGamma;
    ImageRecord im = Mono(2, 1);
    im.kind = kImageRGB;
    im.bitsPerPixel = 24;
    im.bytesPerRow = 6;
    im.gamma = cases[i].gamma;
    const std::string out = Draw(kLangPostScript, im, 0x10, 3, 4, nullptr, true);
    EXPECT_EQ(out, cases[i].transfer + "/Logodata\r\n<\r\nefefefefefef\r\n> def\r\ngsave\r\n"
                       "3 un 4 un neg translate 0 rotate\r\n0.480000 0.240000 scale\r\n"
                       "2 1 false [2 0 0 -1 0 0] {Logodata} imagemask\r\n"
                       "2 1 8 [2 0 0 -1 0 0] {Logodata} false 3 colorimage\r\ngrestore\r\n/Logodata 1 def\r\n")
        << "case " << i;
  }
}

// PCL palettes: the configuration for the depth and one palette command a colour; a
// depth without a configuration reports -246 and sends none.
TEST_F(ImageWriters, PCLPalettes) {
  ImageRecord im = Mono(4, 1);
  im.kind = kImagePalette;
  im.bitsPerPixel = 4;
  im.bytesPerRow = 2;
  for (int i = 0; i < 16; ++i) im.colourMap.insert(im.colourMap.end(), {static_cast<uint8_t>(i * 16), 0, 255});
  im.colourMapSize = 48;
  std::string out = Draw(kLangPCL, im, 0x0F, 10, 20, nullptr, true);
  PCLCheck check = CheckPCLStream(out);
  ASSERT_TRUE(check.problems.empty()) << check.problems.front();
  ASSERT_EQ(check.count("*v6W"), 1);
  for (const PCLCommand& c : check.commands) {
    if (c.text == "*v6W") {
      EXPECT_EQ(c.data, std::string("\x00\x01\x04\x04\x04\x04", 6));
    }
  }
  EXPECT_EQ(check.count("*v0A"), 1);
  EXPECT_EQ(check.count("*v255C"), 16);
  EXPECT_EQ(check.count("*v15I"), 1);
  // The row's indexes 15 - 0 and 15 - 15, as complemented back: 0xF0.
  const std::vector<PCLRaster> rasters = DecodePCLRasters(check);
  ASSERT_EQ(rasters.size(), 1u);
  EXPECT_EQ(rasters[0].rgb[0], 240);  // index 15
  EXPECT_EQ(rasters[0].rgb[3], 0);    // index 0
  EXPECT_NE(out.find("\x1b*p0P"), std::string::npos);
  EXPECT_NE(out.find("\x1b*rB\x1b*p1P\x1b*t300R"), std::string::npos);

  im.bitsPerPixel = 3;
  out = Draw(kLangPCL, im, 0x0F, 10, 20, nullptr, true);
  EXPECT_TRUE(Reported(246)) << LogText();
  EXPECT_EQ(out.find("\x1b*v"), std::string::npos);
}

TEST_F(ImageWriters, Base64Rows) {
  struct Case {
    std::string bytes, text;
  } cases[] = {
      {"\x01\x02\x03\x04", "AQIDBA"}, {"abc", "YWJj"}, {"ab", "YWI"}, {"", ""}, {"\xFF\xFE\xFD", "//79"},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    std::string out = "<";
    const std::size_t n = drivers::Base64EncodeRow(reinterpret_cast<const uint8_t*>(cases[i].bytes.data()), out,
                                                   cases[i].bytes.size());
    EXPECT_EQ(out, "<" + cases[i].text) << "case " << i;
    EXPECT_EQ(n, cases[i].text.size()) << "case " << i;
  }
}

// The XML graphic element: the field's name and its occurrence among the page's fields
// of that name (without regard to case), its colour map, and rows that decode (base64,
// padding added) to the rows sent. xmllint reads it as well-formed XML.
TEST_F(ImageWriters, XMLGraphic) {
  FormPage& page = Job().formpages[0];
  page.fields.resize(4);
  const char* names[] = {"logo", "Other", "LOGO", "Logo"};
  for (int i = 0; i < 4; ++i) page.fields[static_cast<std::size_t>(i)].nameId = StrPoolIntern(names[i]);
  page.fields[3].rotation = 90;
  Job().curfield = 3;
  ImageRecord im = Mono(3, 2);
  im.kind = kImagePalette;
  im.bitsPerPixel = 8;
  im.bytesPerRow = 4;
  im.colourMap = {1, 2, 3, 250, 251, 252};
  im.colourMapSize = 6;
  std::string out = Capture(kLangXML, [&] {
    drivers::OutputColourImage(kImageBegin, reinterpret_cast<const uint8_t*>("a<b>.gif"), 7, 8, im);
    const uint8_t rows[2][4] = {{1, 2, 3, 4}, {0xFF, 0, 0x80, 7}};
    for (const auto& r : rows) drivers::OutputColourImage(kImageRow, r, 7, 8, im);
    drivers::OutputColourImage(kImageEnd, nullptr, 7, 8, im);
  });
  EXPECT_EQ(out,
            "\t<FieldGraphic Name=\"Logo\" Occur=\"3\">\n"
            "\t\t<Graphic X1=\"7\" Y1=\"8\" Encoding=\"base64\" Rows=\"2\" RowByteWidth=\"4\" Resolution=\"300\" "
            "PixelWidth=\"3\" BitsPerPixel=\"8\" ColorType=\"3\" NumberOfColors=\"2\" Angle=\"90\">\n"
            "\t\t\t<ColorMap>\n\t\t\t\t<Color Index=\"0\" RGB=\"1,2,3\"/>\n"
            "\t\t\t\t<Color Index=\"1\" RGB=\"250,251,252\"/>\n\t\t\t</ColorMap>\n"
            "\t\t\t<FileName>a&lt;b&gt;.gif</FileName>\n"
            "\t\t\t<GraphicData>\n"
            "\t\t\t\t<GraphicRow Row=\"1\">AQIDBA</GraphicRow>\n"
            "\t\t\t\t<GraphicRow Row=\"2\">/wCABw</GraphicRow>\n"
            "\t\t\t</GraphicData>\n\t\t</Graphic>\n\t</FieldGraphic>\n");
  Write("graphic.xml", "<Page>\n" + out + "</Page>\n");
  const ToolRun lint = RunTool({"xmllint", "--noout", Path("graphic.xml")});
  EXPECT_EQ(lint.code, 0) << lint.out;
  const ToolRun decoded = RunTool({"sh", "-c", "printf '%s==' /wCABw | base64 -d | od -An -tx1"});
  EXPECT_EQ(decoded.out, " ff 00 80 07\n");
}

}  // namespace
