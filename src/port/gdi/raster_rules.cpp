#include "port/gdi/raster_rules.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace port::gdi {

namespace {

// The dash patterns of one-pixel styled pens, pixels on, off, on, off ...
struct DashPattern {
  const uint8_t* runs;
  uint32_t count;
  uint32_t period;
};
DashPattern PatternOf(uint32_t style) {
  static const uint8_t dash[] = {18, 6}, dot[] = {3, 3}, dashDot[] = {9, 6, 3, 6}, dashDotDot[] = {9, 3, 3, 3, 3, 3};
  switch (style) {
    case kPenDash: return {dash, 2, 24};
    case kPenDot: return {dot, 2, 6};
    case kPenDashDot: return {dashDot, 4, 24};
    case kPenDashDotDot: return {dashDotDot, 6, 24};
    default: return {nullptr, 0, 0};
  }
}

// The hatch cells: whether pixel (x, y) of the 8 x 8 cell is a line pixel.
bool HatchOn(uint32_t hatch, int32_t x, int32_t y) {
  switch (hatch) {
    case 0: return y == 4;                      // horizontal
    case 1: return x == 4;                      // vertical
    case 2: return x == y;                      // forward diagonal, top left to bottom right
    case 3: return x + y == 7;                  // backward diagonal
    case 4: return x == 4 || y == 4;            // cross
    default: return x == y || x + y == 7;       // diagonal cross
  }
}

// A shape as one run [left, right) a row, rows top..top + runs.size() - 1.
struct RowRuns {
  int32_t top = 0;
  std::vector<std::pair<int32_t, int32_t>> runs;
  std::pair<int32_t, int32_t> At(int64_t y) const {
    if (y < top || y >= top + static_cast<int64_t>(runs.size())) return {0, 0};
    return runs[static_cast<std::size_t>(y - top)];
  }
};

Rect Normalised(Rect r) {
  return {std::min(r.left, r.right), std::min(r.top, r.bottom), std::max(r.left, r.right), std::max(r.top, r.bottom)};
}

// The largest shape this draws: beyond it nothing can be on a page.
constexpr int64_t kMaxSide = 1 << 20;

// The runs of a rectangle, ellipse or round rectangle covering left..right - 1, top..bottom - 1.
RowRuns ShapeRuns(int kind, Rect r, Size corner) {
  RowRuns out;
  r = Normalised(r);
  r.right = static_cast<int32_t>(std::min<int64_t>(r.right, static_cast<int64_t>(r.left) + kMaxSide));
  r.bottom = static_cast<int32_t>(std::min<int64_t>(r.bottom, static_cast<int64_t>(r.top) + kMaxSide));
  out.top = r.top;
  const double w = static_cast<double>(r.right) - r.left, h = static_cast<double>(r.bottom) - r.top;
  if (w <= 0 || h <= 0) return out;
  double rx = 0, ry = 0;
  if (kind == 1) rx = w / 2, ry = h / 2;
  if (kind == 2) rx = std::min(std::abs(corner.cx) / 2.0, w / 2), ry = std::min(std::abs(corner.cy) / 2.0, h / 2);
  const bool curved = rx > 0 && ry > 0;
  out.runs.reserve(static_cast<std::size_t>(h));
  for (int32_t y = r.top; y < r.bottom; ++y) {
    double inset = 0;
    if (curved) {
      // Distance of the pixel centre into the corner band, from the band's inner edge.
      const double cy = y + 0.5;
      double d = 0;
      if (cy < r.top + ry) d = r.top + ry - cy;
      else if (cy > r.bottom - ry) d = cy - (r.bottom - ry);
      const double t = d / ry;
      inset = rx - rx * std::sqrt(std::max(0.0, 1 - t * t));
    }
    int32_t a = static_cast<int32_t>(std::ceil(r.left + inset - 0.5));
    int32_t b = static_cast<int32_t>(std::floor(r.right - inset - 0.5)) + 1;
    if (b <= a) {  // a flat top or bottom row keeps its middle pixel
      a = static_cast<int32_t>(std::floor((static_cast<double>(r.left) + r.right - 1) / 2));
      b = a + 1;
    }
    out.runs.push_back({a, b});
  }
  return out;
}

void FillRuns(PixelCanvas& c, const RowRuns& s, const RasterBrush& brush) {
  if (brush.kind == RasterBrush::kNone) return;
  for (std::size_t i = 0; i < s.runs.size(); ++i)
    c.Span(s.runs[i].first, s.runs[i].second, s.top + static_cast<int32_t>(i), brush);
}

// A pen of one colour at every pixel it draws, or its dash pattern.
struct PenPaint {
  uint32_t rgb;
  bool operator()(int32_t, int32_t, uint32_t& out) const { return out = rgb, true; }
};

// Pixel (x, y) of a styled one-pixel pen, stepping its pattern.
void PenPixel(PixelCanvas& c, int32_t x, int32_t y, const RasterPen& pen, DashPhase& phase) {
  if (phase.Next(pen.style)) c.Put(x, y, pen.rgb);
  else if (pen.opaque) c.Put(x, y, pen.backRgb);
}

// The one-pixel outline of a convex run shape, clockwise from the top left so that a
// pattern runs round it, and its inside.
void OutlineRuns(PixelCanvas& c, const RowRuns& s, const RasterPen& pen, const RasterBrush& brush) {
  const int32_t n = static_cast<int32_t>(s.runs.size());
  std::vector<std::pair<int32_t, int32_t>> inner(static_cast<std::size_t>(n));
  for (int32_t i = 0; i < n; ++i) {
    const auto [a, b] = s.runs[static_cast<std::size_t>(i)];
    const auto up = s.At(static_cast<int64_t>(s.top) + i - 1), down = s.At(static_cast<int64_t>(s.top) + i + 1);
    int32_t ia = std::max({a + 1, up.first, down.first}), ib = std::min({b - 1, up.second, down.second});
    if (i == 0 || i == n - 1 || up.second <= up.first || down.second <= down.first) ia = ib = a;
    if (ib < ia) ib = ia;
    inner[static_cast<std::size_t>(i)] = {ia, ib};
    if (brush.kind != RasterBrush::kNone) c.Span(ia, ib, s.top + i, brush);
  }
  DashPhase phase;
  const bool styled = PatternOf(pen.style).count != 0;
  if (!styled) {
    const PenPaint paint{pen.rgb};
    for (int32_t i = 0; i < n; ++i) {
      const auto [a, b] = s.runs[static_cast<std::size_t>(i)];
      const auto [ia, ib] = inner[static_cast<std::size_t>(i)];
      if (ib <= ia) {
        c.Span(a, b, s.top + i, paint);
      } else {
        c.Span(a, ia, s.top + i, paint);
        c.Span(ib, b, s.top + i, paint);
      }
    }
    return;
  }
  // Styled: the right side down, then the left side up, each row's outline pixels in turn.
  for (int32_t i = 0; i < n; ++i) {
    const auto [a, b] = s.runs[static_cast<std::size_t>(i)];
    const auto [ia, ib] = inner[static_cast<std::size_t>(i)];
    const int32_t from = ib <= ia ? (i == 0 ? a : (a + b) / 2) : ib;
    for (int32_t x = from; x < b; ++x) PenPixel(c, x, s.top + i, pen, phase);
  }
  for (int32_t i = n - 1; i >= 0; --i) {
    const auto [a, b] = s.runs[static_cast<std::size_t>(i)];
    const auto [ia, ib] = inner[static_cast<std::size_t>(i)];
    const int32_t to = ib <= ia ? (i == 0 ? a : (a + b) / 2) : ia;
    for (int32_t x = to - 1; x >= a; --x) PenPixel(c, x, s.top + i, pen, phase);
  }
}

void LinePixels(PixelCanvas& c, Point a, Point b, const RasterPen& pen, DashPhase& phase) {
  const int64_t dx = static_cast<int64_t>(b.x) - a.x, dy = static_cast<int64_t>(b.y) - a.y;
  const int64_t steps = std::min<int64_t>(std::max(std::abs(dx), std::abs(dy)), 4 * kMaxSide);
  if (steps == 0) return;
  const bool xMajor = std::abs(dx) >= std::abs(dy);
  for (int64_t i = 0; i < steps; ++i) {
    // The pixel nearest the line at each step of the major axis (halves round up).
    int64_t x, y;
    if (xMajor) {
      x = a.x + (dx > 0 ? i : -i);
      y = a.y + static_cast<int64_t>(std::floor(static_cast<double>(dy) * i / std::abs(dx) + 0.5));
    } else {
      y = a.y + (dy > 0 ? i : -i);
      x = a.x + static_cast<int64_t>(std::floor(static_cast<double>(dx) * i / std::abs(dy) + 0.5));
    }
    if (std::abs(x) > kMaxSide * 4 || std::abs(y) > kMaxSide * 4) continue;
    PenPixel(c, static_cast<int32_t>(x), static_cast<int32_t>(y), pen, phase);
  }
}

// Crossings of a row's pixel centres with the edges, sorted, with their winding directions.
void RowCrossings(std::span<const Point> points, std::span<const int32_t> counts, double cy,
                  std::vector<std::pair<double, int>>& xs) {
  xs.clear();
  std::size_t at = 0;
  for (int32_t n : counts) {
    for (int32_t i = 0; i < n; ++i) {
      const Point& p = points[at + static_cast<std::size_t>(i)];
      const Point& q = points[at + static_cast<std::size_t>((i + 1) % n)];
      if (p.y == q.y) continue;
      const bool down = q.y > p.y;
      const double y0 = down ? p.y : q.y, y1 = down ? q.y : p.y;
      if (cy < y0 || cy >= y1) continue;
      const double x = p.x + (cy - p.y) * (static_cast<double>(q.x) - p.x) / (static_cast<double>(q.y) - p.y);
      xs.push_back({x, down ? 1 : -1});
    }
    at += static_cast<std::size_t>(n);
  }
  std::sort(xs.begin(), xs.end());
}

// Calls run(y, x0, x1) for each run of a polygon's pixels in rows rowsFrom .. rowsTo - 1.
template <class Run>
void PolygonRuns(std::span<const Point> points, std::span<const int32_t> counts, int fillMode, Run run,
                 int32_t rowsFrom = INT32_MIN, int32_t rowsTo = INT32_MAX) {
  if (points.empty()) return;
  int32_t top = points[0].y, bottom = points[0].y;
  for (const Point& p : points) top = std::min(top, p.y), bottom = std::max(bottom, p.y);
  top = std::max(top, rowsFrom), bottom = std::min(bottom, rowsTo);
  bottom = static_cast<int32_t>(std::min<int64_t>(bottom, static_cast<int64_t>(top) + kMaxSide));
  std::vector<std::pair<double, int>> xs;
  for (int32_t y = top; y < bottom; ++y) {
    RowCrossings(points, counts, y + 0.5, xs);
    int wind = 0;
    for (std::size_t i = 0; i + 1 < xs.size(); ++i) {
      wind += xs[i].second;
      const bool inside = fillMode == kFillWinding ? wind != 0 : (i % 2) == 0;
      if (!inside) continue;
      // Pixels whose centres lie in [x0, x1).
      const int32_t a = static_cast<int32_t>(std::ceil(xs[i].first - 0.5));
      const int32_t b = static_cast<int32_t>(std::ceil(xs[i + 1].first - 0.5));
      if (a < b) run(y, a, b);
    }
  }
}

std::vector<Rect> MergeRows(std::vector<Rect> rows) {
  // Runs of equal extent in consecutive rows become one rectangle.
  std::vector<Rect> out;
  for (const Rect& r : rows) {
    bool merged = false;
    for (auto it = out.rbegin(); it != out.rend() && it->bottom >= r.top - 1; ++it)
      if (it->bottom == r.top && it->left == r.left && it->right == r.right) {
        it->bottom = r.bottom;
        merged = true;
        break;
      }
    if (!merged) out.push_back(r);
  }
  return out;
}

}  // namespace

uint32_t RgbOf(ColorRef c) { return static_cast<uint32_t>(RedOf(c)) << 16 | GreenOf(c) << 8 | BlueOf(c); }

bool DashPhase::Next(uint32_t style) {
  const DashPattern p = PatternOf(style);
  if (p.count == 0) return true;
  uint32_t at = step++ % p.period;
  for (uint32_t i = 0; i < p.count; ++i) {
    if (at < p.runs[i]) return i % 2 == 0;
    at -= p.runs[i];
  }
  return true;
}

bool RasterBrush::operator()(int32_t x, int32_t y, uint32_t& out) const {
  switch (kind) {
    case kNone: return false;
    case kSolid: out = rgb; return true;
    case kHatch:
      if (HatchOn(hatch, ((x - origin.x) % 8 + 8) % 8, ((y - origin.y) % 8 + 8) % 8)) {
        out = rgb;
        return true;
      }
      if (!opaque) return false;
      out = backRgb;
      return true;
  }
  return false;
}

void RasterLine(PixelCanvas& c, Point a, Point b, const RasterPen& pen, DashPhase& phase) {
  if (pen.style == kPenNull) return;
  if (pen.width <= 1) return LinePixels(c, a, b, pen, phase);
  // A wide pen: the band of its width across the line (without its end).
  const int32_t w = pen.width, half = w / 2;
  if (a.y == b.y || a.x == b.x) {
    const bool horizontal = a.y == b.y;
    const int32_t lo = horizontal ? std::min(a.x, b.x) : a.x - half, hi = horizontal ? std::max(a.x, b.x) : a.x - half + w;
    const int32_t top = horizontal ? a.y - half : std::min(a.y, b.y), bottom = horizontal ? a.y - half + w : std::max(a.y, b.y);
    const PenPaint paint{pen.rgb};
    for (int32_t y = std::max(top, c.Top()); y < std::min(bottom, c.Bottom()); ++y) c.Span(lo, hi, y, paint);
    return;
  }
  const double len = std::hypot(static_cast<double>(b.x) - a.x, static_cast<double>(b.y) - a.y);
  const double nx = -(static_cast<double>(b.y) - a.y) / len * w / 2, ny = (static_cast<double>(b.x) - a.x) / len * w / 2;
  const Point quad[] = {{static_cast<int32_t>(std::lround(a.x + nx)), static_cast<int32_t>(std::lround(a.y + ny))},
                        {static_cast<int32_t>(std::lround(b.x + nx)), static_cast<int32_t>(std::lround(b.y + ny))},
                        {static_cast<int32_t>(std::lround(b.x - nx)), static_cast<int32_t>(std::lround(b.y - ny))},
                        {static_cast<int32_t>(std::lround(a.x - nx)), static_cast<int32_t>(std::lround(a.y - ny))}};
  const int32_t four = 4;
  const PenPaint paint{pen.rgb};
  PolygonRuns(
      quad, {&four, 1}, kFillWinding, [&](int32_t y, int32_t x0, int32_t x1) { c.Span(x0, x1, y, paint); }, c.Top(),
      c.Bottom());
}

void RasterFillRect(PixelCanvas& c, Rect r, const RasterBrush& brush) {
  r = Normalised(r);
  const int32_t top = std::max(r.top, c.Top()), bottom = std::min(r.bottom, c.Bottom());
  // A solid brush is one colour at every pixel: the rectangle is cut to the canvas and to
  // each clip rectangle once, and its rows filled without asking the brush.
  if (brush.kind == RasterBrush::kSolid) {
    const auto fill = [&](int32_t left, int32_t t, int32_t right, int32_t b) {
      left = std::max(left, -c.originX), right = std::min(right, c.width - c.originX);
      t = std::max(t, top), b = std::min(b, bottom);
      for (int32_t y = t; left < right && y < b; ++y)
        std::fill_n(c.data + static_cast<std::ptrdiff_t>(y + c.originY) * c.stride + left + c.originX, right - left, brush.rgb);
    };
    if (c.clip == nullptr) return fill(r.left, top, r.right, bottom);
    for (const Rect& k : *c.clip) fill(std::max(r.left, k.left), k.top, std::min(r.right, k.right), k.bottom);
    return;
  }
  for (int32_t y = top; y < bottom; ++y) c.Span(r.left, r.right, y, brush);
}

void RasterShape(PixelCanvas& c, int kind, Rect r, Size corner, const RasterPen& pen, const RasterBrush& brush) {
  r = Normalised(r);
  if (pen.style == kPenNull) {
    // The fill alone, one pixel smaller to the right and below.
    FillRuns(c, ShapeRuns(kind, {r.left, r.top, r.right - 1, r.bottom - 1}, corner), brush);
    return;
  }
  if (pen.width <= 1) return OutlineRuns(c, ShapeRuns(kind, r, corner), pen, brush);
  // A wide pen centred on the edge: the outer shape less the inner one, which is filled.
  const int32_t out = pen.width / 2, in = pen.width - out;
  const RowRuns outer = ShapeRuns(kind, {r.left - out, r.top - out, r.right + out, r.bottom + out}, corner);
  const RowRuns inner = ShapeRuns(kind, {r.left + in, r.top + in, r.right - in, r.bottom - in}, corner);
  FillRuns(c, inner, brush);
  const PenPaint paint{pen.rgb};
  for (std::size_t i = 0; i < outer.runs.size(); ++i) {
    const int32_t y = outer.top + static_cast<int32_t>(i);
    const auto [a, b] = outer.runs[i];
    const auto [ia, ib] = inner.At(y);
    if (ib <= ia) {
      c.Span(a, b, y, paint);
    } else {
      c.Span(a, ia, y, paint);
      c.Span(ib, b, y, paint);
    }
  }
}

void RasterPoly(PixelCanvas& c, std::span<const Point> points, std::span<const int32_t> counts, bool closed,
                int fillMode, const RasterPen& pen, const RasterBrush& brush) {
  if (closed && brush.kind != RasterBrush::kNone)
    PolygonRuns(
        points, counts, fillMode, [&](int32_t y, int32_t x0, int32_t x1) { c.Span(x0, x1, y, brush); }, c.Top(),
        c.Bottom());
  DashPhase phase;
  std::size_t at = 0;
  for (int32_t n : counts) {
    for (int32_t i = 0; i + 1 < n; ++i)
      RasterLine(c, points[at + static_cast<std::size_t>(i)], points[at + static_cast<std::size_t>(i) + 1], pen, phase);
    if (closed && n > 1)
      RasterLine(c, points[at + static_cast<std::size_t>(n) - 1], points[at], pen, phase);
    at += static_cast<std::size_t>(n);
  }
}

void RasterArc(PixelCanvas& c, Rect r, Point start, Point end, const RasterPen& pen) {
  if (pen.style == kPenNull) return;
  r = Normalised(r);
  const double cx = (static_cast<double>(r.left) + r.right - 1) / 2, cy = (static_cast<double>(r.top) + r.bottom - 1) / 2;
  const double rx = (static_cast<double>(r.right) - r.left - 1) / 2, ry = (static_cast<double>(r.bottom) - r.top - 1) / 2;
  if (rx < 0 || ry < 0 || rx > kMaxSide || ry > kMaxSide) return;
  // Angles counter-clockwise on the page (y runs down).
  double a0 = std::atan2(cy - start.y, start.x - cx), a1 = std::atan2(cy - end.y, end.x - cx);
  double sweep = a1 - a0;
  if (sweep <= 0) sweep += 2 * M_PI;
  // Steps of at most half a pixel along the curve; the pixels met, each once in a row.
  const double steps = std::max(8.0, std::ceil(sweep * std::max(rx, ry) * 2));
  DashPhase phase;
  int64_t lastX = INT64_MIN, lastY = INT64_MIN;
  for (double i = 0; i <= steps; ++i) {
    const double a = a0 + sweep * i / steps;
    const int64_t x = std::llround(cx + rx * std::cos(a)), y = std::llround(cy - ry * std::sin(a));
    if (x == lastX && y == lastY) continue;
    lastX = x, lastY = y;
    PenPixel(c, static_cast<int32_t>(x), static_cast<int32_t>(y), pen, phase);
  }
}

std::vector<Rect> PolygonPixels(std::span<const Point> points, std::span<const int32_t> counts, int fillMode) {
  std::vector<Rect> rows;
  PolygonRuns(points, counts, fillMode, [&](int32_t y, int32_t x0, int32_t x1) { rows.push_back({x0, y, x1, y + 1}); });
  return MergeRows(std::move(rows));
}

std::vector<Rect> ShapePixels(int kind, Rect r, Size corner) {
  const RowRuns s = ShapeRuns(kind, r, corner);
  std::vector<Rect> rows;
  for (std::size_t i = 0; i < s.runs.size(); ++i) {
    const int32_t y = s.top + static_cast<int32_t>(i);
    rows.push_back({s.runs[i].first, y, s.runs[i].second, y + 1});
  }
  return MergeRows(std::move(rows));
}

}  // namespace port::gdi
