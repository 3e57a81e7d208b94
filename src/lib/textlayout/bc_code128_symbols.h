// The Code 128 barcodes' symbology: which characters a set can encode, the symbol values
// a validated text draws (start, data, check and stop), the UCC-128 serial shipping
// container code's check digit and human-readable text.
//
// Sets A and B encode the ASCII characters (0 to 127): set A holds the controls and 32 to
// 95 (c + 64 below 32, else c - 32), set B 32 to 127 (c - 32), and a character of the
// other set is reached through SHIFT or a code change, so every character reads back as
// itself; set C encodes digit pairs. A character without a place (above 127 in sets A and
// B, a non-digit in set C) is refused by validation, so no value past the table is drawn.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "lib/textlayout/bc_elements.h"

namespace qvbc {

enum class Code128Set { A, B, C };

bool Code128ValidChar(Code128Set set, char16_t c);

// The symbol values of a validated text: start, data (with SHIFT, 98, before a lone
// character of the other of sets A and B, CODE B, 100, or CODE A, 101, before a run of
// them), check value, stop 106. In set C a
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
