// Pictures turned upright by the orientation a camera or scanner records (EXIF's tag
// 0x0112, TIFF's Orientation tag 274, numbered alike): 1 rows from the top, each from the
// left; 2 mirrored; 3 turned half round; 4 upside down; 5 mirrored across the diagonal
// from the top left; 6 turned a quarter clockwise to show it; 7 mirrored across the other
// diagonal; 8 turned a quarter anticlockwise. From 5 on the picture shown is as wide as the
// stored one is high.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "imaging/row_sink.h"

// A picture of w x h pixels of bits each (1, 2 or 4 to a byte from the most significant
// bit, else whole bytes), its rows of stored bytes one after the other, handed to the sink
// as orientation (2 to 8) turns it upright: rows of out bytes (bits after the last pixel 0).
void ImageSendOriented(const std::vector<uint8_t>& pixels, std::size_t w, std::size_t h, std::size_t stored, int bits,
                       int orientation, std::size_t out, ImageRowSink& sink);
