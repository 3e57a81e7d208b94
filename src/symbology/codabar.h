// Codabar: seven elements a character (bar space bar space bar space bar), values 0 to 9
// the digits, then - $ : / . + and the start/stop characters A, B, C and D.
#pragma once

#include <array>
#include <cstdint>

namespace symbology {

enum CodabarValue : uint8_t {
  kCodabarMinus = 10,
  kCodabarDollar,
  kCodabarColon,
  kCodabarSlash,
  kCodabarPoint,
  kCodabarPlus,
  kCodabarA,
  kCodabarB,
  kCodabarC,
  kCodabarD,
};

// Wide elements, bit 6 the first bar down to bit 0 the last bar: 0-9 - $ : / . + A B C D.
inline constexpr std::array<uint8_t, 20> kCodabarPatterns = {
    0b0000011, 0b0000110, 0b0001001, 0b1100000, 0b0010010, 0b1000010, 0b0100001,
    0b0100100, 0b0110000, 0b1001000, 0b0001100, 0b0011000, 0b1000101, 0b1010001,
    0b1010100, 0b0010101, 0b0011010, 0b0101001, 0b0001011, 0b0001110,
};

}  // namespace symbology
