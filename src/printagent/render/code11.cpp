// Code 11: digits and the dash, five elements a character (bar space bar space bar), a
// narrow space after each, one or two Mod 11 check characters (C, then K).
#include <array>
#include <cstdint>
#include <vector>

#include "printagent/render/barcode_generators.h"

namespace {

constexpr int kDash = 10;
constexpr std::size_t kCode11MaxChars = 253;
// Wide elements, bit 4 the first bar: 0-9, dash, and start/stop (index 11).
constexpr std::array<uint8_t, 12> kCode11Patterns = {
    0b00001, 0b10001, 0b01001, 0b11000, 0b00101, 0b10100, 0b01100, 0b00011, 0b10010, 0b10000, 0b00100, 0b00110,
};
constexpr std::size_t kCode11StartStop = 11;

// Sum of value x weight from the rightmost character, the weights running 1 to maxWeight
// and starting over, modulo 11.
int WeightedMod11(const std::vector<int>& values, int maxWeight) {
  int sum = 0, weight = 1;
  for (auto it = values.rbegin(); it != values.rend(); ++it) {
    sum += *it * weight;
    weight = weight == maxWeight ? 1 : weight + 1;
  }
  return sum % 11;
}

}  // namespace

int BuildCode11(const BarcodeBuild& b) {
  std::vector<int> values;
  for (char c : b.value) {
    if (values.size() >= kCode11MaxChars) break;
    if (c >= '0' && c <= '9')
      values.push_back(c - '0');
    else if (c == '-')
      values.push_back(kDash);
  }
  if (b.checkMode != 0) {
    const int c = WeightedMod11(values, 10);
    values.push_back(c);
    SetBarcodeCheckChar(static_cast<uint8_t>(c == kDash ? '-' : '0' + c));
    if (b.checkMode == 2) values.push_back(WeightedMod11(values, 9));
  }

  BarRunner run(b);
  auto character = [&](std::size_t index) { run.WidePattern(kCode11Patterns[index], 5); };
  character(kCode11StartStop);
  run.Space(b.spaces[0]);
  for (int v : values) {
    character(static_cast<std::size_t>(v));
    run.Space(b.spaces[0]);
  }
  character(kCode11StartStop);
  return run.Width();
}
