#include <gtest/gtest.h>
#include <uemf.h>
#include <uemf_endian.h>
#include <uemf_safe.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>

#include "port/gdi/dc_state.h"
#include "port/gdi/device_context.h"
#include "port/gdi/metafile.h"
#include "port/gdi/tests/gdi_test_util.h"

namespace port::gdi {
namespace {

std::unique_ptr<DeviceContext> EmfRaster() {
  GdiError e;
  auto dc = CreateRasterDC(100, DevMode{.fields = kDmPaperSize, .paperSize = 9}, e);
  EXPECT_TRUE(dc) << e.text;
  return dc;
}

// A page of what forms draw: text with current-position update, filled rules in colour
// and black, outlined shapes, a scaled region, a 1-bit picture straight and turned.
void DrawSample(DeviceContext& dc) {
  LogFont lf;
  lf.height = -30;
  lf.faceName = "Arial";
  const GdiObject font = dc.CreateFontIndirect(lf);
  const GdiObject old = dc.SelectObject(font);
  dc.SetTextColor(MakeRgb(0, 0, 200));
  dc.SetBkMode(kBkTransparent);
  dc.SetTextAlign(kTaBaseline | kTaUpdateCp);
  dc.MoveToEx(50, 100);
  dc.TextOutA(0, 0, "Invoice 42 \x80");
  dc.TextOutW(0, 0, u" total");
  const GdiObject red = dc.CreateSolidBrush(MakeRgb(220, 0, 0));
  dc.FillRect({50, 150, 250, 170}, red);
  dc.FillRect({50, 180, 250, 183}, kStockBlackBrush);
  dc.DeleteObject(red);
  const GdiObject pen = dc.CreatePenIndirect({kPenSolid, 3, MakeRgb(0, 120, 0)});
  const GdiObject oldPen = dc.SelectObject(pen);
  dc.SelectObject(kStockNullBrush);
  dc.Rectangle(300, 50, 400, 120);
  dc.Ellipse(420, 50, 500, 120);
  const Point tri[] = {{300, 200}, {400, 200}, {350, 260}};
  dc.Polygon(tri);
  dc.MoveToEx(50, 300);
  dc.LineTo(250, 320);
  dc.SelectObject(oldPen);
  dc.DeleteObject(pen);
  dc.SaveDC();
  dc.SetMapMode(kMapAnisotropic);
  dc.SetWindowExtEx(300, 300);
  dc.SetViewportExtEx(100, 100);
  dc.FillRect({1500, 1200, 1800, 1260}, kStockGrayBrush);
  dc.RestoreDC(-1);
  // 10 x 4 pixels, 1 bit: rows of 4 bytes, bottom-up.
  const uint8_t bits[] = {0xAA, 0x80, 0, 0, 0x55, 0x40, 0, 0, 0xFF, 0xC0, 0, 0, 0x00, 0x00, 0, 0};
  BitmapInfo bi;
  bi.width = 10;
  bi.height = 4;
  bi.bitCount = 1;
  bi.palette = {0x000000, 0xFFFFFF};
  dc.StretchDIBits(50, 400, 40, 16, 0, 0, 10, 4, bits, bi, kRopSrcCopy);
  dc.SaveDC();
  dc.SetViewportOrgEx(200, 440);
  dc.SetGraphicsMode(kGraphicsAdvanced);
  dc.SetWorldTransform({0, -1, 1, 0, 0, 0});
  dc.StretchDIBits(0, 0, 40, 16, 0, 0, 10, 4, bits, bi, kRopSrcCopy);
  dc.RestoreDC(-1);
  const uint8_t note[] = {'Q', 'V', 'E', 'M', 3, 0, 0, 0};
  dc.GdiComment(note);
  dc.SelectObject(old);
  dc.DeleteObject(font);
}

std::vector<uint32_t> DirectPixels() {
  auto dc = EmfRaster();
  dc->StartDoc({"direct", ""});
  dc->StartPage();
  DrawSample(*dc);
  dc->EndPage();
  int32_t w, h;
  std::vector<uint32_t> px;
  EXPECT_TRUE(PagePixels(*dc, 0, w, h, px));
  return px;
}

std::string RecordSample(const std::string& dir, void (*draw)(DeviceContext&)) {
  auto ref = EmfRaster();
  GdiError e;
  const std::string path = dir + "/sample.emf";
  auto rec = CreateEnhMetaFile(*ref, path, std::u16string_view(u"Test\0Sample\0", 12), e);
  EXPECT_TRUE(rec) << e.text;
  draw(*rec);
  EXPECT_FALSE(std::filesystem::exists(path));  // a temporary name until the close
  EXPECT_TRUE(CloseEnhMetaFile(std::move(rec), e)) << e.text;
  return path;
}

// Every record we write is well formed as libuemf reads it, the header's totals are the
// file's, and the records come in the order of the calls.
TEST(GdiEmf, LibuemfReadsTheRecordsAndHeaderTotals) {
  testing::TestDir dir;
  const std::string bytes = testing::ReadAll(RecordSample(dir.path, DrawSample));
  ASSERT_GE(bytes.size(), 108u);
  const char* at = bytes.data();
  const char* end = bytes.data() + bytes.size();
  std::vector<uint32_t> types;
  while (at < end) {
    // (libuemf's last argument: the file is in the machine's own byte order)
    uint32_t size = 0, type = 0;
    ASSERT_TRUE(U_emf_record_sizeok(at, end, &size, &type, 1)) << "record " << types.size() << " type " << *reinterpret_cast<const uint32_t*>(at);
    ASSERT_TRUE(U_emf_record_safe(at)) << "record " << types.size() << " type " << type;
    types.push_back(type);
    at += size;
  }
  U_EMRHEADER header;
  std::memcpy(&header, bytes.data(), sizeof header);
  EXPECT_EQ(header.dSignature, static_cast<uint32_t>(U_ENHMETA_SIGNATURE));
  EXPECT_EQ(header.nBytes, bytes.size());
  EXPECT_EQ(header.nRecords, types.size());
  EXPECT_EQ(header.nHandles, 3);  // the font is object 1; the brush, then the pen, 2
  EXPECT_EQ(header.nDescription, 12u);
  EXPECT_EQ(header.szlDevice.cx, 827);
  EXPECT_LE(header.rclBounds.left, 50);
  EXPECT_GE(header.rclBounds.bottom, 420);
  const std::vector<uint32_t> expected = {
      U_EMR_HEADER, U_EMR_EXTCREATEFONTINDIRECTW, U_EMR_SELECTOBJECT, U_EMR_SETTEXTCOLOR, U_EMR_SETBKMODE,
      U_EMR_SETTEXTALIGN, U_EMR_MOVETOEX, U_EMR_EXTTEXTOUTW, U_EMR_EXTTEXTOUTW, U_EMR_CREATEBRUSHINDIRECT,
      U_EMR_SELECTOBJECT, U_EMR_BITBLT, U_EMR_SELECTOBJECT, U_EMR_SELECTOBJECT, U_EMR_BITBLT, U_EMR_SELECTOBJECT,
      U_EMR_DELETEOBJECT, U_EMR_CREATEPEN, U_EMR_SELECTOBJECT, U_EMR_SELECTOBJECT, U_EMR_RECTANGLE, U_EMR_ELLIPSE,
      U_EMR_POLYGON, U_EMR_MOVETOEX, U_EMR_LINETO, U_EMR_SELECTOBJECT, U_EMR_DELETEOBJECT, U_EMR_SAVEDC,
      U_EMR_SETMAPMODE, U_EMR_SETWINDOWEXTEX, U_EMR_SETVIEWPORTEXTEX, U_EMR_SELECTOBJECT, U_EMR_BITBLT,
      U_EMR_SELECTOBJECT, U_EMR_RESTOREDC, U_EMR_STRETCHDIBITS, U_EMR_SAVEDC, U_EMR_SETVIEWPORTORGEX,
      U_EMR_SETWORLDTRANSFORM, U_EMR_STRETCHDIBITS, U_EMR_RESTOREDC, U_EMR_COMMENT, U_EMR_SELECTOBJECT,
      U_EMR_DELETEOBJECT, U_EMR_EOF};
  EXPECT_EQ(types, expected);
}

// What the player draws from a recording is what the calls draw directly, pixel for pixel.
TEST(GdiEmf, PlayedRecordingEqualsDirectDrawing) {
  testing::TestDir dir;
  GdiError e;
  std::optional<EnhMetaFile> emf = EnhMetaFile::FromFile(RecordSample(dir.path, DrawSample), e);
  ASSERT_TRUE(emf) << e.text;
  auto dc = EmfRaster();
  dc->StartDoc({"played", ""});
  dc->StartPage();
  const PlayResult r = PlayEnhMetaFile(*dc, *emf);
  ASSERT_TRUE(r.ok) << r.error.text;
  EXPECT_EQ(r.skipped, 0u);
  dc->EndPage();
  int32_t w, h;
  std::vector<uint32_t> played;
  ASSERT_TRUE(PagePixels(*dc, 0, w, h, played));
  const std::vector<uint32_t> direct = DirectPixels();
  ASSERT_EQ(played.size(), direct.size());
  std::size_t differ = 0, ink = 0;
  for (std::size_t i = 0; i < played.size(); ++i) differ += played[i] != direct[i], ink += direct[i] != 0xFFFFFF;
  EXPECT_EQ(differ, 0u);
  EXPECT_GT(ink, 1000u);  // the page is not blank
}

// Played into a PDF file: qpdf accepts it, pdftotext finds the text where it was drawn,
// pdftoppm shows the red rule where it was filled.
TEST(GdiEmf, PlayedIntoAPdfFile) {
  testing::TestDir dir;
  GdiError e;
  std::optional<EnhMetaFile> emf = EnhMetaFile::FromFile(RecordSample(dir.path, DrawSample), e);
  ASSERT_TRUE(emf) << e.text;
  auto dc = CreateFileDC(100, DevMode{.fields = kDmPaperSize, .paperSize = 9}, e);
  ASSERT_TRUE(dc) << e.text;
  EXPECT_LE(dc->StartDoc({"played", ""}), 0);  // no queue: a file must be named
  EXPECT_EQ(dc->lastError().code, kErrNoPrinter);
  const std::string pdf = dir.path + "/played.pdf";
  ASSERT_GT(dc->StartDoc({"played", pdf}), 0) << dc->lastError().text;
  ASSERT_GT(dc->StartPage(), 0);
  ASSERT_TRUE(PlayEnhMetaFile(*dc, *emf).ok);
  ASSERT_GT(dc->EndPage(), 0);
  ASSERT_GT(dc->EndDoc(), 0) << dc->lastError().text;
  int status = -1;
  const std::string check = testing::RunTool("qpdf --check '" + pdf + "'", &status);
  EXPECT_EQ(status, 0) << check;
  // "Invoice" starts at (50, 100) pixels of 100 an inch: 36 x 72 points.
  const std::string bbox = testing::RunTool("pdftotext -bbox '" + pdf + "' -");
  const std::optional<std::array<double, 4>> box = testing::WordBox(bbox, "Invoice");
  ASSERT_TRUE(box) << bbox;
  EXPECT_NEAR((*box)[0], 36.0, 1.5);
  EXPECT_LT((*box)[1], 72.0);
  EXPECT_GT((*box)[3], 70.0);
  // The red rule, 50..250 x 150..170 pixels, rendered at the same 100 dpi.
  testing::RunTool("pdftoppm -r 100 -aa no -aaVector no -png -singlefile '" + pdf + "' '" + dir.path + "/page'");
  const std::string rgb = testing::RunTool("convert '" + dir.path + "/page.png' -crop 1x1+150+160 -depth 8 txt:-");
  EXPECT_NE(rgb.find("(220,0,0)"), std::string::npos) << rgb;
}

// A range of records plays as it would inside the whole picture: the objects and states
// made before it are made again, nothing before it is drawn.
TEST(GdiEmf, ARangeOfRecordsPlaysInTheStateBeforeIt) {
  testing::TestDir dir;
  GdiError e;
  std::optional<EnhMetaFile> emf = EnhMetaFile::FromFile(RecordSample(dir.path, [](DeviceContext& dc) {
                                                           dc.SelectObject(dc.CreateSolidBrush(MakeRgb(0, 0, 255)));
                                                           dc.SelectObject(kStockNullPen);
                                                           dc.Rectangle(10, 10, 20, 20);   // record 4
                                                           dc.SetMapMode(kMapAnisotropic);
                                                           dc.SetWindowExtEx(2, 2);
                                                           dc.SetViewportExtEx(1, 1);
                                                           dc.Rectangle(100, 100, 120, 120);  // record 8
                                                         }),
                                                         e);
  ASSERT_TRUE(emf) << e.text;
  ASSERT_EQ(emf->records()[8].type, kEmrRectangle);
  auto dc = EmfRaster();
  dc->StartDoc({"range", ""});
  dc->StartPage();
  ASSERT_TRUE(PlayEnhMetaFile(*dc, *emf, {.first = 8}).ok);
  dc->EndPage();
  int32_t w, h;
  std::vector<uint32_t> px;
  ASSERT_TRUE(PagePixels(*dc, 0, w, h, px));
  EXPECT_EQ(px[15 * w + 15], 0xFFFFFFu);  // the first square is not drawn
  EXPECT_EQ(px[55 * w + 55], 0x0000FFu);  // the second in its brush, at half scale
  EXPECT_EQ(px[65 * w + 65], 0xFFFFFFu);
}

// Page by page, one player: each page draws as in the whole picture, and only its own.
TEST(GdiEmf, PagesPlayOneAfterAnother) {
  testing::TestDir dir;
  GdiError e;
  std::optional<EnhMetaFile> emf = EnhMetaFile::FromFile(RecordSample(dir.path, [](DeviceContext& dc) {
                                                           dc.SelectObject(dc.CreateSolidBrush(MakeRgb(0, 0, 255)));
                                                           dc.SelectObject(kStockNullPen);
                                                           dc.Rectangle(10, 10, 20, 20);  // record 4: page 1
                                                           dc.SelectObject(dc.CreateSolidBrush(MakeRgb(0, 255, 0)));
                                                           dc.Rectangle(30, 30, 40, 40);  // record 7: page 2
                                                         }),
                                                         e);
  ASSERT_TRUE(emf) << e.text;
  ASSERT_EQ(emf->records()[4].type, kEmrRectangle);
  ASSERT_EQ(emf->records()[7].type, kEmrRectangle);
  auto dc = EmfRaster();
  dc->StartDoc({"pages", ""});
  {
    EmfPagePlayer player(*dc, *emf);
    const std::pair<std::size_t, std::size_t> pages[] = {{4, 5}, {7, 8}};
    for (const auto& [first, last] : pages) {
      dc->StartPage();
      ASSERT_TRUE(player.Play(first, last).ok);
      dc->EndPage();
    }
  }
  struct Case {
    int page;
    Point at;
    uint32_t colour;
  } cases[] = {{0, {15, 15}, 0x0000FFu}, {0, {35, 35}, 0xFFFFFFu}, {1, {15, 15}, 0xFFFFFFu}, {1, {35, 35}, 0x00FF00u}};
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    int32_t w, h;
    std::vector<uint32_t> px;
    ASSERT_TRUE(PagePixels(*dc, cases[i].page, w, h, px));
    EXPECT_EQ(px[static_cast<std::size_t>(cases[i].at.y * w + cases[i].at.x)], cases[i].colour) << "case " << i;
  }
}

TEST(GdiEmf, AnEmptyRecordingHasEmptyBounds) {
  testing::TestDir dir;
  GdiError e;
  std::optional<EnhMetaFile> emf = EnhMetaFile::FromFile(RecordSample(dir.path, [](DeviceContext& dc) {
                                                           dc.SetMapMode(kMapText);
                                                         }),
                                                         e);
  ASSERT_TRUE(emf) << e.text;
  EXPECT_TRUE(emf->empty());
  EXPECT_EQ(emf->bounds(), (Rect{0, 0, -1, -1}));
}

TEST(GdiEmf, ARecordingThatCannotBeWrittenLeavesNoFile) {
  auto ref = EmfRaster();
  GdiError e;
  EXPECT_FALSE(CreateEnhMetaFile(*ref, "/nonexistent-dir/x.emf", u"", e));
  EXPECT_NE(e.code, 0);
}

// Corrupt metafiles are refused before anything plays them.
TEST(GdiEmf, TheReaderRefusesBrokenFiles) {
  testing::TestDir dir;
  const std::string good = testing::ReadAll(RecordSample(dir.path, DrawSample));
  const std::size_t second = 108 + 24;  // after the header with its description
  struct Case {
    const char* what;
    std::function<void(std::string&)> spoil;
  } cases[] = {
      {"cut short", [](std::string& b) { b.resize(b.size() - 8); }},
      {"size past the end", [&](std::string& b) { b[second + 4] = '\x7F', b[second + 5] = '\x7F'; }},
      {"size not a multiple of 4", [&](std::string& b) { b[second + 4] = static_cast<char>(b[second + 4] + 1); }},
      {"record count", [](std::string& b) { b[52] = static_cast<char>(b[52] + 1); }},
      {"signature", [](std::string& b) { b[40] = 'X'; }},
      {"bytes", [](std::string& b) { b += std::string(8, '\0'); }},
  };
  std::string copy = good;
  GdiError e;
  ASSERT_TRUE(EnhMetaFile::FromBytes({copy.begin(), copy.end()}, e)) << e.text;
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    std::string b = good;
    cases[i].spoil(b);
    GdiError err;
    EXPECT_FALSE(EnhMetaFile::FromBytes({b.begin(), b.end()}, err)) << "case " << i << ": " << cases[i].what;
    EXPECT_EQ(err.code, kErrBadMetafile) << "case " << i;
  }
}

// A record that names an object the table does not hold ends the playback.
TEST(GdiEmf, ThePlayerRefusesUnknownObjects) {
  testing::TestDir dir;
  std::string b = testing::ReadAll(RecordSample(dir.path, [](DeviceContext& dc) {
    dc.SelectObject(dc.CreateSolidBrush(MakeRgb(1, 2, 3)));
    dc.Rectangle(1, 1, 20, 20);
  }));
  // The select record follows the header (132 bytes) and the brush (24): its index at +8.
  ASSERT_EQ(b[132 + 24], static_cast<char>(kEmrSelectObject));
  b[132 + 24 + 8] = 9;
  GdiError e;
  std::optional<EnhMetaFile> emf = EnhMetaFile::FromBytes({b.begin(), b.end()}, e);
  ASSERT_TRUE(emf) << e.text;
  auto dc = EmfRaster();
  dc->StartDoc({"x", ""});
  dc->StartPage();
  const PlayResult r = PlayEnhMetaFile(*dc, *emf);
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.error.code, kErrBadMetafile);
  EXPECT_EQ(r.failedRecord, 2u);
}

// What the previous pages left out: a clip region of two rectangles, text clipped to
// its rectangle, an arc, a brush origin and a hatched fill.
void DrawClipped(DeviceContext& dc) {
  const Rect band[] = {{40, 40, 200, 120}, {260, 40, 420, 120}};
  dc.SelectClipRects(band, kRgnCopy);
  const GdiObject blue = dc.CreateSolidBrush(MakeRgb(0, 0, 200));
  dc.FillRect({0, 0, 500, 200}, blue);
  dc.DeleteObject(blue);
  dc.SelectClipRects({}, kRgnCopy);
  LogFont lf;
  lf.height = -40;
  lf.faceName = "Arial";
  const GdiObject font = dc.CreateFontIndirect(lf);
  const GdiObject old = dc.SelectObject(font);
  dc.SetBkMode(kBkTransparent);
  const Rect cut{50, 220, 120, 280};
  dc.ExtTextOutA(50, 230, kEtoClipped, &cut, "WWWWWWWWWW");
  dc.SelectObject(old);
  dc.DeleteObject(font);
  const GdiObject pen = dc.CreatePenIndirect({kPenSolid, 3, MakeRgb(0, 120, 0)});
  const GdiObject oldPen = dc.SelectObject(pen);
  dc.Arc(300, 220, 400, 320, 400, 270, 300, 270);
  dc.SelectObject(oldPen);
  dc.DeleteObject(pen);
  dc.SetBrushOrgEx(3, 5);
  const GdiObject hatch = dc.CreateBrushIndirect({kBrushHatched, MakeRgb(200, 0, 0), 4});
  dc.FillRect({50, 340, 250, 400}, hatch);
  dc.DeleteObject(hatch);
}

// The clip region, the clipped text, the arc and the brush origin play back as drawn:
// nothing past the region or the text's rectangle, pixel for pixel the direct page.
TEST(GdiEmf, ClipRegionsClippedTextArcsAndBrushOriginPlayAsDrawn) {
  testing::TestDir dir;
  GdiError e;
  const std::string path = RecordSample(dir.path, DrawClipped);
  const std::string bytes = testing::ReadAll(path);
  std::vector<uint32_t> types;
  for (std::size_t at = 0; at + 8 <= bytes.size();) {
    uint32_t type, size;
    std::memcpy(&type, bytes.data() + at, 4);
    std::memcpy(&size, bytes.data() + at + 4, 4);
    types.push_back(type);
    at += size;
  }
  for (uint32_t want : {U_EMR_EXTSELECTCLIPRGN, U_EMR_INTERSECTCLIPRECT, U_EMR_ARC, U_EMR_SETBRUSHORGEX})
    EXPECT_NE(std::find(types.begin(), types.end(), want), types.end()) << "record type " << want;
  std::optional<EnhMetaFile> emf = EnhMetaFile::FromFile(path, e);
  ASSERT_TRUE(emf) << e.text;
  auto played = EmfRaster();
  played->StartDoc({"played", ""});
  played->StartPage();
  const PlayResult r = PlayEnhMetaFile(*played, *emf);
  ASSERT_TRUE(r.ok) << r.error.text;
  EXPECT_EQ(r.skipped, 0u);
  auto direct = EmfRaster();
  direct->StartDoc({"direct", ""});
  direct->StartPage();
  DrawClipped(*direct);
  const std::vector<uint32_t> a = testing::EndedPagePixels(*played), b = testing::EndedPagePixels(*direct);
  ASSERT_EQ(a.size(), b.size());
  std::size_t differ = 0;
  for (std::size_t i = 0; i < a.size(); ++i) differ += a[i] != b[i];
  EXPECT_EQ(differ, 0u);
  const std::size_t width = 827;  // A4 at 100 dpi
  auto at = [&](std::size_t x, std::size_t y) { return a[y * width + x]; };
  EXPECT_EQ(at(100, 80), 0x0000C8u) << "inside the region";
  EXPECT_EQ(at(230, 80), 0xFFFFFFu) << "between its rectangles";
  EXPECT_EQ(at(20, 20), 0xFFFFFFu) << "outside it";
  std::size_t ink = 0, past = 0;
  for (std::size_t y = 200; y < 300; ++y)
    for (std::size_t x = 40; x < 290; ++x) (x < 120 ? ink : past) += at(x, y) != 0xFFFFFF;
  EXPECT_GT(ink, 100u) << "the text inside its rectangle";
  EXPECT_EQ(past, 0u) << "nothing past it";
}

// Unknown records are passed over by their size; a clip region larger than its record,
// or a record larger than the file, is refused.
TEST(GdiEmf, UnknownRecordsAreSkippedAndOversizedRegionsRefused) {
  testing::TestDir dir;
  const std::string good = testing::ReadAll(RecordSample(dir.path, DrawClipped));
  // The first record after the header: the clip region (132 bytes in).
  uint32_t type;
  std::memcpy(&type, good.data() + 132, 4);
  ASSERT_EQ(type, static_cast<uint32_t>(U_EMR_EXTSELECTCLIPRGN));
  struct Case {
    const char* what;
    std::function<void(std::string&)> change;
    bool reads, plays;
    std::size_t skipped;
  } cases[] = {
      {"unknown type", [](std::string& b) { b[132] = '\x7A'; b[133] = '\x01'; }, true, true, 1},
      {"region past its record", [](std::string& b) { b[132 + 8] = '\x7F'; b[132 + 9] = '\x7F'; }, true, false, 0},
      {"rectangle count past the region", [](std::string& b) { b[132 + 24] = '\x7F'; }, true, false, 0},
      {"record past the file", [](std::string& b) { b[132 + 6] = '\x7F'; }, false, false, 0},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    std::string b = good;
    cases[i].change(b);
    GdiError e;
    std::optional<EnhMetaFile> emf = EnhMetaFile::FromBytes({b.begin(), b.end()}, e);
    ASSERT_EQ(emf.has_value(), cases[i].reads) << "case " << i << ": " << cases[i].what << e.text;
    if (!emf) {
      EXPECT_EQ(e.code, kErrBadMetafile) << "case " << i;
      continue;
    }
    auto dc = EmfRaster();
    dc->StartDoc({"x", ""});
    dc->StartPage();
    const PlayResult r = PlayEnhMetaFile(*dc, *emf);
    EXPECT_EQ(r.ok, cases[i].plays) << "case " << i << ": " << cases[i].what << r.error.text;
    if (r.ok) EXPECT_EQ(r.skipped, cases[i].skipped) << "case " << i;
    else EXPECT_EQ(r.error.code, kErrBadMetafile) << "case " << i;
  }
}

// Drawing on a closed recording in memory fails and changes nothing of what it gave.
TEST(GdiEmf, DrawingOnAClosedRecordingFailsAndWritesNothing) {
  auto ref = EmfRaster();
  ReferenceCaps caps = CapsOf(*ref);
  auto rec = CreateMemoryRecorder(caps);
  ASSERT_TRUE(rec->Rectangle(10, 10, 50, 50));
  std::vector<uint8_t> bytes;
  GdiError e;
  ASSERT_TRUE(CloseMemoryRecorder(*rec, bytes, e)) << e.text;
  const std::vector<uint8_t> kept = bytes;
  EXPECT_FALSE(rec->Rectangle(60, 60, 90, 90));
  EXPECT_FALSE(rec->LineTo(5, 5));
  std::vector<uint8_t> again;
  EXPECT_FALSE(CloseMemoryRecorder(*rec, again, e));
  EXPECT_EQ(e.code, kErrBadState);
  EXPECT_TRUE(again.empty());
  EXPECT_EQ(bytes, kept);
  ASSERT_TRUE(EnhMetaFile::FromBytes(bytes, e)) << e.text;
}

// Rules, outlined shapes, a polygon and a fill: what an outside renderer draws the same
// way (emf2svg-conv applies no clipping, and its fonts are its own).
void DrawRules(DeviceContext& dc) {
  const GdiObject red = dc.CreateSolidBrush(MakeRgb(220, 0, 0));
  dc.FillRect({50, 50, 250, 70}, red);
  dc.FillRect({50, 80, 250, 84}, kStockBlackBrush);
  const GdiObject pen = dc.CreatePenIndirect({kPenSolid, 3, MakeRgb(0, 120, 0)});
  const GdiObject oldPen = dc.SelectObject(pen);
  const GdiObject oldBrush = dc.SelectObject(red);
  dc.Rectangle(300, 50, 400, 120);
  dc.Ellipse(420, 50, 500, 120);
  const Point tri[] = {{300, 200}, {400, 200}, {350, 260}};
  dc.Polygon(tri);
  dc.SelectObject(oldBrush);
  dc.SelectObject(oldPen);
  dc.DeleteObject(pen);
  dc.DeleteObject(red);
  const GdiObject blue = dc.CreateSolidBrush(MakeRgb(0, 0, 200));
  dc.FillRect({60, 150, 160, 300}, blue);
  dc.DeleteObject(blue);
}

// emf2svg-conv (rendered by rsvg-convert) reads our records as we play them: the page it
// draws is the direct drawing's, but for pixels along edges and a bounded few others.
TEST(GdiEmf, AnOutsideRendererDrawsTheRecordingAsTheDirectPage) {
  testing::TestDir dir;
  GdiError e;
  const std::string emfPath = RecordSample(dir.path, DrawRules);
  std::optional<EnhMetaFile> emf = EnhMetaFile::FromFile(emfPath, e);
  ASSERT_TRUE(emf) << e.text;
  const Rect bounds = emf->bounds();
  int status = -1;
  std::string out = testing::RunTool("emf2svg-conv -i '" + emfPath + "' -o '" + dir.path + "/page.svg' 2>&1", &status);
  ASSERT_EQ(status, 0) << out;
  out = testing::RunTool("rsvg-convert -b white '" + dir.path + "/page.svg' -o '" + dir.path + "/page.png' 2>&1 && convert '" +
                             dir.path + "/page.png' -alpha off -depth 8 -format '%w %h' -write info:'" + dir.path +
                             "/size' 'rgb:" + dir.path + "/page.rgb' 2>&1",
                         &status);
  ASSERT_EQ(status, 0) << out;
  int w = 0, h = 0;
  ASSERT_EQ(std::sscanf(testing::ReadAll(dir.path + "/size").c_str(), "%d %d", &w, &h), 2);
  const std::string rgb = testing::ReadAll(dir.path + "/page.rgb");
  ASSERT_EQ(rgb.size(), static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 3);
  auto direct = EmfRaster();
  direct->StartDoc({"direct", ""});
  direct->StartPage();
  DrawRules(*direct);
  const std::vector<uint32_t> page = testing::EndedPagePixels(*direct);
  const int pageWidth = 827, pageHeight = 1169;  // A4 at 100 dpi
  auto pagePixel = [&](int x, int y) {
    x = std::clamp(x, 0, pageWidth - 1), y = std::clamp(y, 0, pageHeight - 1);
    return page[static_cast<std::size_t>(y) * pageWidth + static_cast<std::size_t>(x)];
  };
  auto near = [](uint32_t a, uint32_t b) {
    for (int shift = 0; shift < 24; shift += 8)
      if (std::abs(static_cast<int>(a >> shift & 0xFF) - static_cast<int>(b >> shift & 0xFF)) > 64) return false;
    return true;
  };
  std::size_t ink = 0, edges = 0, others = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const std::size_t o = (static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x)) * 3;
      const uint32_t svg = static_cast<uint32_t>(static_cast<uint8_t>(rgb[o])) << 16 |
                           static_cast<uint32_t>(static_cast<uint8_t>(rgb[o + 1])) << 8 | static_cast<uint8_t>(rgb[o + 2]);
      const int px = x + bounds.left, py = y + bounds.top;
      const uint32_t want = pagePixel(px, py);
      ink += want != 0xFFFFFF;
      if (near(svg, want)) continue;
      bool edge = false;
      for (int dy = -2; dy <= 2 && !edge; ++dy)
        for (int dx = -2; dx <= 2 && !edge; ++dx) edge = pagePixel(px + dx, py + dy) != want;
      ++(edge ? edges : others);
    }
  EXPECT_GT(ink, 20000u) << "the page is drawn";
  EXPECT_LT(edges, ink / 10) << "edge pixels";
  EXPECT_LT(others, 50u) << "pixels away from any edge (of " << w << " x " << h << ")";
}

}  // namespace
}  // namespace port::gdi

namespace port::gdi {
namespace {

// A drawing LibreOffice wrote as an EMF (from tests/data/libreoffice-drawing.svg by
// soffice --convert-to emf): its header counts one record fewer than it holds, its
// curves and ellipses are paths, its mapping is MM_ANISOTROPIC in hundredths of a
// millimetre on a 96-dpi reference. Played at 96 dpi it is the SVG as rsvg-convert draws
// it, but for pixels along edges (antialiasing) and a bounded few others.
TEST(GdiEmf, ALibreOfficeDrawingPlaysAsTheDrawingItCameFrom) {
  testing::TestDir dir;
  GdiError e;
  const std::string data = std::string(QV_TEST_DATA) + "/libreoffice-drawing";
  std::optional<EnhMetaFile> emf = EnhMetaFile::FromFile(data + ".emf", e);
  ASSERT_TRUE(emf) << e.text;
  EXPECT_EQ(emf->records().size(), 1602u);
  GdiError made;
  auto dc = CreateRasterDC(96, DevMode{.fields = kDmPaperSize, .paperSize = 9}, made);
  ASSERT_TRUE(dc) << made.text;
  dc->StartDoc({"played", ""});
  dc->StartPage();
  const PlayResult r = PlayEnhMetaFile(*dc, *emf);
  ASSERT_TRUE(r.ok) << r.error.text;
  int32_t pw = 0, ph = 0;
  std::vector<uint32_t> page;
  dc->EndPage();
  ASSERT_TRUE(PagePixels(*dc, 0, pw, ph, page));
  // LibreOffice's own rendering of the drawing: the SVG by rsvg-convert, 400 x 300 at 96 dpi.
  int status = -1;
  const std::string out = testing::RunTool("rsvg-convert -b white '" + data + ".svg' -o '" + dir.path +
                                               "/svg.png' && convert '" + dir.path +
                                               "/svg.png' -alpha off -depth 8 'rgb:" + dir.path + "/svg.rgb'",
                                           &status);
  ASSERT_EQ(status, 0) << out;
  const std::string svg = testing::ReadAll(dir.path + "/svg.rgb");
  ASSERT_EQ(svg.size(), 400u * 300u * 3u);
  auto svgPixel = [&](int x, int y) {
    const std::size_t o = (static_cast<std::size_t>(y) * 400 + static_cast<std::size_t>(x)) * 3;
    return static_cast<uint32_t>(static_cast<uint8_t>(svg[o])) << 16 |
           static_cast<uint32_t>(static_cast<uint8_t>(svg[o + 1])) << 8 | static_cast<uint8_t>(svg[o + 2]);
  };
  auto played = [&](int x, int y) {
    x = std::clamp(x, 0, pw - 1), y = std::clamp(y, 0, ph - 1);
    return page[static_cast<std::size_t>(y) * static_cast<std::size_t>(pw) + static_cast<std::size_t>(x)];
  };
  auto near = [](uint32_t a, uint32_t b) {
    for (int shift = 0; shift < 24; shift += 8)
      if (std::abs(static_cast<int>(a >> shift & 0xFF) - static_cast<int>(b >> shift & 0xFF)) > 64) return false;
    return true;
  };
  // The picture's frame holds the drawing's shapes; where it starts on the SVG's page is
  // LibreOffice's choice: the offset that matches best.
  const Rect bounds = emf->bounds();
  const int w = bounds.right - bounds.left, h = bounds.bottom - bounds.top;
  std::size_t best = SIZE_MAX, ink = 0, edges = 0, others = 0;
  for (int oy = 0; oy <= 300 - h; ++oy)
    for (int ox = 0; ox <= 400 - w; ++ox) {
      std::size_t differ = 0;
      for (int y = 0; y < h && differ < best; y += 2)
        for (int x = 0; x < w; x += 2) differ += !near(played(x, y), svgPixel(x + ox, y + oy));
      if (differ >= best) continue;
      best = differ;
      ink = edges = others = 0;
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
          const uint32_t want = svgPixel(x + ox, y + oy);
          ink += want != 0xFFFFFF;
          if (near(played(x, y), want)) continue;
          bool edge = false;
          for (int dy = -2; dy <= 2 && !edge; ++dy)
            for (int dx = -2; dx <= 2 && !edge; ++dx)
              edge = x + ox + dx >= 0 && x + ox + dx < 400 && y + oy + dy >= 0 && y + oy + dy < 300 &&
                     !near(svgPixel(x + ox + dx, y + oy + dy), want);
          ++(edge ? edges : others);
        }
    }
  EXPECT_GT(ink, 20000u) << "the drawing is there";
  // Antialiased edges and hinted text (LibreOffice's conversion moves outlines by a
  // fraction of a pixel) differ along edges; nothing else may.
  EXPECT_LT(edges, ink / 5) << "edge pixels";
  EXPECT_LT(others, 100u) << "pixels away from any edge (of " << w << " x " << h << ")";
}

// LibreOffice draws a shape's outline with a brush it selects, saves with the state,
// deletes and gets back by restoring the state (savedc-brush.wmf and .emf: brush 1 black
// selected, SaveDC, brush 2 red selected, brush 1 deleted, the left square drawn,
// RestoreDC, the right square drawn). A saved state holds its objects: the right square is
// black, and the brush ends when nothing holds it any more.
TEST(GdiEmf, AnObjectDeletedWhileASavedStateHoldsItLivesUntilTheStateIsGone) {
  const std::string data = std::string(QV_TEST_DATA) + "/savedc-brush.";
  for (const char* kind : {"emf", "wmf"}) {
    GdiError e;
    std::optional<EnhMetaFile> emf;
    if (std::string(kind) == "emf") {
      emf = EnhMetaFile::FromFile(data + kind, e);
    } else {
      const std::string bytes = testing::ReadAll(data + kind);
      std::size_t skipped = 0;
      emf = ConvertWmfToEmf(std::vector<uint8_t>(bytes.begin(), bytes.end()), skipped, e);
    }
    ASSERT_TRUE(emf) << kind << ": " << e.text;
    auto dc = EmfRaster();
    dc->StartDoc({"saved", ""});
    dc->StartPage();
    ASSERT_TRUE(PlaceEnhMetaFile(*dc, *emf, {0, 0, 400, 200})) << kind;
    const std::size_t live = HandleTable::Get().Live();
    const PlayResult r = PlayEnhMetaFile(*dc, *emf);
    ASSERT_TRUE(r.ok) << kind << ": " << r.error.text;
    EXPECT_EQ(HandleTable::Get().Live(), live) << kind << ": the picture's objects end with it";
    dc->EndPage();
    int32_t pw = 0, ph = 0;
    std::vector<uint32_t> px;
    ASSERT_TRUE(PagePixels(*dc, 0, pw, ph, px));
    const auto at = [&](int x, int y) { return px.at(static_cast<std::size_t>(y) * static_cast<std::size_t>(pw) + x); };
    EXPECT_EQ(at(100, 100), 0xFF0000u) << kind << ": the left square, in the red brush";
    EXPECT_EQ(at(300, 100), 0u) << kind << ": the right square, in the restored black brush";
  }

  // The same calls made directly: DeleteObject succeeds, the brush draws after RestoreDC
  // and ends when the restored state lets it go.
  auto dc = EmfRaster();
  dc->StartDoc({"direct", ""});
  dc->StartPage();
  const GdiObject black = dc->CreateSolidBrush(0);
  const GdiObject red = dc->CreateSolidBrush(MakeRgb(255, 0, 0));
  dc->SelectObject(black);
  const int saved = dc->SaveDC();
  dc->SelectObject(red);
  EXPECT_TRUE(dc->DeleteObject(black));
  EXPECT_EQ(HandleTable::Get().KindOf(black), HandleKind::kBrush) << "held by the saved state";
  ASSERT_TRUE(dc->RestoreDC(saved));
  ASSERT_TRUE(dc->Rectangle(10, 10, 50, 50));
  EXPECT_EQ(dc->SelectObject(kStockWhiteBrush), black);
  EXPECT_EQ(HandleTable::Get().KindOf(black), HandleKind::kNone) << "nothing holds it any more";
  dc->EndPage();
  int32_t pw = 0, ph = 0;
  std::vector<uint32_t> px;
  ASSERT_TRUE(PagePixels(*dc, 0, pw, ph, px));
  EXPECT_EQ(px.at(30 * static_cast<std::size_t>(pw) + 30), 0u);
  // A brush that is selected now is still refused.
  dc->SelectObject(red);
  EXPECT_FALSE(dc->DeleteObject(red));
}

}  // namespace
}  // namespace port::gdi
