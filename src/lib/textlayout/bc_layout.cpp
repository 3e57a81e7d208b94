/*
 * Starts from a layout without text, centres the text horizontally, then lets a row chosen by the
 * text code replace the vertical values.
 */
#include "lib/textlayout/bc_layout.h"

namespace qvbc {

// With code 17, h 72,000 and th 10,000, ordinary bars end at 77,000, bars at the text at 72,000,
// and the height is 82,000.
BarLayout LayoutBars(int textCode, int32_t h, int32_t tw, int32_t th, int32_t w, int32_t g) {
  BarLayout l;
  l.bottom = l.textBarBottom = l.height = h;
  if (textCode == 0 || textCode == 1) return l;
  const int32_t half = th / 2, tg = th + g;
  // Text wider than the symbol gives a negative left edge: w 100 and tw 140 give -20 to 120.
  l.textLeft = (w - tw) / 2;
  l.textRight = l.textLeft + tw;
  struct Row {
    int32_t top, bottom, textBarTop, textBarBottom, height, textTop;
  };
  Row r{};
  switch (textCode) {
    case 16: r = {0, h + th, 0, h, h + th, h}; break;
    case 17: r = {0, h + half, 0, h, h + th, h}; break;
    case 18: r = {0, h, 0, h, h + th, h}; break;
    case 19: r = {0, h, 0, h, h + th + half, h + half}; break;
    case 32: r = {0, h + tg, tg, h + tg, h + tg, 0}; break;
    case 33: r = {half, h + tg, tg, h + tg, h + tg, 0}; break;
    case 34: r = {tg, h + tg, tg, h + tg, h + tg, 0}; break;
    case 35: r = {th + half, h + th + half, th + half, h + th + half, h + th + half, 0}; break;
    default: return l;
  }
  l.top = r.top, l.bottom = r.bottom, l.textBarTop = r.textBarTop, l.textBarBottom = r.textBarBottom;
  l.height = r.height, l.textTop = r.textTop;
  return l;
}

}  // namespace qvbc
