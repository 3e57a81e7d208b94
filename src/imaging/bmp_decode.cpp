// Windows and OS/2 bitmap files. Numbers are little-endian.
//
// File header (14 bytes):
//   OFFSET  SIZE  DESCRIPTION
//   0       2     "BM"
//   2       4     file size
//   6       4     two reserved words
//   10      4     offset of the pixel data
// Information header, by its size field (4 bytes at offset 14):
//   12 (OS/2)  width, height (2 bytes each), planes, bits per pixel (2 each); colour
//              table entries of 3 bytes (blue, green, red)
//   >= 16      width, height (4 bytes each, signed; a negative height stores the rows
//              from the top), planes, bits per pixel (2 each), then, where the header
//              holds them, compression, image size, horizontal and vertical pixels per
//              metre, colours used, colours important (4 each); colour table entries of
//              4 bytes (blue, green, red, reserved)
// The colour table follows the information header. 16- and 32-bit pixels (little-endian
// words) hold red, green and blue by masks: compression 3 (BITFIELDS) gives them, in the
// header from its 52-byte versions on (V4, V5: offset 40) or as three words after a
// 40-byte header; without them 16 bits are 5-5-5 and 32 bits 8-8-8 above a spare byte.
// With bit fields, a header of 56 bytes or more gives an alpha mask too (offset 52): such
// pixels are laid on white paper by their opacity.
// Rows are padded to 4 bytes and
// stored from the bottom of the picture. Compression 1 (RLE8) and 2 (RLE4) code runs
// and literal blocks by byte pairs:
//   n > 0, c   n pixels of c (RLE4: the nibbles of c alternately)
//   0, 0       end of line          0, 1   end of bitmap
//   0, 2, dx, dy                    move dx pixels right and dy rows up
//   0, n >= 3  n literal pixels (RLE4: (n + 1) / 2 bytes), padded to an even count
//
// Every pixel goes to the sink as an RGB pixel of 24 bits, complemented.
#include <algorithm>
#include <cstring>
#include <vector>

#include "imaging/decoders.h"
#include "imaging/image_limits.h"

namespace {

struct BMPDescriptor {
  explicit BMPDescriptor(ImageByteSource& source) : file(source) {}
  ImageByteSource& file;
  uint32_t dataOffset = 0;
  int32_t width = 0;
  int32_t height = 0;  // rows, positive
  bool topDown = false;
  int bitsPerPixel = 0;
  uint32_t compression = 0;
  int32_t xPixelsPerMetre = 0;
  int colours = 0;
  std::vector<uint8_t> table;  // red, green, blue per entry
  std::size_t rowLength = 0;   // bytes a stored row, padded
  int64_t fileSize = 0;
  uint32_t masks[3] = {};      // red, green, blue of 16- and 32-bit pixels
  uint32_t alphaMask = 0;      // of 16- and 32-bit pixels with bit fields; 0: opaque
};

// A mask's channel in 8 bits: the masked bits shifted down and scaled to 0..255.
struct Channel {
  uint32_t mask = 0;
  int shift = 0;
  uint32_t top = 1;  // the largest value the mask holds
  explicit Channel(uint32_t m) : mask(m) {
    if (m == 0) return;
    while (((m >> shift) & 1u) == 0) ++shift;
    top = m >> shift;
  }
  uint8_t Of(uint32_t pixel) const {
    return mask == 0 ? 0 : static_cast<uint8_t>((((pixel & mask) >> shift) * 255 + top / 2) / top);
  }
};

// Reads the headers and the colour table; false when the file is not usable (tooLarge
// set when its size passes the limit).
bool BMPReadHeader(BMPDescriptor& d, bool& tooLarge) {
  uint8_t fh[14];
  uint8_t ih[124] = {};
  if (!d.file.ReadAll(fh, sizeof fh) || fh[0] != 'B' || fh[1] != 'M') return false;
  d.dataOffset = GetU32LE(fh + 10);
  if (!d.file.ReadAll(ih, 4)) return false;
  const uint32_t infoSize = GetU32LE(ih);
  int planes = 0;
  int64_t width = 0, height = 0;
  uint32_t coloursUsed = 0;
  std::size_t entryBytes = 4;
  if (infoSize == 12) {
    if (!d.file.ReadAll(ih + 4, 8)) return false;
    width = GetU16LE(ih + 4);
    height = GetU16LE(ih + 6);
    planes = GetU16LE(ih + 8);
    d.bitsPerPixel = GetU16LE(ih + 10);
    entryBytes = 3;
  } else if (infoSize >= 16 && infoSize <= 65536) {
    if (!d.file.ReadAll(ih + 4, std::min<std::size_t>(infoSize, sizeof ih) - 4)) return false;
    width = static_cast<int32_t>(GetU32LE(ih + 4));
    height = static_cast<int32_t>(GetU32LE(ih + 8));
    planes = GetU16LE(ih + 12);
    d.bitsPerPixel = GetU16LE(ih + 14);
    d.compression = GetU32LE(ih + 16);
    d.xPixelsPerMetre = static_cast<int32_t>(GetU32LE(ih + 24));
    coloursUsed = GetU32LE(ih + 32);
  } else {
    return false;
  }
  if (height < 0) {
    d.topDown = true;
    height = -height;
  }
  const int bits = d.bitsPerPixel;
  if (planes != 1 || (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32)) return false;
  if (d.compression > 3 || (d.compression == 1 && bits != 8) || (d.compression == 2 && bits != 4) ||
      (d.compression == 3 && bits != 16 && bits != 32))
    return false;
  if (bits == 16) d.masks[0] = 0x7C00, d.masks[1] = 0x03E0, d.masks[2] = 0x001F;
  if (bits == 32) d.masks[0] = 0xFF0000, d.masks[1] = 0xFF00, d.masks[2] = 0xFF;
  if (d.compression == 3) {
    uint8_t m[12];
    if (infoSize >= 52) {
      std::memcpy(m, ih + 40, 12);
    } else if (infoSize != 40 || !d.file.Seek(14 + 40) || !d.file.ReadAll(m, 12)) {
      return false;
    }
    for (int k = 0; k < 3; ++k) d.masks[k] = GetU32LE(m + 4 * k);
    if (d.masks[0] == 0 && d.masks[1] == 0 && d.masks[2] == 0) return false;
    // The alpha mask of a 56-byte and longer header (offset 52).
    if (infoSize >= 56) d.alphaMask = GetU32LE(ih + 52) & ~(d.masks[0] | d.masks[1] | d.masks[2]);
  }
  if ((d.compression == 1 || d.compression == 2) && d.topDown) return false;  // RLE bitmaps are bottom-up
  tooLarge = ImageSizeCheck(width, height) == kImageTooLarge;
  if (!ImageSizeAcceptable(width, height)) return false;
  d.width = static_cast<int32_t>(width);
  d.height = static_cast<int32_t>(height);
  d.rowLength = ((static_cast<std::size_t>(bits) * static_cast<std::size_t>(width) + 31) / 32) * 4;
  // An uncompressed row must fit in the file.
  if ((d.compression == 0 || d.compression == 3) && static_cast<int64_t>(d.rowLength) > d.fileSize) return false;

  // The table: colours used when given, never more than the depth can index.
  if (bits < 16) {
    const uint32_t most = 1u << bits;
    d.colours = static_cast<int>(coloursUsed != 0 && coloursUsed < most ? coloursUsed : most);
    if (!d.file.Seek(14 + static_cast<int64_t>(infoSize))) return false;
    std::vector<uint8_t> raw(static_cast<std::size_t>(d.colours) * entryBytes);
    if (!d.file.ReadAll(raw.data(), raw.size())) return false;
    d.table.resize(static_cast<std::size_t>(d.colours) * 3);
    for (std::size_t i = 0; i < static_cast<std::size_t>(d.colours); ++i) {
      d.table[3 * i] = raw[i * entryBytes + 2];
      d.table[3 * i + 1] = raw[i * entryBytes + 1];
      d.table[3 * i + 2] = raw[i * entryBytes];
    }
  }
  return true;
}

// Puts the complemented colour of table entry index (the last entry for an index the
// table does not hold) at out.
void PutIndexed(const BMPDescriptor& d, unsigned index, uint8_t* out) {
  const std::size_t n = static_cast<std::size_t>(d.colours);
  const std::size_t i = std::min<std::size_t>(index, n - 1);
  out[0] = static_cast<uint8_t>(255 - d.table[3 * i]);
  out[1] = static_cast<uint8_t>(255 - d.table[3 * i + 1]);
  out[2] = static_cast<uint8_t>(255 - d.table[3 * i + 2]);
}

// Decodes an RLE8 or RLE4 bitmap into one colour index a pixel, rows from the top.
// False when the data ends before the end-of-bitmap code (the pixels decoded so far are
// kept; the rest are index 0).
bool BMPDecodeRLE(BMPDescriptor& d, std::vector<uint8_t>& pixels) {
  const std::size_t w = static_cast<std::size_t>(d.width), h = static_cast<std::size_t>(d.height);
  pixels.assign(w * h, 0);
  const bool rle4 = d.compression == 2;
  std::size_t x = 0, row = 0;  // row counts from the bottom
  auto put = [&](unsigned v) {
    if (x < w && row < h) pixels[(h - 1 - row) * w + x] = static_cast<uint8_t>(v);
    ++x;
  };
  while (row < h) {
    const int n = d.file.ReadByte(), c = d.file.ReadByte();
    if (n < 0 || c < 0) return false;
    if (n > 0) {
      for (int i = 0; i < n; ++i) put(rle4 ? (i % 2 == 0 ? c >> 4 : c & 0x0F) : static_cast<unsigned>(c));
    } else if (c == 0) {
      x = 0;
      ++row;
    } else if (c == 1) {
      return true;
    } else if (c == 2) {
      const int dx = d.file.ReadByte(), dy = d.file.ReadByte();
      if (dx < 0 || dy < 0) return false;
      x += static_cast<std::size_t>(dx);
      row += static_cast<std::size_t>(dy);
    } else {
      const int bytes = rle4 ? (c + 1) / 2 : c;
      uint8_t block[256];
      if (!d.file.ReadAll(block, static_cast<std::size_t>(bytes + (bytes & 1)))) return false;
      for (int i = 0; i < c; ++i)
        put(rle4 ? (i % 2 == 0 ? block[i / 2] >> 4 : block[i / 2] & 0x0F) : block[i]);
    }
  }
  return true;
}

}  // namespace

int DecodeBMP(ImageByteSource& source, ImageRowSink& sink) {
  BMPDescriptor d(source);
  bool tooLarge = false;
  if ((d.fileSize = d.file.Size()) < 0 || !d.file.Seek(0) || !BMPReadHeader(d, tooLarge)) {
    sink.Report(tooLarge ? kImageTooLarge : -127, nullptr);
    return 0;
  }
  ImagePicture picture;
  ImageSetRGB24(picture, d.width, d.height);
  picture.resolution = static_cast<int64_t>(d.xPixelsPerMetre * 0.0254 + 0.5);

  const std::size_t w = static_cast<std::size_t>(d.width);
  std::vector<uint8_t> indices;
  bool rleComplete = true;
  const bool rle = d.compression == 1 || d.compression == 2;
  if (rle) {
    if (!d.file.Seek(d.dataOffset)) {
      sink.Report(-127, nullptr);
      return 0;
    }
    rleComplete = BMPDecodeRLE(d, indices);
  }

  const int started = sink.Begin(picture);
  if (started != 1) return started;
  std::vector<uint8_t> row(3 * w);
  std::vector<uint8_t> stored(d.rowLength);
  const Channel channels[3] = {Channel(d.masks[0]), Channel(d.masks[1]), Channel(d.masks[2])};
  const Channel alpha(d.alphaMask);
  int result = 0;
  for (int32_t k = 0; k < d.height; ++k) {
    if (row.size() < 3 * w) row.resize(3 * w);
    std::fill(row.begin(), row.begin() + static_cast<std::ptrdiff_t>(3 * w), 0);
    if (rle) {
      const uint8_t* in = indices.data() + static_cast<std::size_t>(k) * w;
      for (std::size_t i = 0; i < w; ++i) PutIndexed(d, in[i], &row[3 * i]);
    } else {
      const int64_t stripe = d.topDown ? k : d.height - 1 - k;
      if (!d.file.Seek(static_cast<int64_t>(d.dataOffset) + stripe * static_cast<int64_t>(d.rowLength)) ||
          !d.file.ReadAll(stored.data(), d.rowLength)) {
        sink.Report(-129, nullptr);
        result = 2;
        break;
      }
      for (std::size_t i = 0; i < w; ++i) {
        uint8_t* out = &row[3 * i];
        switch (d.bitsPerPixel) {
          case 1: PutIndexed(d, (stored[i / 8] >> (7 - i % 8)) & 1u, out); break;
          case 4: PutIndexed(d, i % 2 == 0 ? stored[i / 2] >> 4 : stored[i / 2] & 0x0Fu, out); break;
          case 8: PutIndexed(d, stored[i], out); break;
          case 16:
          case 32: {
            const uint32_t p = d.bitsPerPixel == 16 ? GetU16LE(&stored[2 * i]) : GetU32LE(&stored[4 * i]);
            for (int c = 0; c < 3; ++c) out[c] = static_cast<uint8_t>(255 - channels[c].Of(p));
            // A pixel with alpha lies on the paper: its ink scaled by its opacity.
            if (d.alphaMask != 0) {
              const unsigned a = alpha.Of(p);
              for (int c = 0; c < 3; ++c) out[c] = static_cast<uint8_t>((out[c] * a + 127) / 255);
            }
            break;
          }
          default:
            out[0] = static_cast<uint8_t>(255 - stored[3 * i + 2]);
            out[1] = static_cast<uint8_t>(255 - stored[3 * i + 1]);
            out[2] = static_cast<uint8_t>(255 - stored[3 * i]);
        }
      }
    }
    sink.Row(row);
  }
  if (!rleComplete) {
    sink.Report(-129, nullptr);
    result = 2;
  }
  // The sink may do its work only at the end.
  if (const int ended = sink.End(); ended < 0) return ended;
  return result;
}
