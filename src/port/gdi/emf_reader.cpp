// Checking an enhanced metafile before anything plays it (record layouts: emf_writer.cpp).
// The header record comes first and is at least 88 bytes with the " EMF" signature; every
// record's Size is a multiple of 4, at least 8, and ends inside the file; the header's
// Bytes is the file's length and its Records the number of records; the last record is
// EOF and no record follows it.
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
  if (file.U32(48) != all.size() || file.U32(52) != emf.records_.size()) {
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

Rect EnhMetaFile::bounds() const { return RecordReader(bytes_).RectL(8); }
Rect EnhMetaFile::frame() const { return RecordReader(bytes_).RectL(24); }
uint32_t EnhMetaFile::handleCount() const { return RecordReader(bytes_).U16(56); }
bool EnhMetaFile::empty() const { return bounds() == Rect{0, 0, -1, -1}; }

}  // namespace port::gdi
