// Code 39: its alphabet, the wide elements of each character and the Mod 43 check.
//
// Symbol character: nine elements, bar space bar space bar space bar space bar, three of
// them wide; characters are separated by the inter-character gap. The alphabet order
// gives each character its value; value 43 is the start and stop character (*).
#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace symbology {

inline constexpr char kCode39Alphabet[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ-. $/+%*";
inline constexpr uint8_t kCode39StartStop = 43;

// Wide elements of each character, bit 8 the first element (a bar) down to bit 0 the last.
inline constexpr std::array<uint16_t, 44> kCode39Patterns = {
    0b000110100, 0b100100001, 0b001100001, 0b101100000, 0b000110001, 0b100110000, 0b001110000, 0b000100101,
    0b100100100, 0b001100100, 0b100001001, 0b001001001, 0b101001000, 0b000011001, 0b100011000, 0b001011000,
    0b000001101, 0b100001100, 0b001001100, 0b000011100, 0b100000011, 0b001000011, 0b101000010, 0b000010011,
    0b100010010, 0b001010010, 0b000000111, 0b100000110, 0b001000110, 0b000010110, 0b110000001, 0b011000001,
    0b111000000, 0b010010001, 0b110010000, 0b011010000, 0b010000101, 0b110000100, 0b011000100, 0b010101000,
    0b010100010, 0b010001010, 0b000101010, 0b010010100,
};

// The Mod 43 check value of the character values: their sum modulo 43.
uint8_t Mod43Check(std::span<const uint8_t> values);

}  // namespace symbology
