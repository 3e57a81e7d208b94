#include <gtest/gtest.h>

#include "port/gdi/device_context.h"
#include "port/gdi/emf_format.h"
#include "port/gdi/metafile.h"
#include "port/gdi/tests/gdi_test_util.h"
#include "port/gdi/tests/wmf_builder.h"

namespace port::gdi {
namespace {

using testing::WmfBuilder;

std::unique_ptr<DeviceContext> OverlayPage() {
  GdiError e;
  auto dc = CreateRasterDC(100, DevMode{.fields = kDmPaperSize, .paperSize = 1}, e);
  EXPECT_TRUE(dc) << e.text;
  dc->StartDoc({"overlay", ""});
  dc->StartPage();
  // Overlay units are 300 an inch.
  dc->SetMapMode(kMapAnisotropic);
  dc->SetWindowExtEx(300, 300);
  dc->SetViewportExtEx(100, 100);
  return dc;
}

// A 2 x 2 picture of 24 bits: rows bottom-up, each padded to 8 bytes.
const std::vector<uint16_t> kDib = WmfBuilder::Join(
    {{40, 0, 2, 0, 2, 0, 1, 24, 0, 0, 16, 0, 0, 0, 0, 0, 0, 0, 0, 0},
     WmfBuilder::Bytes(std::string("\x00\x00\xFF\x00\xFF\x00\x00\x00\xFF\x00\x00\xFF\xFF\xFF\x00\x00", 16))});

std::vector<uint8_t> SampleOverlay() {
  WmfBuilder b;
  b.Rec(0x02FC, WmfBuilder::Join({{0}, WmfBuilder::Colour(220, 0, 0), {0}}));  // brush → 0
  b.Rec(0x012D, {0});
  b.Rec(0x02FA, WmfBuilder::Join({{0, 6, 0}, WmfBuilder::Colour(0, 0, 0)}));  // pen → 1
  b.Rec(0x012D, {1});
  b.Rec(0x041B, {WmfBuilder::W(400), WmfBuilder::W(900), WmfBuilder::W(300), WmfBuilder::W(150)});
  b.Rec(0x02FB, WmfBuilder::Join({{WmfBuilder::W(-60), 0, 0, 0, 700, 0, 0},
                                  WmfBuilder::Bytes(std::string("Arial\0", 6))}));  // font → 2
  b.Rec(0x012D, {2});
  b.Rec(0x0102, {1});
  b.Rec(0x012E, {24});
  b.Rec(0x0209, WmfBuilder::Colour(0, 0, 160));
  b.Rec(0x0521, WmfBuilder::Join({{4}, WmfBuilder::Bytes("FORM"), {WmfBuilder::W(600), WmfBuilder::W(150)}}));
  b.Rec(0x0A32, WmfBuilder::Join({{WmfBuilder::W(700), WmfBuilder::W(150), 3, 0}, WmfBuilder::Bytes("No."),
                                  {40, 40, 30}}));
  b.Rec(0x0214, {WmfBuilder::W(800), WmfBuilder::W(150)});
  b.Rec(0x0213, {WmfBuilder::W(800), WmfBuilder::W(1200)});
  b.Rec(0x0324, {3, 1200, 900, 1500, 900, 1350, 1100});
  b.Rec(0x0626, {15, 4, 0, 0, 0, 0});  // an escape: nothing to draw
  b.Rec(0x0F43, WmfBuilder::Join({{0x0020, 0x00CC, 0, 2, 2, 0, 0, 60, 60, WmfBuilder::W(1000), WmfBuilder::W(150)},
                                  kDib}));
  b.Rec(0x012D, {0});
  return b.Finish(3, true);
}

// The same drawing made with the calls themselves.
void DrawSampleDirectly(DeviceContext& dc) {
  const GdiObject brush = dc.CreateSolidBrush(MakeRgb(220, 0, 0));
  dc.SelectObject(brush);
  const GdiObject pen = dc.CreatePenIndirect({kPenSolid, 6, 0});
  dc.SelectObject(pen);
  dc.Rectangle(150, 300, 900, 400);
  LogFont lf;
  lf.height = -60;
  lf.weight = 700;
  lf.faceName = "Arial";
  dc.SelectObject(dc.CreateFontIndirect(lf));
  dc.SetBkMode(kBkTransparent);
  dc.SetTextAlign(kTaBaseline);
  dc.SetTextColor(MakeRgb(0, 0, 160));
  dc.TextOutA(150, 600, "FORM");
  const int32_t dx[] = {40, 40, 30};
  dc.TextOutW(150, 700, u"No.", dx);
  dc.MoveToEx(150, 800);
  dc.LineTo(1200, 800);
  const Point tri[] = {{1200, 900}, {1500, 900}, {1350, 1100}};
  dc.Polygon(tri);
  const uint8_t px[] = {0x00, 0x00, 0xFF, 0x00, 0xFF, 0x00, 0x00, 0x00, 0xFF, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0x00, 0x00};
  BitmapInfo bi;
  bi.width = 2;
  bi.height = 2;
  bi.bitCount = 24;
  dc.StretchDIBits(150, 1000, 60, 60, 0, 0, 2, 2, px, bi, kRopSrcCopy);
}

TEST(GdiWmf, ConvertedOverlayDrawsWhatItsRecordsSay) {
  std::size_t skipped = 0;
  GdiError e;
  const std::vector<uint8_t> wmf = SampleOverlay();
  std::optional<EnhMetaFile> emf = ConvertWmfToEmf(wmf, skipped, e);
  ASSERT_TRUE(emf) << e.text;
  EXPECT_EQ(skipped, 1u);  // the escape
  EXPECT_FALSE(emf->empty());
  auto played = OverlayPage();
  const PlayResult r = PlayEnhMetaFile(*played, *emf);
  ASSERT_TRUE(r.ok) << r.error.text;
  const std::vector<uint32_t> a = testing::EndedPagePixels(*played);
  auto direct = OverlayPage();
  DrawSampleDirectly(*direct);
  const std::vector<uint32_t> b = testing::EndedPagePixels(*direct);
  ASSERT_EQ(a.size(), b.size());
  std::size_t differ = 0;
  for (std::size_t i = 0; i < a.size(); ++i) differ += a[i] != b[i];
  EXPECT_EQ(differ, 0u);
  // The red bar: 150..900 x 300..400 in overlay units, 50..300 x 100..133 on the page.
  EXPECT_EQ(a.at(120 * 850 + 200), 0x00DC0000u);
  // The picture's top-left pixel (blue) and bottom-left (red): 50..70 x 333..353.
  EXPECT_EQ(a.at(335 * 850 + 52), 0x000000FFu);
  EXPECT_EQ(a.at(350 * 850 + 52), 0x00FF0000u);
}

// Clipping records of an overlay, converted and played on a raster page at 100 dpi (a
// third of the overlay's units): a red square from (0, 0) to (900, 900) drawn inside the
// clip the records before it make; the clip ends with the picture's RestoreDC.
TEST(GdiWmf, ClipRecordsClipTheOverlay) {
  struct Case {
    const char* name;
    std::vector<std::pair<uint16_t, std::vector<uint16_t>>> clip;
    std::vector<std::pair<int, int>> red, white;  // page pixels
  } cases[] = {
      // IntersectClipRect: bottom, right, top, left.
      {"intersect", {{0x0416, {600, 600, 300, 300}}}, {{100, 100}, {150, 150}, {199, 199}}, {{50, 50}, {99, 150}, {200, 150}, {250, 250}}},
      {"intersect and exclude", {{0x0416, {600, 600, 300, 300}}, {0x0415, {510, 510, 390, 390}}},
       {{110, 110}, {180, 150}}, {{150, 150}, {131, 131}, {50, 50}}},
      {"offset", {{0x0416, {600, 600, 300, 300}}, {0x0220, {0, 300}}}, {{250, 150}, {200, 100}}, {{150, 150}, {199, 150}, {250, 250}}},
      {"selected off", {{0x0416, {600, 600, 300, 300}}, {0x012C, {0}}}, {{50, 50}, {250, 250}, {150, 150}}, {{350, 350}}},
      {"restored", {{0x001E, {}}, {0x0416, {600, 600, 300, 300}}, {0x0127, {0xFFFF}}}, {{50, 50}, {250, 250}}, {{350, 350}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WmfBuilder b;
    b.Rec(0x02FC, WmfBuilder::Join({{0}, WmfBuilder::Colour(220, 0, 0), {0}}));  // brush → 0
    b.Rec(0x012D, {0});
    b.Rec(0x02FA, WmfBuilder::Join({{5, 0, 0}, WmfBuilder::Colour(0, 0, 0)}));  // no outline → 1
    b.Rec(0x012D, {1});
    b.Rec(0x001E, {});
    for (const auto& [function, params] : c.clip) b.Rec(function, params);
    b.Rec(0x041B, {WmfBuilder::W(900), WmfBuilder::W(900), 0, 0});
    b.Rec(0x0127, {0xFFFF});
    std::size_t skipped = 0;
    GdiError e;
    std::optional<EnhMetaFile> emf = ConvertWmfToEmf(b.Finish(2), skipped, e);
    ASSERT_TRUE(emf) << e.text;
    EXPECT_EQ(skipped, 0u);
    auto page = OverlayPage();
    const PlayResult r = PlayEnhMetaFile(*page, *emf);
    ASSERT_TRUE(r.ok) << r.error.text;
    EXPECT_EQ(r.skipped, 0u);
    const std::vector<uint32_t> px = testing::EndedPagePixels(*page);
    for (auto [x, y] : c.red) EXPECT_EQ(px.at(static_cast<std::size_t>(y) * 850 + x), 0x00DC0000u) << x << "," << y;
    for (auto [x, y] : c.white) EXPECT_EQ(px.at(static_cast<std::size_t>(y) * 850 + x), 0x00FFFFFFu) << x << "," << y;
  }
}

// A POLYPOLYGON whose rings include some without area (LibreOffice writes a glyph's dot as
// a one-point ring next to its outline): the rings with area are drawn, the others passed
// over; a record of nothing but such rings draws nothing. polypoly1.wmf (1000 units an
// inch) is two black squares, (100,100)-(400,400) and (600,600)-(900,900), and a point at
// (500,500) in one record. Played at 100 dpi, 10 units a pixel.
TEST(GdiWmf, PolyPolygonRingsWithoutAreaArePassedOver) {
  const std::string file = testing::ReadAll(std::string(QV_TEST_DATA) + "/polypoly1.wmf");
  const std::vector<uint8_t> repro(file.begin(), file.end());
  const auto build = [](std::vector<uint16_t> counts, std::vector<uint16_t> points) {
    WmfBuilder b;
    b.Rec(0x02FC, WmfBuilder::Join({{0}, WmfBuilder::Colour(0, 0, 0), {0}}));  // black brush -> 0
    b.Rec(0x012D, {0});
    b.Rec(0x0538, WmfBuilder::Join({{static_cast<uint16_t>(counts.size())}, counts, points}));
    return b.Finish(1);
  };
  const std::vector<uint16_t> square1 = {100, 100, 400, 100, 400, 400, 100, 400, 100, 100};
  const std::vector<uint16_t> square2 = {600, 600, 900, 600, 900, 900, 600, 900, 600, 600};
  struct Case {
    const char* what;
    std::vector<uint8_t> wmf;
    std::vector<std::pair<int, int>> black, white;  // page pixels
    std::size_t skipped;
  } const cases[] = {
      {"LibreOffice's file: two squares and a point", repro, {{25, 25}, {75, 75}, {11, 39}}, {{50, 50}, {45, 45}, {5, 5}}, 0},
      {"a two-point ring between them", build({5, 2, 5}, WmfBuilder::Join({square1, {500, 500, 510, 510}, square2})),
       {{25, 25}, {75, 75}}, {{50, 50}}, 0},
      {"only a point", build({1}, {500, 500}), {}, {{50, 50}, {25, 25}}, 1},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(::testing::Message() << "case " << i << ": " << cases[i].what);
    std::size_t skipped = 0;
    GdiError e;
    std::optional<EnhMetaFile> emf = ConvertWmfToEmf(cases[i].wmf, skipped, e);
    ASSERT_TRUE(emf) << e.text;
    EXPECT_EQ(skipped, cases[i].skipped);
    GdiError made;
    auto page = CreateRasterDC(100, DevMode{.fields = kDmPaperSize, .paperSize = 1}, made);
    ASSERT_TRUE(page) << made.text;
    page->StartDoc({"polypolygon", ""});
    page->StartPage();
    page->SetMapMode(kMapAnisotropic);
    page->SetWindowExtEx(1000, 1000);
    page->SetViewportExtEx(100, 100);
    const PlayResult r = PlayEnhMetaFile(*page, *emf);
    ASSERT_TRUE(r.ok) << r.error.text;
    const std::vector<uint32_t> px = testing::EndedPagePixels(*page);
    for (auto [x, y] : cases[i].black) EXPECT_EQ(px.at(static_cast<std::size_t>(y) * 850 + x), 0u) << x << "," << y;
    for (auto [x, y] : cases[i].white) EXPECT_EQ(px.at(static_cast<std::size_t>(y) * 850 + x), 0x00FFFFFFu) << x << "," << y;
  }
}

// The builder's metafile with its placeable header's bounding box and units an inch
// set (and its checksum made again).
std::vector<uint8_t> Placed(std::vector<uint8_t> b, int16_t l, int16_t t, int16_t r, int16_t bottom, uint16_t inch) {
  const auto put = [&b](std::size_t at, uint16_t v) { b[at] = static_cast<uint8_t>(v), b[at + 1] = static_cast<uint8_t>(v >> 8); };
  put(6, static_cast<uint16_t>(l)), put(8, static_cast<uint16_t>(t)), put(10, static_cast<uint16_t>(r));
  put(12, static_cast<uint16_t>(bottom)), put(14, inch);
  uint16_t sum = 0;
  for (std::size_t at = 0; at < 20; at += 2) sum ^= static_cast<uint16_t>(b[at] | b[at + 1] << 8);
  put(20, sum);
  return b;
}

// The reference resolution a header gives: its device's pixels over its millimetres.
double HeaderDpi(const EnhMetaFile& emf) {
  RecordReader h(emf.bytes());
  return h.I32(80) > 0 ? h.I32(72) * 25.4 / h.I32(80) : 0;
}

// A converted placeable metafile's header gives the frame its bounding box and units an
// inch say, in hundredths of a millimetre, on a reference whose pixels are its units, so
// its drawing (in those units) lies inside the frame; without a placeable header (or
// with 0 units an inch) the frame is the drawing's bounds at 300 dpi.
TEST(GdiWmf, AConvertedPictureSaysItsRealFrame) {
  const auto square = [](bool placeable) {
    WmfBuilder b;
    b.Rec(0x02FC, WmfBuilder::Join({{0}, WmfBuilder::Colour(0, 0, 0), {0}}));
    b.Rec(0x012D, {0});
    b.Rec(0x041B, {720, 1440, 0, 0});  // RECTANGLE 0, 0, 1440, 720
    return b.Finish(1, placeable);
  };
  struct Case {
    const char* what;
    std::vector<uint8_t> wmf;
    Rect frame;
    double dpi;
  } const cases[] = {
      {"1440 units an inch: 1 x 0.5 inch", Placed(square(true), 0, 0, 1440, 720, 1440), {0, 0, 2540, 1270}, 1440},
      {"hundredths of a millimetre, as LibreOffice writes", Placed(square(true), 0, 0, 19000, 27700, 2540),
       {0, 0, 19000, 27700}, 2540},
      {"a box not at the origin", Placed(square(true), -100, 50, 1340, 770, 1440), {-176, 88, 2364, 1358}, 1440},
      {"300 units an inch: a letter page", square(true), {0, 0, 21590, 27940}, 300},
      {"no placeable header: the bounds at 300 dpi", square(false), {0, 0, 12192, 6096}, 300},
      {"0 units an inch", Placed(square(true), 0, 0, 1440, 720, 0), {0, 0, 12192, 6096}, 300},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(::testing::Message() << "case " << i << ": " << cases[i].what);
    std::size_t skipped = 0;
    GdiError e;
    std::optional<EnhMetaFile> emf = ConvertWmfToEmf(cases[i].wmf, skipped, e);
    ASSERT_TRUE(emf) << e.text;
    const Rect f = emf->frame();
    EXPECT_EQ(f.left, cases[i].frame.left);
    EXPECT_EQ(f.top, cases[i].frame.top);
    EXPECT_EQ(f.right, cases[i].frame.right);
    EXPECT_EQ(f.bottom, cases[i].frame.bottom);
    EXPECT_NEAR(HeaderDpi(*emf), cases[i].dpi, cases[i].dpi / 1000);
    // The drawing's bounds are in the file's own units.
    EXPECT_EQ(emf->bounds().right, 1440);
    EXPECT_EQ(emf->bounds().bottom, 720);
  }
}

// A page LibreOffice draws (tests/data/libreoffice-page.fodg: an A4 page with margins of
// 1 cm, a frame round the page inside them, a red circle of 8 cm in its middle), written
// as a WMF by soffice: placed into a rectangle by its header's frame, it fills the
// rectangle, its circle in the middle with 4/19 of the rectangle's width as its radius.
TEST(GdiWmf, ALibreOfficeMetafileFillsTheRectangleOfItsFrame) {
  testing::TestDir dir;
  int status = -1;
  const std::string out = testing::RunTool("cp '" + std::string(QV_TEST_DATA) + "/libreoffice-page.fodg' '" + dir.path +
                                               "/page.fodg' && cd '" + dir.path + "' && soffice -env:UserInstallation=file://" +
                                               dir.path + "/lo --headless --convert-to wmf page.fodg",
                                           &status);
  const std::string file = testing::ReadAll(dir.path + "/page.wmf");
  if (status != 0 || file.size() < 40) GTEST_SKIP() << "soffice cannot convert a drawing to WMF here: " << out;
  const std::vector<uint8_t> wmf(file.begin(), file.end());
  RecordReader head(wmf);
  ASSERT_EQ(head.U32(0), 0x9AC6CDD7u) << "LibreOffice writes a placeable header";
  const double inch = head.U16(14), boxW = head.I16(10) - head.I16(6), boxH = head.I16(12) - head.I16(8);
  ASSERT_GT(inch, 0);
  std::size_t skipped = 0;
  GdiError e;
  std::optional<EnhMetaFile> emf = ConvertWmfToEmf(wmf, skipped, e);
  ASSERT_TRUE(emf) << e.text;
  // 19 x 27.7 cm, the page inside its margins.
  EXPECT_NEAR(emf->frame().right - emf->frame().left, boxW * 2540 / inch, 1);
  EXPECT_NEAR(emf->frame().bottom - emf->frame().top, boxH * 2540 / inch, 1);
  EXPECT_NEAR(emf->frame().right - emf->frame().left, 19000, 20);

  // At 50 dpi on A4: the frame's 19 x 27.7 cm are 374 x 545 pixels, from (20, 10).
  GdiError made;
  auto page = CreateRasterDC(50, DevMode{.fields = kDmPaperSize, .paperSize = 9}, made);
  ASSERT_TRUE(page) << made.text;
  page->StartDoc({"placed", ""});
  page->StartPage();
  const Rect rect{20, 10, 20 + 374, 10 + 545};
  ASSERT_TRUE(PlaceEnhMetaFile(*page, *emf, rect));
  const PlayResult r = PlayEnhMetaFile(*page, *emf);
  ASSERT_TRUE(r.ok) << r.error.text;
  page->EndPage();
  int32_t pw = 0, ph = 0;
  std::vector<uint32_t> px;
  ASSERT_TRUE(PagePixels(*page, 0, pw, ph, px));
  const auto at = [&](int x, int y) { return px.at(static_cast<std::size_t>(y) * static_cast<std::size_t>(pw) + x); };
  const int cx = (rect.left + rect.right) / 2, cy = (rect.top + rect.bottom) / 2, radius = 374 * 4 / 19;
  struct Probe {
    int dx, dy;
    uint32_t colour;
  } const probes[] = {{0, 0, 0xFF0000},
                      {radius * 9 / 10, 0, 0xFF0000},
                      {-radius * 9 / 10, 0, 0xFF0000},
                      {0, radius * 9 / 10, 0xFF0000},
                      {0, -radius * 9 / 10, 0xFF0000},
                      {radius * 11 / 10, 0, 0xFFFFFF},
                      {0, -radius * 11 / 10, 0xFFFFFF},
                      {-radius * 3 / 2, radius * 3 / 2, 0xFFFFFF}};
  for (size_t k = 0; k < std::size(probes); ++k)
    EXPECT_EQ(at(cx + probes[k].dx, cy + probes[k].dy), probes[k].colour) << "probe " << k;
  // The frame round the page: black ink along the rectangle's left edge, none left of it.
  bool ink = false;
  for (int x = rect.left - 1; x <= rect.left + 2; ++x) ink |= at(x, cy) == 0;
  EXPECT_TRUE(ink);
  EXPECT_EQ(at(rect.left - 4, cy), 0xFFFFFFu);
}

TEST(GdiWmf, AnOverlayWithoutDrawingIsEmpty) {
  std::size_t skipped = 0;
  GdiError e;
  std::optional<EnhMetaFile> emf = ConvertWmfToEmf(WmfBuilder().Rec(0x0102, {1}).Finish(0), skipped, e);
  ASSERT_TRUE(emf) << e.text;
  EXPECT_TRUE(emf->empty());
}

// Sizes, counts and object indexes are held against the file.
TEST(GdiWmf, BrokenMetafilesAreRefused) {
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  };
  std::vector<Case> cases;
  cases.push_back({"no header", {1, 2, 3}});
  {
    std::vector<uint8_t> b = WmfBuilder().Rec(0x041B, {1, 2, 3, 4}).Finish(0);
    b.resize(b.size() - 8);  // the rectangle runs past the end
    cases.push_back({"cut short", b});
  }
  {
    std::vector<uint8_t> b = WmfBuilder().Rec(0x041B, {1, 2, 3, 4}).Finish(0);
    b[18] = 0x40;  // the rectangle's size: 64 words
    cases.push_back({"record size past the end", b});
  }
  {
    std::vector<uint8_t> b = WmfBuilder().Rec(0x041B, {1, 2, 3, 4}).Finish(0);
    b[12] = 3;  // the header's largest record: smaller than the rectangle
    cases.push_back({"record larger than the header says", b});
  }
  {
    std::vector<uint8_t> b = WmfBuilder().Rec(0x041B, {1, 2, 3, 4}).Finish(0);
    b[18] = 2;  // below the record header's own 3 words
    cases.push_back({"record size too small", b});
  }
  cases.push_back({"select of an unknown object", WmfBuilder().Rec(0x012D, {0}).Finish(1)});
  cases.push_back({"more objects than the table",
                   WmfBuilder().Rec(0x02FC, {0, 0, 0, 0}).Rec(0x02FC, {0, 0, 0, 0}).Finish(1)});
  cases.push_back({"delete twice",
                   WmfBuilder().Rec(0x02FC, {0, 0, 0, 0}).Rec(0x01F0, {0}).Rec(0x01F0, {0}).Finish(1)});
  cases.push_back({"polygon count past the record", WmfBuilder().Rec(0x0324, {40, 1, 2, 3, 4}).Finish(0)});
  cases.push_back({"text past the record", WmfBuilder().Rec(0x0521, {50, 0x4141}).Finish(0)});
  cases.push_back({"bitmap past the record",
                   WmfBuilder().Rec(0x0F43, WmfBuilder::Join({{0x20, 0xCC, 0, 2, 2, 0, 0, 6, 6, 0, 0},
                                                              {40, 0, 200, 0, 200, 0, 1, 24}})).Finish(0)});
  cases.push_back({"window extent of 0", WmfBuilder().Rec(0x0103, {8}).Rec(0x020C, {0, 0}).Finish(0)});
  for (std::size_t i = 0; i < cases.size(); ++i) {
    std::size_t skipped = 0;
    GdiError e;
    EXPECT_FALSE(ConvertWmfToEmf(cases[i].bytes, skipped, e)) << "case " << i << ": " << cases[i].what;
    EXPECT_EQ(e.code, kErrBadMetafile) << "case " << i << ": " << cases[i].what << " " << e.text;
  }
}

}  // namespace
}  // namespace port::gdi
