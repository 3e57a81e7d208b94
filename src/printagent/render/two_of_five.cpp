// The 2 of 5 family: Industrial (bars only carry data), Interleaved (digit pairs, the
// first on the bars and the second on the spaces) and Matrix (three bars and two spaces
// a digit). Only digits count; an optional Mod 10 check digit weights the rightmost
// digit 3.
//
// Digit pattern: five elements, two of them wide, bit 4 the first element.
#include <array>
#include <cstdint>
#include <string>

#include "printagent/render/barcode_generators.h"
#include "symbology/two_of_five.h"

namespace {

using symbology::kTwoOfFivePatterns;
constexpr std::size_t kMaxDigits = 108;

bool Wide(int digit, int element) { return ((kTwoOfFivePatterns[static_cast<std::size_t>(digit)] >> (4 - element)) & 1) != 0; }

}  // namespace

int BuildTwoOfFive(const BarcodeBuild& b) {
  std::string digits;
  for (char c : b.value)
    if (c >= '0' && c <= '9' && digits.size() < kMaxDigits) digits.push_back(c);
  if (b.checkMode != 0) {
    const char check = static_cast<char>('0' + symbology::Mod10Weighted31(digits));
    digits.push_back(check);
    SetBarcodeCheckChar(static_cast<uint8_t>(check));
  }

  const int nb = b.bars[0], wb = b.bars[1], ns = b.spaces[0], ws = b.spaces[1];
  BarRunner run(b);
  switch (b.type) {
    case kBarIndustrial2of5:
      run.Bar(wb), run.Space(ns), run.Bar(wb), run.Space(ns), run.Bar(nb), run.Space(ns);
      for (char c : digits)
        for (int e = 0; e < 5; ++e) run.Bar(Wide(c - '0', e) ? wb : nb), run.Space(ns);
      run.Bar(wb), run.Space(ns), run.Bar(nb), run.Space(ns), run.Bar(wb);
      break;
    case kBarInterleaved2of5:
      if (digits.size() % 2 != 0) digits.insert(digits.begin(), '0');
      run.Bar(nb), run.Space(ns), run.Bar(nb), run.Space(ns);
      for (std::size_t i = 0; i + 1 < digits.size(); i += 2) {
        for (int e = 0; e < 5; ++e) {
          run.Bar(Wide(digits[i] - '0', e) ? wb : nb);
          run.Space(Wide(digits[i + 1] - '0', e) ? ws : ns);
        }
      }
      run.Bar(wb), run.Space(ns), run.Bar(nb);
      break;
    default:  // Matrix
      run.Bar(wb), run.Space(ns), run.Bar(nb), run.Space(ns), run.Bar(nb), run.Space(ns);
      for (char c : digits) {
        run.WidePattern(kTwoOfFivePatterns[static_cast<std::size_t>(c - '0')], 5);
        run.Space(ns);
      }
      run.Bar(wb), run.Space(ns), run.Bar(nb), run.Space(ns), run.Bar(nb);
      break;
  }
  return run.Width();
}
