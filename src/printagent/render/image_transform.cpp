/*
 * Rows of one image are gathered into a padded buffer held in a single function-local state, and
 * nothing reaches the writers until the end phase. There the buffer is turned first and then
 * resized, and each step hands its new width and height to the next. The result goes out through
 * ImageRowToWriter as a begin, its rows and an end. Both transforms walk the result's pixels and
 * fetch the source pixel for each, using the get and set helpers that know how every depth is
 * packed.
 */
#include "printagent/render/image_transform.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "printagent/render/image_io.h"
#include "printagent/render/image_row.h"

namespace {

// One image from phase 0 to phase 2.
struct TransformState {
  // Copied at the begin phase, so the source geometry stays fixed while the caller's record is
  // rewritten for the result.
  ImageRecord record;
  int x = 0;
  int y = 0;
  // An owned copy, because the name arrives at the begin phase but is needed again at the end
  // phase.
  std::string name;
  // Rows stored so far, which is also the index of the next free row in the buffer.
  int32_t rowCount = 0;
  std::size_t stride = 0;  // padded row length of the buffer
  std::vector<uint8_t> buffer;
};

// One state serves every call, so the phases of two images must not interleave.
TransformState& Transform() {
  static TransformState state;
  return state;
}

bool SupportedDepth(int32_t bits) {
  return bits == 1 || bits == 2 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
}

// Moves one pixel between two bitmaps of the same depth.
inline void CopyPixel(const Bitmap& from, int32_t fx, int32_t fy, Bitmap& to, int32_t tx, int32_t ty) {
  BitmapSetPixel(to, tx, ty, BitmapGetPixel(from, fx, fy));
}

}  // namespace

// Ten pixels of 1 bit take 4 bytes, 33 take 8, and three pixels of 24 bits take 12.
std::size_t BitmapRowBytes(int32_t width, int32_t bitsPerPixel) {
  return ((static_cast<std::size_t>(width) * static_cast<std::size_t>(bitsPerPixel) + 31) / 32) * 4;
}

Bitmap BitmapCreate(int32_t width, int32_t height, int32_t bitsPerPixel, uint8_t* data) {
  Bitmap b;
  b.width = width;
  b.height = height;
  b.bitsPerPixel = bitsPerPixel;
  b.bytesPerRow = BitmapRowBytes(width, bitsPerPixel);
  b.data = data;
  return b;
}

// Coordinates are not checked. At 1 bit, x = 10 reads byte 1 shifted right by 5; at 2 bits, x = 5
// reads byte 1 shifted right by 4.
uint32_t BitmapGetPixel(const Bitmap& b, int32_t x, int32_t y) {
  const uint8_t* row = b.data + static_cast<std::size_t>(y) * b.bytesPerRow;
  const std::size_t ux = static_cast<std::size_t>(x);
  switch (b.bitsPerPixel) {
    case 1: return (row[ux / 8] >> (7 - ux % 8)) & 1u;
    case 2: return (row[ux / 4] >> (6 - 2 * (ux % 4))) & 3u;
    case 4: return ux % 2 == 0 ? row[ux / 2] >> 4 : row[ux / 2] & 0x0Fu;
    default: {
      const std::size_t n = static_cast<std::size_t>(b.bitsPerPixel) / 8;
      uint32_t v = 0;
      // The bytes land in v in memory order, so the number depends on the machine's byte order;
      // BitmapSetPixel copies them back the same way and the pixel survives unchanged. v has room
      // for 4 bytes, hence at most 32 bits a pixel.
      std::memcpy(&v, row + ux * n, n);
      return v;
    }
  }
}

void BitmapSetPixel(Bitmap& b, int32_t x, int32_t y, uint32_t value) {
  uint8_t* row = b.data + static_cast<std::size_t>(y) * b.bytesPerRow;
  const std::size_t ux = static_cast<std::size_t>(x);
  switch (b.bitsPerPixel) {
    case 1: {
      const int shift = 7 - static_cast<int>(ux % 8);
      // Clears the pixel's own bits before setting them, leaving its neighbours in the byte alone.
      row[ux / 8] = static_cast<uint8_t>((row[ux / 8] & ~(1u << shift)) | ((value & 1u) << shift));
      break;
    }
    case 2: {
      const int shift = 6 - 2 * static_cast<int>(ux % 4);
      row[ux / 4] = static_cast<uint8_t>((row[ux / 4] & ~(3u << shift)) | ((value & 3u) << shift));
      break;
    }
    case 4:
      if (ux % 2 == 0)
        row[ux / 2] = static_cast<uint8_t>((row[ux / 2] & 0x0F) | ((value & 0x0F) << 4));
      else
        row[ux / 2] = static_cast<uint8_t>((row[ux / 2] & 0xF0) | (value & 0x0F));
      break;
    default: {
      const std::size_t n = static_cast<std::size_t>(b.bitsPerPixel) / 8;
      std::memcpy(row + ux * n, &value, n);
    }
  }
}

std::vector<uint8_t> RotateBitmap(const uint8_t* data, int32_t& width, int32_t& height, int angle,
                                  int32_t bitsPerPixel) {
  if (width < 1 || height < 1 || data == nullptr) return {};
  angle %= 360;
  // The remainder keeps the sign of the angle, so -90 becomes 270 here.
  if (angle < 0) angle += 360;
  const bool swap = angle == 90 || angle == 270;
  const int32_t rw = swap ? height : width, rh = swap ? width : height;
  std::vector<uint8_t> result(BitmapRowBytes(rw, bitsPerPixel) * static_cast<std::size_t>(rh), 0);
  const Bitmap src = BitmapCreate(width, height, bitsPerPixel, const_cast<uint8_t*>(data));
  Bitmap dst = BitmapCreate(rw, rh, bitsPerPixel, result.data());
  if (angle != 90 && angle != 180 && angle != 270) {
    // Copies whole padded rows, so data must hold the full padded size.
    std::memcpy(result.data(), data, result.size());
  } else if (SupportedDepth(bitsPerPixel)) {
    const int32_t w = width, h = height;
    // With a 3 by 2 source turned by 90, the result is 2 by 3 and its top left pixel comes from
    // source (2, 0), the top right; at 270 it comes from (0, 1), the bottom left.
    for (int32_t j = 0; j < rh; ++j) {
      for (int32_t i = 0; i < rw; ++i) {
        if (angle == 90)
          CopyPixel(src, w - 1 - j, i, dst, i, j);
        else if (angle == 180)
          CopyPixel(src, w - 1 - i, h - 1 - j, dst, i, j);
        else
          CopyPixel(src, j, h - 1 - i, dst, i, j);
      }
    }
  }
  width = rw;
  height = rh;
  return result;
}

std::vector<uint8_t> ScaleBitmap(const uint8_t* data, int32_t& width, int32_t& height, const ImageRecord& record) {
  const double scale = record.scale;
  const double nw = width * scale, nh = height * scale;
  // A result larger than the picture limit is refused like one of no pixels: its buffer
  // would be sized by the scale alone.
  const double limit = static_cast<double>(ImagePixelLimit());
  // The negated comparisons also refuse a scale that is not a number, since every comparison with
  // it is false. This must precede the casts to int32_t below.
  if (data == nullptr || !(nw >= 1) || !(nh >= 1) || !(nw * nh <= limit) || nw > limit || nh > limit || width < 1 ||
      height < 1)
    return {};
  const int32_t newWidth = static_cast<int32_t>(nw), newHeight = static_cast<int32_t>(nh);
  const int32_t bits = record.bitsPerPixel;
  // The column and row maps: a running sum of source steps per result step.
  std::vector<int32_t> columns(static_cast<std::size_t>(newWidth)), rows(static_cast<std::size_t>(newHeight));
  double sum = 0.0;
  // The steps use the truncated sizes: width 5 at scale 0.5 gives 2 columns with a step of 2.5,
  // taking source columns 0 and 2. Rounding in the sum could reach past the edge, so each index is
  // capped at the last column or row.
  const double dx = static_cast<double>(width) / newWidth, dy = static_cast<double>(height) / newHeight;
  for (int32_t i = 0; i < newWidth; ++i, sum += dx) columns[static_cast<std::size_t>(i)] = std::min<int32_t>(static_cast<int32_t>(sum), width - 1);
  sum = 0.0;
  for (int32_t j = 0; j < newHeight; ++j, sum += dy) rows[static_cast<std::size_t>(j)] = std::min<int32_t>(static_cast<int32_t>(sum), height - 1);

  std::vector<uint8_t> result(BitmapRowBytes(newWidth, bits) * static_cast<std::size_t>(newHeight) + 1, 0);
  const Bitmap src = BitmapCreate(width, height, bits, const_cast<uint8_t*>(data));
  Bitmap dst = BitmapCreate(newWidth, newHeight, bits, result.data());
  if (SupportedDepth(bits)) {
    for (int32_t j = 0; j < newHeight; ++j)
      for (int32_t i = 0; i < newWidth; ++i)
        CopyPixel(src, columns[static_cast<std::size_t>(i)], rows[static_cast<std::size_t>(j)], dst, i, j);
  }
  width = newWidth;
  height = newHeight;
  return result;
}

int ImageTransformRows(int phase, const uint8_t* row, int x, int y, ImageRecord& record) {
  TransformState& s = Transform();
  if (phase == kImageBegin) {
    // Drops whatever an image that never reached its end phase left behind.
    s = TransformState{};
    s.record = record;
    s.x = x;
    s.y = y;
    // At this phase row carries the characters of the name, not pixels.
    s.name = row != nullptr ? reinterpret_cast<const char*>(row) : "";
    s.stride = BitmapRowBytes(std::max(record.width, 0), std::max(record.bitsPerPixel, 0));
    // Zero filled, so rows that never arrive and bytes a short row lacks stay zero.
    s.buffer.assign(s.stride * static_cast<std::size_t>(std::max(record.height, 0)), 0);
    return 1;
  }
  if (phase == kImageRow) {
    // Rows beyond the announced height are ignored, which keeps the copy inside the buffer.
    if (row == nullptr || s.rowCount >= s.record.height) return 1;
    // Incoming rows may be unpadded: 10 pixels of 24 bits come as 30 bytes for a stride of 32, and
    // the last 2 stay zero.
    const std::size_t n = std::min(s.stride, static_cast<std::size_t>(std::max(record.bytesPerRow, 0)));
    std::memcpy(s.buffer.data() + static_cast<std::size_t>(s.rowCount) * s.stride, row, n);
    ++s.rowCount;
    return 1;
  }
  if (phase != kImageEnd) return 1;

  int32_t width = s.record.width, height = s.record.height;
  const int32_t bits = s.record.bitsPerPixel;
  std::vector<uint8_t> image = std::move(s.buffer);
  int result = 1;
  if (s.record.rotation != 0) {
    image = RotateBitmap(image.data(), width, height, s.record.rotation, bits);
    if (image.empty()) result = -4;
  }
  // Runs on the turned picture, with width and height already exchanged for a quarter turn.
  if (result == 1 && s.record.scale != 1.0) {
    image = ScaleBitmap(image.data(), width, height, s.record);
    if (image.empty()) result = -4;
  }
  if (result == 1) {
    record.width = width;
    record.height = height;
    // The writers are told the unpadded length, while the loop below steps by the padded stride: 2
    // against 4 bytes for 10 pixels of 1 bit.
    record.bytesPerRow = (bits * width + 7) / 8;
    const std::size_t stride = BitmapRowBytes(width, bits);
    result = ImageRowToWriter(kImageBegin, reinterpret_cast<const uint8_t*>(s.name.c_str()), s.x, s.y, record);
    // Rows and the end phase follow only when the begin phase was accepted; otherwise its result
    // is returned.
    if (result == 1) {
      for (int32_t j = 0; j < height; ++j)
        ImageRowToWriter(kImageRow, image.data() + static_cast<std::size_t>(j) * stride, s.x, s.y, record);
      result = ImageRowToWriter(kImageEnd, nullptr, s.x, s.y, record);
    }
  }
  // Reached on success and failure alike, so no name or row count carries over to the next image.
  s = TransformState{};
  return result;
}
