// GfxCalcArc: the centre lies off the chord's start at the direction phi - (pi - theta) / 2
// and the radius is (chord / 2) / sin(theta / 2).
#include "lib/graphics/arc.h"

#include <cmath>
#include <cstdlib>

#include "lib/core/qvexception.h"
#include "lib/graphics/gfx_ids.h"

namespace {
constexpr double kArcPi = 3.14159265359;
}  // namespace

void GfxCalcArc(const qvCoordPair& start, const qvCoordPair& end, const qvAngle& sweep, qvCoordPair& centre,
                qvUnitSpan& radius, double& startAngle, double& endAngle) {
  const int32_t degrees = sweep.Degrees();
  if (start == end || degrees == 0 || std::abs(degrees) >= 360) QvExThrow(qvGfxMsg::kArcInvalid);
  const double x1 = start.X().ValueAsUnit(qvUnitSpan::UnitInch), y1 = -static_cast<double>(start.Y().ValueAsUnit(qvUnitSpan::UnitInch));
  const double x2 = end.X().ValueAsUnit(qvUnitSpan::UnitInch), y2 = -static_cast<double>(end.Y().ValueAsUnit(qvUnitSpan::UnitInch));
  const double theta = degrees * kArcPi / 180;
  const double chord = std::sqrt((x1 - x2) * (x1 - x2) + (y1 - y2) * (y1 - y2));
  double r = (chord / 2) / std::sin(theta / 2);
  const double phi = std::atan2(y2 - y1, x2 - x1);
  const double alpha = phi - (kArcPi - theta) / 2;
  // The centre's y goes back to pointing down: Round(-v) is -Round(v), halves away from zero.
  const int32_t cx = QvRound(x1 + r * std::cos(alpha)), cyDown = QvRound(-(y1 + r * std::sin(alpha)));
  endAngle = alpha - kArcPi;
  startAngle = endAngle - theta;
  if (r < 0) {
    const double formerStart = startAngle;
    startAngle = endAngle - kArcPi;
    endAngle = formerStart - kArcPi;
    r = -r;
  }
  while (startAngle < 0) startAngle += 2 * kArcPi;
  while (endAngle < 0) endAngle += 2 * kArcPi;
  const qvUnitSpan::UnitCode unit = qvUnitSpan::DefaultUnits();
  centre = qvCoordPair(qvUnitSpan(unit, qvUnitSpan::UnitInch, cx), qvUnitSpan(unit, qvUnitSpan::UnitInch, cyDown));
  radius = qvUnitSpan(unit, qvUnitSpan::UnitInch, QvRound(r));
}
