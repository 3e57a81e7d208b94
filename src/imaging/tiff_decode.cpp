// TIFF files (type words tif and gr3): the first image file directory, read by our own
// parser. Uncompressed, PackBits and CCITT Modified Huffman data are decoded here;
// CCITT Group 3 and Group 4 data by the TIFF library, unless the caller takes CCITT
// data as it is (the print agent hands it to printers that decode it). The library is
// asked for by the first such image (decoder_libraries.h).
//
// Header (byte order by its first two bytes):
//   OFFSET  SIZE  DESCRIPTION
//   0       2     "II" little-endian or "MM" big-endian
//   2       2     version (42)
//   4       4     offset of the first directory
// Directory: a 2-byte entry count, then 12-byte entries:
//   0       2     tag
//   2       2     type: 1 BYTE, 3 SHORT, 4 LONG, 5 RATIONAL (two LONGs), others skipped
//   4       4     count
//   8       4     the value when count x size <= 4 bytes, else the offset of the values
// Tags read: 255 subfile type, 256 width, 257 height, 258 bits per sample, 259
// compression, 262 photometric interpretation, 266 fill order, 273 strip offsets, 277
// samples per pixel, 278 rows per strip, 279 strip byte counts, 282 and 283 resolution,
// 284 planar configuration, 292 T4 options, 293 T6 options, 296 resolution unit, 320
// colour map (all red values, then green, then blue, 16 bits each).
#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "imaging/decoder_libraries.h"
#include "imaging/decoders.h"
#include "imaging/tiff_descriptor.h"

namespace {

// --- The TIFF library over the byte source -----------------------------------------------
// The library's callbacks are plain functions that hold no objects with destructors: the
// library may report errors from inside them. Its message handlers are process-wide; the
// sink of the picture being read on this thread hears them.

thread_local ImageRowSink* t_tiffSink = nullptr;

struct TiffSinkScope {
  explicit TiffSinkScope(ImageRowSink* sink) : previous(t_tiffSink) { t_tiffSink = sink; }
  ~TiffSinkScope() { t_tiffSink = previous; }
  TiffSinkScope(const TiffSinkScope&) = delete;
  TiffSinkScope& operator=(const TiffSinkScope&) = delete;
  ImageRowSink* previous;
};

void TiffMessage(const char* module, const char* format, va_list args) {
  char text[512];
  int n = 0;
  if (module != nullptr) n = std::snprintf(text, sizeof text, "%s: ", module);
  if (n < 0 || static_cast<std::size_t>(n) >= sizeof text) n = 0;
  std::vsnprintf(text + n, sizeof text - static_cast<std::size_t>(n), format, args);
  if (t_tiffSink != nullptr) t_tiffSink->Report(-400, text);
}

tmsize_t TiffRead(thandle_t h, void* buffer, tmsize_t n) {
  if (n <= 0) return 0;
  return static_cast<tmsize_t>(static_cast<ImageByteSource*>(h)->Read(buffer, static_cast<std::size_t>(n)));
}
tmsize_t TiffWrite(thandle_t, void*, tmsize_t) { return 0; }
toff_t TiffSeek(thandle_t h, toff_t offset, int whence) {
  ImageByteSource* f = static_cast<ImageByteSource*>(h);
  int64_t to = 0;
  if (whence == SEEK_SET) {
    to = static_cast<int64_t>(offset);
  } else if (whence == SEEK_CUR) {
    to = f->Tell() + static_cast<int64_t>(offset);
  } else {
    to = f->Size() + static_cast<int64_t>(offset);
  }
  if (!f->Seek(to)) return static_cast<toff_t>(-1);
  return static_cast<toff_t>(f->Tell());
}
int TiffClose(thandle_t) { return 0; }
toff_t TiffSize(thandle_t h) {
  ImageByteSource* f = static_cast<ImageByteSource*>(h);
  const int64_t at = f->Tell();
  const int64_t size = f->Size();
  f->Seek(at);
  return static_cast<toff_t>(size < 0 ? 0 : size);
}
int TiffMap(thandle_t, void**, toff_t*) { return 0; }
void TiffUnmap(thandle_t, void*, toff_t) {}

TIFF* TiffOpenLibrary(const TiffApi& api, ImageByteSource* file, const char* name) {
  api.SetErrorHandler(TiffMessage);
  api.SetWarningHandler(TiffMessage);
  return api.ClientOpen(name, "rm", static_cast<thandle_t>(file), TiffRead, TiffWrite, TiffSeek, TiffClose, TiffSize,
                        TiffMap, TiffUnmap);
}

// --- The directory --------------------------------------------------------------------

struct Entry {
  uint16_t tag = 0;
  uint16_t type = 0;
  uint32_t count = 0;
  uint8_t value[4] = {};
};

std::size_t TypeSize(uint16_t type) {
  switch (type) {
    case 1: return 1;
    case 3: return 2;
    case 4: return 4;
    case 5: return 8;
    default: return 0;
  }
}

class DirectoryReader {
 public:
  explicit DirectoryReader(TiffDescriptor& d) : d_(d) {}
  uint16_t U16(const uint8_t* p) const { return d_.bigEndian ? GetU16BE(p) : GetU16LE(p); }
  uint32_t U32(const uint8_t* p) const { return d_.bigEndian ? GetU32BE(p) : GetU32LE(p); }

  // The offset of an entry's values, or -1 when they do not fit in the file.
  int64_t TifReadOffset(const Entry& e) const {
    const uint64_t bytes = static_cast<uint64_t>(e.count) * TypeSize(e.type);
    if (bytes <= 4) return -2;  // held in the entry
    const int64_t at = U32(e.value);
    if (static_cast<uint64_t>(at) + bytes > static_cast<uint64_t>(d_.fileSize)) return -1;
    return at;
  }

  // Reads values i of an entry (BYTE, SHORT or LONG); -128 or -129 on failure.
  int TifReadArray(const Entry& e, std::vector<int64_t>& out) const {
    const std::size_t size = TypeSize(e.type);
    if ((e.type != 1 && e.type != 3 && e.type != 4) || e.count == 0) return -129;
    const int64_t at = TifReadOffset(e);
    if (at == -1) return -129;
    std::vector<uint8_t> raw(static_cast<std::size_t>(e.count) * size);
    if (at == -2)
      std::memcpy(raw.data(), e.value, raw.size());
    else if (!d_.file->Seek(at) || !d_.file->ReadAll(raw.data(), raw.size()))
      return -128;
    out.resize(e.count);
    for (std::size_t i = 0; i < e.count; ++i) {
      const uint8_t* p = raw.data() + i * size;
      out[i] = size == 1 ? p[0] : size == 2 ? U16(p) : U32(p);
    }
    return 0;
  }

  // The first value of a BYTE, SHORT or LONG entry.
  int TifReadValue(const Entry& e, int64_t& v) const {
    if (e.count < 1 || (e.type != 1 && e.type != 3 && e.type != 4)) return -129;
    Entry one = e;
    one.count = 1;
    if (TypeSize(e.type) * e.count > 4) {
      // The first value sits at the offset.
      const int64_t at = TifReadOffset(e);
      if (at < 0) return -129;
      uint8_t raw[4];
      if (!d_.file->Seek(at) || !d_.file->ReadAll(raw, TypeSize(e.type))) return -128;
      std::memcpy(one.value, raw, 4);
    }
    std::vector<int64_t> values;
    if (int r = TifReadArray(one, values); r != 0) return r;
    v = values[0];
    return 0;
  }

  // A RATIONAL, numerator / denominator rounded.
  int TifReadRational(const Entry& e, int32_t& v) const {
    if (e.type != 5 || e.count < 1) return 0;  // another type: not a resolution we use
    const int64_t at = U32(e.value);
    uint8_t raw[8];
    if (at < 0 || at + 8 > d_.fileSize) return -129;
    if (!d_.file->Seek(at) || !d_.file->ReadAll(raw, 8)) return -128;
    const uint32_t num = U32(raw), den = U32(raw + 4);
    v = den == 0 ? 0 : static_cast<int32_t>(std::min<double>(std::floor(static_cast<double>(num) / den + 0.5), INT32_MAX));
    return 0;
  }

 private:
  TiffDescriptor& d_;
};

int ReadEntries(TiffDescriptor& d) {
  DirectoryReader r(d);
  uint8_t header[8];
  if (!d.file->ReadAll(header, 8)) return -128;
  if (header[0] == 'I' && header[1] == 'I')
    d.bigEndian = false;
  else if (header[0] == 'M' && header[1] == 'M')
    d.bigEndian = true;
  else
    return -129;
  const int64_t dir = r.U32(header + 4);
  uint8_t countBytes[2];
  if (dir < 8 || dir + 2 > d.fileSize || !d.file->Seek(dir) || !d.file->ReadAll(countBytes, 2)) return -129;
  const uint16_t count = r.U16(countBytes);
  if (dir + 2 + int64_t{count} * 12 > d.fileSize) return -129;
  std::vector<uint8_t> raw(static_cast<std::size_t>(count) * 12);
  if (!d.file->ReadAll(raw.data(), raw.size())) return -128;

  bool haveOffsets = false, haveCounts = false;
  for (std::size_t i = 0; i < count; ++i) {
    const uint8_t* p = &raw[i * 12];
    Entry e;
    e.tag = r.U16(p);
    e.type = r.U16(p + 2);
    e.count = r.U32(p + 4);
    std::memcpy(e.value, p + 8, 4);
    int64_t v = 0;
    int err = 0;
    switch (e.tag) {
      case 255: err = r.TifReadValue(e, v); d.subfileType = static_cast<uint32_t>(v); break;
      case 256: err = r.TifReadValue(e, d.width); break;
      case 257: err = r.TifReadValue(e, d.height); break;
      case 258: {
        std::vector<int64_t> bits;
        if (e.count > 3) return -129;
        err = r.TifReadArray(e, bits);
        if (err == 0) {
          if (bits.empty()) return -129;
          for (int64_t b : bits)
            if (b != bits[0]) return -129;
          d.bitsPerSample = static_cast<int32_t>(std::min<int64_t>(bits[0], 64));
        }
        break;
      }
      case 259: err = r.TifReadValue(e, v); d.compression = static_cast<int32_t>(v); break;
      case 262:
        err = r.TifReadValue(e, v);
        if (err == 0 && v > 3) return -129;
        d.photometric = static_cast<int32_t>(v);
        break;
      case 266: err = r.TifReadValue(e, v); d.fillOrder = static_cast<int32_t>(v); break;
      case 273: err = r.TifReadArray(e, d.stripOffsets); haveOffsets = true; break;
      case 277: err = r.TifReadValue(e, v); d.samplesPerPixel = static_cast<int32_t>(std::min<int64_t>(v, 64)); break;
      case 278: err = r.TifReadValue(e, d.rowsPerStrip); break;
      case 279: err = r.TifReadArray(e, d.stripByteCounts); haveCounts = true; break;
      case 282: err = r.TifReadRational(e, d.xResolution); break;
      case 283: err = r.TifReadRational(e, d.yResolution); break;
      case 284:
        err = r.TifReadValue(e, v);
        if (err == 0 && v > 1) return -129;
        d.planar = static_cast<int32_t>(v);
        break;
      case 292: err = r.TifReadValue(e, v); d.t4Options = static_cast<int32_t>(v); break;
      case 293: err = r.TifReadValue(e, v); d.t6Options = static_cast<int32_t>(v); break;
      case 296: err = r.TifReadValue(e, v); d.resolutionUnit = static_cast<int32_t>(v); break;
      case 320: {
        std::vector<int64_t> map;
        if (e.count % 3 != 0 || e.count > 3 * 65536) return -129;
        err = r.TifReadArray(e, map);
        if (err == 0) {
          const std::size_t n = map.size() / 3;
          d.colourMap.resize(3 * n);
          for (std::size_t c = 0; c < n; ++c)
            for (std::size_t k = 0; k < 3; ++k) d.colourMap[3 * c + k] = static_cast<uint8_t>(map[k * n + c] >> 8);
        }
        break;
      }
      default: break;
    }
    if (err != 0) return err;
  }
  if (!haveOffsets) d.stripOffsets = {8};
  if (d.stripOffsets.empty()) return -129;
  if (!haveCounts) d.stripByteCounts = {d.fileSize - d.stripOffsets[0]};
  return 0;
}

}  // namespace

int TifReadDirectory(TiffDescriptor& d, bool decodeCCITT, TiffLibraryLoader library, ImageRowSink& sink) {
  d.fileSize = d.file->Size();
  if (d.fileSize < 8 || !d.file->Seek(0)) return -129;
  if (int r = ReadEntries(d); r != 0) return r;
  if (d.resolutionUnit == 3) {
    d.xResolution = static_cast<int32_t>(std::lround(d.xResolution * 2.54));
    d.yResolution = static_cast<int32_t>(std::lround(d.yResolution * 2.54));
  }
  if (!ImageSizeAcceptable(d.width, d.height) || d.rowsPerStrip < 1 || d.stripOffsets.empty() ||
      d.stripOffsets.size() != d.stripByteCounts.size())
    return -129;
  d.bytesPerScanline = (int64_t{d.bitsPerSample} * d.samplesPerPixel * d.width + 7) / 8;
  if (d.bytesPerScanline < 1) return -129;
  for (std::size_t i = 0; i < d.stripOffsets.size(); ++i) {
    if (d.stripOffsets[i] <= 0 || d.stripByteCounts[i] <= 0 || d.stripOffsets[i] >= d.fileSize) return -129;
    // A strip is read no further than the file goes.
    d.stripByteCounts[i] = std::min(d.stripByteCounts[i], d.fileSize - d.stripOffsets[i]);
  }
  // An uncompressed row must fit in the file.
  if (d.compression == 1 && d.bytesPerScanline > d.fileSize) return -129;
  // Layouts the row conventions can carry.
  const int32_t bits = d.bitsPerSample, spp = d.samplesPerPixel;
  switch (d.photometric) {
    case 0:
    case 1:
      if (spp != 1 || (bits != 1 && bits != 2 && bits != 4 && bits != 8 && bits != 16)) return -129;
      break;
    case 2:
      if (spp != 3 || bits != 8) return -129;
      break;
    case 3:
      if (spp != 1 || bits < 1 || bits > 8 || (8 % bits) != 0 || d.colourMap.size() != 3 * (std::size_t{1} << bits))
        return -129;
      break;
    default: return -129;
  }
  if (d.compression == 5 || d.compression == 6) return -129;
  if ((d.compression == 2 || d.compression == 3 || d.compression == 4) && bits != 1) return -129;
  if ((d.compression == 3 || d.compression == 4) && decodeCCITT) {
    d.libraryApi = library();
    if (d.libraryApi == nullptr) return kImageLibraryMissing;
    TiffSinkScope heard(&sink);
    // The library reads its header from where the source stands.
    if (!d.file->Seek(0)) return -128;
    d.library = TiffOpenLibrary(*d.libraryApi, d.file, d.name.c_str());
    if (d.library == nullptr) return -129;
  }
  return 0;
}

void TifCloseDescriptor(TiffDescriptor& d) {
  if (d.library != nullptr) d.libraryApi->Close(d.library);
  d.library = nullptr;
}

namespace {

// PackBits: decodes rows in sequence within a strip; another row starts again at the
// start of its strip.
int PackBitsRow(TiffDescriptor& d, int64_t row, uint8_t* buffer) {
  const std::size_t n = static_cast<std::size_t>(d.bytesPerScanline);
  const int64_t strip = row / d.rowsPerStrip;
  if (strip >= static_cast<int64_t>(d.stripOffsets.size())) return -129;
  int64_t r = row;
  if (row != d.packNextRow || row % d.rowsPerStrip == 0) {
    d.packPos = d.stripOffsets[static_cast<std::size_t>(strip)];
    r = strip * d.rowsPerStrip;
  }
  if (!d.file->Seek(d.packPos)) return -128;
  for (; r <= row; ++r) {
    std::size_t got = 0;
    while (got < n) {
      const int h = d.file->ReadByte();
      if (h < 0) return -128;
      const int header = static_cast<int8_t>(h);
      if (header >= 0) {
        for (int i = 0; i <= header; ++i) {
          const int b = d.file->ReadByte();
          if (b < 0) return -128;
          if (got < n) buffer[got++] = static_cast<uint8_t>(b);
        }
      } else if (header != -128) {
        const int b = d.file->ReadByte();
        if (b < 0) return -128;
        for (int i = 0; i < 1 - header && got < n; ++i) buffer[got++] = static_cast<uint8_t>(b);
      }
    }
  }
  d.packPos = d.file->Tell();
  d.packNextRow = row + 1;
  return 0;
}

// Reads scanline `row` into buffer in the row conventions. 0 or a message number.
int TifReadRow(TiffDescriptor& d, int64_t row, uint8_t* buffer) {
  const std::size_t n = static_cast<std::size_t>(d.bytesPerScanline);
  switch (d.compression) {
    case 1: {
      // Each strip starts at its own offset.
      const int64_t strip = row / d.rowsPerStrip;
      if (strip >= static_cast<int64_t>(d.stripOffsets.size())) return -129;
      const int64_t at = d.stripOffsets[static_cast<std::size_t>(strip)] + (row % d.rowsPerStrip) * d.bytesPerScanline;
      if (!d.file->Seek(at) || !d.file->ReadAll(buffer, n)) return -128;
      break;
    }
    case 32773:
      if (int r = PackBitsRow(d, row, buffer); r != 0) return r;
      break;
    case 2:
      if (int r = G3DecodeRow(d, buffer, row); r != 0) return r;
      break;
    case 3:
    case 4:
      if (d.library == nullptr) return -129;
      if (d.libraryApi->ScanlineSize(d.library) != static_cast<tmsize_t>(n)) return -129;
      if (d.libraryApi->ReadScanline(d.library, buffer, static_cast<uint32_t>(row), 0) < 0) return -128;
      break;
    default: return -129;
  }
  // Ink polarity: WhiteIsZero data already has it, so has Modified Huffman data of a
  // WhiteIsZero image; BlackIsZero Modified Huffman data is complemented like the rest.
  if (d.photometric != 0)
    for (std::size_t i = 0; i < n; ++i) buffer[i] = static_cast<uint8_t>(~buffer[i]);
  if (d.bitsPerSample == 16 && !d.bigEndian)
    for (std::size_t i = 0; i + 1 < n; i += 2) std::swap(buffer[i], buffer[i + 1]);
  return 0;
}

}  // namespace

int TIFFStreamRows(TiffDescriptor& d, ImageRowSink& sink) {
  TiffSinkScope heard(&sink);
  ImagePicture record;
  record.width = static_cast<int32_t>(d.width);
  record.height = static_cast<int32_t>(d.height);
  record.bytesPerRow = static_cast<int32_t>(d.bytesPerScanline);
  record.bitsPerPixel = d.bitsPerSample * d.samplesPerPixel;
  record.invert = 0;  // grey samples arrive as ink values (0 = white)
  switch (d.photometric) {
    case 2: record.kind = kImageRGB; break;
    case 3:
      record.kind = kImagePalette;
      record.colourMap = d.colourMap;
      break;
    default: record.kind = d.bitsPerSample == 1 ? kImageBilevel : kImageGrey;
  }
  record.resolution = d.xResolution;

  const int started = sink.Begin(record);
  if (started != 1) return started;
  const std::size_t n = static_cast<std::size_t>(d.bytesPerScanline);
  std::vector<uint8_t> row(n);
  const int validBits = static_cast<int>(d.width % 8);
  const uint8_t lastMask = static_cast<uint8_t>(validBits == 0 ? 0xFF : 0xFF << (8 - validBits));
  int result = started;
  for (int64_t r = 0; r < d.height; ++r) {
    if (row.size() < n) row.resize(n);
    if (int e = TifReadRow(d, r, row.data()); e != 0) {
      sink.Report(e, nullptr);
      result = 0;
      break;
    }
    if (record.bitsPerPixel == 1) row[n - 1] &= lastMask;
    sink.Row(row);
  }
  // The sink may do its work only at the end.
  if (const int ended = sink.End(); ended < 0) return ended;
  return result;
}

int DecodeTIFF(ImageByteSource& source, ImageRowSink& sink, TiffLibraryLoader library) {
  TiffDescriptor d;
  d.file = &source;
  const int r = TifReadDirectory(d, true, library, sink);
  int result = 0;
  if (r == kImageLibraryMissing) {
    result = r;  // the loader has said why
  } else if (r != 0) {
    sink.Report(r, nullptr);
  } else if (!sink.Silent()) {
    result = TIFFStreamRows(d, sink);
  }
  TifCloseDescriptor(d);
  return result;
}
