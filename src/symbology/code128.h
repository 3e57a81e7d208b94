// Code 128: the module counts of its 107 symbol characters and the Mod 103 check.
//
// Symbol character: bar, space, bar, space, bar, space, 11 modules in all; the stop
// (value 106) is followed by a final bar of two modules.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

namespace symbology {

// Module counts of the 107 symbol characters (bar space bar space bar space).
inline constexpr std::array<std::string_view, 107> kCode128Patterns = {
    "212222", "222122", "222221", "121223", "121322", "131222", "122213", "122312", "132212", "221213",
    "221312", "231212", "112232", "122132", "122231", "113222", "123122", "123221", "223211", "221132",
    "221231", "213212", "223112", "312131", "311222", "321122", "321221", "312212", "322112", "322211",
    "212123", "212321", "232121", "111323", "131123", "131321", "112313", "132113", "132311", "211313",
    "231113", "231311", "112133", "112331", "132131", "113123", "113321", "133121", "313121", "211331",
    "231131", "213113", "213311", "213131", "311123", "311321", "331121", "312113", "312311", "332111",
    "314111", "221411", "431111", "111224", "111422", "121124", "121421", "141122", "141221", "112214",
    "112412", "122114", "122411", "142112", "142211", "241211", "221114", "413111", "241112", "134111",
    "111242", "121142", "121241", "114212", "124112", "124211", "411212", "421112", "421211", "212141",
    "214121", "412121", "111143", "111341", "131141", "114113", "114311", "411113", "411311", "113141",
    "114131", "311141", "411131", "211412", "211214", "211232", "233111",
};

inline constexpr uint8_t kCode128Stop = 106;

// Subsets A and B: A holds the ASCII controls and 32 to 95, B holds 32 to 127; a
// character's value in each (A: c + 64 below 32, else c - 32; B: c - 32). The other
// subset's characters are reached through SHIFT (98, the next character only) or CODE A
// (101, in subset B) and CODE B (100, in subset A).
inline constexpr uint8_t kCode128Shift = 98, kCode128CodeB = 100, kCode128CodeA = 101;
constexpr bool Code128InA(unsigned c) { return c < 96; }
constexpr bool Code128InB(unsigned c) { return c >= 32 && c < 128; }
constexpr uint8_t Code128ValueA(unsigned c) { return static_cast<uint8_t>(c < 32 ? c + 64 : c - 32); }
constexpr uint8_t Code128ValueB(unsigned c) { return static_cast<uint8_t>(c - 32); }

// The check character of the symbol characters from the start on (the start first):
// the start's value plus each later character's value times its place (the character
// after the start has place 1), modulo 103. An empty list gives 0.
uint8_t Code128Check(std::span<const uint8_t> values);

}  // namespace symbology
