// Where the bars and the human-readable text of a varying-width barcode go, by its text
// code, and where a postal bar stands. Lengths are barcode units (1/72,000 in); y grows
// downwards from 0 at the top of the symbol, x to the right from its first element.
//
// Text codes (stored in archives): 0 no text, 1 text at the origin (no room made), 16 to
// 19 text centred below the bars, 32 to 35 text centred above them:
//
//   code  ordinary bar   bar at the text   total height     text top
//   16    0 .. H+TH      0 .. H            H+TH             H
//   17    0 .. H+TH/2    0 .. H            H+TH             H
//   18    0 .. H         0 .. H            H+TH             H
//   19    0 .. H         0 .. H            H+TH+TH/2        H+TH/2
//   32    0 .. H+TG      TG .. H+TG        H+TG             0
//   33    TH/2 .. H+TG   TG .. H+TG        H+TG             0
//   34    TG .. H+TG     TG .. H+TG        H+TG             0
//   35    TH+TH/2 .. H+TH+TH/2 (every bar)  H+TH+TH/2        0
//
// H is the bar height, TH and TW the text's height and width, TG = TH + the narrow space.
// Any other code centres the text at the top and changes no bar.
#pragma once

#include <cstdint>

namespace qvbc {

struct BarLayout {
  int32_t top = 0, bottom = 0;              // an ordinary bar
  int32_t textBarTop = 0, textBarBottom = 0;  // a bar that meets the text
  int32_t height = 0;                       // the symbol with its text
  int32_t textLeft = 0, textRight = 0, textTop = 0;

  // A bar at x of width w meets the text unless it lies wholly left or right of it; a bar
  // touching the text's edge meets it.
  bool MeetsText(int32_t x, int32_t w) const { return !(x > textRight || x + w < textLeft); }
};

// The layout for bar height h, the text's width and height, the symbol width (the text is
// centred on it) and the narrow space.
BarLayout LayoutBars(int textCode, int32_t barHeight, int32_t textWidth, int32_t textHeight, int32_t symbolWidth,
                     int32_t narrowSpace);

// The top of a postal bar of height barHeight standing on the baseline of the tallest bar.
inline int32_t PostalBarTop(int32_t tallest, int32_t barHeight) { return tallest - barHeight; }

}  // namespace qvbc
