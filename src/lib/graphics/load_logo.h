// qvLoadLogo: reads a picture file into a logo, by the file's extension (without regard
// to case): "bmp" a Windows bitmap, "clp" a bitmap in a clipboard file; "tif", "pcx" and
// every other extension leave the logo as it came, without an error.
//
// Clipboard file: two 16-bit little-endian words (the second, signed, the entry count,
// which must be above 0), 92 more bytes, then the bitmap file.
//
// Bitmap file, from where it begins (p: 0, or 96 in a clipboard file), little-endian:
//   OFFSET  SIZE  DESCRIPTION
//   0       2     "BM" (19778)
//   10      4     offset of the pixel data from p
//   14      40    information header: 4 width, 8 height (signed; positive, rows stored
//                 from the bottom), 12 planes (1), 14 bits per pixel (1, 4, 8), 16
//                 compression (0 none, 1 RLE8, 2 RLE4), 24 horizontal pixels per metre,
//                 32 colours used (0: 2^bits)
//   54      4n    palette: blue, green, red, reserved per entry
// Uncompressed rows are padded to 4 bytes, pixels from the most significant bits.
// Run-length data is byte pairs: n > 0, c: n pixels of c (RLE4: its nibbles in turn,
// high first); 0, 0 end of line; 0, 1 end of bitmap; 0, 2, dx, dy skip dx + dy x width
// pixels; 0, n >= 3 n literal pixels ((n + 1) / 2 bytes for RLE4), padded to an even
// count.
//
// Checks of our own: width and height above 0 and at most 2^28 pixels in all (else 17880
// or 17889); the uncompressed rows inside the file (17879); colours used at most 2^bits
// (17880); a pixel value past the palette read takes entry 0; a skip goes no further than
// the picture; once a run-length row is full, its codes up to its end-of-line code are
// dropped (encoders pad rows to their stored length). The logo's resolution is one pixel's size from the pixels per metre (0:
// 1/300 inch).
//
// Errors (qvExFull, the id alone): 17878 the file cannot be opened; 17879 a header, the
// palette or pixels cannot be read; 17880 not a bitmap of this kind; 17883 a clipboard file
// of no entries; and Generate's own. After a failure the logo holds what was set before.
#pragma once

#include <cstdint>

class qvFileId;
class qvGfxLogo;

// The most pixels a bitmap may have: 2^28 (the fuzz target lowers it).
inline int64_t& LoadLogoPixelLimit() {
  static int64_t limit = int64_t{1} << 28;
  return limit;
}

class qvLoadLogo {
 public:
  qvLoadLogo(qvGfxLogo& logo, const qvFileId& file, int twoColour, int invert);
  qvLoadLogo(const qvLoadLogo&) = delete;
  qvLoadLogo& operator=(const qvLoadLogo&) = delete;

 private:
  void LoadBMP(int clipboard);
  void LoadLGO() {}
  void LoadPCX() {}
  void LoadTIF() {}

  qvGfxLogo& logo_;
  const qvFileId& file_;
  int twoColour_;
  int invert_;
};
