// qvAngle: thousandths of a degree, always within 0 to 359,999.
#include "lib/core/qvexception.h"
#include "lib/core/qvgeometry.h"

namespace {

constexpr int32_t kFullTurn = 360000;

}  // namespace

void qvAngle::ResValue(int32_t v) {
  if (v < 0 || v >= kFullTurn) QvExThrow(kAngleError);
  thousandths_ = v;
}

void qvAngle::Angle(double degrees) {
  // The check on the degrees first keeps the product below within 32 bits (NaN fails it).
  if (!(degrees >= 0 && degrees <= 359999)) QvExThrow(kAngleError);
  ResValue(static_cast<int32_t>(degrees * 1000));
}

void qvAngle::Degrees(int32_t degrees) {
  if (degrees < 0 || degrees > 359999) QvExThrow(kAngleError);
  ResValue(degrees * 1000);  // 360 and above are refused by ResValue
}

qvAngle& qvAngle::operator+=(const qvAngle& o) {
  int32_t sum = thousandths_ + o.thousandths_;
  thousandths_ = sum >= kFullTurn ? sum - kFullTurn : sum;
  return *this;
}

qvAngle& qvAngle::operator-=(const qvAngle& o) {
  int32_t diff = thousandths_ - o.thousandths_;
  thousandths_ = diff < 0 ? diff + kFullTurn : diff;
  return *this;
}
