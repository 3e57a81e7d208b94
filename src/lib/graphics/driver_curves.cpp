// qvGfxDriver: circles and ellipses as polylines over the points of one quarter, mirrored
// into the other three.
#include <cmath>

#include "lib/graphics/driver.h"

namespace {

constexpr double kCurvePi = 3.14159265359;
// The quarter's points run from t = 0 while they stay right of the centre; a radius that
// rounds to nothing never leaves the centre, so the walk stops after half a turn.
constexpr int kMaxCurveSteps = 360;

qvUnitSpan CurveSpan(int64_t v) { return qvUnitSpan(qvUnitSpan::UnitInch, QvRound(static_cast<double>(v))); }

}  // namespace

void qvGfxDriver::GenCurveFirstQuadrantPoints(const qvCoordPair& centre, const qvUnitSpan& radiusX,
                                              const qvUnitSpan& radiusY, qvCollection<qvCoordPair>& points) const {
  const int64_t cx = centre.X().ValueAsUnit(qvUnitSpan::UnitInch), cy = centre.Y().ValueAsUnit(qvUnitSpan::UnitInch);
  const double rx = radiusX.ValueAsUnit(qvUnitSpan::UnitInch), ry = radiusY.ValueAsUnit(qvUnitSpan::UnitInch);
  if (cx + rx < cx) return;
  const double step = kCurvePi * (1.0 / 180) * 0.5;
  points.Append(qvCoordPair(CurveSpan(cx + static_cast<int64_t>(rx)), CurveSpan(cy)));
  for (int k = 1; k <= kMaxCurveSteps; ++k) {
    const double t = step * k;
    const int64_t x = QvRound(std::cos(t) * rx + static_cast<double>(cx));
    const int64_t y = 2 * cy - QvRound(std::sin(t) * ry + static_cast<double>(cy));
    if (x < cx) break;
    points.Append(qvCoordPair(CurveSpan(x), CurveSpan(y)));
  }
}

namespace {

// The four mirror images of one segment about the centre's axes, drawn in turn.
template <class Line>
void DrawQuarterMirrors(const qvArray<qvCoordPair>& pts, const qvCoordPair& centre, Line line) {
  const qvUnitSpan cx2 = centre.X() * int32_t{2}, cy2 = centre.Y() * int32_t{2};
  auto flipX = [&](const qvCoordPair& p) { return qvCoordPair(cx2 - p.X(), p.Y()); };
  auto flipY = [&](const qvCoordPair& p) { return qvCoordPair(p.X(), cy2 - p.Y()); };
  for (uint32_t i = 1; i < pts.Count(); ++i) {
    const qvCoordPair& p = pts[i - 1];
    const qvCoordPair& q = pts[i];
    line(p, q);
    line(flipX(p), flipX(q));
    line(flipY(p), flipY(q));
    line(flipY(flipX(p)), flipY(flipX(q)));
  }
}

}  // namespace

void qvGfxDriver::AbsCircle(const qvCoordPair& centre, const qvUnitSpan& radius, DrawMode mode) {
  qvArray<qvCoordPair> pts;
  GenCurveFirstQuadrantPoints(centre, radius, radius, pts);
  const qvCoordPair c(qvUnitSpan(qvUnitSpan::UnitInch, centre.X().ValueAsUnit(qvUnitSpan::UnitInch)),
                      qvUnitSpan(qvUnitSpan::UnitInch, centre.Y().ValueAsUnit(qvUnitSpan::UnitInch)));
  DrawQuarterMirrors(pts, c, [&](const qvCoordPair& a, const qvCoordPair& b) { AbsLine(a, b, mode); });
}

void qvGfxDriver::AbsEllipse(const qvRect& r, DrawMode mode) {
  const qvCoordPair centre = r.Centre();
  const qvUnitSpan rx = centre.X() - r.Left(), ry = centre.Y() - r.Top();
  qvArray<qvCoordPair> pts;
  GenCurveFirstQuadrantPoints(centre, rx, ry, pts);
  const qvCoordPair c(qvUnitSpan(qvUnitSpan::UnitInch, centre.X().ValueAsUnit(qvUnitSpan::UnitInch)),
                      qvUnitSpan(qvUnitSpan::UnitInch, centre.Y().ValueAsUnit(qvUnitSpan::UnitInch)));
  DrawQuarterMirrors(pts, c, [&](const qvCoordPair& a, const qvCoordPair& b) { AbsLine(a, b, mode); });
}
