// The Windows printer's drawing, page set-up and document on the device-context layer's
// raster device (pixels in memory) and its metafile recorder: rules, images turned both
// ways, trays, papers and duplex between pages, overlays with their settings, the page
// marks of a recorded document, and a Code 39 symbol that zbarimg reads.
#include <gtest/gtest.h>

#include <algorithm>

#include <optional>
#include <string_view>

#include "port/gdi/metafile.h"
#include "printagent/drivers/page_start.h"
#include "printagent/drivers/windows_device.h"
#include "printagent/drivers/windows_document.h"
#include "printagent/drivers/windows_drawing.h"
#include "printagent/drivers/tests/windows_printer_fixture.h"
#include "printagent/drivers/testing/wmf_builder.h"
#include "printagent/merge/jobstate.h"
#include "printagent/render/barcode_field.h"
#include "printagent/render/barcode_symbol.h"
#include "printagent/render/image_row.h"

namespace {

using winprint::Printer;

ImageRecord Image(int kind, int bits, int width, int bytesPerRow, int height, int resolution = 0) {
  ImageRecord image;
  image.kind = kind;
  image.bitsPerPixel = bits;
  image.width = width;
  image.bytesPerRow = bytesPerRow;
  image.height = height;
  image.resolution = resolution;
  return image;
}

class WindowsPrinter : public WindowsPrinterTest {
 protected:
  void UsePalette() {
    ColourPalette p;
    p.colours = {{0, 0, 0, "black"}, {0, 0, 0, "black"}, {255, 0, 0, "red"}, {0, 0, 255, "blue"}};
    Job().loadedForm.palettes = {p};
  }
  // A plain page of the form: 2 x 1 inches at 300 dpi, no offsets.
  void UsePlainPages(int pages) {
    UseOverlays(std::vector<std::string>(static_cast<std::size_t>(pages), ""));
    for (FormPage& p : Job().formpages) {
      p.printWidth = 600;
      p.printHeight = 300;
    }
  }
};

TEST_F(WindowsPrinter, RuleRectangles) {
  struct Case {
    int x, y1, y2, width, angle;
    double scale;
    port::gdi::Rect rect;
    int deviceWidth;
  } cases[] = {
      {100, 50, 150, 10, 0, 0.5, {200, 100, 220, 300}, 20},  // 10 dots at 300 dpi: 20 at 600
      {100, 50, 150, 10, 0, 1.0, {100, 50, 110, 150}, 10},
      {100, 50, 150, 1, 0, 3.0, {33, 17, 34, 50}, 0},        // rounds to no width
      {100, 50, 150, 0, 0, 0.5, {200, 100, 200, 300}, 0},    // a set-up call
      {100, 50, 150, 10, 90, 0.5, {200, 80, 400, 100}, 20},  // turned about its own origin
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    const winprint::DeviceRule r = winprint::ScaleRule(c.x, c.y1, c.y2, c.width, c.angle, c.x, c.y1, c.scale, c.scale);
    EXPECT_EQ(r.rect, c.rect) << "case " << i;
    EXPECT_EQ(r.width, c.deviceWidth) << "case " << i;
  }
}

TEST_F(WindowsPrinter, RulesOnThePage) {
  UsePalette();
  UsePlainPages(1);
  OpenRaster(600);
  Job().curpage = 0;
  // A red rule, then one of colour 1: the second is black.
  ASSERT_EQ(winprint::GdiDrawRule(60, 60, 120, 10, 0, 60, 60, 2), 0);
  ASSERT_EQ(winprint::GdiDrawRule(300, 60, 120, 10, 0, 300, 60, 1), 0);
  // A width of 0 draws nothing, coloured or not.
  ASSERT_EQ(winprint::GdiDrawRule(500, 60, 120, 0, 0, 500, 60, 3), 0);
  ASSERT_EQ(winprint::GdiEndPage(), 0);
  int32_t w = 0, h = 0;
  const std::vector<uint32_t> px = Pixels(0, w, h);
  ASSERT_EQ(w, 1200);
  ASSERT_EQ(h, 600);
  auto at = [&](int x, int y) { return px[static_cast<std::size_t>(y) * w + x] & 0xFFFFFF; };
  EXPECT_EQ(at(125, 180), 0xFF0000u);  // red, 20 device dots from x 120
  EXPECT_EQ(at(139, 180), 0xFF0000u);
  EXPECT_EQ(at(140, 180), 0xFFFFFFu);
  EXPECT_EQ(at(610, 180), 0x000000u);
  EXPECT_EQ(at(1005, 180), 0xFFFFFFu);
  EXPECT_EQ(DarkPixels(px), 2 * 20 * 120);
  EXPECT_EQ(Close(), 0);
}

TEST_F(WindowsPrinter, ImageRows) {
  struct Case {
    ImageRecord image;
    std::vector<uint8_t> row;
    uint32_t rowBytes;
    std::vector<uint8_t> stored;
  } cases[] = {
      // A 1-bit row of width 10: 2 bytes of data, padded to 4 with 0xFF.
      {Image(1, 1, 10, 2, 1), {0xF0, 0x40}, 4,
       {0x0F, 0xBF, 0xFF, 0xFF}},
      // RGB (stored complemented) becomes blue, green, red.
      {Image(2, 24, 2, 6, 1), {0x00, 0xFF, 0xF0, 0, 0, 0}, 8,
       {0x0F, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
      // Grey: each sample three times.
      {Image(7, 8, 2, 2, 1), {0x00, 0xFF}, 8,
       {0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0xFF, 0xFF}},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    ASSERT_EQ(winprint::ImageRowBytes(c.image), c.rowBytes) << "case " << i;
    std::vector<uint8_t> out(c.rowBytes);
    winprint::StoreImageRow(c.image, c.row.data(), out.data(), c.rowBytes);
    EXPECT_EQ(out, c.stored) << "case " << i;
  }
  const port::gdi::BitmapInfo mono = winprint::ImageBitmapInfo(cases[0].image, 4);
  EXPECT_EQ(mono.palette, (std::vector<uint32_t>{0x000000, 0xFFFFFF}));
  EXPECT_EQ(mono.clrImportant, 2u);
  EXPECT_EQ(winprint::ImageBitmapInfo(cases[2].image, 8).bitCount, 24);
}

// A 3 x 2 RGB picture at 600 dpi (one device dot a pixel): red, green, blue over white,
// white, black.
void DrawPicture(int rotation) {
  ImageRecord image = Image(2, 24, 3, 9, 2, 600);
  image.rotation = rotation;
  const std::vector<uint8_t> rows[2] = {{0x00, 0xFF, 0xFF, 0xFF, 0x00, 0xFF, 0xFF, 0xFF, 0x00},
                                        {0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF}};
  ASSERT_EQ(winprint::GdiImageRows(kImageBegin, nullptr, 30, 30, image), 1);
  for (const auto& r : rows) ASSERT_EQ(winprint::GdiImageRows(kImageRow, r.data(), 30, 30, image), 1);
  ASSERT_EQ(winprint::GdiImageRows(kImageEnd, nullptr, 30, 30, image), 1);
}

TEST_F(WindowsPrinter, TurnedImagesAlike) {
  UsePlainPages(1);
  struct Case {
    int rotation;
    std::vector<std::pair<std::array<int, 2>, uint32_t>> pixels;  // device x, y and colour
  } cases[] = {
      {0, {{{60, 60}, 0xFF0000}, {{62, 60}, 0x0000FF}, {{62, 61}, 0x000000}}},
      {90, {{{60, 60}, 0x0000FF}, {{60, 62}, 0xFF0000}, {{61, 60}, 0x000000}}},  // a quarter counter-clockwise
      {180, {{{60, 60}, 0x000000}, {{62, 61}, 0xFF0000}}},
      {270, {{{61, 60}, 0xFF0000}, {{61, 62}, 0x0000FF}, {{60, 62}, 0x000000}}},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    std::vector<uint32_t> got[2];
    for (int world = 0; world < 2; ++world) {
      UseIni(world ? "" : "[Vorlane]\nUseSetWorldTransform=No\n");
      UsePlainPages(1);
      OpenRaster(600);
      Job().curpage = 0;
      DrawPicture(cases[i].rotation);
      ASSERT_EQ(winprint::GdiEndPage(), 0);
      int32_t w = 0, h = 0;
      got[world] = Pixels(0, w, h);
      for (const auto& [xy, colour] : cases[i].pixels)
        EXPECT_EQ(got[world][static_cast<std::size_t>(xy[1]) * w + xy[0]] & 0xFFFFFF, colour)
            << "case " << i << " world transform " << world << " at " << xy[0] << "," << xy[1];
      EXPECT_EQ(DarkPixels(got[world]), 4) << "case " << i;  // white pixels stay white
      Close();
    }
    EXPECT_EQ(got[0], got[1]) << "case " << i;
  }
}

// A 1-bit picture of width 10 (its rows padded to 4 bytes) and a palette picture of 8
// bits turned both ways: the same pixels, as many dark ones as it has.
TEST_F(WindowsPrinter, TurnedBilevelAndPaletteImages) {
  ImageRecord mono = Image(1, 1, 10, 2, 2, 600);
  const std::vector<uint8_t> monoRows[2] = {{0xC0, 0x40}, {0x01, 0x80}};  // 5 black pixels
  ImageRecord palette = Image(3, 8, 3, 3, 1, 600);
  palette.colourMap = {255, 255, 255, 0, 0, 0, 0, 128, 0};
  palette.colourMapSize = 9;
  const std::vector<uint8_t> paletteRows[1] = {{255 - 1, 255 - 2, 255 - 0}};  // stored complemented
  for (int rotation : {90, 180, 270}) {
    for (int which = 0; which < 2; ++which) {
      std::vector<uint32_t> got[2];
      for (int world = 0; world < 2; ++world) {
        UseIni(world ? "" : "[Vorlane]\nUseSetWorldTransform=No\n");
        UsePlainPages(1);
        OpenRaster(600);
        Job().curpage = 0;
        ImageRecord image = which == 0 ? mono : palette;
        image.rotation = rotation;
        ASSERT_EQ(winprint::GdiImageRows(kImageBegin, nullptr, 30, 30, image), 1);
        for (int r = 0; r < image.height; ++r)
          winprint::GdiImageRows(kImageRow, (which == 0 ? monoRows[r] : paletteRows[r]).data(), 30, 30, image);
        ASSERT_EQ(winprint::GdiImageRows(kImageEnd, nullptr, 30, 30, image), 1);
        ASSERT_EQ(winprint::GdiEndPage(), 0);
        int32_t w = 0, h = 0;
        got[world] = Pixels(0, w, h);
        Close();
      }
      EXPECT_EQ(got[0], got[1]) << "rotation " << rotation << " picture " << which;
      EXPECT_EQ(DarkPixels(got[1]), which == 0 ? 5 : 2) << "rotation " << rotation << " picture " << which;
    }
  }
}

TEST_F(WindowsPrinter, TraysBetweenPages) {
  struct Case {
    const char* ini;
    bool table;
    const char* setting;
    int bin;  // 0: no source set
  } cases[] = {
      {"[Windows]\nWindowsInputTrayMapping_3=9 4\n", true, "Letterhead", 4},
      {"", true, "Letterhead", 7},
      {"", false, "3", 4},  // the third bin
      {"", false, "5", 0},  // beyond the bins: nothing changes
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    UseIni(cases[i].ini);
    UsePlainPages(1);
    OpenRaster(300);
    winprint::LastSettings() = {};
    Printer().bins = {1, 2, 4};
    JobState& j = Job();
    j.loadedForm.trays.clear();
    if (cases[i].table) j.loadedForm.trays.push_back({.tray = 3, .assigned = 3, .name = "Letterhead"});
    j.active.zSTrayIn = cases[i].setting;
    EXPECT_EQ(winprint::GdiPageSetup(0, false), 0) << "case " << i;
    const port::gdi::DevMode& dm = Printer().devMode;
    EXPECT_EQ((dm.fields & port::gdi::kDmDefaultSource) != 0, cases[i].bin != 0) << "case " << i;
    if (cases[i].bin != 0) {
      EXPECT_EQ(dm.defaultSource, cases[i].bin) << "case " << i;
    }
    Close();
  }
}

TEST_F(WindowsPrinter, PageSettingsResetOnce) {
  UsePlainPages(2);
  Job().formpages[1].orientation = 1;
  OpenRaster(300);
  Printer().papers = {{1, "na_letter", 2159, 2794}, {9, "iso_a4", 2100, 2970}, {20, "custom_2x1in", 508, 254}};
  Printer().bins = {7};
  JobState& j = Job();
  j.active.zSDuplexOption = "1";
  struct Step {
    int page;
    uint32_t fields;
    int16_t paper, orientation, duplex;
  } steps[] = {
      {0, port::gdi::kDmOrientation | port::gdi::kDmPaperSize | port::gdi::kDmDuplex, 20, 1, 2},
      {0, 0, 20, 1, 2},  // like the page before: no reset
      {1, port::gdi::kDmOrientation | port::gdi::kDmPaperSize | port::gdi::kDmPaperWidth |
              port::gdi::kDmPaperLength | port::gdi::kDmDuplex,
       0, 2, 2},  // landscape 2 x 1 fits no paper: code 0, set like any other, duplex again
  };
  for (std::size_t i = 0; i < std::size(steps); ++i) {
    EXPECT_EQ(winprint::GdiPageSetup(steps[i].page, false), 0) << "step " << i;
    const port::gdi::DevMode& dm = Printer().devMode;
    EXPECT_EQ(dm.fields, steps[i].fields) << "step " << i;
    EXPECT_EQ(dm.paperSize, steps[i].paper) << "step " << i;
    EXPECT_EQ(dm.orientation, steps[i].orientation) << "step " << i;
    EXPECT_EQ(dm.duplex, steps[i].duplex) << "step " << i;
  }
  const uint32_t before = Printer().devMode.fields;
  EXPECT_EQ(winprint::GdiPageSetup(0, true), 0);  // a subform sets nothing up
  EXPECT_EQ(Printer().devMode.fields, before);
  EXPECT_EQ(Printer().devMode.orientation, 2);
  Close();
}

std::string Picture() {
  WmfBuilder b;
  const int brush = b.CreateBrush(0x000000);
  b.Select(brush);
  b.Rectangle(30, 30, 90, 60);
  return b.Bytes();
}

TEST_F(WindowsPrinter, OverlaySettings) {
  struct Case {
    std::vector<std::string> lines;
    const char* duplex;
    const char* tray;
    int sourceX, sourceY;
    int result;
  } cases[] = {
      {{"Duplex=5", "TrayIn=0", "TrayOut=2", "Colour=red"}, "0", "7", 300, 300, 0},
      {{"duplex=2", "TRAYIN=3", "SourceXDPI=600", "SourceYDPI=0"}, "2", "3", 600, 300, 0},
      {{std::string(1100, 'x')}, "", "", 300, 300, -5},  // a line with no end
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    JobState& j = Job();
    j.mdf.zSDuplexOption.reset();
    j.mdf.zSTrayIn.reset();
    UseOverlays({WindowsOverlay(cases[i].lines, Picture())});
    Job().formpages[0].printWidth = 600;
    Job().formpages[0].printHeight = 300;
    OpenRaster(300);
    EXPECT_EQ(drivers::SendPageOverlay(0), cases[i].result) << "case " << i;
    EXPECT_EQ(j.mdf.zSDuplexOption.value_or(""), cases[i].duplex) << "case " << i;
    EXPECT_EQ(j.mdf.zSTrayIn.value_or(""), cases[i].tray) << "case " << i;
    EXPECT_EQ(Printer().sourceX, cases[i].sourceX) << "case " << i;
    EXPECT_EQ(Printer().sourceY, cases[i].sourceY) << "case " << i;
    Close();
  }
}

TEST_F(WindowsPrinter, OverlayDrawnAtItsResolution) {
  // The overlay's units are 150 dpi: its rectangle from (30, 30) to (90, 60) lands at
  // twice that on a 300 dpi device.
  UseOverlays({WindowsOverlay({"SourceXDPI=150", "SourceYDPI=150"}, Picture()), WindowsOverlay({}, WmfBuilder().Bytes())});
  for (FormPage& p : Job().formpages) p.printWidth = 600, p.printHeight = 300;
  OpenRaster(300);
  ASSERT_EQ(drivers::SendPageOverlay(0), 0);
  ASSERT_EQ(winprint::GdiEndPage(), 0);
  ASSERT_EQ(drivers::SendPageOverlay(1), 0);  // an empty picture still begins its page
  ASSERT_EQ(winprint::GdiEndPage(), 0);
  int32_t w = 0, h = 0;
  const std::vector<uint32_t> first = Pixels(0, w, h);
  auto at = [&](int x, int y) { return first[static_cast<std::size_t>(y) * w + x] & 0xFFFFFF; };
  for (auto [x, y] : {std::pair{62, 62}, {177, 62}, {62, 117}, {177, 117}}) EXPECT_EQ(at(x, y), 0u) << x << "," << y;
  for (auto [x, y] : {std::pair{56, 56}, {184, 90}, {120, 124}, {30, 30}}) EXPECT_EQ(at(x, y), 0xFFFFFFu) << x << "," << y;
  EXPECT_EQ(port::gdi::RasterPageCount(*raster_), 2);
  EXPECT_EQ(DarkPixels(Pixels(1, w, h)), 0);
  Close();
}

// An overlay's clipping records are played: of its rectangle from (30, 30) to (90, 60)
// only the part inside the clip rectangle (40, 40)-(80, 55), less the excluded
// (50, 45)-(60, 50), is printed; a rectangle after the picture's RestoreDC is whole.
TEST_F(WindowsPrinter, OverlayClipsAsItsRecordsSay) {
  WmfBuilder b;
  b.Select(b.CreateBrush(0x000000));
  b.Raw(0x001E, {});                  // SaveDC
  b.Raw(0x0416, {55, 80, 40, 40});    // IntersectClipRect: bottom, right, top, left
  b.Raw(0x0415, {50, 60, 45, 50});    // ExcludeClipRect
  b.Rectangle(30, 30, 90, 60);
  b.Raw(0x0127, {0xFFFF});            // RestoreDC(-1)
  b.Rectangle(100, 30, 110, 40);
  UseOverlays({WindowsOverlay({}, b.Bytes())});
  Job().formpages[0].printWidth = 600;
  Job().formpages[0].printHeight = 300;
  OpenRaster(300);
  ASSERT_EQ(drivers::SendPageOverlay(0), 0);
  ASSERT_EQ(winprint::GdiEndPage(), 0);
  int32_t w = 0, h = 0;
  const std::vector<uint32_t> px = Pixels(0, w, h);
  auto at = [&](int x, int y) { return px[static_cast<std::size_t>(y) * w + x] & 0xFFFFFF; };
  int clipped = 0;  // dark pixels left of the second rectangle
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < 95; ++x) clipped += at(x, y) != 0xFFFFFFu;
  EXPECT_EQ(clipped, 40 * 15 - 10 * 5);
  for (auto [x, y] : {std::pair{40, 40}, {79, 54}, {49, 47}, {60, 47}, {100, 30}, {109, 39}})
    EXPECT_EQ(at(x, y), 0u) << x << "," << y;
  for (auto [x, y] : {std::pair{30, 30}, {39, 45}, {80, 45}, {55, 47}, {45, 55}, {89, 59}})
    EXPECT_EQ(at(x, y), 0xFFFFFFu) << x << "," << y;
  Close();
}

TEST_F(WindowsPrinter, RecordedPageMarks) {
  const std::string emf = Path("doc.emf");
  UseOverlays({WindowsOverlay({}, Picture()), WindowsOverlay({}, WmfBuilder().Bytes()), WindowsOverlay({}, Picture())});
  for (FormPage& p : Job().formpages) p.printWidth = 600, p.printHeight = 300;
  OpenRaster(300, 2.0, 1.0, emf);
  ASSERT_EQ(drivers::SendPageOverlay(0), 0);
  winprint::GdiMoveTo(60, 200);
  winprint::GdiDrawRule(60, 200, 210, 100, 0, 60, 200, 1);
  ASSERT_EQ(winprint::GdiEndPage(), 0);
  ASSERT_EQ(drivers::SendPageOverlay(1), 0);  // empty: begins its page, draws nothing
  // A subform with an overlay on this page: no page begin of its own.
  winprint::GdiBeginSubform(0, 0);
  ASSERT_EQ(drivers::SendPageOverlay(2), 0);
  winprint::GdiEndSubform();
  ASSERT_EQ(winprint::GdiEndPage(), 0);
  ASSERT_EQ(Close(), 0);
  EXPECT_EQ(MarkSequence(emf), (std::vector<int>{101, 2, 0, 3, 2, 0, 3}));
}

// One page's drawing: its overlay, a rule, a text in a form font and a turned picture.
void DrawSamplePage() {
  ASSERT_EQ(drivers::SendPageOverlay(0), 0);
  ASSERT_EQ(winprint::GdiDrawRule(20, 150, 160, 200, 0, 20, 150, 1), 0);
  ASSERT_EQ(winprint::GdiSelectFont(1), 0);
  winprint::GdiMoveTo(20, 240);
  ASSERT_EQ(winprint::GdiTextOut("Total 120.00", 12, 2), 0);
  DrawPicture(90);
  ASSERT_EQ(winprint::GdiEndPage(), 0);
}

// A page recorded into the metafile and played from it onto the same device gives the
// pixels the page printed directly gives.
TEST_F(WindowsPrinter, RecordedPageLikePrinted) {
  const std::string emf = Path("page.emf");
  auto setUp = [&] {
    UseOverlays({WindowsOverlay({}, Picture())});
    Job().formpages[0].printWidth = 600;
    Job().formpages[0].printHeight = 300;
    JobState& j = Job();
    j.regularFonts.assign(2, FontDef{});
    j.regularFontInfo.assign(2, FontInfo{});
    j.regularFontInfo[1].name = "Arial";
    j.regularFontInfo[1].S = 120;
    j.regularFonts[1].symbolSet = 2;
  };
  setUp();
  OpenRaster(300);
  DrawSamplePage();
  int32_t w = 0, h = 0;
  const std::vector<uint32_t> printed = Pixels(0, w, h);
  EXPECT_GT(DarkPixels(printed), 0);
  Close();

  setUp();
  OpenRaster(300, 2.0, 1.0, emf);
  DrawSamplePage();
  ASSERT_EQ(Close(), 0);
  port::gdi::GdiError error;
  std::optional<port::gdi::EnhMetaFile> picture = port::gdi::EnhMetaFile::FromFile(emf, error);
  ASSERT_TRUE(picture) << error.text;
  // The page lies between its begin and end marks.
  port::gdi::PlayOptions page;
  const auto& records = picture->records();
  for (std::size_t i = 0; i < records.size(); ++i) {
    if (records[i].type != port::gdi::kEmrGdiComment || records[i].data.size() < 20) continue;
    const std::string_view data(reinterpret_cast<const char*>(records[i].data.data()) + 12, records[i].data.size() - 12);
    if (data.substr(0, 8) == std::string_view("QVEM\x02\0\0\0", 8)) page.first = i + 1;
    if (data.substr(0, 8) == std::string_view("QVEM\x03\0\0\0", 8)) page.last = i;
  }
  ASSERT_LT(page.first, page.last);
  OpenRaster(300);
  Job().curpage = 0;
  winprint::EnsurePageBegun();
  const port::gdi::PlayResult played = port::gdi::PlayEnhMetaFile(*raster_, *picture, page);
  ASSERT_TRUE(played.ok) << played.error.text;
  ASSERT_EQ(winprint::GdiEndPage(), 0);
  int32_t pw = 0, ph = 0;
  const std::vector<uint32_t> replayed = Pixels(0, pw, ph);
  ASSERT_EQ(pw, w);
  EXPECT_EQ(replayed == printed, true) << "the played page differs in "
                                       << [&] {
                                            int n = 0;
                                            for (std::size_t i = 0; i < printed.size() && i < replayed.size(); ++i)
                                              n += printed[i] != replayed[i];
                                            return n;
                                          }()
                                       << " pixels";
  Close();
}

TEST_F(WindowsPrinter, SpoolDocumentName) {
  struct Case {
    std::string ini;
    std::string name;
  } cases[] = {
      {"[Windows]\nSpoolFileName=" + std::string(40, 'n') + "\n", std::string(31, 'n')},
      {"[Windows]\nSpoolFileName=" + std::string(31, 'm') + "\n", std::string(31, 'm')},
      {"", "invoice"},  // the form's base name
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    UseIni(cases[i].ini);
    Job().mdfname = "/forms/invoice.mdf";
    EXPECT_EQ(winprint::BuildSpoolDocumentName(), cases[i].name) << "case " << i;
  }
}

TEST_F(WindowsPrinter, Code39Decodes) {
  UsePlainPages(1);
  Job().formpages[0].printWidth = 1200;
  Job().formpages[0].printHeight = 300;
  OpenRaster(600, 4.0, 1.0);
  Job().curpage = 0;
  FormField placement;
  SetCurrentBarcodePlacement(placement);
  // Narrow bars of 3 dots at 300 dpi, wide ones of 8: 6 and 16 device dots.
  std::array<int32_t, 4> bars = {3, 8, 0, 0}, spaces = {3, 8, 0, 0};
  ASSERT_GT(BuildBarcodeSymbol("WIN-39", 60, 60, 150, 150, 32767, 32767, kBarCode39, bars, spaces, 0), 0);
  ASSERT_EQ(winprint::GdiEndPage(), 0);
  port::gdi::GdiError error;
  const std::string png = Path("code39.png");
  ASSERT_TRUE(port::gdi::WritePagePng(*raster_, 0, png, error)) << error.text;
  const ToolRun zbar = RunTool({"zbarimg", "--quiet", "--raw", png});
  // Read back by zbarimg (whose last line is the symbol; it may complain of D-Bus first).
  EXPECT_TRUE(zbar.out.ends_with("\nWIN-39\n") || zbar.out == "WIN-39\n") << zbar.out;
  Close();
}

}  // namespace
