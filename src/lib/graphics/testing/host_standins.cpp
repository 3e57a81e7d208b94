// The host stand-ins.
#include "lib/graphics/testing/host_standins.h"

#include "lib/graphics/driver.h"

void qvGfxRecordingHandler::Paint(qvGfxEnv* env, const qvRect& area) {
  ++calls;
  painted.push_back(GfxText(area));
  // Runs after the call is recorded and before the driver is attached, so a hook that throws
  // leaves the area in painted, draws nothing and has no attach to undo.
  if (during) during(calls);
  qvGfxDriver* d = env->DriverAttach();
  d->AbsLine(area.TopLeft(), area.BottomRight(), qvGfxDriver::DrawNormal);
  env->DriverDetach();
}

void qvGfxRecordingConnect::InvalidateArea(const qvRect& area, int erase) {
  invalidated.push_back(GfxText(area) + " erase " + std::to_string(erase));
}

long qvGfxTestScrollingView::CalcHorzPos(long position, const qvUnitSpan& distance) const {
  if (column_.Value() <= 0) return qvGfxScrollingObj::CalcHorzPos(position, distance);
  // The quotient is cut to a whole number of columns and the result is held to the range: position
  // 3 moved by 5 columns in a range of 0 to 6 gives 6.
  long p = position + static_cast<long>(distance / column_);
  if (p < HorzRangeMin()) p = HorzRangeMin();
  if (p > HorzRangeMax()) p = HorzRangeMax();
  return p;
}

long qvGfxTestScrollingView::CalcVertPos(long position, const qvUnitSpan& distance) const {
  // Whole lines: the position that covers the distance, within the range.
  if (line_.Value() <= 0) return qvGfxScrollingObj::CalcVertPos(position, distance);
  long p = position + static_cast<long>(distance / line_);
  if (p < VertRangeMin()) p = VertRangeMin();
  if (p > VertRangeMax()) p = VertRangeMax();
  return p;
}

void qvGfxTestScrollingView::InvalidateEnvArea(qvGfxEnv* env, const qvRect& area, int erase) {
  // The log keeps the view's own coordinates, while the environment gets the area shifted by
  // origin.
  log.push_back("invalidate " + GfxText(area));
  env->InvalidateArea(EnvRelToAbs(env, area), erase);
}
