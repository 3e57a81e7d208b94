// qvCoordPair: grids, scaling and rotation of points.
#include <cmath>

#include "lib/core/qvgeometry.h"

namespace {

// Snaps, scales and rotates a pair of coordinates. Grid, Round and Scale work in place, one axis
// at a time, and return the pair for chaining, while RotatePoint leaves it alone and returns a new
// one.
constexpr double kPi = 3.14159265359;

}  // namespace

qvCoordPair& qvCoordPair::Grid(const qvCoordPair& step) {
  // A step of 0 on one axis leaves that axis untouched.
  if (step.x_.Value()) x_.Grid(step.x_);
  if (step.y_.Value()) y_.Grid(step.y_);
  return *this;
}

qvCoordPair& qvCoordPair::Round(const qvCoordPair& step) {
  if (step.x_.Value()) x_.Round(step.x_);
  if (step.y_.Value()) y_.Round(step.y_);
  return *this;
}

qvCoordPair& qvCoordPair::Scale(double sx, double sy) {
  if (sx != 1.0) x_ *= sx;
  if (sy != 1.0) y_ *= sy;
  return *this;
}

qvCoordPair qvCoordPair::RotatePoint(const qvCoordPair& centre, const qvAngle& angle) const {
  const int32_t degrees = angle.Degrees();
  if (degrees == 0) return *this;
  constexpr auto kMp = qvUnitSpan::UnitInch;
  const long double x = x_.ValueAsUnit(kMp), y = y_.ValueAsUnit(kMp);
  const long double cx = centre.x_.ValueAsUnit(kMp), cy = centre.y_.ValueAsUnit(kMp);
  const long double dx = x - cx, dy = y - cy;
  long double nx = 0, ny = 0;
  switch (degrees) {
    // Quarter turns skip sine and cosine and so their rounding error. At 90, a point 1 to the
    // right of the centre goes to (cx, cy - 1), as the general formula gives.
    case 90: nx = cx + dy, ny = cy - dx; break;
    case 180: nx = 2 * cx - x, ny = 2 * cy - y; break;
    case 270: nx = cx - dy, ny = cy + dx; break;
    default: {
      const double theta = angle.Angle() * kPi * (1.0 / 180);
      const long double c = std::cos(theta), s = std::sin(theta);
      nx = cx + dx * c + dy * s;
      ny = cy - dx * s + dy * c;
    }
  }
  return {qvUnitSpan(kMp, qvUnitSpan::RoundCount(nx, kMp)), qvUnitSpan(kMp, qvUnitSpan::RoundCount(ny, kMp))};
}

const qvCoordPair& qvCoordPair::ZeroZero() {
  static const qvCoordPair zero;
  return zero;
}
