// The text scroller: ranges from the display's reports, distances of positions, the
// embedded objects' moves, clipping, and scrolling a caret into view.
#include "lib/textlayout/scroller.h"

#include "lib/richtext/text_posn.h"
#include "lib/textlayout/display.h"

namespace {
// Maps a display's lines and text width onto scroll positions and moves a view to a caret.
// OnUpdate turns each format's line count and bounds into ranges, which ScrollTo then relies on
// when it searches for an index on each axis. Vertical questions go to the display, while
// horizontal ones are plain arithmetic from left_ in steps of kHorzStep.
const qvUnitSpan kHorzStep(qvUnitSpan::UnitInch, 1);
}  // namespace

const qvUnitSpan& qvTextScroller::HorzStep() { return kHorzStep; }

qvUnitSpan qvTextScroller::HorzRangeWidth(long a, long b) { return HorzStep() * static_cast<int32_t>(b - a); }

qvUnitSpan qvTextScroller::VertRangeHeight(long a, long b) {
  // Negative positions are caught before the casts, which would turn them into huge line numbers.
  if (!display_ || a < 0 || b < 0) return qvUnitSpan(qvUnitSpan::UnitInch, 0);
  return display_->SubHeight(static_cast<unsigned>(a), static_cast<unsigned>(b));
}

void qvTextScroller::AdjustObjects(qvGfxEnv* env, const qvCoordPair& offset) {
  if (display_) display_->AdjustObjects(env, offset);
}

int qvTextScroller::SuppressClipRect() const {
  const qvRect* text = display_ ? display_->Extent() : nullptr;
  if (!text) return 0;
  return text->Width() <= Extent().Width() && text->Height() <= Extent().Height();
}

void qvTextScroller::OnUpdate(unsigned lines, const qvUnitSpan& left, const qvUnitSpan& right) {
  int reposition = 0;
  // Positions count from 0, so five lines give a maximum of 4; an empty text keeps the single
  // position 0.
  const long v = lines == 0 ? 0 : static_cast<long>(lines) - 1;
  if (v != VertRangeMax()) {
    VertRange(0, v);
    reposition = 1;
  }
  if (left != left_ || right != right_) {
    left_ = left;
    right_ = right;
    // Subtracted in 64 bits, since bounds far apart on both sides of zero could exceed 32. Bounds
    // of -300 and 700 give 1000 steps.
    const int64_t steps =
        (static_cast<int64_t>(right.ValueAsUnit(qvUnitSpan::UnitInch)) - left.ValueAsUnit(qvUnitSpan::UnitInch)) /
        HorzStep().Value();
    HorzRange(0, static_cast<long>(steps));
    reposition = 1;
  }
  if (!reposition) return;
  // The new left bound has to be in place before the environments are repositioned against it.
  BaseOffset(qvCoordPair(left_, qvUnitSpan(qvUnitSpan::UnitInch, 0)));
  Reposition(nullptr);
}

void qvTextScroller::ScrollTo(const qvTextPosnBase& at, qvGfxEnv& env) {
  qvGfxScrollingEnv* state = ScrollingEnv(&env);
  if (!display_ || !state) return;
  // A position on no line has no caret to bring into view.
  qvRect caret;
  if (!display_->CaretPos(at, caret)) return;
  // Both indices are worked out before the state moves, so one call scrolls both axes.
  const long v = qvTextScrollVert(this, &env).ScrollIndex(caret.Top(), caret.Bottom());
  const long h = qvTextScrollHorz(this, &env).ScrollIndex(caret.Left(), caret.Right());
  state->ScrollTo(h, v);
}

qvUnitSpan qvTextScroller::MinX(long n) const { return left_ + HorzStep() * static_cast<int32_t>(n); }

qvUnitSpan qvTextScroller::MinY(long n) const {
  if (!display_ || n < 0) return qvUnitSpan(qvUnitSpan::UnitInch, 0);
  return display_->LineMinY(static_cast<unsigned>(n));
}

int qvTextScroller::PastYLimit(long n) const {
  // Without a display each position counts as past the limit, which makes the stepping search fall
  // back to 0.
  return display_ ? n >= 0 && display_->AtYLimit(static_cast<unsigned>(n)) : 1;
}

qvUnitSpan qvTextScroller::Bottom() const {
  const qvRect* text = display_ ? display_->Extent() : nullptr;
  return text ? text->Bottom() : qvUnitSpan(qvUnitSpan::UnitInch, 0);
}
