// The Code 128 barcodes' symbology: which characters a set can encode, the symbol values
// a validated text draws (start, data, check and stop), the UCC-128 serial shipping
// container code's check digit and human-readable text.
//
// Values: set A gives a character below 32 the value c + 64 and 32 to 95 the value c - 32,
// and passes 96 to 106 as the function, shift, code and start/stop values; set B gives 32
// to 126 the value c - 32 and passes any other character up to 31 as its own value; set C
// encodes digit pairs. A character without a value (above 106 in set A, above 126 in set
// B, a non-digit in set C) is refused by validation, so no value past the table is drawn.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "lib/textlayout/bc_elements.h"

namespace qvbc {

enum class Code128Set { A, B, C };

bool Code128ValidChar(Code128Set set, char16_t c);

// The symbol values of a validated text: start, data, check value, stop 106. In set C a
// last digit without a partner is drawn after CODE B (100) as its set B value, so it
// reads back as the digit; the check covers the values drawn. ucc puts FNC1 (102) and the
// application identifier 00 after the start (the serial shipping container code).
std::vector<uint8_t> Code128Values(Code128Set set, std::u16string_view valid, bool ucc = false);

// The elements of the values: three bars and three spaces a value, each element's index
// its module count; the stop is followed by the final bar of two modules.
Elements Code128Elements(const std::vector<uint8_t>& values);

// The serial shipping container code's check digit: Mod 10 with weight 3 on the last
// digit, alternating 1 and 3 leftwards.
std::u16string Ucc128Check(std::u16string_view valid);

// Its human-readable text: "(00) " and the 18 digits grouped 1, 7, 9 and 1.
std::u16string Ucc128Shown(std::u16string_view valid);

}  // namespace qvbc
