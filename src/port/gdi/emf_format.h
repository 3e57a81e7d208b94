// Little-endian record building and reading for the enhanced-metafile writer, reader and
// player, and for the 16-bit metafile reader. The record layouts are listed at the top of
// emf_writer.cpp.
#pragma once

#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "port/gdi/gdi_types.h"
#include "port/gdi/text_bytes.h"

namespace port::gdi {

constexpr uint32_t kEmfSignature = 0x464D4520;  // " EMF"
constexpr uint32_t kEmfHeaderSize = 108;        // the header record without its description
constexpr uint32_t kEmfLogFontSize = 92;

// Builds one record: type and a size patched by Finish.
class RecordBuilder {
 public:
  explicit RecordBuilder(uint32_t type) { U32(type), U32(0); }
  RecordBuilder& U32(uint32_t v) {
    for (int i = 0; i < 4; ++i) b_.push_back(static_cast<uint8_t>(v >> (8 * i)));
    return *this;
  }
  RecordBuilder& I32(int32_t v) { return U32(static_cast<uint32_t>(v)); }
  RecordBuilder& U16(uint16_t v) {
    b_.push_back(static_cast<uint8_t>(v)), b_.push_back(static_cast<uint8_t>(v >> 8));
    return *this;
  }
  RecordBuilder& U8(uint8_t v) {
    b_.push_back(v);
    return *this;
  }
  RecordBuilder& F32(float f) {
    uint32_t v;
    std::memcpy(&v, &f, 4);
    return U32(v);
  }
  RecordBuilder& RectL(const Rect& r) { return I32(r.left).I32(r.top).I32(r.right).I32(r.bottom); }
  RecordBuilder& Bytes(std::span<const uint8_t> d) {
    b_.insert(b_.end(), d.begin(), d.end());
    return *this;
  }
  RecordBuilder& Pad4() {
    while (b_.size() % 4 != 0) b_.push_back(0);
    return *this;
  }
  std::size_t size() const { return b_.size(); }
  std::vector<uint8_t> Finish() {
    Pad4();
    const auto n = static_cast<uint32_t>(b_.size());
    for (int i = 0; i < 4; ++i) b_[4 + static_cast<std::size_t>(i)] = static_cast<uint8_t>(n >> (8 * i));
    return std::move(b_);
  }

 private:
  std::vector<uint8_t> b_;
};

// Reads fields of one record; a read past its end sets failed() and gives 0.
class RecordReader {
 public:
  explicit RecordReader(std::span<const uint8_t> d) : d_(d) {}
  bool Has(std::size_t offset, std::size_t n) const { return offset <= d_.size() && n <= d_.size() - offset; }
  uint32_t U32(std::size_t o) {
    if (!Has(o, 4)) return failed_ = true, 0;
    return static_cast<uint32_t>(d_[o]) | static_cast<uint32_t>(d_[o + 1]) << 8 | static_cast<uint32_t>(d_[o + 2]) << 16 |
           static_cast<uint32_t>(d_[o + 3]) << 24;
  }
  int32_t I32(std::size_t o) { return static_cast<int32_t>(U32(o)); }
  uint16_t U16(std::size_t o) {
    if (!Has(o, 2)) return failed_ = true, 0;
    return static_cast<uint16_t>(d_[o] | d_[o + 1] << 8);
  }
  int16_t I16(std::size_t o) { return static_cast<int16_t>(U16(o)); }
  uint8_t U8(std::size_t o) {
    if (!Has(o, 1)) return failed_ = true, 0;
    return d_[o];
  }
  float F32(std::size_t o) {
    const uint32_t v = U32(o);
    float f;
    std::memcpy(&f, &v, 4);
    return f;
  }
  Rect RectL(std::size_t o) { return {I32(o), I32(o + 4), I32(o + 8), I32(o + 12)}; }
  std::span<const uint8_t> Span(std::size_t o, std::size_t n) {
    if (!Has(o, n)) return failed_ = true, std::span<const uint8_t>{};
    return d_.subspan(o, n);
  }
  std::size_t size() const { return d_.size(); }
  bool failed() const { return failed_; }

 private:
  std::span<const uint8_t> d_;
  bool failed_ = false;
};

// A BITMAPINFOHEADER at offset o of a record and its colour table, all within limit
// bytes from o: info filled, tableEnd the offset after the colour table, rowsSize the
// bytes its rows take. False when a size is out of range or the table runs past limit.
bool ReadDibHeader(RecordReader& r, std::size_t o, std::size_t limit, BitmapInfo& info, std::size_t& tableEnd,
                   uint64_t& rowsSize);

// A font for a metafile's logical font: as asked, else in the default character set,
// else of the default face, as the players of metafiles do when a device lacks one.
class DeviceContext;
GdiObject CreateFontFallingBack(DeviceContext& dc, LogFont lf);

// The rings of a polypolygon record that enclose an area: a ring of fewer than three
// points (a glyph outline's dot written as one point) is passed over with its points, the
// others kept in order. False when none is left.
bool KeepRingsWithArea(std::vector<Point>& points, std::vector<int32_t>& counts);


}  // namespace port::gdi
