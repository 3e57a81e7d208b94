/*
 * Sums from the right; a character that is no digit adds nothing but still uses up a weight.
 */
#include "symbology/two_of_five.h"

namespace symbology {

int Mod10Weighted31(std::string_view digits) {
  int sum = 0, weight = 3;
  for (auto it = digits.rbegin(); it != digits.rend(); ++it, weight = 4 - weight)
    if (*it >= '0' && *it <= '9') sum = (sum + (*it - '0') * weight) % 10;
  return (10 - sum) % 10;
}

}  // namespace symbology
