/*
 * Reduces the Mod 43 sum after each value, so it stays small.
 */
#include "symbology/code39.h"

namespace symbology {

uint8_t Mod43Check(std::span<const uint8_t> values) {
  int sum = 0;
  for (uint8_t v : values) sum = (sum + v) % 43;
  return static_cast<uint8_t>(sum);
}

}  // namespace symbology
