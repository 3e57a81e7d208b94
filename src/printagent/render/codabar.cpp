// Codabar: seven elements a character (bar space bar space bar space bar), a narrow space
// between characters, start and stop characters A to D, no check character.
#include <array>
#include <cctype>
#include <cstdint>
#include <vector>

#include "printagent/render/barcode_generators.h"

namespace {

enum : uint8_t { kMinus = 10, kDollar, kColon, kSlash, kPoint, kPlus, kA, kB, kC, kD };
constexpr std::size_t kCodabarMaxSymbolChars = 108;

// Wide elements, bit 6 the first bar down to bit 0 the last bar: 0-9 - $ : / . + A B C D.
constexpr std::array<uint8_t, 20> kCodabarPatterns = {
    0b0000011, 0b0000110, 0b0001001, 0b1100000, 0b0010010, 0b1000010, 0b0100001,
    0b0100100, 0b0110000, 0b1001000, 0b0001100, 0b0011000, 0b1000101, 0b1010001,
    0b1010100, 0b0010101, 0b0011010, 0b0101001, 0b0001011, 0b0001110,
};

uint8_t CodabarValue(char c) {
  if (c >= '0' && c <= '9') return static_cast<uint8_t>(c - '0');
  switch (std::tolower(static_cast<unsigned char>(c))) {
    case '-': return kMinus;
    case '$': return kDollar;
    case ':': return kColon;
    case '/': return kSlash;
    case '.': return kPoint;
    case '+': return kPlus;
    case 'a': case 't': return kA;
    case 'b': case 'n': return kB;
    case 'c': case '*': return kC;
    case 'd': case 'e': return kD;
    default: return 0;
  }
}

bool IsStartStop(uint8_t v) { return v >= kA; }

}  // namespace

int BuildCodabar(const BarcodeBuild& b) {
  std::vector<uint8_t> symbols;
  symbols.reserve(kCodabarMaxSymbolChars + 1);
  // A value that opens with a start character under any of its names (a-d, t, n, *, e)
  // keeps it; any other gets start A.
  if (b.value.empty() || !IsStartStop(CodabarValue(b.value.front()))) symbols.push_back(kA);
  for (char c : b.value) {
    if (symbols.size() >= kCodabarMaxSymbolChars) break;
    symbols.push_back(CodabarValue(c));
  }
  if (!IsStartStop(symbols.back())) symbols.push_back(kB);

  BarRunner run(b);
  for (std::size_t i = 0; i < symbols.size(); ++i) {
    run.WidePattern(kCodabarPatterns[symbols[i]], 7);
    if (i + 1 < symbols.size()) run.Space(b.spaces[0]);
  }
  return run.Width();
}
