// qvGfxScrollingEnv: one object's scrolling state in one environment: its bars, the paint
// bracket, scrolling by positions and by distances, and repositioning.
#include <cstdlib>

#include "lib/core/qvexception.h"
#include "lib/graphics/driver.h"
#include "lib/graphics/env.h"
#include "lib/graphics/scroll.h"

namespace {

// Keeps an object's offset, positions and bars in step. Scrolling by positions clamps the target
// to the object's range, turns the steps into a distance and hands that to the distance form of
// Scroll, which changes the offset, moves or invalidates the pixels, then adjusts caret and
// objects. Painting and invalidating use the same offset through ViewShift, and BeginPaint must be
// matched by EndPaint. Reposition fits offset and positions to ranges or sizes that have changed.
long ClampToRange(long v, long min, long max) {
  if (v < min) v = min;
  if (v > max) v = max;
  return v;
}

// The caret size kept across scrolls while the caret is shrunk out of sight; shared by
// every state.
qvUnitSpan& RememberedCaretWidth() {
  static qvUnitSpan w;
  return w;
}
qvUnitSpan& RememberedCaretHeight() {
  static qvUnitSpan h;
  return h;
}

}  // namespace

qvGfxScrollingEnv::qvGfxScrollingEnv(qvGfxEnv* env, qvGfxScrollingObj* obj) : env_(env), obj_(obj) {
  if (!env || !obj) QvExThrow(qvGfxMsg::kScrollNullArgs);
  // Objects that are not primary get clones of the environment's bars and own them; a primary
  // object uses the environment's bars themselves.
  const int own = obj->ScrollerType() != qvGfxScrollingObj::ScrollPrimary;
  auto take = [&](qvGfxScroller* primary, long min, long max) -> qvGfxScroller* {
    if (!primary) return nullptr;
    qvGfxScroller* bar = own ? primary->Clone() : primary;
    if (!bar) return nullptr;
    // The state goes in first: AdjustLocationAndSize does nothing on a bar without one. It reads
    // env_ and obj_ through this, and both are already set.
    bar->ScrollingEnv(this);
    bar->Range(min, max);
    bar->AdjustLocationAndSize();
    return bar;
  };
  const auto style = obj->ScrollerStyle();
  try {
    if (style == qvGfxScrollingObj::ScrollHorz || style == qvGfxScrollingObj::ScrollBoth)
      horz_ = take(env->PrimaryHorzScroller(), obj->HorzRangeMin(), obj->HorzRangeMax());
    if (style == qvGfxScrollingObj::ScrollVert || style == qvGfxScrollingObj::ScrollBoth)
      vert_ = take(env->PrimaryVertScroller(), obj->VertRangeMin(), obj->VertRangeMax());
  } catch (...) {
    // The destructor does not run when a constructor throws, so clones already stored are deleted
    // here.
    if (own) {
      delete horz_;
      delete vert_;
    }
    throw;
  }
}

qvGfxScrollingEnv::qvGfxScrollingEnv(const qvGfxScrollingEnv& o)
    : qvObj(o), env_(o.env_), obj_(o.obj_), offset_(o.offset_), horzPos_(o.horzPos_), vertPos_(o.vertPos_) {
  horz_ = o.horz_ ? o.horz_->Clone() : nullptr;
  vert_ = o.vert_ ? o.vert_->Clone() : nullptr;
}

qvGfxScrollingEnv::~qvGfxScrollingEnv() {
  // Must give the same answer as the constructor's test, or bars of the environment would be
  // deleted.
  if (obj_->ScrollerType() != qvGfxScrollingObj::ScrollPrimary) {
    delete horz_;
    delete vert_;
  }
}

void qvGfxScrollingEnv::ScrollingObj(qvGfxScrollingObj* obj) {
  if (!obj) QvExThrow(qvGfxMsg::kScrollNullObject);
  obj_ = obj;
}

// A primary object scrolls the whole visible area of the environment, so its own extent is not
// used.
qvRect qvGfxScrollingEnv::Extent() const {
  return obj_->ScrollerType() != qvGfxScrollingObj::ScrollPrimary ? obj_->Extent() : qvRect(env_->VisibleArea());
}

// What is added to content coordinates to get view coordinates. Scrolling forward makes offset_
// negative: an offset of -3000 with a base offset of 1000 gives -4000.
qvCoordPair qvGfxScrollingEnv::ViewShift() const { return offset_ - obj_->BaseOffset(); }

void qvGfxScrollingEnv::BeginPaint() {
  qvGfxDriver* d = env_->DriverAttach();
  try {
    // The clip goes on before the offset, so the extent is clipped in view coordinates and does
    // not scroll with the content. EndPaint takes the two off in reverse order.
    if (obj_->EnforceClipping(env_)) d->PushClipRect(1, Extent());
    d->PushOffset(1, ViewShift());
  } catch (...) {
    env_->DriverDetach();
    throw;
  }
  env_->DriverDetach();
}

void qvGfxScrollingEnv::BeginPaint(qvRect& area) {
  const qvRect extent = Extent();
  if (extent.Overlaps(area)) {
    // Cut to the extent in view coordinates, then taken back to content coordinates. With an
    // extent of 0 to 10000 and a shift of -3000, 8000 to 12000 becomes 8000 to 10000, then 11000
    // to 13000.
    area &= extent;
    area -= ViewShift();
  } else {
    // Nothing to paint, yet the bracket is still opened, so EndPaint is due in this case too.
    area = qvRect();
  }
  BeginPaint();
}

void qvGfxScrollingEnv::EndPaint() {
  qvGfxDriver* d = env_->DriverAttach();
  try {
    d->PopOffset();
    // Asked anew here, so the answer has to be the one BeginPaint got; otherwise pushes and pops
    // of the clip do not match.
    if (obj_->EnforceClipping(env_)) d->PopClipRect();
  } catch (...) {
    env_->DriverDetach();
    throw;
  }
  env_->DriverDetach();
}

void qvGfxScrollingEnv::InvalidateArea(const qvRect& area, int erase) {
  const qvRect v = area + ViewShift();
  const qvRect extent = Extent();
  if (extent.Overlaps(v)) obj_->InvalidateEnvArea(env_, extent & v, erase);
}

qvRect qvGfxScrollingEnv::RelToAbs(const qvRect& area) { return obj_->EnvRelToAbs(env_, area + ViewShift()); }

int qvGfxScrollingEnv::IsVisible(const qvRect& area) const { return Extent().Contains(area + ViewShift()); }

// Goes back to the range start without scrolling or invalidating an area itself. The bars get
// their range before the position that lies in it.
void qvGfxScrollingEnv::Reset() {
  offset_ = qvCoordPair(qvUnitSpan(qvUnitSpan::UnitInch, 0), qvUnitSpan(qvUnitSpan::UnitInch, 0));
  horzPos_ = obj_->HorzRangeMin();
  vertPos_ = obj_->VertRangeMin();
  if (horz_) {
    horz_->Range(obj_->HorzRangeMin(), obj_->HorzRangeMax());
    horz_->Position(obj_->HorzRangeMin());
    horz_->AdjustLocationAndSize();
  }
  if (vert_) {
    vert_->Range(obj_->VertRangeMin(), obj_->VertRangeMax());
    vert_->Position(obj_->VertRangeMin());
    vert_->AdjustLocationAndSize();
  }
}

void qvGfxScrollingEnv::ScrollTo(long h, long v) {
  h = ClampToRange(h, obj_->HorzRangeMin(), obj_->HorzRangeMax());
  v = ClampToRange(v, obj_->VertRangeMin(), obj_->VertRangeMax());
  Scroll(h - horzPos_, v - vertPos_, 1);
}

void qvGfxScrollingEnv::ScrollTo(const qvCoordPair& p) {
  // The distance from the current start of the view to p: with offset_ at -3000, a p of 5000 gives
  // 2000, which is forward.
  const qvCoordPair d = p + offset_;
  ScrollTo(obj_->CalcHorzPos(horzPos_, d.X()), obj_->CalcVertPos(vertPos_, d.Y()));
}

void qvGfxScrollingEnv::Scroll(long dh, long dv, int updateScrollers) {
  // At position 8 in a range of 0 to 10, a dh of 5 gives 10, so only two positions are scrolled.
  const long newH = ClampToRange(horzPos_ + dh, obj_->HorzRangeMin(), obj_->HorzRangeMax());
  const long newV = ClampToRange(vertPos_ + dv, obj_->VertRangeMin(), obj_->VertRangeMax());
  if (newH == horzPos_ && newV == vertPos_) return;
  qvUnitSpan sx(qvUnitSpan::UnitInch, 0), sy(qvUnitSpan::UnitInch, 0);
  if (newH != horzPos_) {
    sx = obj_->HorzRangeWidth(std::min(newH, horzPos_), std::max(newH, horzPos_));
    // Content moves against the direction of the position: going from 2 to 5 over positions 1000
    // wide gives -3000.
    if (newH > horzPos_) sx = -sx;
  }
  if (newV != vertPos_) {
    sy = obj_->VertRangeHeight(std::min(newV, vertPos_), std::max(newV, vertPos_));
    if (newV > vertPos_) sy = -sy;
  }
  Scroll(sx, sy);
  const int horzMoved = newH != horzPos_, vertMoved = newV != vertPos_;
  // Stored after the distance scroll has returned, so an exception from it leaves the old
  // positions.
  horzPos_ = newH;
  vertPos_ = newV;
  if (!updateScrollers) return;
  if (horzMoved && horz_) horz_->Position(newH);
  if (vertMoved && vert_) vert_->Position(newV);
}

void qvGfxScrollingEnv::Scroll(const qvUnitSpan& dx, const qvUnitSpan& dy) {
  if (dx.Value() == 0 && dy.Value() == 0) return;
  // The full area is kept beside scrolled, because the caret is tested against it and not against
  // the reduced one.
  const qvRect area = obj_->EnvRelToAbs(env_, Extent());
  qvRect scrolled = area;
  qvGfxDriver* d = env_->DriverAttach();
  try {
    if (obj_->ScrollerType() == qvGfxScrollingObj::ScrollSecondary && !obj_->ScrollBorder()) {
      // One device pixel off the left, top and bottom edges: the view's border stays.
      const qvUnitSpan p(qvUnitSpan::UnitInch, static_cast<int32_t>(72000 / d->DotsPerInch()));
      // At 96 dots per inch p is 72000 / 96 = 750. The right edge stays as it is.
      scrolled = qvRect(scrolled.Left() + p, scrolled.Top() + p, scrolled.Right(), scrolled.Bottom() - p);
    }
    // Converted to device units and back, so offset_ adds up distances the device can show.
    offset_ = offset_ + qvCoordPair(env_->UnitW(env_->DevW(dx)), env_->UnitH(env_->DevH(dy)));
    qvUnitSpan ax = dx, ay = dy;
    // A shift as large as the area leaves no pixels to reuse, so the area is repainted whole, as
    // it is when the driver reports that it did not scroll.
    if (ax.Abs() >= scrolled.Width() || ay.Abs() >= scrolled.Height() || !d->AbsScroll(dx, dy, scrolled))
      env_->InvalidateArea(scrolled, 1);
  } catch (...) {
    env_->DriverDetach();
    throw;
  }
  env_->DriverDetach();
  MoveCaret(area, dx, dy);
  obj_->AdjustObjects(env_, qvCoordPair(dx, dy));
  // Comes last, so that painting it sets off meets the new offset, caret and objects.
  env_->WindowUpdate();
}

void qvGfxScrollingEnv::MoveCaret(const qvRect& area, const qvUnitSpan& dx, const qvUnitSpan& dy) {
  if (!env_->WindowCaretIsVisible()) return;
  qvUnitSpan& w = RememberedCaretWidth();
  qvUnitSpan& h = RememberedCaretHeight();
  // A height of zero means an earlier scroll shrank the caret; storing that would lose the size to
  // restore.
  if (env_->WindowCaretHeight().Value() != 0) {
    w = env_->WindowCaretWidth();
    h = env_->WindowCaretHeight();
  }
  const qvCoordPair at = env_->WindowCaretPosition() + qvCoordPair(dx, dy);
  // The caret's middle decides. One 2000 high at 9500 has its middle at 10500 and is shrunk when
  // the area ends at 10000.
  const qvUnitSpan cx = at.X() + w / 2, cy = at.Y() + h / 2;
  const int outside = cx < area.Left() || cy < area.Top() || cx > area.Right() || cy > area.Bottom();
  if (outside) env_->WindowCaretSize(qvUnitSpan(qvUnitSpan::UnitInch, 0), qvUnitSpan(qvUnitSpan::UnitInch, 0));
  else env_->WindowCaretSize(w, h);
  env_->WindowCaretMove(at);
}

// Returns the distance that brings the offset in line with the current range and view size, and
// leaves the fitted position and range for the caller. Without a bar the distance is zero, but
// position and range have been read.
qvUnitSpan qvGfxScrollReposition::Compute() {
  position_ = Position();
  min_ = RangeMin();
  max_ = RangeMax();
  if (!Scroller()) return qvUnitSpan(qvUnitSpan::UnitInch, 0);
  // An empty range counts as one position, so the next line has a valid last one: 5 to 5 becomes 5
  // to 6, and the position is at most 5.
  if (min_ == max_) max_ = min_ + 1;
  if (position_ >= max_) position_ = max_ - 1;
  const qvUnitSpan total = RangeSize(min_, max_), before = RangeSize(min_, position_);
  qvUnitSpan a = -Offset();
  // The view is scrolled no further than the size of what lies before its position.
  if (a > before) a = before;
  qvUnitSpan maxScroll = total - ViewSize();
  if (maxScroll.Value() < 0) maxScroll = qvUnitSpan(maxScroll.Units(), 0);
  // Scrolled further than the content now allows: from the start forward again to the
  // last position that keeps the view filled. A view scrolled no further than that keeps
  // its position. The walk stops at the range end: a zero range size cannot loop for ever.
  if (a > maxScroll) {
    a = qvUnitSpan(a.Units(), 0);
    position_ = min_;
    // Ten positions of 1000 in a view of 4000 allow 6000. A view scrolled by 8000 walks to 6000,
    // six positions after min_. With uneven sizes a may end beyond maxScroll, as the walk stops
    // only at whole positions.
    while (a < maxScroll && position_ < max_) {
      a += RangeSize(position_, position_ + 1);
      ++position_;
    }
  }
  // The new offset less the current one: -6000 against -8000 gives 2000, which moves the content
  // forward.
  return -a - Offset();
}

void qvGfxScrollingEnv::Reposition() {
  qvGfxScrollRepositionHorz horz(this, obj_);
  qvGfxScrollRepositionVert vert(this, obj_);
  // Both axes are computed before Scroll changes the offset.
  const qvUnitSpan dx = horz.Compute(), dy = vert.Compute();
  horzPos_ = horz.NewPosition();
  vertPos_ = vert.NewPosition();
  Scroll(dx, dy);
  if (horz_) {
    horz_->Range(horz.NewMin(), horz.NewMax());
    horz_->Position(horz.NewPosition());
    horz_->AdjustLocationAndSize();
  }
  if (vert_) {
    vert_->Range(vert.NewMin(), vert.NewMax());
    vert_->Position(vert.NewPosition());
    vert_->AdjustLocationAndSize();
  }
}

void qvGfxScrollingEnv::AdjustScrollers() {
  if (horz_) horz_->AdjustLocationAndSize();
  if (vert_) vert_->AdjustLocationAndSize();
}

void qvGfxScrollingEnv::AdjustScrollers(const qvRect& first, const qvRect& second) {
  if (horz_) horz_->Adjust(first, second);
  if (vert_) vert_->Adjust(first, second);
}

void qvGfxScrollingEnv::Move(const qvRect& area, const qvCoordPair& delta) {
  if (horz_) horz_->Move(area, delta);
  if (vert_) vert_->Move(area, delta);
}
