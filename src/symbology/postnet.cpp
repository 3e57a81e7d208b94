/*
 * Adds digits modulo 10; the last remainder turns 10 into 0.
 */
#include "symbology/postnet.h"

namespace symbology {

int PostnetCheck(std::span<const int> digits) {
  int sum = 0;
  for (int d : digits) sum = (sum + d % 10) % 10;
  return (10 - sum) % 10;
}

}  // namespace symbology
