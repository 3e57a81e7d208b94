// qvUnitSpan: the unit table, conversion and arithmetic.
#include <cmath>
#include <limits>

#include "lib/core/qvexception.h"
#include "lib/core/qvformat.h"
#include "lib/core/qvunitspan.h"
#include "lib/platform/mutex.h"

std::atomic<uint32_t> qvUnitSpan::defaultUnit_{qvUnitSpan::UnitInch};

namespace {

[[noreturn]] void UnitError(uint32_t code) { QvExThrow(qvFormat(qvUnitSpan::kUnitError, static_cast<unsigned long>(code))); }

// Fine counts per inch of the families 0 to 3.
constexpr int64_t kFamilyPerInch[] = {1000000, 635000, 720000, 72000};

// The low four bits of a code choose its family, so perInch must equal kFamilyPerInch[code & 15].
// perMeasure sets the size of the named measure: code 17 has 25000 counts to the measure and
// 635000 to the inch, which makes 25.4 measures an inch.
struct UnitRow {
  uint32_t code;
  double perMeasure;  // fine counts in one inch, centimetre, point, ...
  double perInch;
};
constexpr UnitRow kUnits[] = {
    {0, 1000000, 1000000}, {1, 250000, 635000}, {2, 10000, 720000}, {3, 72000, 72000},
    {17, 25000, 635000},   {19, 1000, 72000},   {35, 1, 72000},
};

const UnitRow& Row(uint32_t code) {
  for (const UnitRow& r : kUnits)
    if (r.code == code) return r;
  UnitError(code);
}

// The sum or product of two counts, or 17107 with the unit when it leaves 32 bits.
int32_t Fit(int64_t v, uint32_t unit) {
  if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max()) UnitError(unit);
  return static_cast<int32_t>(v);
}

}  // namespace

// Halves go away from zero: 2.5 gives 3 and -2.5 gives -3.
int32_t qvUnitSpan::RoundCount(long double x, UnitCode u) {
  const long double r = x >= 0 ? x + 0.5L : x - 0.5L;
  // Written so that NaN fails too; the cast then truncates toward zero.
  if (!(r > std::numeric_limits<int32_t>::min() - 1.0L && r < std::numeric_limits<int32_t>::max() + 1.0L))
    UnitError(u);
  return static_cast<int32_t>(static_cast<int64_t>(r));
}

int32_t qvUnitSpan::ConvertReally(UnitCode target, UnitCode source, int32_t v) {
  const uint32_t to = target & 0xF, from = source & 0xF;
  if (to > 3) UnitError(target);
  if (from > 3) UnitError(source);
  // Whole-number arithmetic keeps the ratios exact (635,000 centimetre counts are 72,000
  // inch counts to the last digit): |v| * 1,000,000 stays below 2^51.
  const int64_t product = int64_t{v} * kFamilyPerInch[to], divisor = kFamilyPerInch[from];
  int64_t q = product / divisor;
  const int64_t rest = product % divisor;
  // The remainder has the sign of product, so its size is tested and q moves away from zero. From
  // family 1 to 3, 5 counts make 360000 over 635000, more than half, and give 1; 4 counts give 0.
  if (2 * (rest < 0 ? -rest : rest) >= divisor) q += product < 0 ? -1 : 1;
  return Fit(q, target);
}

double qvUnitSpan::UnitsPerInch(UnitCode u) { return Row(u).perInch; }

int32_t qvUnitSpan::UnitToValue(double amount, UnitCode u) {
  return RoundCount(static_cast<long double>(amount) * Row(u).perMeasure, u);
}

double qvUnitSpan::ValueToUnit(int32_t v, UnitCode u) { return v * (1.0 / Row(u).perMeasure); }

void qvUnitSpan::DefaultUnits(UnitCode u) {
  // The lock keeps the stored default and the shared zero's unit in step when two threads set
  // them.
  qvAcquireDefaultMutex lock;
  defaultUnit_.store(u, std::memory_order_relaxed);
  const_cast<qvUnitSpan&>(Zero()).unit_ = u;
}

const qvUnitSpan& qvUnitSpan::Zero() {
  static qvUnitSpan zero(DefaultUnits(), 0);
  return zero;
}

qvUnitSpan& qvUnitSpan::Abs() {
  // The lowest 32-bit count has no positive partner; negating in 64 bits lets Fit report it
  // instead of overflowing.
  if (value_ < 0) value_ = Fit(-int64_t{value_}, unit_);
  return *this;
}

// Moves the value down to a multiple of step, measured in step's unit, then converts it back. With
// a step of 5, 7 becomes 5 and -7 becomes -10. A zero step, or a value already on the grid,
// changes nothing.
qvUnitSpan& qvUnitSpan::Grid(const qvUnitSpan& step) {
  const int64_t v = ConvertUnit(step.unit_, unit_, value_), s = step.value_;
  if (s != 0 && v % s != 0) {
    const int64_t floored = s * static_cast<int64_t>(std::floor(static_cast<double>(v) / static_cast<double>(s)));
    value_ = ConvertUnit(unit_, step.unit_, Fit(floored, step.unit_));
  }
  return *this;
}

// Goes to the nearest multiple, halves away from zero, and ignores the sign of step: for 10, 15
// becomes 20 and -14 becomes -10.
qvUnitSpan& qvUnitSpan::Round(const qvUnitSpan& step) {
  const int64_t v = ConvertUnit(step.unit_, unit_, value_), s = step.value_ < 0 ? -int64_t{step.value_} : step.value_;
  if (s != 0 && v % s != 0) {
    int64_t q = v / s;
    if (std::fabs(static_cast<double>(v) / static_cast<double>(s) - static_cast<double>(q)) >= 0.5) q += v < 0 ? -1 : 1;
    value_ = ConvertUnit(unit_, step.unit_, Fit(q * s, step.unit_));
  }
  return *this;
}

qvUnitSpan& qvUnitSpan::operator+=(const qvUnitSpan& o) {
  value_ = Fit(int64_t{value_} + Other(o), unit_);
  return *this;
}

qvUnitSpan& qvUnitSpan::operator-=(const qvUnitSpan& o) {
  value_ = Fit(int64_t{value_} - Other(o), unit_);
  return *this;
}

qvUnitSpan qvUnitSpan::operator-() const { return qvUnitSpan(unit_, Fit(-int64_t{value_}, unit_)); }

qvUnitSpan& qvUnitSpan::operator*=(int32_t n) {
  value_ = Fit(int64_t{value_} * n, unit_);
  return *this;
}

qvUnitSpan& qvUnitSpan::operator/=(int32_t n) {
  // Division truncates toward zero, -7 by 2 giving -3, and a divisor of 0 gives 0. Only the lowest
  // count divided by -1 can fail in Fit.
  value_ = n == 0 ? 0 : Fit(int64_t{value_} / n, unit_);
  return *this;
}

qvUnitSpan& qvUnitSpan::operator*=(double f) {
  value_ = RoundCount(static_cast<long double>(value_) * f, unit_);
  return *this;
}

double qvUnitSpan::operator/(const qvUnitSpan& o) const {
  const int32_t d = Other(o);
  return d == 0 ? 0.0 : static_cast<double>(value_) / d;
}
