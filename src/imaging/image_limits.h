// Byte order and the size limit for decoded pictures, shared by every decoder.
#pragma once

#include <cstdint>

inline uint16_t GetU16LE(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
inline uint32_t GetU32LE(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}
inline uint16_t GetU16BE(const uint8_t* p) { return static_cast<uint16_t>((p[0] << 8) | p[1]); }
inline uint32_t GetU32BE(const uint8_t* p) {
  return (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) |
         (static_cast<uint32_t>(p[2]) << 8) | static_cast<uint32_t>(p[3]);
}

// The largest picture a decoder decodes: 2^28 pixels (an A4 page at 1,200 dpi holds
// about 2^27). Larger sizes in a header are refused as unprintable (-129) before any
// buffer is sized by them. Fuzz targets lower the limit to keep each run small. Each
// program or library that links the decoders has a limit of its own.
inline constexpr int64_t kMaxImagePixels = int64_t{1} << 28;
inline int64_t& ImagePixelLimit() {
  static int64_t limit = kMaxImagePixels;
  return limit;
}
// What a decoder reports for a picture whose header gives a size past the limit.
inline constexpr int kImageTooLarge = -244;
// The size check: -244 when width x height passes the limit, -129 for no size, else 0.
inline int ImageSizeCheck(int64_t width, int64_t height);
inline bool ImageSizeAcceptable(int64_t width, int64_t height) {
  const int64_t limit = ImagePixelLimit();
  return width >= 1 && height >= 1 && width <= limit && height <= limit && width * height <= limit;
}
inline int ImageSizeCheck(int64_t width, int64_t height) {
  if (width < 1 || height < 1) return -129;
  return ImageSizeAcceptable(width, height) ? 0 : kImageTooLarge;
}
