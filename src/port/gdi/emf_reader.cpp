// Checking an enhanced metafile before anything plays it (record layouts: emf_writer.cpp).
// The header record comes first and is at least 88 bytes with the " EMF" signature; every
// record's Size is a multiple of 4, at least 8, and ends inside the file; the header's
// Bytes is the file's length and its Records the number of records (or one fewer: some
// writers leave the end record out of the count); the last record is
// EOF and no record follows it.
#include <algorithm>
#include <fstream>
#include <cerrno>
#include <iterator>

#include "port/gdi/emf_format.h"
#include "port/gdi/metafile.h"

namespace port::gdi {

namespace {
GdiError BadMetafile(std::size_t offset, const std::string& what) {
  return {kErrBadMetafile, what + " at offset " + std::to_string(offset)};
}
}  // namespace

std::optional<EnhMetaFile> EnhMetaFile::FromBytes(std::vector<uint8_t> bytes, GdiError& error) {
  EnhMetaFile emf;
  emf.bytes_ = std::move(bytes);
  const std::span<const uint8_t> all(emf.bytes_);
  RecordReader file(all);
  if (file.U32(0) != kEmrHeader || file.U32(40) != kEmfSignature || file.failed() || file.U32(4) < 88) {
    error = BadMetafile(0, "no enhanced metafile header");
    return std::nullopt;
  }
  std::size_t at = 0;
  bool ended = false;
  while (at < all.size()) {
    if (ended) {
      error = BadMetafile(at, "record after the end record");
      return std::nullopt;
    }
    const uint32_t type = file.U32(at), size = file.U32(at + 4);
    if (file.failed() || size < 8 || size % 4 != 0 || size > all.size() - at) {
      error = BadMetafile(at, "record runs past the end of the metafile");
      return std::nullopt;
    }
    emf.records_.push_back({type, all.subspan(at, size)});
    ended = type == kEmrEof;
    at += size;
  }
  if (!ended) {
    error = BadMetafile(at, "no end record");
    return std::nullopt;
  }
  // Some writers (LibreOffice) leave the end record out of the count.
  const std::size_t counted = file.U32(52);
  if (file.U32(48) != all.size() || (counted != emf.records_.size() && counted + 1 != emf.records_.size())) {
    error = BadMetafile(48, "header counts disagree with the records");
    return std::nullopt;
  }
  if (file.U16(56) == 0) {
    error = BadMetafile(56, "no object table");
    return std::nullopt;
  }
  return emf;
}

std::optional<EnhMetaFile> EnhMetaFile::FromFile(const std::string& path, GdiError& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = {errno != 0 ? errno : ENOENT, "cannot read " + path};
    return std::nullopt;
  }
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return FromBytes(std::move(bytes), error);
}

bool ReadDibHeader(RecordReader& r, std::size_t o, std::size_t limit, BitmapInfo& info, std::size_t& tableEnd,
                   uint64_t& rowsSize) {
  const uint32_t headerSize = r.U32(o);
  if (r.failed() || limit < 40 || headerSize < 40 || headerSize > limit || !r.Has(o, limit)) return false;
  info.width = r.I32(o + 4);
  info.height = r.I32(o + 8);
  info.planes = r.U16(o + 12);
  info.bitCount = r.U16(o + 14);
  info.compression = r.U32(o + 16);
  info.clrUsed = r.U32(o + 32);
  info.clrImportant = r.U32(o + 36);
  // A side past 2^20 pixels is no picture a form holds.
  if (info.width <= 0 || info.width > 1 << 20 || info.height == 0 || info.height < -(1 << 20) ||
      info.height > 1 << 20)
    return false;
  // The colour table: clrUsed entries, or all the pixel size can name, none above 8 bits.
  uint32_t colours = 0;
  if (info.bitCount <= 8) colours = info.clrUsed != 0 ? std::min(info.clrUsed, 1u << info.bitCount) : 1u << info.bitCount;
  if (static_cast<uint64_t>(headerSize) + 4ull * colours > limit) return false;
  for (uint32_t k = 0; k < colours; ++k) info.palette.push_back(r.U32(o + headerSize + 4 * k) & 0xFFFFFF);
  tableEnd = o + headerSize + 4 * static_cast<std::size_t>(colours);
  rowsSize = static_cast<uint64_t>(DibRowBytes(info.width, info.bitCount)) *
             static_cast<uint64_t>(info.height < 0 ? -static_cast<int64_t>(info.height) : info.height);
  return !r.failed();
}

Rect EnhMetaFile::bounds() const { return RecordReader(bytes_).RectL(8); }
Rect EnhMetaFile::frame() const { return RecordReader(bytes_).RectL(24); }
uint32_t EnhMetaFile::handleCount() const { return RecordReader(bytes_).U16(56); }
bool EnhMetaFile::empty() const { return bounds() == Rect{0, 0, -1, -1}; }

}  // namespace port::gdi
