// Codabar: seven elements a character (bar space bar space bar space bar), a narrow space
// between characters, start and stop characters A to D, no check character.
#include <array>
#include <cctype>
#include <cstdint>
#include <vector>

#include "printagent/render/barcode_generators.h"
#include "symbology/codabar.h"

namespace {

enum : uint8_t {
  kMinus = symbology::kCodabarMinus,
  kDollar = symbology::kCodabarDollar,
  kColon = symbology::kCodabarColon,
  kSlash = symbology::kCodabarSlash,
  kPoint = symbology::kCodabarPoint,
  kPlus = symbology::kCodabarPlus,
  kA = symbology::kCodabarA,
  kB = symbology::kCodabarB,
  kC = symbology::kCodabarC,
  kD = symbology::kCodabarD,
};
constexpr std::size_t kCodabarMaxSymbolChars = 108;
using symbology::kCodabarPatterns;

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
