// EAN and UPC: the module counts of the digit sets, the left-half parity of EAN-13 by its
// first digit, and the check digits.
//
// Character sets, from the module counts of set A (space, bar, space, bar):
//   set A (left, odd parity)   the counts as space, bar, space, bar
//   set B (left, even parity)  the counts from the last to the first, as space, bar, space, bar
//   set C (right)              the counts as bar, space, bar, space
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace symbology {

inline constexpr std::array<std::array<uint8_t, 4>, 10> kUpcEanSetA = {{
    {3, 2, 1, 1}, {2, 2, 2, 1}, {2, 1, 2, 2}, {1, 4, 1, 1}, {1, 1, 3, 2},
    {1, 2, 3, 1}, {1, 1, 1, 4}, {1, 3, 1, 2}, {1, 2, 1, 3}, {3, 1, 1, 2},
}};

// Left-half parity of EAN-13 by its first digit; 1 is set B, bit 5 the first of the six
// left-half digits.
inline constexpr std::array<uint8_t, 10> kEan13Parity = {0b000000, 0b001011, 0b001101, 0b001110, 0b010011,
                                                         0b011001, 0b011100, 0b010101, 0b010110, 0b011010};

// The check digits over the first 12, 7 or 11 characters of digits (missing ones count as
// 0, later ones are not looked at): Mod 10 with weights 3 and 1 from the right.
int Ean13Check(std::string_view digits);
int Ean8Check(std::string_view digits);
int UpcACheck(std::string_view digits);

}  // namespace symbology
