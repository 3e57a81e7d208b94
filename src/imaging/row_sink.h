// The row sink: where a decoder hands the picture it reads. A decoder describes the
// picture (Begin), hands each row from the top (Row) and ends (End); faults of the file
// go to Report as message numbers:
//   -127 the file cannot be read as this format at all, -128 a read error, -129 not a
//   valid or printable file, -244 a picture larger than the size limit (image_limits.h);
//   -400 a decoding library's own text.
//
// Row conventions, binding for every decoder and sink:
//   bilevel (kind 1)  one bit a pixel, most significant bit first, 1 is printed (black);
//                     the bits after the last pixel of a row are 0
//   RGB (kind 2)      red, green, blue bytes, each stored complemented (255 - intensity),
//                     so that 0 means no ink
//   palette (kind 3)  pixel values stored complemented (2^b - 1 - index for b bits a
//                     pixel), indexing the colour map (red, green, blue per entry)
//   grey (kind 7)     samples as the invert word says: 0 complemented (0 = white),
//                     1 plain luminance (0 = black); 16-bit samples most significant
//                     byte first
// The decoders return what the sink's calls gave them, so that each sink keeps its own
// results (the print agent's readers give the writers' results).
#pragma once

#include <cstdint>
#include <vector>

inline constexpr int32_t kImageBilevel = 1;
inline constexpr int32_t kImageRGB = 2;
inline constexpr int32_t kImagePalette = 3;
inline constexpr int32_t kImageGrey = 7;

// What a decoder found before its rows.
struct ImagePicture {
  int32_t kind = 0;  // 1 bilevel, 2 RGB, 3 palette, 7 grey
  int32_t invert = 0;
  int32_t bitsPerPixel = 0;
  int32_t width = 0;
  int32_t height = 0;
  int32_t bytesPerRow = 0;
  int64_t resolution = 0;          // dots per inch the file gives; 0 or below unknown
  std::vector<uint8_t> colourMap;  // red, green, blue per entry
};

// Makes the picture an RGB image of 24 bits a pixel without a colour map.
inline void ImageSetRGB24(ImagePicture& p, int32_t width, int32_t height) {
  p.kind = kImageRGB;
  p.invert = 0;
  p.bitsPerPixel = 24;
  p.width = width;
  p.bytesPerRow = 3 * width;
  p.height = height;
  p.colourMap.clear();
}

class ImageRowSink {
 public:
  virtual ~ImageRowSink() = default;
  // The picture is described; 1 to have its rows, anything else stops the decoder,
  // which gives that result (a negative one fails the picture).
  virtual int Begin(const ImagePicture& picture) = 0;
  // One row from the top. The sink may enlarge the buffer; the decoder keeps using the
  // buffer it then holds and never shrinks it below the picture's bytes per row.
  virtual int Row(std::vector<uint8_t>& row) = 0;
  // After the last row (also after a fault once Begin gave 1).
  virtual int End() = 0;
  // A fault of the file: n as above; text is a library's own words, or nullptr.
  virtual void Report(int n, const char* text) = 0;
  // True where the picture is not to be drawn at all; the decoder then stops before
  // Begin and gives 0.
  virtual bool Silent() { return false; }
};
