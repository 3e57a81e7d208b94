// Lines, shapes, regions and clipping of the handle API. Regions are rectangles in device
// pixels (a polygon or round rectangle region is its pixels, row runs merged), combined and
// selected as the context's clip region is.
#include <algorithm>
#include <optional>
#include <vector>

#include "port/gdi/api/api_internal.h"
#include "port/gdi/dc_state.h"
#include "port/gdi/raster_rules.h"

namespace port::gdi::api {
namespace {

// Turns the C calls for drawing, regions and clipping into calls on the DeviceContext behind a
// handle. Work on a context or a region runs inside Guard, so a thrown exception comes back as the
// call's failure value. New regions enter the handle table through AddRegion and are found again
// through RegionOf, while SelectClipRgn and ExtSelectClipRgn both end in ClipTo. CombineRgn writes
// into a region that already exists, so its destination must be created first.
std::vector<Point> PointsOf(const POINT* points, int count) {
  std::vector<Point> out;
  if (points == nullptr || count <= 0) return out;
  out.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) out.push_back({points[i].x, points[i].y});
  return out;
}

// An empty list still makes a region with a handle of its own; KindOfRects then reports it as
// NULLREGION.
HRGN AddRegion(std::vector<Rect> rects) {
  auto r = std::make_shared<Region>();
  r->rects = std::move(rects);
  return HandleTable::Get().Add(HandleKind::kRegion, r);
}

std::shared_ptr<Region> RegionOf(HRGN h) { return HandleTable::Get().Find<Region>(h, HandleKind::kRegion); }

// Counts rectangles and does not look at the shape: two rectangles that together cover one larger
// rectangle still give COMPLEXREGION.
int KindOfRects(const std::vector<Rect>& rects) {
  return rects.empty() ? NULLREGION : rects.size() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

// Grows from the first rectangle, not from zeros, which would pull the origin into the box:
// {10,10,20,20} and {30,5,40,15} give {10,5,40,20}.
Rect BoxOf(const std::vector<Rect>& rects) {
  if (rects.empty()) return {0, 0, 0, 0};
  Rect b = rects[0];
  for (const Rect& r : rects)
    b = {std::min(b.left, r.left), std::min(b.top, r.top), std::max(b.right, r.right), std::max(b.bottom, r.bottom)};
  return b;
}

int ClipTo(DeviceContext& c, const Region* region, int mode) {
  // No region at all differs from a region without rectangles: with RGN_COPY it passes an empty
  // list, and with another mode it is an error.
  if (region == nullptr) return mode == RGN_COPY ? c.SelectClipRects({}, kRgnCopy) : RGN_ERROR;
  if (region->rects.empty()) {
    // Nothing may be drawn: combining with an empty rectangle leaves an empty clip.
    if (mode == RGN_COPY) c.SelectClipRects({}, kRgnCopy);
    const Rect none{0, 0, 0, 0};
    // With RGN_AND the empty rectangle wipes the clip. The modes other than RGN_COPY and RGN_AND
    // have nothing to add or take away, so an OR with no rectangles stands for them and yields the
    // answer.
    return mode == RGN_COPY || mode == RGN_AND ? c.SelectClipRects({&none, 1}, kRgnAnd) : c.SelectClipRects({}, kRgnOr);
  }
  return c.SelectClipRects(region->rects, mode);
}

}  // namespace
}  // namespace port::gdi::api

using namespace port::gdi;
using namespace port::gdi::api;

extern "C" {

BOOL LineTo(HDC dc, int x, int y) {
  return Guard<BOOL>(0, [&] { DeviceContext* c = ContextOf(dc); return c && c->LineTo(x, y) ? 1 : 0; });
}
BOOL Polyline(HDC dc, const POINT* points, int count) {
  // A null array or a count of zero or less reaches the context as an empty list, since PointsOf
  // reads no point then.
  return Guard<BOOL>(0, [&] { DeviceContext* c = ContextOf(dc); return c && c->Polyline(PointsOf(points, count)) ? 1 : 0; });
}
BOOL Polygon(HDC dc, const POINT* points, int count) {
  return Guard<BOOL>(0, [&] { DeviceContext* c = ContextOf(dc); return c && c->Polygon(PointsOf(points, count)) ? 1 : 0; });
}
BOOL Rectangle(HDC dc, int left, int top, int right, int bottom) {
  return Guard<BOOL>(0, [&] { DeviceContext* c = ContextOf(dc); return c && c->Rectangle(left, top, right, bottom) ? 1 : 0; });
}
BOOL Ellipse(HDC dc, int left, int top, int right, int bottom) {
  return Guard<BOOL>(0, [&] { DeviceContext* c = ContextOf(dc); return c && c->Ellipse(left, top, right, bottom) ? 1 : 0; });
}
BOOL RoundRect(HDC dc, int left, int top, int right, int bottom, int width, int height) {
  return Guard<BOOL>(0, [&] {
    DeviceContext* c = ContextOf(dc);
    return c && c->RoundRect(left, top, right, bottom, width, height) ? 1 : 0;
  });
}
BOOL Arc(HDC dc, int left, int top, int right, int bottom, int xStart, int yStart, int xEnd, int yEnd) {
  return Guard<BOOL>(0, [&] {
    DeviceContext* c = ContextOf(dc);
    return c && c->Arc(left, top, right, bottom, xStart, yStart, xEnd, yEnd) ? 1 : 0;
  });
}
int FillRect(HDC dc, const RECT* rect, HBRUSH brush) {
  return Guard<int>(0, [&] {
    DeviceContext* c = ContextOf(dc);
    // A null rectangle answers 0 before it is dereferenced.
    return c && rect && c->FillRect(RectOf(*rect), brush) ? 1 : 0;
  });
}

HRGN CreateRectRgn(int left, int top, int right, int bottom) {
  return Guard<HRGN>(0, [&] {
    // The corners may come in either order: (30, 40, 10, 20) becomes {10, 20, 30, 40}.
    const Rect r{std::min(left, right), std::min(top, bottom), std::max(left, right), std::max(top, bottom)};
    // A rectangle without width or height is stored as no rectangle, so the region counts as
    // NULLREGION and not as SIMPLEREGION.
    return AddRegion(r.right > r.left && r.bottom > r.top ? std::vector<Rect>{r} : std::vector<Rect>{});
  });
}
HRGN CreateRectRgnIndirect(const RECT* rect) {
  return rect == nullptr ? 0 : CreateRectRgn(rect->left, rect->top, rect->right, rect->bottom);
}
HRGN CreatePolygonRgn(const POINT* points, int count, int fillMode) {
  return Guard<HRGN>(0, [&]() -> HRGN {
    if (count < 2 || (fillMode != ALTERNATE && fillMode != WINDING)) return 0;
    const std::vector<Point> p = PointsOf(points, count);
    // PolygonPixels takes a list of point counts, one for each polygon; here the list has a single
    // entry.
    const int32_t n = count;
    return AddRegion(PolygonPixels(p, {&n, 1}, fillMode));
  });
}
HRGN CreateRoundRectRgn(int left, int top, int right, int bottom, int width, int height) {
  return Guard<HRGN>(0, [&] { return AddRegion(ShapePixels(2, {left, top, right, bottom}, {width, height})); });
}

int CombineRgn(HRGN dest, HRGN a, HRGN b, int mode) {
  return Guard<int>(RGN_ERROR, [&]() -> int {
    std::shared_ptr<Region> d = RegionOf(dest), ra = RegionOf(a), rb = RegionOf(b);
    // The second source matters only when something is combined, so RGN_COPY accepts any value for
    // b.
    if (!d || !ra || (!rb && mode != RGN_COPY)) return RGN_ERROR;
    // Works on a copy of the first source, so dest may be the same region as a or b, and a failed
    // combination leaves dest as it was.
    std::optional<std::vector<Rect>> out = ra->rects;
    if (mode != RGN_COPY && !CombineRegion(out, rb->rects, mode)) return RGN_ERROR;
    // A result without a value is stored as an empty region.
    d->rects = out ? *out : std::vector<Rect>{};
    return KindOfRects(d->rects);
  });
}

int GetRgnBox(HRGN region, RECT* box) {
  return Guard<int>(RGN_ERROR, [&]() -> int {
    std::shared_ptr<Region> r = RegionOf(region);
    // For an empty region the call still succeeds: the box is all zeros and the answer is
    // NULLREGION.
    if (!r || box == nullptr) return RGN_ERROR;
    *box = RectOf(BoxOf(r->rects));
    return KindOfRects(r->rects);
  });
}

BOOL PtInRegion(HRGN region, int x, int y) {
  return Guard<BOOL>(0, [&]() -> BOOL {
    std::shared_ptr<Region> r = RegionOf(region);
    if (!r) return 0;
    // Left and top edges belong to a rectangle, right and bottom do not: in {0,0,10,10} the point
    // (9,9) is inside and (10,9) is outside.
    return std::any_of(r->rects.begin(), r->rects.end(),
                       [&](const Rect& q) { return x >= q.left && x < q.right && y >= q.top && y < q.bottom; })
               ? 1
               : 0;
  });
}

BOOL FillRgn(HDC dc, HRGN region, HBRUSH brush) {
  return Guard<BOOL>(0, [&]() -> BOOL {
    DeviceContext* c = ContextOf(dc);
    std::shared_ptr<Region> r = RegionOf(region);
    if (c == nullptr || !r) return 0;
    // The region's device pixels, filled with the mapping set aside.
    const int saved = c->SaveDC();
    c->SetGraphicsMode(kGraphicsCompatible);
    c->SetMapMode(kMapText);
    c->SetWindowOrgEx(0, 0);
    c->SetViewportOrgEx(0, 0);
    bool ok = true;
    // The fill stands before the && so that the remaining rectangles are still painted after one
    // fails; the failure is kept in ok.
    for (const Rect& q : r->rects) ok = c->FillRect(q, brush) && ok;
    // Goes back to the very level saved above, which returns the caller's mapping and origins.
    c->RestoreDC(saved);
    return ok ? 1 : 0;
  });
}

int SelectClipRgn(HDC dc, HRGN region) { return ExtSelectClipRgn(dc, region, RGN_COPY); }

int ExtSelectClipRgn(HDC dc, HRGN region, int mode) {
  return Guard<int>(RGN_ERROR, [&]() -> int {
    DeviceContext* c = ContextOf(dc);
    if (c == nullptr) return RGN_ERROR;
    std::shared_ptr<Region> r = region != 0 ? RegionOf(region) : nullptr;
    // A handle that is not 0 but finds no region is an error. Passed on as null it would act like
    // region 0 and, with RGN_COPY, replace the caller's clip.
    if (region != 0 && !r) return RGN_ERROR;
    return ClipTo(*c, r.get(), mode);
  });
}

int IntersectClipRect(HDC dc, int left, int top, int right, int bottom) {
  return Guard<int>(RGN_ERROR, [&] {
    DeviceContext* c = ContextOf(dc);
    return c ? c->IntersectClipRect(left, top, right, bottom) : RGN_ERROR;
  });
}

int GetClipBox(HDC dc, RECT* box) {
  return Guard<int>(RGN_ERROR, [&]() -> int {
    DeviceContext* c = ContextOf(dc);
    if (c == nullptr || box == nullptr) return RGN_ERROR;
    std::vector<Rect> rects;
    // When the context reports no clip rectangles of its own, the box is the whole device surface.
    if (!c->GetClipRects(rects)) {
      *box = {0, 0, c->GetDeviceCaps(DeviceCap::kHorzRes), c->GetDeviceCaps(DeviceCap::kVertRes)};
      return SIMPLEREGION;
    }
    *box = RectOf(BoxOf(rects));
    return KindOfRects(rects);
  });
}

}  // extern "C"
