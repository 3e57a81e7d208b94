// GDI's raster rules through the handle API: single calls on a memory context's bitmap,
// with the pixels each rule gives written out ('#' the colour named, '.' any other).
// Expected pictures follow from the rules themselves: right and bottom edges left out,
// a line's end point left out, dot 3 on 3 off, dash 18 on 6 off, hatch cells of 8 from the
// brush origin, a monochrome source's black taking the text colour, white the background.
#include <gtest/gtest.h>

#include <functional>

#include "port/gdi/api/tests/api_test_util.h"

namespace port::gdi::testing {
namespace {

// A COLORREF keeps red in its lowest byte and blue in its third, so 0x0000FF is red and 0xFF0000
// is blue, the reverse of the usual RRGGBB reading.
constexpr COLORREF kBlack = 0x000000, kWhite = 0xFFFFFF, kRed = 0x0000FF, kBlue = 0xFF0000, kGreen = 0x00FF00;

// A 4 x 1 monochrome bitmap: black, white, black, white (bit 1 is white).
HBITMAP MonoStripes() {
  // The leftmost pixel is the top bit: 0x50 is 0101 0000, so pixels 0 to 3 read 0, 1, 0, 1. The
  // second byte only pads the row, as CreateBitmap takes rows of whole 16-bit words.
  const uint8_t bits[2] = {0x50, 0};
  return CreateBitmap(4, 1, 1, 1, bits);
}

// Draws the source bitmap with rop from a second memory context.
void BlitFrom(HDC dc, HBITMAP source, int w, int h, DWORD rop) {
  HDC src = CreateCompatibleDC(dc);
  HBITMAP old = SelectObject(src, source);
  BitBlt(dc, 0, 0, w, h, src, 0, 0, rop);
  // The old bitmap goes back in before the context is deleted, so the source is selected nowhere
  // when the caller, who keeps owning it, deletes it.
  SelectObject(src, old);
  DeleteDC(src);
}

// A 6 x 6 context filled black through the square (0,0)-(4,4) combined with (2,2)-(6,6).
std::function<void(HDC)> TwoSquaresClipped(int mode) {
  // mode is captured by value because the lambda is stored in the case table and runs after this
  // call has returned.
  return [mode](HDC dc) {
    HRGN a = CreateRectRgn(0, 0, 4, 4), b = CreateRectRgn(2, 2, 6, 6);
    SelectClipRgn(dc, a);
    // Combines b with the clip just set from a. Under RGN_XOR the shared square (2,2)-(4,4) drops
    // out; under RGN_AND it is what remains.
    ExtSelectClipRgn(dc, b, mode);
    RECT all{0, 0, 6, 6};
    FillRect(dc, &all, GetStockObject(BLACK_BRUSH));
    DeleteObject(a), DeleteObject(b);
  };
}

// The picture expected for one colour. It tells only which pixels have that colour, so a case
// lists several when the other pixels matter too.
struct Expect {
  COLORREF colour;
  std::vector<std::string> rows;
};
struct Case {
  const char* what;
  int width, height;
  std::function<void(HDC)> draw;
  std::vector<Expect> expect;
};

// Each case draws with its lambda and is then compared once per listed colour. A colour not listed
// is not checked, so pixels that must stay untouched need a kWhite picture of their own.
TEST(GdiRasterRules, SingleCallsGiveGdisPixels) {
  const Case cases[] = {
      {"Rectangle leaves out its right and bottom edges", 10, 6,
       [](HDC dc) {
         SelectObject(dc, GetStockObject(NULL_BRUSH));
         // The outline runs through columns 1 to 7 and rows 1 to 4; column 8 and row 5 stay clear.
         Rectangle(dc, 1, 1, 8, 5);
       },
       {{kBlack, {"..........", ".#######..", ".#.....#..", ".#.....#..", ".#######..", ".........."}}}},
      {"the null pen's fill is one pixel smaller to the right and below", 10, 6,
       [](HDC dc) {
         SelectObject(dc, GetStockObject(NULL_PEN));
         SelectObject(dc, GetStockObject(BLACK_BRUSH));
         // With no outline the fill covers columns 1 to 6 and rows 1 to 3, one less each way than
         // the outlined box of the case before.
         Rectangle(dc, 1, 1, 8, 5);
       },
       {{kBlack, {"..........", ".######...", ".######...", ".######...", "..........", ".........."}}}},
      {"FillRect covers left..right - 1 and top..bottom - 1", 6, 4,
       [](HDC dc) {
         RECT r{2, 1, 5, 3};
         FillRect(dc, &r, GetStockObject(BLACK_BRUSH));
       },
       {{kBlack, {"......", "..###.", "..###.", "......"}}}},
      {"LineTo leaves out its end point", 8, 6,
       [](HDC dc) {
         MoveToEx(dc, 1, 1, nullptr);
         LineTo(dc, 7, 1);
         MoveToEx(dc, 1, 2, nullptr);
         // The diagonal sets (1,2), (2,3) and (3,4); its end point (4,5) stays clear.
         LineTo(dc, 4, 5);
       },
       {{kBlack, {"........", ".######.", ".#......", "..#.....", "...#....", "........"}}}},
      {"a dotted pen steps 3 on, 3 off; gaps take the background colour when opaque", 13, 1,
       [](HDC dc) {
         HPEN p = CreatePen(PS_DOT, 0, kBlack);
         SelectObject(dc, p);
         SetBkMode(dc, OPAQUE);
         SetBkColor(dc, kRed);
         MoveToEx(dc, 0, 0, nullptr);
         // Pixels 0 to 11 are drawn: 0-2 and 6-8 black, 3-5 and 9-11 red. Pixel 12 is the end
         // point and shows in neither picture.
         LineTo(dc, 12, 0);
         // The pen has to be selected out first, since GDI does not delete a pen that a context
         // still holds.
         SelectObject(dc, GetStockObject(BLACK_PEN));
         DeleteObject(p);
       },
       {{kBlack, {"###...###...."}}, {kRed, {"...###...###."}}}},
      {"a dashed pen steps 18 on, 6 off; transparent gaps are left", 31, 1,
       [](HDC dc) {
         HPEN p = CreatePen(PS_DASH, 0, kBlack);
         SelectObject(dc, p);
         SetBkMode(dc, TRANSPARENT);
         MoveToEx(dc, 0, 0, nullptr);
         // Black covers 0 to 17 and 24 to 29. The white picture shows the gap 18 to 23 and also
         // pixel 30, the end point left out.
         LineTo(dc, 30, 0);
         SelectObject(dc, GetStockObject(BLACK_PEN));
         DeleteObject(p);
       },
       {{kBlack, {"##################......######."}}, {kWhite, {"..................######......#"}}}},
      {"hatch cells start at the brush origin", 16, 2,
       [](HDC dc) {
         HBRUSH b = CreateHatchBrush(HS_VERTICAL, kBlack);
         // The vertical line sits in column 4 of its cell, so with the origin at 2 it falls on x =
         // 6 and x = 14.
         SetBrushOrgEx(dc, 2, 0, nullptr);
         SetBkMode(dc, TRANSPARENT);
         RECT r{0, 0, 16, 2};
         FillRect(dc, &r, b);
         DeleteObject(b);
       },
       {{kBlack, {"......#.......#.", "......#.......#."}}}},
      {"an opaque horizontal hatch's gaps take the background colour", 2, 8,
       [](HDC dc) {
         HBRUSH b = CreateHatchBrush(HS_HORIZONTAL, kBlack);
         // The line in row 4 of the cell moves to y = 5. No background mode is set here, as a
         // context starts out opaque.
         SetBrushOrgEx(dc, 0, 1, nullptr);
         SetBkColor(dc, kBlue);
         RECT r{0, 0, 2, 8};
         FillRect(dc, &r, b);
         DeleteObject(b);
       },
       {{kBlack, {"..", "..", "..", "..", "..", "##", "..", ".."}}, {kBlue, {"##", "##", "##", "##", "##", "..", "##", "##"}}}},
      {"SRCCOPY from a monochrome bitmap: black the text colour, white the background", 4, 1,
       [](HDC dc) {
         SetTextColor(dc, kRed);
         SetBkColor(dc, kBlue);
         HBITMAP m = MonoStripes();
         BlitFrom(dc, m, 4, 1, SRCCOPY);
         DeleteObject(m);
       },
       {{kRed, {"#.#."}}, {kBlue, {".#.#"}}}},
      {"0xB8074A paints the brush where the source is black and leaves the rest", 4, 1,
       [](HDC dc) {
         HBRUSH g = CreateSolidBrush(kGreen);
         HBRUSH old = SelectObject(dc, g);
         HBITMAP m = MonoStripes();
         // The code computes ((P ^ D) & S) ^ P. A black source pixel gives P, the brush; a white
         // one gives P ^ D ^ P, which is D, the page as it was.
         BlitFrom(dc, m, 4, 1, ROP_PSDPXAX);
         DeleteObject(m);
         SelectObject(dc, old);
         DeleteObject(g);
       },
       {{kGreen, {"#.#."}}, {kWhite, {".#.#"}}}},
      {"WHITENESS takes no source", 4, 1,
       [](HDC dc) {
         RECT all{0, 0, 4, 1};
         FillRect(dc, &all, GetStockObject(BLACK_BRUSH));
         BitBlt(dc, 1, 0, 2, 1, 0, 0, 0, WHITENESS);
       },
       {{kWhite, {".##."}}}},
      {"an XOR clip draws where exactly one of the regions is", 6, 6,
       TwoSquaresClipped(RGN_XOR),
       {{kBlack, {"####..", "####..", "##..##", "##..##", "..####", "..####"}}}},
      {"an AND clip draws where both regions are", 6, 6,
       TwoSquaresClipped(RGN_AND),
       {{kBlack, {"......", "......", "..##..", "..##..", "......", "......"}}}},
      {"ALTERNATE leaves a square wound twice empty", 7, 7,
       [](HDC dc) {
         // The square is traced twice in the same direction, so its inside has winding number 2:
         // even, hence empty under ALTERNATE, but not zero, hence filled under WINDING.
         const POINT twice[] = {{0, 0}, {6, 0}, {6, 6}, {0, 6}, {0, 0}, {6, 0}, {6, 6}, {0, 6}};
         SelectObject(dc, GetStockObject(NULL_PEN));
         SelectObject(dc, GetStockObject(BLACK_BRUSH));
         Polygon(dc, twice, 8);
       },
       {{kBlack, {".......", ".......", ".......", ".......", ".......", ".......", "......."}}}},
      {"WINDING fills it", 7, 7,
       [](HDC dc) {
         const POINT twice[] = {{0, 0}, {6, 0}, {6, 6}, {0, 6}, {0, 0}, {6, 0}, {6, 6}, {0, 6}};
         SelectObject(dc, GetStockObject(NULL_PEN));
         SelectObject(dc, GetStockObject(BLACK_BRUSH));
         SetPolyFillMode(dc, WINDING);
         Polygon(dc, twice, 8);
       },
       {{kBlack, {"######.", "######.", "######.", "######.", "######.", "######.", "......."}}}},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    // A new canvas for each case keeps pens, brushes, modes and clips set by one from reaching the
    // next.
    BitmapCanvas canvas(c.width, c.height);
    c.draw(canvas.dc);
    for (const Expect& e : c.expect)
      EXPECT_EQ(Joined(canvas.Picture(e.colour)), Joined(e.rows)) << "case " << i << ": " << c.what;
  }
}

// An ellipse and a round rectangle cover exactly the pixels left..right - 1 and
// top..bottom - 1: their outline touches each of those edges and none beyond.
TEST(GdiRasterRules, CurvedShapesTouchTheirBoxesInsideEdges) {
  struct Shape {
    int kind;  // 0 ellipse, 1 round rectangle
    RECT box;
  };
  const Shape cases[] = {{0, {0, 0, 9, 5}}, {0, {2, 1, 14, 13}}, {1, {1, 1, 15, 9}}, {0, {3, 3, 5, 5}}};
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    BitmapCanvas canvas(16, 16);
    SelectObject(canvas.dc, GetStockObject(NULL_BRUSH));
    const RECT& b = cases[i].box;
    if (cases[i].kind == 0) Ellipse(canvas.dc, b.left, b.top, b.right, b.bottom);
    else RoundRect(canvas.dc, b.left, b.top, b.right, b.bottom, 6, 6);
    const std::vector<std::string> p = canvas.Picture(kBlack);
    // The bounds start beyond the 16 x 16 canvas on the wrong sides, so a shape that draws nothing
    // fails the checks below.
    int x0 = 99, y0 = 99, x1 = -1, y1 = -1;
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 16; ++x)
        if (p[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)] == '#')
          x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
    EXPECT_EQ(x0, b.left) << "case " << i << "\n" << Joined(p);
    EXPECT_EQ(y0, b.top) << "case " << i;
    EXPECT_EQ(x1, b.right - 1) << "case " << i;
    EXPECT_EQ(y1, b.bottom - 1) << "case " << i;
  }
}

// Arc runs counter-clockwise from the start ray to the end ray: from the right to the top
// is the upper right quarter only.
TEST(GdiRasterRules, ArcRunsCounterClockwiseFromStartToEnd) {
  BitmapCanvas canvas(11, 11);
  // The start ray goes through (10,5), the middle of the right edge, and the end ray through
  // (5,0), the middle of the top edge.
  Arc(canvas.dc, 0, 0, 11, 11, 10, 5, 5, 0);
  const std::vector<std::string> p = canvas.Picture(kBlack);
  int upperRight = 0, elsewhere = 0;
  for (int y = 0; y < 11; ++y)
    for (int x = 0; x < 11; ++x)
      if (p[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)] == '#') (x >= 5 && y <= 5 ? upperRight : elsewhere)++;
  // The quarter spans columns 5 to 10, so an unbroken curve needs at least 6 pixels.
  EXPECT_GE(upperRight, 6) << Joined(p);
  EXPECT_EQ(elsewhere, 0) << Joined(p);
  EXPECT_EQ(p[5][10], '#') << Joined(p);
  EXPECT_EQ(p[0][5], '#') << Joined(p);
}

}  // namespace
}  // namespace port::gdi::testing
