// GDI's raster rules, pixel by pixel, for raster pages and bitmaps (no antialiasing):
// - a line is stepped one pixel along its major axis and leaves out its end point;
// - Rectangle, Ellipse, RoundRect and FillRect cover the pixels left..right - 1 and
//   top..bottom - 1; with the null pen the shape's fill is one pixel smaller to the right
//   and below (its outline would have taken those);
// - a one-pixel outline is the shape's pixels that have a neighbour (left, right, above,
//   below) outside it; a wider pen of w pixels is centred on the edge (w / 2 outside);
// - dotted and dashed one-pixel pens step the pattern below pixel by pixel, continuing
//   over the sides of one shape; gaps take the background colour when the background
//   mode is opaque;
// - hatches are 8 x 8 cells whose corner is the brush origin;
// - polygons fill the pixels whose centres lie inside (ALTERNATE: an odd number of
//   crossings to their left; WINDING: a non-zero sum), right edges left out.
//
// Coordinates are device pixels; the canvas maps them onto its pixels and clips.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "port/gdi/gdi_types.h"

namespace port::gdi {

// Pixels 0x00RRGGBB (cairo's RGB24 and our bitmaps), stride in pixels; device pixel (x, y)
// is canvas pixel (x + originX, y + originY). clip, when given, the device rectangles
// drawn into.
struct PixelCanvas {
  uint32_t* data = nullptr;
  int32_t stride = 0;
  int32_t width = 0;
  int32_t height = 0;
  int32_t originX = 0;
  int32_t originY = 0;
  const std::vector<Rect>* clip = nullptr;

  // Pixels x0..x1 - 1 of row y (device), each of the colour paint gives (or left).
  template <class Paint>
  void Span(int32_t x0, int32_t x1, int32_t y, const Paint& paint);
  // Its rows in device coordinates, [Top(), Bottom()): loops over rows stop at them.
  int32_t Top() const { return -originY; }
  int32_t Bottom() const { return height - originY; }
  void Put(int32_t x, int32_t y, uint32_t rgb) {
    Span(x, x + 1, y, [rgb](int32_t, int32_t, uint32_t& out) { return out = rgb, true; });
  }
};

// What fills a shape: nothing, a colour, or a hatch over the background (or over what is
// there, in transparent mode).
struct RasterBrush {
  enum Kind { kNone, kSolid, kHatch } kind = kNone;
  uint32_t rgb = 0;
  uint32_t hatch = 0;
  bool opaque = true;
  uint32_t backRgb = 0xFFFFFF;
  Point origin{};
  bool operator()(int32_t x, int32_t y, uint32_t& out) const;
};

struct RasterPen {
  uint32_t style = kPenSolid;  // kPenNull: no outline
  int32_t width = 1;           // device pixels
  uint32_t rgb = 0;
  bool opaque = true;  // gaps of a styled pen take backRgb
  uint32_t backRgb = 0xFFFFFF;
};

// Where a styled pen is in its pattern; one a call, over every side it draws.
struct DashPhase {
  uint32_t step = 0;
  // Whether the next pixel is drawn (false: a gap).
  bool Next(uint32_t style);
};

uint32_t RgbOf(ColorRef c);  // 0x00BBGGRR to 0x00RRGGBB

// LineTo: from a up to, not including, b.
void RasterLine(PixelCanvas& c, Point a, Point b, const RasterPen& pen, DashPhase& phase);
// kind 0 rectangle, 1 ellipse, 2 round rectangle with corner ellipse width and height.
void RasterShape(PixelCanvas& c, int kind, Rect r, Size corner, const RasterPen& pen, const RasterBrush& brush);
void RasterFillRect(PixelCanvas& c, Rect r, const RasterBrush& brush);
// Polygons (counts points each) filled by the mode, then outlined with the pen when closed;
// a polyline when not closed.
void RasterPoly(PixelCanvas& c, std::span<const Point> points, std::span<const int32_t> counts, bool closed,
                int fillMode, const RasterPen& pen, const RasterBrush& brush);
// The arc of the ellipse in r counter-clockwise from the ray through start to the ray
// through end.
void RasterArc(PixelCanvas& c, Rect r, Point start, Point end, const RasterPen& pen);
// The pixels of a polygon region: one rectangle a run of a row, rows merged where they agree.
std::vector<Rect> PolygonPixels(std::span<const Point> points, std::span<const int32_t> counts, int fillMode);
// The pixels of a Rectangle, Ellipse or RoundRect's footprint (kind as RasterShape).
std::vector<Rect> ShapePixels(int kind, Rect r, Size corner);

template <class Paint>
void PixelCanvas::Span(int32_t x0, int32_t x1, int32_t y, const Paint& paint) {
  auto run = [&](int32_t a, int32_t b) {
    const int32_t cy = y + originY;
    if (cy < 0 || cy >= height) return;
    a = std::max(a + originX, 0);
    b = std::min(b + originX, width);
    uint32_t* row = data + static_cast<std::ptrdiff_t>(cy) * stride;
    for (int32_t cx = a; cx < b; ++cx) {
      uint32_t out = row[cx];
      if (paint(cx - originX, y, out)) row[cx] = out;
    }
  };
  if (x1 <= x0) return;
  if (clip == nullptr) return run(x0, x1);
  for (const Rect& r : *clip)
    if (y >= r.top && y < r.bottom) {
      const int32_t a = std::max(x0, r.left), b = std::min(x1, r.right);
      if (a < b) run(a, b);
    }
}

}  // namespace port::gdi
