/*
 * Turns bit patterns into alternating bars and spaces, and converts digits and inches to numbers.
 */
#include "lib/textlayout/bc_elements.h"

#include <cmath>

namespace qvbc {

// Pattern 6 with 5 elements (00110) gives narrow bar, narrow space, wide bar, wide space, narrow
// bar.
void AddWidePattern(Elements& out, unsigned pattern, int elements) {
  for (int e = 0; e < elements; ++e)
    out.push_back({e % 2 == 0 ? Element::kBar : Element::kSpace, static_cast<uint8_t>((pattern >> (elements - 1 - e)) & 1)});
}

bool IsDigit16(char16_t c) { return c >= u'0' && c <= u'9'; }

unsigned DigitValue(char16_t c) { return IsDigit16(c) ? static_cast<unsigned>(c - u'0') : 0; }

// 0.027 in gives 1,944 units.
int32_t InchUnits(double inches) { return static_cast<int32_t>(std::lround(inches * 72000.0)); }

}  // namespace qvbc
