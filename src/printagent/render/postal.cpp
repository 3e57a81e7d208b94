// POSTNET: a tall frame bar, five bars a digit position (two tall, three short), a tall
// frame bar. Heights come from the description's bar words: bar 1 the tall height, bar 2
// the short height (short bars stand on the same bottom line); bar 0 is the width and
// space 0 the space after each bar.
#include <array>
#include <cstdint>

#include "printagent/drivers/driver_services.h"
#include "printagent/render/barcode_generators.h"
#include "symbology/postnet.h"

namespace {

using symbology::kPostnetPatterns;

int Positions(int type) {
  switch (type) {
    case kBarPostnet6: return 6;   // ZIP and check
    case kBarPostnet12: return 12;  // delivery point and check
    default: return 10;            // ZIP+4 and check
  }
}

}  // namespace

int BuildPostnet(const BarcodeBuild& b) {
  const int n = Positions(b.type);
  std::array<int, 12> digits{};
  int filled = 0;
  for (char c : b.value)
    if (c >= '0' && c <= '9' && filled < n) digits[static_cast<std::size_t>(filled++)] = c - '0';
  if (b.checkMode != 0) {
    const int check = symbology::PostnetCheck(std::span<const int>(digits.data(), static_cast<std::size_t>(n - 1)));
    digits[static_cast<std::size_t>(n - 1)] = check;
    SetBarcodeCheckChar(static_cast<uint8_t>('0' + check));
  }

  const int tall = ScaleBarWidth(b.bars[1]);
  const int shortHeight = ScaleBarWidth(b.bars[2]);
  const int bottom = SatAdd(b.y, tall);
  BarRunner run(b);
  auto bar = [&](bool isTall, bool last) {
    if (b.draw) {
      if (isTall)
        DrawBarInGap(run.x(), b.y, bottom, bottom, kGapFullLeft, kGapFullRight, b.bars[0]);
      else
        DrawBarInGap(run.x(), SatAdd(bottom, -int64_t{shortHeight}), bottom, bottom, kGapShortLeft, kGapShortRight, b.bars[0]);
    }
    run.Space(b.bars[0]);
    if (!last) run.Space(b.spaces[0]);
  };
  bar(true, false);
  for (int p = 0; p < n; ++p)
    for (int e = 0; e < 5; ++e) bar(((kPostnetPatterns[static_cast<std::size_t>(digits[static_cast<std::size_t>(p)])] >> (4 - e)) & 1) != 0, false);
  bar(true, true);
  return run.Width();
}
