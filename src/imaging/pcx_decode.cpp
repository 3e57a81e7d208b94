// PCX files. The header is 128 bytes, numbers 16-bit little-endian:
//
//   OFFSET  SIZE  DESCRIPTION
//   0       1     manufacturer (not used)
//   1       1     version (not used)
//   2       1     encoding (not used; the data is always run-length decoded)
//   3       1     bits per pixel per plane
//   4       8     xmin, ymin, xmax, ymax
//   12      4     horizontal and vertical resolution
//   16      48    16-colour palette: red, green, blue per entry
//   64      1     reserved
//   65      1     number of planes
//   66      2     bytes per line per plane
//   68      6     palette information, screen width and height (not used)
//   74      54    filler
//
// 256-colour files end with the byte 12 and a 768-byte palette. Run-length coding: a
// byte whose two top bits are set gives a count (its low 6 bits) for the byte after it;
// any other byte stands for itself. Rows hold each plane's bytes one after another.
//
// Data bytes are stored complemented, which gives the row conventions of the sink
// (bit 1 printed, colours and indices complemented). Files of 2 to 4 planes of one bit
// each are combined into 4-bit palette indices of the header palette.
#include <algorithm>
#include <cstring>
#include <vector>

#include "imaging/decoders.h"
#include "imaging/image_limits.h"

namespace {

constexpr std::size_t kHeaderSize = 128;
constexpr uint8_t kPaletteMarker = 12;

// Run-length decoder; a run that passes the end of a row carries into the next unless
// the row is decoded by itself.
struct PCXDecoder {
  ImageByteSource& file;
  uint8_t runValue = 0;
  int runLeft = 0;
  // The data come from the source a block at a time: a call of the source for each byte
  // would cost more than the decoding itself. Nothing else reads the source meanwhile.
  uint8_t buffer[4096];
  std::size_t at = 0, held = 0;

  int NextByte() {
    if (at == held) {
      held = file.Read(buffer, sizeof buffer);
      at = 0;
      if (held == 0) return -1;
    }
    return buffer[at++];
  }

  // Decodes count bytes into row; false when the file ends first (row then holds what
  // was decoded).
  bool PCXDecodeRow(std::size_t count, uint8_t* row, std::size_t& got) {
    got = 0;
    while (got < count) {
      if (runLeft > 0) {
        const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(runLeft), count - got);
        std::memset(row + got, 255 - runValue, n);
        got += n;
        runLeft -= static_cast<int>(n);
        continue;
      }
      const int b = NextByte();
      if (b < 0) return false;
      if ((b & 0xC0) == 0xC0) {
        const int v = NextByte();
        if (v < 0) return false;
        runValue = static_cast<uint8_t>(v);
        runLeft = b & 0x3F;
      } else {
        row[got++] = static_cast<uint8_t>(255 - b);
      }
    }
    return true;
  }
};

}  // namespace

int DecodePCX(ImageByteSource& file, ImageRowSink& sink) {
  ImagePicture record;
  uint8_t h[kHeaderSize];
  if (!file.ReadAll(h, kHeaderSize)) return 0;
  const int bitsPerPlane = h[3];
  const int planes = h[65];
  const int64_t xmin = GetU16LE(h + 4), ymin = GetU16LE(h + 6), xmax = GetU16LE(h + 8), ymax = GetU16LE(h + 10);
  const std::size_t bytesPerLine = GetU16LE(h + 66);
  if (planes >= 5 || bitsPerPlane > 8 || planes < 1 || bitsPerPlane < 1) return 0;
  const int64_t width = xmax - xmin + 1, height = ymax - ymin + 1;
  if (int r = ImageSizeCheck(width, height); r == kImageTooLarge) {
    sink.Report(r, nullptr);
    return 0;
  }
  // Each plane's line must hold the row's pixels.
  if (!ImageSizeAcceptable(width, height) ||
      bytesPerLine * 8 < static_cast<std::size_t>(width) * static_cast<std::size_t>(bitsPerPlane)) {
    sink.Report(-129, nullptr);
    return 0;
  }
  const int bits = bitsPerPlane * planes;
  const bool planar1Bit = bitsPerPlane == 1 && planes >= 2;  // combined into 4-bit indices
  record.resolution = GetU16LE(h + 12);
  record.invert = 0;
  record.width = static_cast<int32_t>(width);
  record.height = static_cast<int32_t>(height);
  record.bitsPerPixel = bits;
  record.bytesPerRow = static_cast<int32_t>((bits * width + 7) / 8);
  record.colourMap.clear();
  if (bits == 24 && planes == 3) {
    record.kind = kImageRGB;
    record.bytesPerRow = static_cast<int32_t>(3 * width);
  } else if (bits == 8 && planes == 1) {
    const int64_t size = file.Size();
    uint8_t map[769];
    if (size < static_cast<int64_t>(kHeaderSize + 769) || !file.Seek(size - 769) || !file.ReadAll(map, 769) ||
        map[0] != kPaletteMarker || !file.Seek(kHeaderSize))
      return 0;
    record.kind = kImagePalette;
    record.colourMap.assign(map + 1, map + 769);
  } else if (planar1Bit || (bitsPerPlane == 4 && planes == 1)) {
    record.kind = kImagePalette;
    record.bitsPerPixel = 4;
    record.bytesPerRow = static_cast<int32_t>((4 * width + 7) / 8);
    record.colourMap.assign(h + 16, h + 64);
  } else if (bitsPerPlane == 2 && planes == 1) {
    record.kind = kImagePalette;
    record.colourMap.assign(h + 16, h + 28);
  } else if (bits == 1) {
    record.kind = kImageBilevel;
  } else {
    // Two or more planes of several bits that do not make RGB: no layout to print.
    return 0;
  }
  if (sink.Silent()) return 0;

  const std::size_t lineBytes = static_cast<std::size_t>(planes) * bytesPerLine;
  const std::size_t rowBytes = static_cast<std::size_t>(record.bytesPerRow);
  std::vector<uint8_t> decoded(lineBytes + 1);
  std::vector<uint8_t> row(std::max(rowBytes, lineBytes) + 1);
  const int started = sink.Begin(record);
  if (started != 1) return started;

  PCXDecoder decoder{file, 0, 0, {}, 0, 0};
  const bool rowByRow = planes >= 2 && bitsPerPlane >= 2;
  const int validBits = static_cast<int>((static_cast<int64_t>(bits) * width) % 8);
  const uint8_t lastMask = static_cast<uint8_t>(validBits == 0 ? 0xFF : 0xFF << (8 - validBits));
  const std::size_t w = static_cast<std::size_t>(width);
  for (int64_t r = 0; r < height; ++r) {
    std::size_t got = 0;
    const bool complete = decoder.PCXDecodeRow(lineBytes, decoded.data(), got);
    if (rowByRow) decoder.runLeft = 0;  // the rest of a run past the row is dropped
    if (!complete && planes > 1) break;
    if (!complete) std::fill(decoded.begin() + static_cast<std::ptrdiff_t>(got), decoded.end(), 0);
    if (row.size() < rowBytes) row.resize(rowBytes + 1);
    if (record.kind == kImageRGB) {
      for (std::size_t i = 0; i < w; ++i)
        for (std::size_t p = 0; p < 3; ++p) row[3 * i + p] = decoded[p * bytesPerLine + i];
    } else if (planar1Bit) {
      // Plane p gives bit p of the index; the bytes are complemented already, so the
      // combined value is the complement within the planes' bits, and 15 - index overall.
      std::fill(row.begin(), row.begin() + static_cast<std::ptrdiff_t>(rowBytes), 0);
      for (std::size_t i = 0; i < w; ++i) {
        unsigned index = 0;
        for (std::size_t p = 0; p < static_cast<std::size_t>(planes); ++p)
          index |= static_cast<unsigned>(((~decoded[p * bytesPerLine + i / 8]) >> (7 - i % 8)) & 1u) << p;
        const unsigned stored = 15 - index;
        row[i / 2] = static_cast<uint8_t>(row[i / 2] | (i % 2 == 0 ? stored << 4 : stored));
      }
    } else {
      std::memcpy(row.data(), decoded.data(), std::min(rowBytes, lineBytes));
      row[rowBytes - 1] &= lastMask;
    }
    sink.Row(row);
    if (!complete) break;
  }
  // The sink may do its work only at the end.
  if (const int ended = sink.End(); ended < 0) return ended;
  return started;
}
