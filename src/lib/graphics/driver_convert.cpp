// qvGfxDriver: spans to pixels and back, fitting the drawing to the device, and rotation.
//
//   DevX(s)  = Round(upi x * scale / K * (v - origin x) + device origin x)
//   DevW(s)  = Round(upi x * scale / K * v)
//   UnitX(d) = Round(K / (upi x * scale) * (d - device origin x) + origin x)   (unit 3)
//   UnitW(d) = Round(K / (upi x * scale) * d)                                  (unit 3)
// with v the span's value in unit code 3, K = 72,000 and Round halves away from zero.
#include <cmath>

#include "lib/core/qvexception.h"
#include "lib/graphics/driver.h"
#include "lib/graphics/driver_stacks.h"

namespace {

// Maps drawing coordinates to device pixels and back, sets that mapping and rotates points. Values
// are brought to unit code 3 first, so spans in different units can be combined. Both directions
// use the resolution, the scale and the two origins, the last three set by Fit, so pixels computed
// before a Fit must not be converted back after it. Positions take the origins into account and
// sizes leave them out.
const double kUnitsPerInch = qvUnitSpan::UnitsPerInch(qvUnitSpan::UnitInch);
constexpr double kPi = 3.14159265359;

int64_t InchValue(const qvUnitSpan& s) { return s.ValueAsUnit(qvUnitSpan::UnitInch); }

}  // namespace

void qvGfxDriver::CheckInitialized() const {
  // The resolution starts at 0 and serves as a divisor below, so both axes must be set even when
  // only one is asked for.
  if (unitsX_ <= 0 || unitsY_ <= 0) QvExThrow(qvGfxMsg::kNoResolution);
}

qvUnitSpan qvGfxDriver::Handout(double value) const {
  return qvUnitSpan(qvUnitSpan::DefaultUnits(), qvUnitSpan::UnitInch, QvRound(value));
}

long qvGfxDriver::DevX(const qvUnitSpan& s) const {
  CheckInitialized();
  const int64_t d = InchValue(s) - InchValue(origin_.X());
  // At 300 pixels to the inch, scale 1, origin 18,000 and device origin 10, a span of 36,000 gives
  // 300 / 72,000 * 18,000 + 10 = 85.
  return QvRound(static_cast<double>(unitsX_) * scale_ / kUnitsPerInch * static_cast<double>(d) + devOriginX_);
}

long qvGfxDriver::DevY(const qvUnitSpan& s) const {
  CheckInitialized();
  const int64_t d = InchValue(s) - InchValue(origin_.Y());
  return QvRound(static_cast<double>(unitsY_) * scale_ / kUnitsPerInch * static_cast<double>(d) + devOriginY_);
}

long qvGfxDriver::DevW(const qvUnitSpan& s) const {
  CheckInitialized();
  // A size is rounded on its own and can differ from the distance between two converted edges. At
  // 300 pixels to the inch with zero origins, edges at 130 and 340 both land on pixel 1, yet their
  // width of 210 gives 1 pixel.
  return QvRound(static_cast<double>(unitsX_) * scale_ / kUnitsPerInch * static_cast<double>(InchValue(s)));
}

long qvGfxDriver::DevH(const qvUnitSpan& s) const {
  CheckInitialized();
  return QvRound(static_cast<double>(unitsY_) * scale_ / kUnitsPerInch * static_cast<double>(InchValue(s)));
}

void qvGfxDriver::DevPoint(const qvCoordPair& p, long* x, long* y) const {
  *x = DevX(p.X());
  *y = DevY(p.Y());
}

void qvGfxDriver::DevRect(const qvRect& r, long* left, long* top, long* right, long* bottom) const {
  // Both corners are converted as positions, so rectangles that share an edge also share its
  // pixel.
  DevPoint(r.TopLeft(), left, top);
  DevPoint(r.BottomRight(), right, bottom);
}

qvUnitSpan qvGfxDriver::UnitX(long d) const {
  CheckInitialized();
  // Undoes DevX in reverse order: pixel 85 with device origin 10 and origin 18,000 gives 240 * 75
  // + 18,000 = 36,000.
  return Handout(kUnitsPerInch / (static_cast<double>(unitsX_) * scale_) * static_cast<double>(d - devOriginX_) +
                 static_cast<double>(InchValue(origin_.X())));
}

qvUnitSpan qvGfxDriver::UnitY(long d) const {
  CheckInitialized();
  return Handout(kUnitsPerInch / (static_cast<double>(unitsY_) * scale_) * static_cast<double>(d - devOriginY_) +
                 static_cast<double>(InchValue(origin_.Y())));
}

qvUnitSpan qvGfxDriver::UnitW(long d) const {
  CheckInitialized();
  return Handout(kUnitsPerInch / (static_cast<double>(unitsX_) * scale_) * static_cast<double>(d));
}

qvUnitSpan qvGfxDriver::UnitH(long d) const {
  CheckInitialized();
  return Handout(kUnitsPerInch / (static_cast<double>(unitsY_) * scale_) * static_cast<double>(d));
}

qvUnitSpan qvGfxDriver::DevUnitX() const {
  CheckInitialized();
  // Whole-number division drops the remainder: 300 pixels to the inch give 240, 203 give 354. The
  // scale plays no part.
  return qvUnitSpan(qvUnitSpan::UnitInch, static_cast<int32_t>(72000 / unitsX_));
}

qvUnitSpan qvGfxDriver::DevUnitY() const {
  CheckInitialized();
  return qvUnitSpan(qvUnitSpan::UnitInch, static_cast<int32_t>(72000 / unitsY_));
}

qvUnitSpan qvGfxDriver::WidthInUnits() const {
  CheckInitialized();
  // The fraction is cut, so the result does not exceed the device: 100 pixels at 203 to the inch
  // are 35,467.98 steps and become 35,467. The scale is left out here, unlike in VisibleArea.
  const double v = std::trunc(static_cast<double>(Width()) * (kUnitsPerInch / static_cast<double>(unitsX_)));
  return qvUnitSpan(qvUnitSpan::DefaultUnits(), qvUnitSpan::UnitInch, QvRound(v));
}

qvUnitSpan qvGfxDriver::HeightInUnits() const {
  CheckInitialized();
  const double v = std::trunc(static_cast<double>(Height()) * (kUnitsPerInch / static_cast<double>(unitsY_)));
  return qvUnitSpan(qvUnitSpan::DefaultUnits(), qvUnitSpan::UnitInch, QvRound(v));
}

long qvGfxDriver::DotsPerInch() const {
  CheckInitialized();
  return unitsX_;
}

const qvRect& qvGfxDriver::VisibleArea() const {
  static qvRect shared;
  // Going through UnitRect makes the area follow Fit: 3,000 pixels at 300 to the inch cover 10
  // inches at scale 1 and 5 at scale 2.
  shared = UnitRect(0, 0, Width(), Height());
  return shared;
}

const qvCoordPair& qvGfxDriver::NonPrintOffset() const {
  static qvCoordPair shared;
  shared = UnitPoint(devOffsetX_, devOffsetY_);
  return shared;
}

void qvGfxDriver::Fit(double scale, const qvCoordPair& origin, int alignment) {
  if (scale != scale_) {
    // A scale of zero or less becomes 1, which keeps the divisions in UnitX and its siblings
    // valid. ScaleChanged runs before the origins below are updated, so an override still sees the
    // old ones.
    scale_ = scale > 0 ? scale : 1.0;
    ScaleChanged();
  }
  origin_ = qvCoordPair(qvUnitSpan(qvUnitSpan::UnitInch, origin.X().ValueAsUnit(qvUnitSpan::UnitInch)),
                        qvUnitSpan(qvUnitSpan::UnitInch, origin.Y().ValueAsUnit(qvUnitSpan::UnitInch)));
  // The low two bits choose the horizontal place and the next two the vertical one, so 11 is 3
  // across and 8 down. The result is the pixel on which the drawing origin lands.
  switch (alignment & 3) {
    case 2: devOriginX_ = (Width() + 2 * devOffsetX_) / 2; break;
    case 3: devOriginX_ = Width() + devOffsetX_; break;
    default: devOriginX_ = -devOffsetX_; break;
  }
  switch (alignment & 12) {
    case 8: devOriginY_ = (Height() + 2 * devOffsetY_) / 2; break;
    case 12: devOriginY_ = Height() + devOffsetY_; break;
    default: devOriginY_ = -devOffsetY_; break;
  }
}

int qvGfxDriver::AngleIsRight() const {
  if (!stacks_->angles.Count()) return 1;
  const int32_t d = stacks_->angles.Last().Key().Degrees();
  return d == 0 || d == 90 || d == 180 || d == 270;
}

qvCoordPair qvGfxDriver::RotatePoint(const qvCoordPair& p) const {
  const int64_t x = InchValue(p.X()), y = InchValue(p.Y());
  const qvAngle a = Angle(0);
  const qvCoordPair centre = RotationPoint(0);
  const int64_t rx = InchValue(centre.X()), ry = InchValue(centre.Y());
  auto pair = [](int64_t px, int64_t py) {
    return qvCoordPair(qvUnitSpan(qvUnitSpan::UnitInch, QvRound(static_cast<double>(px))),
                       qvUnitSpan(qvUnitSpan::UnitInch, QvRound(static_cast<double>(py))));
  };
  // Quarter turns use whole numbers and so avoid sine and cosine rounding. Y grows downwards:
  // about (0,0), the point (100,0) turned by 90 goes to (0,-100), which is up.
  switch (a.Degrees()) {
    case 0: return pair(x, y);
    case 90: return pair(rx + y - ry, ry + rx - x);
    case 180: return pair(2 * rx - x, 2 * ry - y);
    case 270: return pair(rx + ry - y, ry + x - rx);
    default: break;
  }
  const double theta = a.Angle() * kPi / 180;
  // Y is flipped so that the usual formula turns counter-clockwise, and the minus sign on ny flips
  // it back. About (1000,1000) by 30 degrees, (1100,1000) has X = 100 and Y = 0 and becomes
  // (1087,950).
  const double X = static_cast<double>(x - rx), Y = static_cast<double>(ry - y);
  const int32_t nx = QvRound(X * std::cos(theta) - Y * std::sin(theta) + static_cast<double>(rx));
  const int32_t ny = -QvRound(Y * std::cos(theta) + X * std::sin(theta) - static_cast<double>(ry));
  return qvCoordPair(qvUnitSpan(qvUnitSpan::UnitInch, nx), qvUnitSpan(qvUnitSpan::UnitInch, ny));
}
