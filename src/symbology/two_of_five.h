// The 2 of 5 family's digit patterns and the Mod 10 check with weights 3 and 1 from the
// right, which EAN and UPC use too.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace symbology {

// Digit pattern: five elements, two of them wide (a 1), bit 4 the first element.
inline constexpr std::array<uint8_t, 10> kTwoOfFivePatterns = {
    0b00110, 0b10001, 0b01001, 0b11000, 0b00101, 0b10100, 0b01100, 0b00011, 0b10010, 0b01010,
};

// The check digit (0 to 9) of the digits: the rightmost weighted 3, the next 1, and so on,
// the check the amount that makes the sum a multiple of 10. Characters other than digits
// count as 0.
int Mod10Weighted31(std::string_view digits);

}  // namespace symbology
