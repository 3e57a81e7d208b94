// The scroll-into-view rule of the text scroller, for either axis: the stepping form all
// axes share, and the horizontal axis's arithmetic form with the same answer.
#include <algorithm>

#include "lib/textlayout/scroller.h"

qvUnitSpan qvTextScrollTo::ViewSize() const {
  qvGfxScrollingEnv* state = State();
  qvUnitSpan low, high;
  Bounds(state ? state->Extent() : scroller_->Extent(), low, high);
  return high - low;
}

long qvTextScrollTo::ScrollIndex(const qvUnitSpan& low, const qvUnitSpan& high) const {
  if (Suppressed(*scroller_)) return 0;
  const qvGfxScrollingEnv* state = State();
  long n = state ? Position(*state) : 0;
  while (n > 0 && PastLimit(*scroller_, n)) --n;
  const qvUnitSpan view = ViewSize();
  const qvUnitSpan start = Start(*scroller_, n);
  const qvUnitSpan end = start + view;
  if (low < start) {
    while (n > 0 && Start(*scroller_, n) > low) --n;
    return n;
  }
  if (high > end && low > start) {
    for (;;) {
      const long g = n + 1;
      if (PastLimit(*scroller_, g)) break;
      const qvUnitSpan gStart = Start(*scroller_, g);
      if (low < gStart) break;
      n = g;
      if (high <= gStart + view) break;
    }
  }
  return n;
}

// Position n starts at left + n steps of one count of unit 3, so the stepping loops above
// have closed forms: back to the first n whose start is not right of low, or forward to
// the first n that shows high, but never past the range or past low.
long qvTextScrollHorz::ScrollIndex(const qvUnitSpan& low, const qvUnitSpan& high) const {
  if (Suppressed(*scroller_)) return 0;
  const qvGfxScrollingEnv* state = State();
  long n = state ? Position(*state) : 0;
  const long max = scroller_->HorzRangeMax();
  if (n > 0 && n > max) n = std::max(max, 0L);
  auto counts = [](const qvUnitSpan& s) { return static_cast<int64_t>(s.ValueAsUnit(qvUnitSpan::UnitInch)); };
  const int64_t left = counts(scroller_->Left());
  const int64_t lo = counts(low) - left;
  const int64_t hi = counts(high) - left;
  const int64_t view = counts(ViewSize());
  if (lo < n) return n > 0 ? static_cast<long>(std::max<int64_t>(lo, 0)) : n;
  if (hi > n + view && lo > n) {
    const int64_t cap = std::min<int64_t>(max, lo);
    if (n + 1 > cap) return n;
    return static_cast<long>(std::min(cap, std::max<int64_t>(n + 1, hi - view)));
  }
  return n;
}
