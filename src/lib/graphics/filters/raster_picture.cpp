/*
 * Converts decoder rows of several pixel layouts into one 24-bit bitmap. Begin sizes the raster
 * and keeps the picture's description, which Row and Pixel then use to read each row. Begin has to
 * come before the rows, which are stored in order of arrival, and the count of them is what
 * Complete compares with the height.
 */
#include "lib/graphics/filters/raster_picture.h"

#include <algorithm>

int FilterRasterSink::Begin(const ImagePicture& picture) {
  picture_ = picture;
  raster_.width = picture.width;
  raster_.height = picture.height;
  raster_.resolution = picture.resolution;
  // Rounds the row up to a multiple of 4 bytes: width 5 needs 15 bytes and gets 16.
  raster_.stride = (3 * static_cast<std::size_t>(picture.width) + 3) / 4 * 4;
  raster_.bits.assign(raster_.stride * static_cast<std::size_t>(picture.height), 0xFF);
  begun_ = true;
  return 1;
}

void FilterRasterSink::Pixel(const uint8_t* row, std::size_t x, uint8_t* rgb) const {
  const int bits = picture_.bitsPerPixel;
  switch (picture_.kind) {
    case kImageRGB:
      for (int c = 0; c < 3; ++c) rgb[c] = static_cast<uint8_t>(255 - row[3 * x + c]);
      return;
    case kImageBilevel: {
      // The leftmost pixel is the high bit, and a set bit is black.
      const uint8_t v = ((row[x / 8] >> (7 - x % 8)) & 1) ? 0 : 255;
      rgb[0] = rgb[1] = rgb[2] = v;
      return;
    }
    case kImagePalette: {
      // Values are stored complemented: 2^bits - 1 - index.
      const unsigned most = (1u << bits) - 1;
      const std::size_t bit = x * static_cast<std::size_t>(bits);
      // With 4 bits, pixel 3 starts at bit 12, the low half of byte 1; a stored 12 there means
      // index 15 - 12 = 3.
      const unsigned stored = bits == 8 ? row[x] : (row[bit / 8] >> (8 - bits - bit % 8)) & most;
      const std::size_t entries = picture_.colourMap.size() / 3;
      if (entries == 0) {
        rgb[0] = rgb[1] = rgb[2] = 0;
        return;
      }
      // An index past the colour map takes its last entry, so the lookup stays in range.
      const std::size_t index = std::min<std::size_t>(most - stored, entries - 1);
      for (int c = 0; c < 3; ++c) rgb[c] = picture_.colourMap[3 * index + c];
      return;
    }
    default: {
      // Grey: bits a sample (16: the high byte), complemented unless the invert word is 1.
      unsigned v = 0;
      if (bits == 16) {
        v = row[2 * x];
      } else if (bits == 8) {
        v = row[x];
      } else {
        const unsigned most = (1u << bits) - 1;
        const std::size_t bit = x * static_cast<std::size_t>(bits);
        // Scales to 0..255: with 2 bits, a stored 2 gives 2 * 255 / 3 = 170, which is complemented
        // to 85 unless invert is 1.
        v = ((row[bit / 8] >> (8 - bits - bit % 8)) & most) * 255 / most;
      }
      const uint8_t level = static_cast<uint8_t>(picture_.invert == 1 ? v : 255 - v);
      rgb[0] = rgb[1] = rgb[2] = level;
    }
  }
}

int FilterRasterSink::Row(std::vector<uint8_t>& row) {
  // Rows before Begin or beyond the height are dropped, as there is no room for them; the decoder
  // is still told 1.
  if (!begun_ || rows_ >= raster_.height) return 1;
  uint8_t* out = raster_.bits.data() + static_cast<std::size_t>(rows_) * raster_.stride;
  const std::size_t w = static_cast<std::size_t>(raster_.width);
  const uint8_t* in = row.data();
  if (picture_.kind == kImageRGB) {
    // The common case in one pass: complemented red, green, blue to blue, green, red.
    for (std::size_t x = 0; x < w; ++x, in += 3, out += 3) {
      out[0] = static_cast<uint8_t>(255 - in[2]);
      out[1] = static_cast<uint8_t>(255 - in[1]);
      out[2] = static_cast<uint8_t>(255 - in[0]);
    }
  } else {
    uint8_t rgb[3];
    for (std::size_t x = 0; x < w; ++x, out += 3) {
      Pixel(in, x, rgb);
      // Pixel gives red first, while the bitmap stores blue first.
      out[0] = rgb[2];
      out[1] = rgb[1];
      out[2] = rgb[0];
    }
  }
  ++rows_;
  return 1;
}
