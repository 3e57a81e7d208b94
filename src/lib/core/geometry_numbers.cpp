// The numeric helpers of the geometry values.
#include <cmath>
#include <limits>

#include "lib/core/qvgeometry.h"

int32_t QvRound(double x) {
  if (std::isnan(x)) return 0;
  // Halves go away from zero: 2.5 gives 3 and -2.5 gives -3.
  const double r = std::trunc(x >= 0 ? x + 0.5 : x - 0.5);
  // Clamped before the cast, since converting an out-of-range double to an integer is undefined.
  if (r <= std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  if (r >= std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  return static_cast<int32_t>(r);
}

// Cuts toward zero: -1.278 with 2 digits becomes -127.8, then -127, then about -1.27.
double QvTruncate(double x, unsigned digits) {
  for (unsigned i = 0; i < digits; ++i) x *= 10;
  x = x > 0 ? std::floor(x) : std::ceil(x);
  for (unsigned i = 0; i < digits; ++i) x *= 0.1;
  return x;
}

qvString QvDoubleToString(double x, unsigned digits, int round) {
  qvString s;
  s.Number(round ? x : QvTruncate(x, digits), digits, 1);
  return s;
}
