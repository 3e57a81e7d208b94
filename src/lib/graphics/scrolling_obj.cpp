// qvGfxScrollingObj: its states per environment, ranges and extents, the paint bracket and
// scrolling an area into view.
#include "lib/core/qvexception.h"
#include "lib/graphics/driver.h"
#include "lib/graphics/env.h"
#include "lib/graphics/scroll.h"

// Keeps one scrolling state for an environment and passes calls for that environment to it; the
// states are owned here and deleted with the object. AddEnv creates a state and RemoveEnv ends it.
// Where there is none, painting only clips to the extent and RelToAbs returns the area as given.
// Changes of range or extent go on to the bars of every state, while Reposition fits the offsets
// and positions. A copy takes style, type and ranges but no states, so it needs AddEnv of its own.
qvGfxScrollingObj::qvGfxScrollingObj(const qvGfxScrollingObj& o)
    : qvGfxMultiViewObj(o),
      style_(o.style_),
      type_(o.type_),
      horzMin_(o.horzMin_),
      horzMax_(o.horzMax_),
      vertMin_(o.vertMin_),
      vertMax_(o.vertMax_) {}

qvGfxScrollingObj::~qvGfxScrollingObj() {
  for (uint32_t i = 0; i < states_.Count(); ++i) delete states_[i];
}

qvGfxScrollingEnv* qvGfxScrollingObj::ScrollingEnv(qvGfxEnv* env) const {
  for (uint32_t i = 0; i < states_.Count(); ++i)
    if (states_[i]->GfxEnv() == env) return states_[i];
  return nullptr;
}

void qvGfxScrollingObj::AddEnv(qvGfxEnv* env) {
  // Comes before the state is made, since its constructor places the bars by the extent. For an
  // environment already added this is the only effect.
  UpdateExtent();
  if (ScrollingEnv(env)) return;
  states_.Append(new qvGfxScrollingEnv(env, this));
}

void qvGfxScrollingObj::RemoveEnv(qvGfxEnv* env) {
  for (uint32_t i = 0; i < states_.Count(); ++i) {
    if (states_[i]->GfxEnv() != env) continue;
    qvGfxScrollingEnv* state = states_[i];
    // Taken off the list before it is deleted, so ScrollingEnv cannot find a state that is being
    // destroyed.
    states_.RemoveAt(i);
    delete state;
    return;
  }
  QvExThrow(qvGfxMsg::kScrollNoState);
}

void qvGfxScrollingObj::Move(qvGfxEnv* env, const qvRect& area, const qvCoordPair& delta) {
  if (qvGfxScrollingEnv* s = ScrollingEnv(env)) s->Move(area, delta);
}

void qvGfxScrollingObj::Adjust(qvGfxEnv* env, const qvRect& first, const qvRect& second) {
  if (qvGfxScrollingEnv* s = ScrollingEnv(env)) s->AdjustScrollers(first, second);
}

void qvGfxScrollingObj::Adjust(qvGfxEnv* env) {
  if (qvGfxScrollingEnv* s = ScrollingEnv(env)) s->AdjustScrollers();
}

// Only the sign of the distance counts: the result is one position further, one back or the same.
// At horzMax_ a positive distance changes nothing.
long qvGfxScrollingObj::CalcHorzPos(long position, const qvUnitSpan& distance) const {
  if (position < horzMax_ && distance.Value() > 0) return position + 1;
  if (position > horzMin_ && distance.Value() < 0) return position - 1;
  return position;
}

long qvGfxScrollingObj::CalcVertPos(long position, const qvUnitSpan& distance) const {
  if (position < vertMax_ && distance.Value() > 0) return position + 1;
  if (position > vertMin_ && distance.Value() < 0) return position - 1;
  return position;
}

void qvGfxScrollingObj::Extent(const qvRect& r) {
  // Only the size of r is kept; the origin is zero.
  extent_ = qvRect(qvUnitSpan(qvUnitSpan::UnitInch, 0), qvUnitSpan(qvUnitSpan::UnitInch, 0), r.Width(), r.Height());
  for (uint32_t i = 0; i < states_.Count(); ++i) states_[i]->AdjustScrollers();
}

qvRect qvGfxScrollingObj::TotalExtent(qvGfxEnv* env) const {
  qvRect r = extent_;
  // A horizontal bar adds to the height and a vertical one to the width, as the bars lie outside
  // the extent.
  if (style_ == ScrollHorz || style_ == ScrollBoth) r.Height(r.Height() + qvGfxScroller::HorzHeight(env), 0);
  if (style_ == ScrollVert || style_ == ScrollBoth) r.Width(r.Width() + qvGfxScroller::VertWidth(env), 0);
  return r;
}

// Undoes the other TotalExtent: a width of 10000 with a vertical bar 1200 wide leaves an extent of
// 8800.
void qvGfxScrollingObj::TotalExtent(qvGfxEnv* env, const qvRect& r) {
  qvUnitSpan w = r.Width(), h = r.Height();
  if (style_ == ScrollHorz || style_ == ScrollBoth) h -= qvGfxScroller::HorzHeight(env);
  if (style_ == ScrollVert || style_ == ScrollBoth) w -= qvGfxScroller::VertWidth(env);
  const qvUnitSpan zero(qvUnitSpan::UnitInch, 0);
  extent_ = qvRect(zero, zero, w, h);
  for (uint32_t i = 0; i < states_.Count(); ++i) states_[i]->AdjustScrollers();
}

void qvGfxScrollingObj::HorzRange(long min, long max) {
  // Without a horizontal bar in the style the call is ignored and the old range stays.
  if (style_ != ScrollHorz && style_ != ScrollBoth) return;
  horzMin_ = min, horzMax_ = max;
  // Only the bars are told. The states keep their positions and offsets until Reposition fits them
  // to the new range.
  for (uint32_t i = 0; i < states_.Count(); ++i)
    if (qvGfxScroller* s = states_[i]->HorzScroller()) s->Range(min, max);
}

void qvGfxScrollingObj::VertRange(long min, long max) {
  if (style_ != ScrollVert && style_ != ScrollBoth) return;
  vertMin_ = min, vertMax_ = max;
  for (uint32_t i = 0; i < states_.Count(); ++i)
    if (qvGfxScroller* s = states_[i]->VertScroller()) s->Range(min, max);
}

void qvGfxScrollingObj::ShowScroller(qvGfxEnv* env, int horizontal, int vertical) {
  qvGfxScrollingEnv* s = ScrollingEnv(env);
  if (!s) return;
  if (s->HorzScroller()) s->HorzScroller()->Show(horizontal);
  if (s->VertScroller()) s->VertScroller()->Show(vertical);
}

void qvGfxScrollingObj::EnumGfxEnv(qvPtrCollection<qvGfxEnv*>& out) const {
  for (uint32_t i = 0; i < states_.Count(); ++i) out.Append(states_[i]->GfxEnv());
}

// Stands in for the paint bracket when the environment has no state: a clip without an offset. A
// call with push set needs a later one without it.
void qvGfxScrollingObj::ClipOnly(qvGfxEnv* env, int push) {
  if (!EnforceClipping(env)) return;
  qvGfxDriver* d = env->DriverAttach();
  try {
    if (push) d->PushClipRect(1, extent_);
    else d->PopClipRect();
  } catch (...) {
    env->DriverDetach();
    throw;
  }
  env->DriverDetach();
}

void qvGfxScrollingObj::BeginPaint(qvGfxEnv* env) {
  if (qvGfxScrollingEnv* s = ScrollingEnv(env)) s->BeginPaint();
  else ClipOnly(env, 1);
}

// Without a state the area is left as given, neither cut nor shifted.
void qvGfxScrollingObj::BeginPaint(qvGfxEnv* env, qvRect& area) {
  if (qvGfxScrollingEnv* s = ScrollingEnv(env)) s->BeginPaint(area);
  else ClipOnly(env, 1);
}

// Looks the state up again, so none may be added or removed for env since BeginPaint, or the wrong
// things are popped.
void qvGfxScrollingObj::EndPaint(qvGfxEnv* env) {
  if (qvGfxScrollingEnv* s = ScrollingEnv(env)) s->EndPaint();
  else ClipOnly(env, 0);
}

void qvGfxScrollingObj::InvalidateArea(const qvRect& area, int erase) {
  for (uint32_t i = 0; i < states_.Count(); ++i) states_[i]->InvalidateArea(area, erase);
}

void qvGfxScrollingObj::InvalidateArea(qvGfxEnv* env, const qvRect& area, int erase) {
  if (qvGfxScrollingEnv* s = ScrollingEnv(env)) s->InvalidateArea(area, erase);
}

qvRect qvGfxScrollingObj::RelToAbs(qvGfxEnv* env, const qvRect& area) {
  qvGfxScrollingEnv* s = ScrollingEnv(env);
  return s ? s->RelToAbs(area) : area;
}

void qvGfxScrollingObj::Reset(qvGfxEnv* env) {
  if (qvGfxScrollingEnv* s = ScrollingEnv(env)) s->Reset();
}

void qvGfxScrollingObj::Reposition(qvGfxEnv* env) {
  // A null environment means all states.
  if (env) {
    if (qvGfxScrollingEnv* s = ScrollingEnv(env)) s->Reposition();
    return;
  }
  for (uint32_t i = 0; i < states_.Count(); ++i) states_[i]->Reposition();
}

void qvGfxScrollingObj::ResetAll() {
  const qvRect before = extent_;
  UpdateExtent();
  // An unchanged extent costs no repositioning, so a new range alone has no effect here.
  if (extent_ != before) Reposition(nullptr);
}

// Content may overflow only where the environment is not interactive.
int qvGfxScrollingObj::AllowOverflow(qvGfxEnv* env) const { return allowOverflow_ && !env->Interactive(); }

int qvGfxScrollingObj::EnforceClipping(qvGfxEnv* env) const { return !AllowOverflow(env) && !SuppressClipRect(); }

// Returns 1 when a scroll was asked for, even if the position was at its range end and could not
// move, and 0 when the area was in view or there is no state.
int qvGfxScrollingObj::ScrollUpdate(qvGfxEnv* env, const qvRect& area, const qvUnitSpan& contentWidth) {
  qvGfxScrollingEnv* s = ScrollingEnv(env);
  if (!s) return 0;
  env->WindowUpdate();
  // A width of zero counts as no extent set, and the state's is used.
  const qvRect view = extent_.Width().Value() == 0 ? s->Extent() : extent_;
  const qvUnitSpan maxX = contentWidth - view.Width();
  const qvUnitSpan& ox = s->Offset().X();
  const qvUnitSpan& oy = s->Offset().Y();
  const qvUnitSpan l = area.Left() + ox, r = area.Right() + ox, t = area.Top() + oy, b = area.Bottom() + oy;
  // An area that only touches an edge counts as out of view.
  if (!(l <= view.Left() || t <= view.Top() || r >= view.Right() || b >= view.Bottom())) return 0;
  // The current start of the view. An axis that keeps it gives ScrollTo a distance of zero and
  // stays where it is.
  qvUnitSpan x = -ox, y = -oy;
  if (r >= view.Right() || l <= view.Left()) {
    // Aims to put the area's left edge in the middle: 12000 in a view of 0 to 10000 gives 7000. If
    // the content is 15000 wide, maxX is 5000, and an area ending by 15000 gets 5000, so the view
    // does not run past the content.
    x = area.Left() - (view.Left() + view.Right()) / 2;
    if (x < contentWidth && x > maxX && area.Right() <= maxX + view.Width()) x = maxX;
  }
  if (b >= view.Bottom() || t <= view.Top()) y = area.Top() - (view.Top() + view.Bottom()) / 2;
  s->ScrollTo(qvCoordPair(x, y));
  return 1;
}
