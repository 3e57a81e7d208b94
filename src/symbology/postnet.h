// POSTNET: the tall bars of each digit and the check digit.
#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace symbology {

// Tall bars of each digit (five bars, two tall), bit 4 the first bar.
inline constexpr std::array<uint8_t, 10> kPostnetPatterns = {0b11000, 0b00011, 0b00101, 0b00110, 0b01001,
                                                             0b01010, 0b01100, 0b10001, 0b10010, 0b10100};

// The check digit of the digit values (0 to 9 each): what makes their sum a multiple of 10.
int PostnetCheck(std::span<const int> digits);

}  // namespace symbology
