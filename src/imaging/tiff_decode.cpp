// TIFF files (type words tif and gr3): the first image of the file, decoded by the TIFF
// library (libtiff), which reads every compression (none, PackBits, CCITT, LZW, Deflate,
// JPEG, ...), predictor, strip or tile layout, bit depth and colour space it knows. The
// library is loaded by the first TIFF picture (decoder_libraries.h) and reads through
// the byte source.
//
// Bilevel, grey (2 to 16 bits), palette and 8-bit RGB pictures reach the sink as their
// samples are (polarity and byte order made those of the row conventions); every other
// layout (CMYK, YCbCr, Lab, 16-bit colour, extra alpha samples, separate planes) goes
// through the library's RGBA conversion and arrives as RGB rows, alpha laid on white.
//
// When the caller passes CCITT data to printers that decode it, our own parser reads the
// directory (below) to find the strips; the picture is decoded as above when it holds
// no CCITT strips it can pass.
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
// The library reads 274 orientation too: the rows are turned upright as EXIF orientation
// turns a JPEG's. Tags our parser reads: 255 subfile type, 256 width, 257 height, 258 bits per sample,
// 259 compression, 262 photometric interpretation, 266 fill order, 273 strip offsets,
// 277 samples per pixel, 278 rows per strip, 279 strip byte counts, 282 and 283
// resolution, 284 planar configuration, 292 T4 options, 293 T6 options, 296 resolution
// unit, 320 colour map.
#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "imaging/decoder_libraries.h"
#include "imaging/decoders.h"
#include "imaging/oriented_rows.h"
#include "imaging/tiff_descriptor.h"

namespace {

// --- The TIFF library over the byte source -----------------------------------------------
// The library's callbacks are plain functions that hold no objects with destructors: the
// library may report errors from inside them. Its messages go to the sink of the picture
// (the handle's own handlers); -400 with the library's text.

int TiffMessage(TIFF*, void* sink, const char* module, const char* format, va_list args) {
  char text[512];
  int n = 0;
  if (module != nullptr) n = std::snprintf(text, sizeof text, "%s: ", module);
  if (n < 0 || static_cast<std::size_t>(n) >= sizeof text) n = 0;
  std::vsnprintf(text + n, sizeof text - static_cast<std::size_t>(n), format, args);
  if (sink != nullptr) static_cast<ImageRowSink*>(sink)->Report(-400, text);
  return 1;  // heard: nothing goes to the standard error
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

// The library's largest single allocation: eight bytes a pixel of the largest picture
// (16-bit RGBA), so that a header alone cannot make it allocate more.
tmsize_t TiffMemoryLimit() { return static_cast<tmsize_t>(std::max<int64_t>(ImagePixelLimit(), 1 << 16) * 8); }

TIFF* TiffOpenLibrary(const TiffApi& api, ImageByteSource* file, const char* name, ImageRowSink& sink) {
  TIFFOpenOptions* options = api.OpenOptionsAlloc();
  if (options == nullptr) return nullptr;
  api.OpenOptionsSetMaxSingleMemAlloc(options, TiffMemoryLimit());
  api.OpenOptionsSetErrorHandlerExtR(options, TiffMessage, &sink);
  api.OpenOptionsSetWarningHandlerExtR(options, TiffMessage, &sink);
  TIFF* t = api.ClientOpenExt(name, "rm", static_cast<thandle_t>(file), TiffRead, TiffWrite, TiffSeek, TiffClose,
                              TiffSize, TiffMap, TiffUnmap, options);
  api.OpenOptionsFree(options);
  return t;
}

// --- Our own directory reader, for CCITT strips passed on undecoded ----------------------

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

namespace {

// Our own directory, for CCITT strips handed on as they are: 0 when it holds such
// strips the caller can pass.
int PassableCCITT(TiffDescriptor& d) {
  d.fileSize = d.file->Size();
  if (d.fileSize < 8 || !d.file->Seek(0)) return -129;
  if (int r = ReadEntries(d); r != 0) return r;
  if (d.compression != 2 && d.compression != 3 && d.compression != 4) return -129;
  if (d.bitsPerSample != 1 || d.samplesPerPixel != 1 || d.photometric > 1) return -129;
  if (d.resolutionUnit == 3) {
    d.xResolution = static_cast<int32_t>(std::lround(d.xResolution * 2.54));
    d.yResolution = static_cast<int32_t>(std::lround(d.yResolution * 2.54));
  }
  if (!ImageSizeAcceptable(d.width, d.height) || d.rowsPerStrip < 1 || d.stripOffsets.empty() ||
      d.stripOffsets.size() != d.stripByteCounts.size())
    return -129;
  d.bytesPerScanline = (d.width + 7) / 8;
  for (std::size_t i = 0; i < d.stripOffsets.size(); ++i) {
    if (d.stripOffsets[i] <= 0 || d.stripByteCounts[i] <= 0 || d.stripOffsets[i] >= d.fileSize) return -129;
    // A strip is read no further than the file goes.
    d.stripByteCounts[i] = std::min(d.stripByteCounts[i], d.fileSize - d.stripOffsets[i]);
  }
  return 0;
}

template <typename T>
T Field(const TiffDescriptor& d, uint32_t tag, T otherwise) {
  T v = otherwise;
  return d.libraryApi->GetFieldDefaulted(d.library, tag, &v) == 1 ? v : otherwise;
}

// Reads the picture's layout from the library's directory and settles how its rows are
// made. 0 or -129.
int LibraryLayout(TiffDescriptor& d, ImageRowSink& sink) {
  const TiffApi& api = *d.libraryApi;
  uint32_t width = 0, height = 0;
  if (api.GetField(d.library, TIFFTAG_IMAGEWIDTH, &width) != 1 || api.GetField(d.library, TIFFTAG_IMAGELENGTH, &height) != 1)
    return -129;
  d.width = width;
  d.height = height;
  if (int r = ImageSizeCheck(d.width, d.height); r != 0) return r;
  d.bitsPerSample = Field<uint16_t>(d, TIFFTAG_BITSPERSAMPLE, 1);
  d.samplesPerPixel = Field<uint16_t>(d, TIFFTAG_SAMPLESPERPIXEL, 1);
  d.compression = Field<uint16_t>(d, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
  d.planar = Field<uint16_t>(d, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  d.fillOrder = Field<uint16_t>(d, TIFFTAG_FILLORDER, FILLORDER_MSB2LSB);
  const uint16_t orientation = Field<uint16_t>(d, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
  d.orientation = orientation >= 1 && orientation <= 8 ? orientation : 1;  // another value: as stored
  const uint16_t format = Field<uint16_t>(d, TIFFTAG_SAMPLEFORMAT, SAMPLEFORMAT_UINT);
  uint16_t photometric = 0;
  const bool havePhotometric = api.GetField(d.library, TIFFTAG_PHOTOMETRIC, &photometric) == 1;
  // Without the tag a one-sample picture is taken as WhiteIsZero (as TIFF readers do).
  d.photometric = havePhotometric ? photometric : d.samplesPerPixel == 1 ? PHOTOMETRIC_MINISWHITE : PHOTOMETRIC_RGB;
  uint16_t extra = 0;
  uint16_t* extraKinds = nullptr;
  api.GetFieldDefaulted(d.library, TIFFTAG_EXTRASAMPLES, &extra, &extraKinds);

  float resolution = 0;
  if (api.GetField(d.library, TIFFTAG_XRESOLUTION, &resolution) == 1 && std::isfinite(resolution) && resolution > 0)
    d.xResolution = static_cast<int32_t>(std::min<double>(std::floor(resolution + 0.5), INT32_MAX));
  d.resolutionUnit = Field<uint16_t>(d, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
  if (d.resolutionUnit == RESUNIT_CENTIMETER) d.xResolution = static_cast<int32_t>(std::lround(d.xResolution * 2.54));

  const int32_t bits = d.bitsPerSample, spp = d.samplesPerPixel;
  const bool oneSample = spp == 1 && extra == 0 && format == SAMPLEFORMAT_UINT;
  bool native = false;
  switch (d.photometric) {
    case PHOTOMETRIC_MINISWHITE:
    case PHOTOMETRIC_MINISBLACK:
      native = oneSample && (bits == 1 || bits == 2 || bits == 4 || bits == 8 || bits == 16);
      break;
    case PHOTOMETRIC_PALETTE: {
      native = oneSample && (bits == 1 || bits == 2 || bits == 4 || bits == 8);
      uint16_t *red = nullptr, *green = nullptr, *blue = nullptr;
      if (native && api.GetField(d.library, TIFFTAG_COLORMAP, &red, &green, &blue) == 1) {
        const std::size_t n = std::size_t{1} << bits;
        // Some writers store 8-bit values in the 16-bit map.
        bool eightBit = true;
        for (std::size_t c = 0; c < n; ++c) eightBit = eightBit && red[c] < 256 && green[c] < 256 && blue[c] < 256;
        const int shift = eightBit ? 0 : 8;
        d.colourMap.resize(3 * n);
        for (std::size_t c = 0; c < n; ++c) {
          d.colourMap[3 * c] = static_cast<uint8_t>(red[c] >> shift);
          d.colourMap[3 * c + 1] = static_cast<uint8_t>(green[c] >> shift);
          d.colourMap[3 * c + 2] = static_cast<uint8_t>(blue[c] >> shift);
        }
      } else {
        native = false;
      }
      break;
    }
    case PHOTOMETRIC_RGB:
      native = spp == 3 && extra == 0 && bits == 8 && format == SAMPLEFORMAT_UINT && d.planar == PLANARCONFIG_CONTIG;
      break;
    default: break;
  }
  d.tiled = api.IsTiled(d.library) != 0;
  if (d.tiled) {
    uint32_t tw = 0, tl = 0;
    if (api.GetField(d.library, TIFFTAG_TILEWIDTH, &tw) != 1 || api.GetField(d.library, TIFFTAG_TILELENGTH, &tl) != 1 ||
        tw == 0 || tl == 0 || !ImageSizeAcceptable(tw, tl))
      return -129;
    d.tileWidth = tw;
    d.tileLength = tl;
    // A tile that does not start on a byte of the scanline is left to the conversion.
    native = native && (int64_t{tw} * bits) % 8 == 0;
  }
  d.viaRGBA = !native;
  if (d.viaRGBA) {
    char reason[1024] = "";
    if (api.RGBAImageOK(d.library, reason) != 1) {
      sink.Report(-400, reason);
      return -129;
    }
    d.bytesPerScanline = 3 * d.width;
  } else {
    d.bytesPerScanline = (int64_t{bits} * spp * d.width + 7) / 8;
  }
  return 0;
}

}  // namespace

int TifReadDirectory(TiffDescriptor& d, bool decodeCCITT, TiffLibraryLoader library, ImageRowSink& sink) {
  if (!decodeCCITT) {
    TiffDescriptor own;
    own.file = d.file;
    own.name = d.name;
    if (PassableCCITT(own) == 0) {
      d = own;
      d.passCCITT = true;
      return 0;
    }
  }
  d.fileSize = d.file->Size();
  if (d.fileSize < 8 || !d.file->Seek(0)) return -129;
  d.libraryApi = library();
  if (d.libraryApi == nullptr) return kImageLibraryMissing;
  d.library = TiffOpenLibrary(*d.libraryApi, d.file, d.name.c_str(), sink);
  if (d.library == nullptr) return -129;
  return LibraryLayout(d, sink);
}

void TifCloseDescriptor(TiffDescriptor& d) {
  if (d.library != nullptr) d.libraryApi->Close(d.library);
  d.library = nullptr;
}

namespace {

// Makes a row of the library's samples one of the row conventions: ink polarity (a
// WhiteIsZero picture has it already), 16-bit samples most significant byte first.
void ConventionRow(const TiffDescriptor& d, uint8_t* row, std::size_t n) {
  if (d.photometric != PHOTOMETRIC_MINISWHITE)
    for (std::size_t i = 0; i < n; ++i) row[i] = static_cast<uint8_t>(~row[i]);
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  if (d.bitsPerSample == 16)
    for (std::size_t i = 0; i + 1 < n; i += 2) std::swap(row[i], row[i + 1]);
#endif
}

// Hands rows from..to of a band (rows of n bytes one after the other) to the sink.
struct RowFeed {
  ImageRowSink& sink;
  std::vector<uint8_t>& row;
  std::size_t n;
  uint8_t lastMask;
  bool bilevel;
  void Give(const uint8_t* from) {
    if (row.size() < n) row.resize(n);
    std::memcpy(row.data(), from, n);
    if (bilevel) row[n - 1] &= lastMask;
    sink.Row(row);
  }
};

// Strips, every compression: the library's scanlines in order.
int StripRows(TiffDescriptor& d, RowFeed& feed) {
  const TiffApi& api = *d.libraryApi;
  if (api.ScanlineSize64(d.library) < static_cast<uint64_t>(feed.n)) return -129;
  std::vector<uint8_t> line(static_cast<std::size_t>(api.ScanlineSize64(d.library)));
  for (int64_t r = 0; r < d.height; ++r) {
    if (api.ReadScanline(d.library, line.data(), static_cast<uint32_t>(r), 0) < 0) return -128;
    ConventionRow(d, line.data(), feed.n);
    feed.Give(line.data());
  }
  return 0;
}

// Tiles: each row of tiles decoded into a band of whole scanlines.
int TileRows(TiffDescriptor& d, RowFeed& feed) {
  const TiffApi& api = *d.libraryApi;
  const uint64_t tileBytes = api.TileSize64(d.library), tileRow = api.TileRowSize64(d.library);
  if (tileBytes == 0 || tileRow == 0 || tileBytes < tileRow * static_cast<uint64_t>(d.tileLength)) return -129;
  std::vector<uint8_t> tile(static_cast<std::size_t>(tileBytes));
  std::vector<uint8_t> band(feed.n * static_cast<std::size_t>(d.tileLength));
  for (int64_t top = 0; top < d.height; top += d.tileLength) {
    const int64_t rows = std::min(d.tileLength, d.height - top);
    for (int64_t left = 0; left < d.width; left += d.tileWidth) {
      const uint32_t t = api.ComputeTile(d.library, static_cast<uint32_t>(left), static_cast<uint32_t>(top), 0, 0);
      if (api.ReadEncodedTile(d.library, t, tile.data(), static_cast<tmsize_t>(tileBytes)) < 0) return -128;
      // Tile widths are multiples of 16 pixels: a tile starts on a byte of the scanline.
      const std::size_t at = static_cast<std::size_t>(left / d.tileWidth * static_cast<int64_t>(tileRow));
      const std::size_t bytes = std::min<std::size_t>(static_cast<std::size_t>(tileRow), feed.n - at);
      for (int64_t y = 0; y < rows; ++y)
        std::memcpy(&band[static_cast<std::size_t>(y) * feed.n + at], &tile[static_cast<std::size_t>(y) * tileRow],
                    bytes);
    }
    for (int64_t y = 0; y < rows; ++y) {
      uint8_t* line = &band[static_cast<std::size_t>(y) * feed.n];
      ConventionRow(d, line, feed.n);
      feed.Give(line);
    }
  }
  return 0;
}

// Every other layout: the library's RGBA rows, a strip or a row of tiles at a time, made
// RGB on white paper. The library gives colours multiplied by alpha, so the ink of a
// sample is alpha - colour.
int RGBARows(TiffDescriptor& d, RowFeed& feed, ImageRowSink& sink) {
  const TiffApi& api = *d.libraryApi;
  TIFFRGBAImage image;
  char reason[1024] = "";
  if (api.RGBAImageBegin(&image, d.library, 0, reason) != 1) {
    sink.Report(-400, reason);
    return -129;
  }
  image.req_orientation = image.orientation;  // rows as stored: TIFFStreamRows turns them
  int64_t bandRows = d.tileLength;
  if (!d.tiled) {
    uint32_t perStrip = 0;
    api.GetFieldDefaulted(d.library, TIFFTAG_ROWSPERSTRIP, &perStrip);
    bandRows = perStrip;
  }
  bandRows = std::clamp<int64_t>(bandRows, 1, d.height);
  const std::size_t w = static_cast<std::size_t>(d.width);
  std::vector<uint32_t> raster(w * static_cast<std::size_t>(bandRows));
  std::vector<uint8_t> line(feed.n);
  int result = 0;
  for (int64_t top = 0; top < d.height && result == 0; top += bandRows) {
    const int64_t rows = std::min(bandRows, d.height - top);
    image.row_offset = static_cast<int>(top);
    image.col_offset = 0;
    if (api.RGBAImageGet(&image, raster.data(), static_cast<uint32_t>(w), static_cast<uint32_t>(rows)) != 1) {
      result = -128;
      break;
    }
    for (int64_t y = 0; y < rows; ++y) {
      const uint32_t* from = &raster[static_cast<std::size_t>(y) * w];
      for (std::size_t x = 0; x < w; ++x) {
        const uint32_t p = from[x];
        const int a = static_cast<int>(TIFFGetA(p));
        line[3 * x] = static_cast<uint8_t>(std::max(0, a - static_cast<int>(TIFFGetR(p))));
        line[3 * x + 1] = static_cast<uint8_t>(std::max(0, a - static_cast<int>(TIFFGetG(p))));
        line[3 * x + 2] = static_cast<uint8_t>(std::max(0, a - static_cast<int>(TIFFGetB(p))));
      }
      feed.Give(line.data());
    }
  }
  api.RGBAImageEnd(&image);
  return result;
}

// Keeps the rows a decoder hands over, for turning; faults go to the picture's sink.
class KeptRows : public ImageRowSink {
 public:
  KeptRows(ImageRowSink& sink, std::size_t bytes) : sink_(sink) { rows_.reserve(bytes); }
  int Begin(const ImagePicture&) override { return 1; }
  int Row(std::vector<uint8_t>& row) override {
    rows_.insert(rows_.end(), row.begin(), row.end());
    return 1;
  }
  int End() override { return 0; }
  void Report(int n, const char* text) override { sink_.Report(n, text); }
  const std::vector<uint8_t>& rows() const { return rows_; }

 private:
  ImageRowSink& sink_;
  std::vector<uint8_t> rows_;
};

}  // namespace

int TIFFStreamRows(TiffDescriptor& d, ImageRowSink& sink) {
  if (d.library == nullptr) return 0;
  ImagePicture record;
  record.width = static_cast<int32_t>(d.width);
  record.height = static_cast<int32_t>(d.height);
  record.bytesPerRow = static_cast<int32_t>(d.bytesPerScanline);
  record.invert = 0;  // grey samples arrive as ink values (0 = white)
  if (d.viaRGBA) {
    ImageSetRGB24(record, record.width, record.height);
  } else {
    record.bitsPerPixel = d.bitsPerSample * d.samplesPerPixel;
    switch (d.photometric) {
      case PHOTOMETRIC_RGB: record.kind = kImageRGB; break;
      case PHOTOMETRIC_PALETTE:
        record.kind = kImagePalette;
        record.colourMap = d.colourMap;
        break;
      default: record.kind = d.bitsPerSample == 1 ? kImageBilevel : kImageGrey;
    }
  }
  record.resolution = d.xResolution;
  // Turned a quarter, the picture is as wide as it is high.
  const std::size_t stored = static_cast<std::size_t>(d.bytesPerScanline);
  if (d.orientation >= 5) {
    record.width = static_cast<int32_t>(d.height);
    record.height = static_cast<int32_t>(d.width);
    record.bytesPerRow = static_cast<int32_t>((int64_t{record.width} * record.bitsPerPixel + 7) / 8);
  }

  const int started = sink.Begin(record);
  if (started != 1) return started;
  std::vector<uint8_t> row(stored);
  const int validBits = static_cast<int>(d.width % 8);
  // Turned rows are all kept first: the first row shown may be the last one stored.
  KeptRows kept(sink, d.orientation == 1 ? 0 : stored * static_cast<std::size_t>(d.height));
  ImageRowSink& rows = d.orientation == 1 ? sink : kept;
  RowFeed feed{rows, row, stored, static_cast<uint8_t>(validBits == 0 ? 0xFF : 0xFF << (8 - validBits)),
               record.bitsPerPixel == 1};
  int e = d.viaRGBA ? RGBARows(d, feed, sink) : d.tiled ? TileRows(d, feed) : StripRows(d, feed);
  if (e == 0 && d.orientation != 1) {
    if (kept.rows().size() == stored * static_cast<std::size_t>(d.height))
      ImageSendOriented(kept.rows(), static_cast<std::size_t>(d.width), static_cast<std::size_t>(d.height), stored,
                   record.bitsPerPixel, d.orientation, static_cast<std::size_t>(record.bytesPerRow), sink);
    else
      e = -128;
  }
  int result = started;
  if (e != 0) {
    sink.Report(e, nullptr);
    result = 0;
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
