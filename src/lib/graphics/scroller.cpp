// qvGfxScroller: a bar's place along the view's extent and the scroll events of the host's
// bar.
#include "lib/core/qvexception.h"
#include "lib/graphics/env.h"
#include "lib/graphics/scroll.h"

// Places a scroll bar along an edge of its object's extent and turns the bar's events into scrolls
// of the attached state. ScrollingEnv has to attach that state first: until then, placing and
// events return without effect. Adjust and Move do something only for the bar of a secondary
// object, which is placed at its own location.
long qvGfxScroller::mlHorzDevHeight = 0;
long qvGfxScroller::mlVertDevWidth = 0;

void qvGfxScroller::ScrollingEnv(qvGfxScrollingEnv* state) {
  if (!state) QvExThrow(qvGfxMsg::kScrollerNullState);
  state_ = state;
}

qvUnitSpan qvGfxScroller::HorzHeight(qvGfxEnv* env) { return env->UnitH(mlHorzDevHeight); }

qvUnitSpan qvGfxScroller::VertWidth(qvGfxEnv* env) { return env->UnitW(mlVertDevWidth); }

int qvGfxScroller::Secondary() const {
  return state_ && state_->ScrollingObj()->ScrollerType() == qvGfxScrollingObj::ScrollSecondary;
}

// The bar lies outside the extent: a vertical one starts at the top right corner, a horizontal one
// at the bottom left.
void qvGfxScroller::AdjustLocationAndSize() {
  if (!state_) return;
  qvGfxEnv* env = state_->GfxEnv();
  qvGfxScrollingObj* obj = state_->ScrollingObj();
  const qvRect r = obj->EnvRelToAbs(env, obj->Extent());
  if (orientation_ != Horizontal) {
    location_ = r.TopRight();
    width_ = env->UnitW(mlVertDevWidth);
    height_ = r.Height();
  } else {
    location_ = r.BottomLeft();
    width_ = r.Width();
    height_ = env->UnitH(mlHorzDevHeight);
  }
  if (Secondary()) Place(location_, width_, height_);
}

void qvGfxScroller::Adjust(const qvRect& first, const qvRect& second) {
  if (!Secondary()) return;
  const qvRect bar = BarRect();
  // Places the bar again only if it touches second and not first.
  if (bar.Overlaps(second) && !bar.Overlaps(first)) AdjustLocationAndSize();
}

void qvGfxScroller::Move(const qvRect& area, const qvCoordPair& delta) {
  if (!Secondary()) return;
  // Tested before location_ changes, so a bar that moves out of the area is still placed once
  // more.
  const int before = area.Overlaps(BarRect());
  location_ += delta;
  if (before || area.Overlaps(BarRect())) Place(location_, width_, height_);
}

namespace {

// Sets the bar's scrolling flag for the life of the holder, so that a scroll event that
// arrives while one is handled is ignored.
class ScrollGuard {
 public:
  explicit ScrollGuard(qvGfxScroller& bar) : bar_(bar) { bar_.ScrollStart(); }
  ~ScrollGuard() { bar_.ScrollEnd(); }
  ScrollGuard(const ScrollGuard&) = delete;
  ScrollGuard& operator=(const ScrollGuard&) = delete;

 private:
  qvGfxScroller& bar_;
};

}  // namespace

void qvGfxScroller::ScrollEvent(long delta) {
  if (scrolling_ || !state_) return;
  ScrollGuard guard(*this);
  if (orientation_ != Horizontal) state_->Scroll(0, delta, 1);
  else state_->Scroll(delta, 0, 1);
}

void qvGfxScroller::ScrollToEvent(long position) {
  if (scrolling_ || !state_) return;
  ScrollGuard guard(*this);
  // ScrollTo takes both positions, so the other axis passes its current one and stays put.
  if (orientation_ != Horizontal) state_->ScrollTo(state_->HorzPosition(), position);
  else state_->ScrollTo(position, state_->VertPosition());
}
