// BMP files as Windows writes them: 1/4/8 bits with a palette (8 and 4 bits also run-length
// encoded), or 24/32 bits.
//
//   file header (14 bytes, little-endian)
//   OFFSET SIZE  DESCRIPTION
//     0     2    "BM"
//     2     4    file size (not trusted)
//    10     4    offset of the pixel rows
//   info header (at 14)
//    14     4    header size: 12 (OS/2, 16-bit sizes) or 40 and up (Windows)
//    18   4|2    width
//    22   4|2    height (negative: rows top first, else bottom first)
//    26     2    planes (1)
//    28     2    bits per pixel: 1, 4, 8, 24 or 32
//    30     4    compression: 0 none; 1 RLE8, 2 RLE4 (rows bottom first only); 3 bit
//                fields, taken for 32 bits as BGRX
//    46     4    colours used (0: 2^bits)
//   palette after the info header: 4 bytes a colour (3 for a 12-byte header), B G R x
//   rows: each padded to a multiple of 4 bytes; pixels B G R (x)
//   run-length data: pairs (n, v): n > 0 repeats v (RLE4: its two nibbles in turn) n times;
//   n = 0 escapes: v 0 ends the row, 1 the picture, 2 moves right and up by the next two
//   bytes, v >= 3 is that many literal pixels, padded to an even number of bytes
//
// Sizes are checked against the bytes there: a picture larger than 16384 on a side, or
// whose rows the file cannot hold, is refused.
#include "port/kit/picture.h"

#include <algorithm>
#include <string>

#include "port/file.h"

namespace kit {

namespace {

constexpr std::int64_t kMaxSide = 16384;

std::uint32_t Le(std::string_view b, std::size_t at, int n) {
  std::uint32_t v = 0;
  for (int i = n - 1; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(b[at + static_cast<std::size_t>(i)]);
  return v;
}

// Run-length pixel data into palette indexes, bottom row first as it is stored. Pixels
// that fall outside the picture are dropped; the data may end early (the rest stays 0).
std::vector<std::uint8_t> DecodeRle(std::string_view data, std::int64_t width, std::int64_t height, int bits) {
  std::vector<std::uint8_t> index(static_cast<std::size_t>(width * height), 0);
  std::int64_t x = 0, y = 0;
  std::size_t i = 0;
  auto put = [&](unsigned v) {
    if (x < width && y < height) index[static_cast<std::size_t>(y * width + x)] = static_cast<std::uint8_t>(v);
    ++x;
  };
  while (i + 1 < data.size() && y < height) {
    const unsigned n = static_cast<unsigned char>(data[i]);
    const unsigned v = static_cast<unsigned char>(data[i + 1]);
    i += 2;
    if (n > 0) {
      for (unsigned k = 0; k < n && x < width; ++k) put(bits == 8 ? v : (k % 2 == 0 ? v >> 4 : v & 15));
      continue;
    }
    if (v == 0) {
      x = 0;
      ++y;
    } else if (v == 1) {
      break;
    } else if (v == 2) {
      if (i + 1 >= data.size()) break;
      x += static_cast<unsigned char>(data[i]);
      y += static_cast<unsigned char>(data[i + 1]);
      i += 2;
    } else {
      const std::size_t bytes = bits == 8 ? v : (v + 1) / 2;
      if (i + bytes > data.size()) break;
      for (unsigned k = 0; k < v; ++k) {
        const unsigned byte = static_cast<unsigned char>(data[i + (bits == 8 ? k : k / 2)]);
        put(bits == 8 ? byte : (k % 2 == 0 ? byte >> 4 : byte & 15));
      }
      i += bytes + (bytes % 2);
    }
  }
  return index;
}

}  // namespace

std::optional<Picture> PictureDecodeBmp(std::string_view b) {
  if (b.size() < 26 || b[0] != 'B' || b[1] != 'M') return std::nullopt;
  const std::uint32_t dataOffset = Le(b, 10, 4);
  const std::uint32_t headerSize = Le(b, 14, 4);
  const bool os2 = headerSize == 12;
  if (!os2 && (headerSize < 40 || b.size() < 14 + static_cast<std::size_t>(headerSize))) return std::nullopt;
  std::int64_t width, height;
  int bits;
  std::uint32_t compression = 0, colours = 0;
  if (os2) {
    width = Le(b, 18, 2);
    height = Le(b, 20, 2);
    bits = static_cast<int>(Le(b, 24, 2));
  } else {
    width = static_cast<std::int32_t>(Le(b, 18, 4));
    height = static_cast<std::int32_t>(Le(b, 22, 4));
    bits = static_cast<int>(Le(b, 28, 2));
    compression = Le(b, 30, 4);
    colours = Le(b, 46, 4);
  }
  const bool topFirst = height < 0;
  if (topFirst) height = -height;
  if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide) return std::nullopt;
  if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32) return std::nullopt;
  const bool rle = (compression == 1 && bits == 8) || (compression == 2 && bits == 4);
  if (compression != 0 && !rle && !(compression == 3 && bits == 32)) return std::nullopt;
  if (rle && topFirst) return std::nullopt;

  std::vector<std::uint8_t> palette;  // R G B per entry
  if (bits <= 8) {
    const std::size_t entry = os2 ? 3 : 4;
    std::size_t count = colours == 0 || colours > (1u << bits) ? (1u << bits) : colours;
    const std::size_t at = 14 + headerSize;
    if (at + count * entry > b.size()) return std::nullopt;
    for (std::size_t i = 0; i < count; ++i) {
      palette.push_back(static_cast<std::uint8_t>(b[at + i * entry + 2]));
      palette.push_back(static_cast<std::uint8_t>(b[at + i * entry + 1]));
      palette.push_back(static_cast<std::uint8_t>(b[at + i * entry]));
    }
  }
  if (dataOffset > b.size()) return std::nullopt;
  Picture p;
  p.width = static_cast<int>(width);
  p.height = static_cast<int>(height);
  p.rgb.resize(static_cast<std::size_t>(width * height * 3));
  if (rle) {
    const std::vector<std::uint8_t> index = DecodeRle(b.substr(dataOffset), width, height, bits);
    for (std::int64_t y = 0; y < height; ++y)
      for (std::int64_t x = 0; x < width; ++x) {
        const unsigned v = index[static_cast<std::size_t>((height - 1 - y) * width + x)];
        std::uint8_t* out = &p.rgb[static_cast<std::size_t>((y * width + x) * 3)];
        if (v * 3 + 2 < palette.size()) std::copy_n(&palette[v * 3], 3, out);
      }
    return p;
  }
  const std::size_t rowBytes = static_cast<std::size_t>((width * bits + 31) / 32 * 4);
  if ((b.size() - dataOffset) / rowBytes < static_cast<std::size_t>(height)) return std::nullopt;
  for (std::int64_t y = 0; y < height; ++y) {
    const std::size_t fileRow = static_cast<std::size_t>(topFirst ? y : height - 1 - y);
    std::string_view row = b.substr(dataOffset + fileRow * rowBytes, rowBytes);
    std::uint8_t* out = &p.rgb[static_cast<std::size_t>(y * width * 3)];
    for (std::int64_t x = 0; x < width; ++x, out += 3) {
      const auto ux = static_cast<std::size_t>(x);
      if (bits >= 24) {
        const std::size_t at = ux * static_cast<std::size_t>(bits / 8);
        out[0] = static_cast<std::uint8_t>(row[at + 2]);
        out[1] = static_cast<std::uint8_t>(row[at + 1]);
        out[2] = static_cast<std::uint8_t>(row[at]);
        continue;
      }
      const std::size_t bit = ux * static_cast<std::size_t>(bits);
      const unsigned byte = static_cast<unsigned char>(row[bit / 8]);
      const unsigned index = (byte >> (8 - bits - bit % 8)) & ((1u << bits) - 1);
      if (index * 3 + 2 < palette.size()) {
        out[0] = palette[index * 3];
        out[1] = palette[index * 3 + 1];
        out[2] = palette[index * 3 + 2];
      }
    }
  }
  return p;
}

std::optional<Picture> PictureReadBmp(std::string_view path) {
  auto bytes = port::ReadWholeFile(path);
  if (!bytes) return std::nullopt;
  return PictureDecodeBmp(*bytes);
}

}  // namespace kit
