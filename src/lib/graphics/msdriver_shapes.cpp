// qvGfxMsDriver's shapes: lines (etched and thick), rectangles plain and with options
// (rounded corners, hidden sides, shadow, graduated fill), filled rectangles, check
// marks, arcs, circles, ellipses and push buttons. Points are rotated by the current angle
// and converted to device pixels; the three-dimensional modes use fixed greys and the
// stock white and black pens. Pens made for a step are solid and one pixel wide, and are
// deleted when the step ends, the objects selected before selected back.
#include <algorithm>
#include <cmath>
#include <vector>

#include "lib/core/qvexception.h"
#include "lib/graphics/arc.h"
#include "lib/graphics/gfx_ids.h"
#include "lib/graphics/msdriver.h"

namespace {

// Turns shapes given in page units into whole device pixels and draws them with GDI on the drawing
// context. Shapes without a fixed look use the pen and brush that the attribute setters left
// selected there, so a step that selects something else must put it back before the next shape is
// drawn. Fills with the driver's own brush first move the brush origin to the shape, so that a
// hatch starts there. A rectangle with options is built in layers: gradient, then shadow, then the
// shape itself, with the clip used for a layer ended before the next one starts.
constexpr COLORREF kGrey = 0x808080, kLightGrey = 0xC0C0C0;

// A pen or brush of one step: made and selected, then the previous object back and the
// made one deleted.
class StepObject {
 public:
  // A zero handle raises before anything is selected. The destructor does not run for an object
  // whose constructor throws, so the context keeps its old pen or brush.
  StepObject(HDC dc, HGDIOBJ made) : dc_(dc), made_(made) {
    if (made_ == 0) ThrowGdiCreateFailed();
    old_ = ::SelectObject(dc_, made_);
  }
  // A copy would select the old object back and delete the made one a second time.
  StepObject(const StepObject&) = delete;
  StepObject& operator=(const StepObject&) = delete;
  // The old object goes back first because GDI does not delete a pen or brush properly while it is
  // still selected in a context.
  ~StepObject() {
    ::SelectObject(dc_, old_);
    ::DeleteObject(made_);
  }

 private:
  HDC dc_;
  HGDIOBJ made_;
  HGDIOBJ old_ = 0;
};

HPEN OnePixelPen(COLORREF c) { return CreatePen(PS_SOLID, 1, c); }

int I(long v) { return static_cast<int>(v); }

// Tests by equivalence, not by pointer, so another attribute object with the same look counts too.
// With no line attribute the answer is false and the caller draws its plain form.
bool IsBlackLine(const qvGfxLineAttr* a) { return a != nullptr && a->Equivalent(*qvGfxLineAttr::BlackLine()); }
// The other half of the test for the etched look of rectangles and circles: with a coloured fill,
// mode 1 falls through to plain drawing.
bool IsWhiteOrNoFill(const qvGfxFillAttr* a) {
  return a != nullptr && (a->Equivalent(*qvGfxFillAttr::WhiteFill()) || a->Style() == qvGfxAttr::StyleNone);
}

}  // namespace

// Rotation comes before the conversion to pixels. A point that is already rotated, as in AbsArc,
// must go to DevPoint directly, or it would be turned twice.
void qvGfxMsDriver::DevicePoint(const qvCoordPair& p, long& x, long& y) const { DevPoint(RotatePoint(p), &x, &y); }

// --- lines ---------------------------------------------------------------------------

void qvGfxMsDriver::AbsLine(const qvCoordPair& to, DrawMode mode) {
  // The position is passed by reference, so it may move only after the line is drawn; moved
  // earlier, the line would start and end at the same point. It also stays put when drawing
  // raises.
  AbsLine(position_, to, mode);
  position_ = to;
}

void qvGfxMsDriver::AbsLine(const qvCoordPair& from, const qvCoordPair& to, DrawMode mode) {
  const HDC dc = ValidDC();
  long x1, y1, x2, y2;
  DevicePoint(from, x1, y1);
  DevicePoint(to, x2, y2);
  if (mode == 1 && IsBlackLine(LineAttr())) {
    // Etched: c grey lines, then c white ones, each a pixel lower and to the right.
    const long c = std::max(1L, std::lround(Scale()));
    // Moving back by half of c centres the grey band on the line. With a scale of 3, c is 3 and c
    // / 2 is 1: grey falls at offsets -1, 0 and 1, white at 2, 3 and 4. At a scale of 1 grey lies
    // on the line itself and white one pixel beyond.
    x1 -= c / 2, y1 -= c / 2, x2 -= c / 2, y2 -= c / 2;
    auto lines = [&] {
      for (long i = 0; i < c; ++i) {
        MoveToEx(dc, I(x1), I(y1), nullptr);
        LineTo(dc, I(x2), I(y2));
        // The captured ends keep their new values between calls, which is why the second call of
        // lines continues where the first stopped.
        ++x1, ++y1, ++x2, ++y2;
      }
    };
    {
      // The block ends the grey step here, so the pen replaced by the white one below is the
      // driver's own.
      StepObject grey(dc, OnePixelPen(kGrey));
      lines();
    }
    const HGDIOBJ old = ::SelectObject(dc, GetStockObject(WHITE_PEN));
    lines();
    ::SelectObject(dc, old);
    return;
  }
  // A line attribute must be set by this point, since its width is read without a test for null.
  const long w = DevW(LineAttr()->Width());
  // Slanted lines, and lines one pixel wide or less, go on to the single LineTo below with the pen
  // already selected. Lines side by side give a thick line square ends.
  if (w > 1 && (x1 == x2 || y1 == y2)) {
    // A thick horizontal or vertical line: w one-pixel lines side by side.
    StepObject pen(dc, OnePixelPen(LineColour(*LineAttr())));
    const bool vertical = x1 == x2;
    for (long i = 0; i < w; ++i) {
      // Centres the band: a width of 3 gives offsets -1, 0 and 1; a width of 4 gives -2, -1, 0 and
      // 1, so an even width has its extra line on the left or upper side.
      const long d = -(w / 2) + i;
      MoveToEx(dc, I(vertical ? x1 + d : x1), I(vertical ? y1 : y1 + d), nullptr);
      LineTo(dc, I(vertical ? x2 + d : x2), I(vertical ? y2 : y2 + d));
    }
    return;
  }
  MoveToEx(dc, I(x1), I(y1), nullptr);
  LineTo(dc, I(x2), I(y2));
}

// --- rectangles ----------------------------------------------------------------------

void qvGfxMsDriver::AbsRect(const qvRect& r, DrawMode mode) {
  const HDC dc = ValidDC();
  // A slanted rectangle has no GDI call of its own and is drawn as a polygon. The mode plays no
  // part on this path, so the sunken and etched looks need a right angle.
  if (!AngleIsRight()) {
    const qvCoordPair corners[] = {r.TopLeft(), r.TopRight(), r.BottomRight(), r.BottomLeft()};
    POINT p[4];
    for (int i = 0; i < 4; ++i) {
      long x, y;
      DevicePoint(corners[i], x, y);
      p[i] = {I(x), I(y)};
    }
    SetBrushOrg(p[0].x, p[0].y);
    Polygon(dc, p, 4);
    Mode(ModeTransparent);
    return;
  }
  // The two corners that stay top left and bottom right on the device.
  qvCoordPair a = r.TopLeft(), b = r.BottomRight();
  // The frames below step outwards from L and T and from R and B, which works only while L and T
  // are the smaller values. At 90 degrees the page's top right corner lands top left on the device
  // and its bottom left corner bottom right, so these two are taken.
  switch (Angle(0).Degrees()) {
    case 90: a = r.TopRight(), b = r.BottomLeft(); break;
    case 180: a = r.BottomRight(), b = r.TopLeft(); break;
    case 270: a = r.BottomLeft(), b = r.TopRight(); break;
    default: break;
  }
  long L, T, R, B;
  DevicePoint(a, L, T);
  DevicePoint(b, R, B);
  const bool etched = mode == 1 && IsBlackLine(LineAttr()) && IsWhiteOrNoFill(FillAttr());
  if (mode == 2) {
    // A sunken frame round the fill.
    const HGDIOBJ oldPen = ::SelectObject(dc, GetStockObject(NULL_PEN));
    SetBrushOrg(L, T);
    // With a null pen GDI draws a rectangle one pixel narrower and lower, and the added 1 makes up
    // for it. For L = 10 and R = 20 the fill covers columns 10 to 19, the same as a bordered
    // rectangle from 10 to 20.
    Rectangle(dc, I(L), I(T), I(R + 1), I(B + 1));
    const HPEN grey = OnePixelPen(kGrey), light = OnePixelPen(kLightGrey);
    ::SelectObject(dc, grey);
    // Two rings lie outside the fill. For L = 10 and R = 20 the outer ring uses columns 8 and 21
    // and the inner one columns 9 and 20. LineTo leaves out its end pixel but moves the current
    // position there, so the next pen starts on that corner and the ring closes.
    MoveToEx(dc, I(R + 1), I(T - 2), nullptr);
    LineTo(dc, I(L - 2), I(T - 2));
    LineTo(dc, I(L - 2), I(B + 1));
    ::SelectObject(dc, GetStockObject(WHITE_PEN));
    LineTo(dc, I(R + 1), I(B + 1));
    LineTo(dc, I(R + 1), I(T - 2));
    ::SelectObject(dc, GetStockObject(BLACK_PEN));
    MoveToEx(dc, I(R), I(T - 1), nullptr);
    LineTo(dc, I(L - 1), I(T - 1));
    LineTo(dc, I(L - 1), I(B));
    ::SelectObject(dc, light);
    LineTo(dc, I(R), I(B));
    LineTo(dc, I(R), I(T - 1));
    ::SelectObject(dc, oldPen);
    ::DeleteObject(grey), ::DeleteObject(light);
    return;
  }
  if (etched) {
    const HPEN grey = OnePixelPen(kGrey);
    const HGDIOBJ oldPen = ::SelectObject(dc, grey);
    const HGDIOBJ oldBrush = ::SelectObject(dc, GetStockObject(NULL_BRUSH));
    // The grey frame and the white one, a pixel lower and to the right, are drawn with the null
    // brush so that neither fills. For L = 10 and R = 20 grey takes columns 8 and 20, white 9 and
    // 21. The last rectangle fills columns 10 to 19 with the driver's brush and so leaves both
    // frames visible.
    Rectangle(dc, I(L - 2), I(T - 2), I(R + 1), I(B + 1));
    ::SelectObject(dc, GetStockObject(WHITE_PEN));
    Rectangle(dc, I(L - 1), I(T - 1), I(R + 2), I(B + 2));
    ::SelectObject(dc, oldBrush);
    ::SelectObject(dc, GetStockObject(NULL_PEN));
    SetBrushOrg(L, T);
    Rectangle(dc, I(L), I(T), I(R + 1), I(B + 1));
    ::SelectObject(dc, oldPen);
    ::DeleteObject(grey);
    return;
  }
  SetBrushOrg(L, T);
  Rectangle(dc, I(L), I(T), I(R), I(B));
  Mode(ModeTransparent);
}

void qvGfxMsDriver::AbsFillRect(const qvRect& r, DrawMode) {
  const HDC dc = ValidDC();
  // The current brush, taken out of the context by the null brush and put back after.
  const HBRUSH brush = ::SelectObject(dc, GetStockObject(NULL_BRUSH));
  if (AngleIsRight()) {
    long x1, y1, x2, y2;
    DevicePoint(r.TopLeft(), x1, y1);
    DevicePoint(r.BottomRight(), x2, y2);
    // Rotation by a right angle can swap the corners, so they are put in order for FillRect. It
    // leaves out the right and bottom edges, so rectangles that share an edge do not overlap.
    const RECT d{I(std::min(x1, x2)), I(std::min(y1, y2)), I(std::max(x1, x2)), I(std::max(y1, y2))};
    SetBrushOrgEx(dc, d.left, d.top, nullptr);
    FillRect(dc, &d, brush);
  } else {
    const qvCoordPair corners[] = {r.TopLeft(), r.TopRight(), r.BottomRight(), r.BottomLeft()};
    POINT p[4];
    for (int i = 0; i < 4; ++i) {
      long x, y;
      DevicePoint(corners[i], x, y);
      p[i] = {I(x), I(y)};
    }
    const HRGN region = CreatePolygonRgn(p, 4, ALTERNATE);
    // The raise does not return, so the brush has to go back first; otherwise the context would
    // keep the null brush.
    if (region == 0) {
      ::SelectObject(dc, brush);
      ThrowGdiCreateFailed();
    }
    SetBrushOrgEx(dc, p[0].x, p[0].y, nullptr);
    FillRgn(dc, region, brush);
    ::DeleteObject(region);
  }
  ::SelectObject(dc, brush);
}

namespace {

// The clip of a gradient or a shadow: the rectangle pushed on the clip stack, and the
// context's state saved, so that restoring it also ends the regions selected for the
// shape. A metafile records the save and the restore (its driver records no clip
// rectangle), so that what is drawn after the shape is not cut by them on playback.
int SaveShapeClip(qvGfxMsDriver& d, HDC dc, const qvRect& r) {
  // The push comes before the save, so the saved state already holds the pushed clip.
  // RestoreShapeClip undoes them in reverse: popped first, the pushed clip would come back with
  // RestoreDC. The restore also brings back the pen and brush selected at the time of the save.
  d.PushClipRect(0, r);
  return SaveDC(dc);
}
void RestoreShapeClip(qvGfxMsDriver& d, HDC dc, int saved) {
  // Zero means that SaveDC failed and there is no state to go back to; the pushed clip is still
  // popped.
  if (saved != 0) RestoreDC(dc, saved);
  d.PopClipRect();
}

}  // namespace

// Only prepares the context: it sets the clip and a null pen, and the caller then fills the moved
// shape. It takes over both regions and deletes them, also when it raises. A zero inside region
// leaves the present clip as the starting point.
void qvGfxMsDriver::ShadowClipAndFill(const qvRect&, HRGN inside, HRGN moved) {
  // The shape's own clip, less where the moved shape covers it too.
  const HDC dc = ValidDC();
  const int a = inside != 0 ? SelectClipRgn(dc, inside) : SIMPLEREGION;
  // The XOR keeps what just one of the two shapes covers. For a shape over columns 0 to 100 moved
  // by 10, the clip is 0 to 10 and 100 to 110; filling the moved shape then paints 100 to 110
  // alone. A gradient already painted in the shape is therefore not covered by its shadow.
  const int b = ExtSelectClipRgn(dc, moved, RGN_XOR);
  if (inside != 0) ::DeleteObject(inside);
  ::DeleteObject(moved);
  if (a == RGN_ERROR || b == RGN_ERROR) QvExThrow(qvGfxMsg::kGdiSelectFailed);
  ::SelectObject(dc, GetStockObject(NULL_PEN));
}

void qvGfxMsDriver::AbsRect(const qvRect& r, const qvGfxRectDrawOptions& o, DrawMode mode) {
  const qvUnitSpan zero(qvUnitSpan::UnitInch, 0);
  const qvUnitSpan radii[] = {o.RadiusTL(), o.RadiusTR(), o.RadiusBL(), o.RadiusBR()};
  int k = 0;
  // Counts the rounded corners: none allows the plain rectangle, four equal ones GDI's round
  // rectangle. Everything else goes to RoundedRect, also a rectangle with square corners but a
  // hidden side.
  for (const qvUnitSpan& x : radii) k += x > zero ? 1 : 0;
  const bool hidden = !o.ShowTop() || !o.ShowLeft() || !o.ShowRight() || !o.ShowBottom();
  const bool shadow = o.ShadowX() != zero || o.ShadowY() != zero;
  const bool gradient = o.GraduatedFill() != qvGfxRectDrawOptions::GradNone;
  const qvRect shadowRect(r.Left() + o.ShadowX(), r.Top() + o.ShadowY(), r.Right() + o.ShadowX(), r.Bottom() + o.ShadowY());
  const HDC dc = ValidDC();
  if (k == 0 && !hidden) {
    if (gradient) GradientFill(r, o.GradColourStart(), o.GradColourEnd(), o.GraduatedFill());
    if (shadow) {
      const int savedClip = SaveShapeClip(*this, dc, r);
      long sx1, sy1, sx2, sy2;
      DevicePoint(shadowRect.TopLeft(), sx1, sy1);
      DevicePoint(shadowRect.BottomRight(), sx2, sy2);
      // The rectangle's own region is selected too: a metafile driver's clip rectangle
      // is not recorded, and the shadow's XOR must not fall on the whole page there.
      long x1, y1, x2, y2;
      DevRect(r, &x1, &y1, &x2, &y2);
      ShadowClipAndFill(shadowRect, CreateRectRgn(I(x1), I(y1), I(x2), I(y2)),
                        CreateRectRgn(I(sx1), I(sy1), I(sx2), I(sy2)));
      // The fill attribute is swapped for black while the shadow is drawn. Restoring the context
      // brings back the old brush, and setting the saved attribute afterwards makes the driver's
      // own record agree with it again.
      const qvGfxFillAttr* saved = FillAttr();
      FillAttr(qvGfxFillAttr::BlackFill());
      AbsRect(shadowRect, DrawNormal);
      RestoreShapeClip(*this, dc, savedClip);
      FillAttr(saved);
      LineAttr(LineAttr());
    }
    AbsRect(r, mode);
    return;
  }
  const bool equal = k == 4 && radii[0] == radii[1] && radii[1] == radii[2] && radii[2] == radii[3];
  if (equal && !hidden && AngleIsRight()) {
    // Four equal radii: GDI's round rectangle, r the corner ellipse's width and height.
    const int rr = I(DevW(o.RadiusTL()));
    long x1, y1, x2, y2;
    DevicePoint(r.TopLeft(), x1, y1);
    DevicePoint(r.BottomRight(), x2, y2);
    if (gradient) {
      const int savedClip = SaveShapeClip(*this, dc, r);
      const HRGN region = CreateRoundRectRgn(I(x1), I(y1), I(x2), I(y2), rr, rr);
      // Combined with the pushed rectangle by AND, so that an outer clip still holds. GDI works on
      // a copy of the region, which is why it can be deleted at once.
      const int kind = ExtSelectClipRgn(dc, region, RGN_AND);
      ::DeleteObject(region);
      if (kind == RGN_ERROR) QvExThrow(qvGfxMsg::kGdiSelectFailed);
      GradientFill(r, o.GradColourStart(), o.GradColourEnd(), o.GraduatedFill());
      RestoreShapeClip(*this, dc, savedClip);
    }
    SetBrushOrg(x1, y1);
    if (shadow) {
      const int savedClip = SaveShapeClip(*this, dc, r);
      long sx1, sy1, sx2, sy2;
      DevicePoint(shadowRect.TopLeft(), sx1, sy1);
      DevicePoint(shadowRect.BottomRight(), sx2, sy2);
      ShadowClipAndFill(shadowRect, CreateRoundRectRgn(I(x1), I(y1), I(x2), I(y2), rr, rr),
                        CreateRoundRectRgn(I(sx1), I(sy1), I(sx2), I(sy2), rr, rr));
      const qvGfxFillAttr* saved = FillAttr();
      FillAttr(qvGfxFillAttr::BlackFill());
      RoundRect(dc, I(sx1), I(sy1), I(sx2), I(sy2), rr, rr);
      RestoreShapeClip(*this, dc, savedClip);
      FillAttr(saved);
      LineAttr(LineAttr());
    }
    RoundRect(dc, I(x1), I(y1), I(x2), I(y2), rr, rr);
    Mode(ModeTransparent);
    return;
  }
  RoundedRect(r, o, mode);
}

// Case C: the outline as a polygon, clockwise from the top right corner.
void qvGfxMsDriver::RoundedRect(const qvRect& r, const qvGfxRectDrawOptions& o, DrawMode) {
  const HDC dc = ValidDC();
  const qvUnitSpan zero(qvUnitSpan::UnitInch, 0);
  const qvUnitSpan hw = (r.Right() - r.Left()) / 2, hh = (r.Bottom() - r.Top()) / 2;
  // Limits a radius to half the width and half the height, so that neighbouring curves cannot
  // overlap. In a rectangle 4 wide and 2 high a radius of 1.5 becomes 1.
  auto clamp = [&](qvUnitSpan x) {
    if (x > hw) x = hw;
    if (x > hh) x = hh;
    return x;
  };
  const qvUnitSpan rTL = clamp(o.RadiusTL()), rTR = clamp(o.RadiusTR()), rBL = clamp(o.RadiusBL()), rBR = clamp(o.RadiusBR());
  std::vector<POINT> pts;
  std::size_t bounds[5] = {};  // where each corner's points start, and the end
  qvArray<qvCoordPair> quarter;
  qvUnitSpan quarterRadius = zero;
  auto put = [&](const qvUnitSpan& x, const qvUnitSpan& y) {
    long dx, dy;
    DevicePoint(qvCoordPair(x, y), dx, dy);
    pts.push_back({I(dx), I(dy)});
  };
  struct Corner {
    qvUnitSpan radius, cx, cy;
    int sx, sy;         // the signs of p.x and p.y
    bool reversed;      // the list from last to first
    qvCoordPair square; // the corner itself when it is not rounded
  };
  // The order is clockwise, and the sides table further down depends on it. One quarter curve
  // serves all corners: the signs mirror it, and reversing every second one keeps the direction.
  // This needs a quarter that runs from its right end to its top.
  const Corner corners[] = {
      {rTR, r.Right() - rTR, r.Top() + rTR, 1, 1, true, r.TopRight()},
      {rBR, r.Right() - rBR, r.Bottom() - rBR, 1, -1, false, r.BottomRight()},
      {rBL, r.Left() + rBL, r.Bottom() - rBL, -1, -1, true, r.BottomLeft()},
      {rTL, r.Left() + rTL, r.Top() + rTL, -1, 1, false, r.TopLeft()},
  };
  for (int c = 0; c < 4; ++c) {
    const Corner& k = corners[c];
    bounds[c] = pts.size();
    if (!(k.radius > zero)) {
      put(k.square.X(), k.square.Y());
      continue;
    }
    // Keeps just the last curve, made around the origin so that it can be moved to any corner.
    // Four equal radii generate it once; radii that alternate round the outline generate it each
    // time.
    if (quarter.Count() == 0 || k.radius != quarterRadius) {
      quarter.SetCount(0);
      GenCurveFirstQuadrantPoints(qvCoordPair(zero, zero), k.radius, k.radius, quarter);
      quarterRadius = k.radius;
    }
    const uint32_t n = quarter.Count();
    for (uint32_t i = 0; i < n; ++i) {
      const qvCoordPair& p = quarter[k.reversed ? n - 1 - i : i];
      put(k.cx + (k.sx > 0 ? p.X() : zero - p.X()), k.cy + (k.sy > 0 ? p.Y() : zero - p.Y()));
    }
  }
  bounds[4] = pts.size();
  const int count = static_cast<int>(pts.size());
  if (o.GraduatedFill() != qvGfxRectDrawOptions::GradNone) {
    const int savedClip = SaveShapeClip(*this, dc, r);
    const HRGN region = CreatePolygonRgn(pts.data(), count, ALTERNATE);
    const int kind = SelectClipRgn(dc, region);
    ::DeleteObject(region);
    // The region is tested as well because SelectClipRgn with a null region removes the clip and
    // reports no error, and the gradient would then spill over the rounded corners.
    if (region == 0 || kind == RGN_ERROR) QvExThrow(qvGfxMsg::kGdiSelectFailed);
    GradientFill(r, o.GradColourStart(), o.GradColourEnd(), o.GraduatedFill());
    RestoreShapeClip(*this, dc, savedClip);
  }
  SetBrushOrg(pts[0].x, pts[0].y);
  if (o.ShadowX() != zero || o.ShadowY() != zero) {
    const int savedClip = SaveShapeClip(*this, dc, r);
    long ax, ay, bx, by;
    DevicePoint(r.TopLeft(), ax, ay);
    // The shadow's offset is measured between two converted points, so it includes scale and
    // rotation. Adding it to the finished points gives the shadow exactly the outline of the
    // shape.
    DevicePoint(qvCoordPair(r.Left() + o.ShadowX(), r.Top() + o.ShadowY()), bx, by);
    std::vector<POINT> moved = pts;
    for (POINT& p : moved) p.x += I(bx - ax), p.y += I(by - ay);
    ShadowClipAndFill(r, CreatePolygonRgn(pts.data(), count, ALTERNATE), CreatePolygonRgn(moved.data(), count, ALTERNATE));
    const qvGfxFillAttr* saved = FillAttr();
    FillAttr(qvGfxFillAttr::BlackFill());
    Polygon(dc, moved.data(), count);
    RestoreShapeClip(*this, dc, savedClip);
    FillAttr(saved);
    LineAttr(LineAttr());
  }
  if (o.ShowTop() && o.ShowLeft() && o.ShowRight() && o.ShowBottom()) {
    Polygon(dc, pts.data(), count);
    return;
  }
  // The fill alone, then the outline piece by piece: a corner where one of its sides
  // shows, a side where it shows.
  ::SelectObject(dc, GetStockObject(NULL_PEN));
  Polygon(dc, pts.data(), count);
  // The attribute is set again for its pen, which the null pen has replaced; the pieces below are
  // drawn with it.
  LineAttr(LineAttr());
  // For each corner, the side that leads to it and the side that leaves it, clockwise. With the
  // top hidden, both upper corners are still drawn because the left and right sides show; just the
  // straight piece between them is missing.
  const int sides[4][2] = {{o.ShowTop(), o.ShowRight()}, {o.ShowRight(), o.ShowBottom()},
                           {o.ShowBottom(), o.ShowLeft()}, {o.ShowLeft(), o.ShowTop()}};
  for (int c = 0; c < 4; ++c) {
    if (sides[c][0] || sides[c][1])
      Polyline(dc, pts.data() + bounds[c], static_cast<int>(bounds[c + 1] - bounds[c]));
    if (c < 3 && sides[c][1]) {
      // A side joins the last point of one corner to the first point of the next. A square corner
      // is a single point, which draws nothing by itself but still serves as an end here.
      const POINT side[2] = {pts[bounds[c + 1] - 1], pts[bounds[c + 1]]};
      Polyline(dc, side, 2);
    }
  }
  // The top side closes the outline from the last point back to the first, so it cannot be taken
  // from bounds like the other three.
  if (o.ShowTop()) {
    MoveToEx(dc, pts.back().x, pts.back().y, nullptr);
    LineTo(dc, pts.front().x, pts.front().y);
  }
}

void qvGfxMsDriver::GradientFill(const qvRect& r, const qvGfxColour& c1, const qvGfxColour& c2,
                                 qvGfxRectDrawOptions::GraduatedFillCode code) {
  const HDC dc = ValidDC();
  long x1, y1, x2, y2;
  DevicePoint(r.TopLeft(), x1, y1);
  DevicePoint(r.BottomRight(), x2, y2);
  const bool forward = code == qvGfxRectDrawOptions::GradLeftToRight || code == qvGfxRectDrawOptions::GradTopToBottom;
  // Lines run from left to right or from top to bottom whatever the code; for the two backward
  // codes the colours change places instead.
  const qvGfxColour& begin = forward ? c1 : c2;
  const qvGfxColour& end = forward ? c2 : c1;
  const bool columns = code == qvGfxRectDrawOptions::GradLeftToRight || code == qvGfxRectDrawOptions::GradRightToLeft;
  const long n = columns ? x2 - x1 : y2 - y1;
  // Also guards the divisions by n below.
  if (n <= 0) return;
  const double r0 = begin.NormalR(), g0 = begin.NormalG(), b0 = begin.NormalB();
  // The step is a fraction of the whole extent, so the end colour itself is not reached: a
  // component going from 0 to 1 over 4 lines takes the values 0, 0.25, 0.5 and 0.75.
  const double dr = (end.NormalR() - r0) / n, dg = (end.NormalG() - g0) / n, db = (end.NormalB() - b0) / n;
  for (long i = 0; i < n; ++i) {
    qvGfxColour c(0, 0, 0, 255);
    c.NormalRGB(r0 + dr * i, g0 + dg * i, b0 + db * i);
    // The global function is named explicitly because the class has a CreatePen of its own that
    // takes a line attribute. Width 0 gives a pen one pixel wide at any mapping.
    const HPEN pen = ::CreatePen(PS_SOLID, 0, MapColour(c));
    if (pen == 0) ThrowGdiCreateFailed();
    const HGDIOBJ old = ::SelectObject(dc, pen);
    if (columns) {
      MoveToEx(dc, I(x1 + i), I(y1), nullptr);
      LineTo(dc, I(x1 + i), I(y2));
    } else {
      MoveToEx(dc, I(x1), I(y1 + i), nullptr);
      LineTo(dc, I(x2), I(y1 + i));
    }
    ::SelectObject(dc, old);
    ::DeleteObject(pen);
  }
  LineAttr(LineAttr());
}

// --- check marks, arcs, circles, ellipses ---------------------------------------------

void qvGfxMsDriver::AbsCheck(const qvRect& r, DrawMode mode) {
  const HDC dc = ValidDC();
  long tlx, tly, trx, try_, blx, bly, brx, bry;
  // A check mark is a cross of the two diagonals, and its corners are converted without the
  // current rotation.
  DevPoint(r.TopLeft(), &tlx, &tly);
  DevPoint(r.TopRight(), &trx, &try_);
  DevPoint(r.BottomLeft(), &blx, &bly);
  DevPoint(r.BottomRight(), &brx, &bry);
  if (mode == 1) {
    StepObject pen(dc, ::CreatePen(PS_SOLID, 2, 0));
    MoveToEx(dc, I(tlx + 1), I(tly + 1), nullptr);
    LineTo(dc, I(brx - 2), I(bry - 2));
    MoveToEx(dc, I(trx - 2), I(try_ + 1), nullptr);
    LineTo(dc, I(blx + 1), I(bly - 2));
    return;
  }
  MoveToEx(dc, I(tlx), I(tly), nullptr);
  LineTo(dc, I(brx - 1), I(bry - 1));
  // The start at 2 and the end at 1 to the left allow for the end pixel that LineTo leaves out. In
  // a square from 0 to 10 one diagonal paints (0, 0) to (8, 8) and the other (8, 0) to (0, 8), so
  // the cross is symmetric.
  MoveToEx(dc, I(trx - 2), I(try_), nullptr);
  LineTo(dc, I(blx - 1), I(bly - 1));
}

void qvGfxMsDriver::AbsArc(const qvCoordPair& p1, const qvCoordPair& p2, const qvAngle& sweep, DrawMode) {
  const HDC dc = ValidDC();
  const qvCoordPair a = RotatePoint(p1), b = RotatePoint(p2);
  qvCoordPair centre;
  qvUnitSpan radius;
  double start, end;
  // The centre is found from the rotated ends, so it is in rotated coordinates already and is
  // converted with DevPoint, as the ends are. The two angles are not needed afterwards: GDI takes
  // points instead.
  GfxCalcArc(a, b, sweep, centre, radius, start, end);
  long cx, cy, ax, ay, bx, by;
  DevPoint(centre, &cx, &cy);
  DevPoint(a, &ax, &ay);
  DevPoint(b, &bx, &by);
  const long rr = DevW(radius);
  // GDI arcs run counterclockwise by default from the first point given to the second. Passing the
  // second end first therefore draws clockwise from p1 to p2.
  Arc(dc, I(cx - rr), I(cy - rr), I(cx + rr), I(cy + rr), I(bx), I(by), I(ax), I(ay));
}

void qvGfxMsDriver::AbsCircle(const qvCoordPair& centre, const qvUnitSpan& radius, DrawMode mode) {
  const HDC dc = ValidDC();
  long cx, cy;
  DevicePoint(centre, cx, cy);
  const long rx = DevW(radius), ry = DevH(radius);
  const long L = cx - rx, R = cx + rx, T = cy - ry, B = cy + ry, D = 2 * rx;
  // D is twice a whole number, so this takes radii of 4 to 7 pixels. At such sizes the ring is
  // drawn from short straight pieces whose steps are fixed parts of the diameter: for a radius of
  // 6, e is 2, q is 3, d is 2 and h4 is 3.
  if (mode == 2 && D >= 8 && D <= 15) {
    // The small mark of a radio button.
    const long e = D / 6, q = D / 4, d = std::max(1L, 2 * ry / 6), h4 = 2 * ry / 4;
    const long Bp = B - 1, Rp = R - 1, M1 = T + d + h4, M2 = Bp - h4 - d;
    const HGDIOBJ oldPen = ::SelectObject(dc, GetStockObject(NULL_PEN));
    SetBrushOrg(L, T);
    Ellipse(dc, I(L), I(T), I(R), I(B));
    const HGDIOBJ oldBrush = ::SelectObject(dc, GetStockObject(NULL_BRUSH));
    const HPEN light = OnePixelPen(kLightGrey), grey = OnePixelPen(kGrey);
    auto line = [&](std::initializer_list<std::pair<long, long>> ps) {
      std::vector<POINT> p;
      for (auto [x, y] : ps) p.push_back({I(x), I(y)});
      Polyline(dc, p.data(), static_cast<int>(p.size()));
    };
    ::SelectObject(dc, light);
    line({{Rp - q - e - 1, Bp - 1}, {Rp - e - 1, Bp - d}, {Rp - 1, M2}, {Rp - 1, M1}});
    ::SelectObject(dc, GetStockObject(BLACK_PEN));
    line({{L + e + q + 2, T + 1}, {L + e + 1, T + d}, {L + 1, M1}, {L + 1, M2}});
    ::SelectObject(dc, GetStockObject(WHITE_PEN));
    // The white line and the grey one after it each start where the other ends, so together they
    // close the outer ring; the light and black lines lie a pixel inside it.
    line({{L, M2}, {L + e, Bp - d}, {L + e + q, Bp}, {Rp - q - e, Bp}, {Rp - e, Bp - d}, {Rp, M2}, {Rp, M1}});
    ::SelectObject(dc, grey);
    line({{Rp, M1}, {Rp - e, T + d}, {Rp - q - e - 1, T}, {L + e + q + 1, T}, {L + e, T + d}, {L, M1}, {L, M2}});
    ::SelectObject(dc, oldBrush);
    ::SelectObject(dc, oldPen);
    ::DeleteObject(light), ::DeleteObject(grey);
    return;
  }
  if (mode == 2 || (mode == 1 && IsBlackLine(LineAttr()) && IsWhiteOrNoFill(FillAttr()))) {
    // A ring: white and black halves, then the grey outline over the fill.
    const HGDIOBJ oldBrush = ::SelectObject(dc, GetStockObject(NULL_BRUSH));
    const HGDIOBJ oldPen = ::SelectObject(dc, GetStockObject(WHITE_PEN));
    // The first four ellipses have the null brush and leave just their outlines. The driver's
    // brush comes back before the last one, which therefore also fills the circle.
    Ellipse(dc, I(L), I(T), I(R + 1), I(B));
    Ellipse(dc, I(L), I(T), I(R), I(B + 1));
    ::SelectObject(dc, GetStockObject(BLACK_PEN));
    Ellipse(dc, I(L + 1), I(T), I(R), I(B));
    Ellipse(dc, I(L), I(T + 1), I(R), I(B));
    const HPEN grey = OnePixelPen(kGrey);
    ::SelectObject(dc, grey);
    ::SelectObject(dc, oldBrush);
    SetBrushOrg(L, T);
    Ellipse(dc, I(L), I(T), I(R), I(B));
    ::SelectObject(dc, oldPen);
    ::DeleteObject(grey);
    return;
  }
  SetBrushOrg(L, T);
  Ellipse(dc, I(L), I(T), I(R), I(B));
  Mode(ModeTransparent);
}

void qvGfxMsDriver::AbsEllipse(const qvRect& r, DrawMode) {
  const HDC dc = ValidDC();
  if (AngleIsRight()) {
    long x1, y1, x2, y2;
    DevicePoint(r.TopLeft(), x1, y1);
    DevicePoint(r.BottomRight(), x2, y2);
    const long left = std::min(x1, x2), top = std::min(y1, y2), right = std::max(x1, x2), bottom = std::max(y1, y2);
    SetBrushOrg(left, top);
    Ellipse(dc, I(left), I(top), I(right), I(bottom));
    Mode(ModeTransparent);
    return;
  }
  const qvCoordPair c = r.Centre();
  const qvUnitSpan rx = c.X() - r.Left(), ry = c.Y() - r.Top();
  qvArray<qvCoordPair> quarter;
  GenCurveFirstQuadrantPoints(c, rx, ry, quarter);
  const uint32_t n = quarter.Count();
  const qvUnitSpan twoX = c.X() + c.X(), twoY = c.Y() + c.Y();
  std::vector<POINT> pts;
  auto put = [&](const qvUnitSpan& x, const qvUnitSpan& y) {
    long dx, dy;
    DevicePoint(qvCoordPair(x, y), dx, dy);
    pts.push_back({I(dx), I(dy)});
  };
  // Four mirrored copies of one quarter go round the ellipse, every second one reversed to keep
  // the direction. Mirroring is done in page units, where twice the centre less x is the opposite
  // point (centre 5 turns 7 into 3), and put rotates afterwards.
  for (uint32_t i = 0; i < n; ++i) put(quarter[n - 1 - i].X(), quarter[n - 1 - i].Y());
  for (uint32_t i = 0; i < n; ++i) put(quarter[i].X(), twoY - quarter[i].Y());
  for (uint32_t i = 0; i < n; ++i) put(twoX - quarter[n - 1 - i].X(), twoY - quarter[n - 1 - i].Y());
  for (uint32_t i = 0; i < n; ++i) put(twoX - quarter[i].X(), quarter[i].Y());
  if (pts.empty()) return;
  SetBrushOrg(pts[0].x, pts[0].y);
  Polygon(dc, pts.data(), static_cast<int>(pts.size()));
  Mode(ModeTransparent);
}

// --- buttons -------------------------------------------------------------------------

void qvGfxMsDriver::AbsButton(const qvRect& r, ButtonState state) {
  const HDC dc = ValidDC();
  long L, T, R, B;
  DevicePoint(r.TopLeft(), L, T);
  DevicePoint(r.BottomRight(), R, B);
  const HGDIOBJ oldPen = ::SelectObject(dc, GetStockObject(BLACK_PEN));
  const HGDIOBJ oldBrush = ::SelectObject(dc, GetStockObject(BLACK_BRUSH));
  const HPEN grey = OnePixelPen(kGrey);
  const HBRUSH light = CreateSolidBrush(kLightGrey);
  const uint32_t s = state;
  if (s == 1) {
    // Two overlapping black rectangles make the body, and the four corner pixels that neither
    // covers make it look rounded. In state 1 the body is a pixel smaller on each side.
    Rectangle(dc, I(L + 2), I(T + 1), I(R - 1), I(B));
    Rectangle(dc, I(L + 1), I(T + 2), I(R), I(B - 1));
  } else {
    Rectangle(dc, I(L + 1), I(T), I(R), I(B + 1));
    Rectangle(dc, I(L), I(T + 1), I(R + 1), I(B));
  }
  if (s == 2) {
    ::SelectObject(dc, grey);
    MoveToEx(dc, I(R - 2), I(T + 2), nullptr);
    LineTo(dc, I(L + 2), I(T + 2));
    LineTo(dc, I(L + 2), I(B - 1));
    ::SelectObject(dc, GetStockObject(NULL_PEN));
    ::SelectObject(dc, light);
    // The pressed face starts a pixel nearer the top left than the raised one, after a single grey
    // line along the top and left.
    Rectangle(dc, I(L + 3), I(T + 3), I(R), I(B));
  } else {
    // The raised face.
    ::SelectObject(dc, GetStockObject(WHITE_BRUSH));
    ::SelectObject(dc, GetStockObject(NULL_PEN));
    // White is laid first and then partly covered. Across a button from L = 0 to R = 10, columns 2
    // and 3 stay white, 4 to 6 become the light face, and 7 and 8 take the grey lines.
    Rectangle(dc, I(L + 2), I(T + 2), I(R - 1), I(B - 1));
    ::SelectObject(dc, grey);
    MoveToEx(dc, I(L + 2), I(B - 2), nullptr);
    LineTo(dc, I(R - 2), I(B - 2));
    LineTo(dc, I(R - 2), I(T + 1));
    MoveToEx(dc, I(L + 3), I(B - 3), nullptr);
    LineTo(dc, I(R - 3), I(B - 3));
    LineTo(dc, I(R - 3), I(T + 2));
    ::SelectObject(dc, GetStockObject(NULL_PEN));
    ::SelectObject(dc, light);
    Rectangle(dc, I(L + 4), I(T + 4), I(R - 2), I(B - 2));
  }
  ::SelectObject(dc, oldPen);
  ::SelectObject(dc, oldBrush);
  ::DeleteObject(grey);
  ::DeleteObject(light);
}

qvRect qvGfxMsDriver::QueryButton(const qvRect& r, ButtonState state) {
  long L, T, R, B;
  DevPoint(r.TopLeft(), &L, &T);
  DevPoint(r.BottomRight(), &R, &B);
  // The area for the button's content keeps its size in both cases but lies one pixel further
  // right and down in state 2, so the content moves with the press. The result is converted back
  // from pixels to page units.
  if (state == 2) return UnitRect(L + 5, T + 5, R - 2, B - 2);
  return UnitRect(L + 4, T + 4, R - 3, B - 3);
}
