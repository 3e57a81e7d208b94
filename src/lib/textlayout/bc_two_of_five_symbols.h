// The 2 of 5 barcodes' symbology: digits only, the Mod 10 check digit (weight 3 on the
// rightmost digit), Interleaved's even digit count, and the element sequences of
// Industrial, Interleaved and Matrix 2 of 5 (index 0 narrow, 1 wide).
#pragma once

#include <string>
#include <string_view>

#include "lib/textlayout/bc_elements.h"

namespace qvbc {

enum class TwoOfFiveKind { kIndustrial, kInterleaved, kMatrix };

bool TwoOfFiveValidChar(char16_t c);
std::u16string TwoOfFiveCheck(std::u16string_view digits);

// The validated text: the digits of data, Interleaved's with one "0" in front when the
// count with the check digit is odd (leading zeros stay: they are part of the number),
// then the check digit when asked for.
std::u16string TwoOfFiveValid(TwoOfFiveKind kind, std::u16string_view data, bool checksum);

// The elements of a validated text: start, the digits, stop. Matrix's start and stop
// bars are wide bars (index 1).
Elements TwoOfFiveElements(TwoOfFiveKind kind, std::u16string_view valid);

}  // namespace qvbc
