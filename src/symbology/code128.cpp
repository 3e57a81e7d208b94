/*
 * Folds the weighted sum modulo 103 at every step, so even a long list cannot overflow it.
 */
#include "symbology/code128.h"

namespace symbology {

uint8_t Code128Check(std::span<const uint8_t> values) {
  if (values.empty()) return 0;
  int sum = values[0] % 103;
  for (std::size_t k = 1; k < values.size(); ++k) sum = static_cast<int>((sum + values[k] % 103 * (k % 103)) % 103);
  return static_cast<uint8_t>(sum);
}

}  // namespace symbology
