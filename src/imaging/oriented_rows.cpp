/*
 * Builds each shown row by looking up, for every shown pixel, the stored pixel that lands there,
 * so the whole picture must be in memory before the first row goes out.
 */
#include "imaging/oriented_rows.h"

#include <algorithm>
#include <cstring>

void ImageSendOriented(const std::vector<uint8_t>& pixels, std::size_t w, std::size_t h, std::size_t stored, int bits,
                       int orientation, std::size_t out, ImageRowSink& sink) {
  const bool swap = orientation >= 5;
  const std::size_t ow = swap ? h : w, oh = swap ? w : h;
  const std::size_t bytes = bits >= 8 ? static_cast<std::size_t>(bits / 8) : 0;
  const unsigned mask = (1u << (bits < 8 ? bits : 0)) - 1;
  std::vector<uint8_t> row(out);
  for (std::size_t y = 0; y < oh; ++y) {
    std::fill(row.begin(), row.end(), uint8_t{0});  // bilevel rows end in 0 bits
    for (std::size_t x = 0; x < ow; ++x) {
      // The stored pixel shown at (x, y).
      std::size_t sx = x, sy = y;
      // With w = 3 and h = 2, orientation 6 shows 2 x 3 pixels, and (0, 0) comes from stored (0,
      // 1), the bottom left.
      switch (orientation) {
        case 2: sx = w - 1 - x; break;
        case 3: sx = w - 1 - x, sy = h - 1 - y; break;
        case 4: sy = h - 1 - y; break;
        case 5: sx = y, sy = x; break;
        case 6: sx = y, sy = h - 1 - x; break;
        case 7: sx = w - 1 - y, sy = h - 1 - x; break;
        case 8: sx = w - 1 - y, sy = x; break;
        default: break;
      }
      const uint8_t* from = &pixels[sy * stored];
      if (bytes) {
        std::memcpy(&row[x * bytes], &from[sx * bytes], bytes);
        continue;
      }
      const std::size_t at = sx * static_cast<std::size_t>(bits), to = x * static_cast<std::size_t>(bits);
      // With 2-bit pixels, sx = 5 gives at = 10, so byte 1 is shifted right by 4.
      const unsigned v = from[at / 8] >> (8 - bits - static_cast<int>(at % 8)) & mask;
      row[to / 8] = static_cast<uint8_t>(row[to / 8] | v << (8 - bits - static_cast<int>(to % 8)));
    }
    sink.Row(row);
    // The sink can change the buffer's size, and the next row needs out bytes again.
    if (row.size() < out) row.resize(out);
  }
}

