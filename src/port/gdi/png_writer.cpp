#include "port/gdi/png_writer.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "port/zlib_library.h"

namespace port::gdi {

namespace {

void PutU32(std::vector<uint8_t>& out, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(v >> shift));
}

// One chunk: length, type, data, the CRC of type and data.
void Chunk(const ZlibApi& zlib, std::vector<uint8_t>& out, const char (&type)[5], const uint8_t* data,
           std::size_t size) {
  PutU32(out, static_cast<uint32_t>(size));
  const std::size_t start = out.size();
  out.insert(out.end(), type, type + 4);
  if (size != 0) out.insert(out.end(), data, data + size);
  PutU32(out, static_cast<uint32_t>(zlib.crc32(0, out.data() + start, static_cast<uInt>(out.size() - start))));
}

// Whether row y holds the same pixels as the row above it. Such a row is written with
// filter 2 (up) as zeros, which is all of a bar code but its text; the others with filter
// 0 (none).
bool SameAsAbove(const uint32_t* pixels, std::size_t w, std::size_t y, std::size_t stride) {
  return y > 0 && std::memcmp(pixels + y * stride, pixels + (y - 1) * stride, w * sizeof(uint32_t)) == 0;
}

// 8-bit RGB rows.
std::vector<uint8_t> RgbRows(const uint32_t* pixels, int32_t width, int32_t height, std::size_t stride, int& depth) {
  const std::size_t w = static_cast<std::size_t>(width), rowBytes = w * 3;
  std::vector<uint8_t> raw((rowBytes + 1) * static_cast<std::size_t>(height), 0);
  for (std::size_t y = 0; y < static_cast<std::size_t>(height); ++y) {
    uint8_t* out = raw.data() + y * (rowBytes + 1);
    if (SameAsAbove(pixels, w, y, stride)) {
      *out = 2;
      continue;
    }
    const uint32_t* row = pixels + y * stride;
    for (std::size_t x = 0; x < w; ++x) {
      out[1 + 3 * x] = static_cast<uint8_t>(row[x] >> 16);
      out[2 + 3 * x] = static_cast<uint8_t>(row[x] >> 8);
      out[3 + 3 * x] = static_cast<uint8_t>(row[x]);
    }
  }
  depth = 8;
  return raw;
}

// The filtered rows the IDAT chunk compresses: colour indices at the smallest depth that
// holds them, with the palette filled, while the picture has 256 colours or fewer; 8-bit
// RGB (palette left empty) past that.
std::vector<uint8_t> Rows(const uint32_t* pixels, int32_t width, int32_t height, std::size_t stride,
                          std::vector<uint32_t>& palette, int& depth) {
  const std::size_t w = static_cast<std::size_t>(width), h = static_cast<std::size_t>(height);
  // The rows as indices, a byte a pixel; repeated rows left out (and unset).
  const std::unique_ptr<uint8_t[]> index(new uint8_t[w * h]);
  std::vector<bool> repeated(h);
  uint32_t lastColour = 0xFFFFFFFFu;
  uint8_t lastIndex = 0;
  for (std::size_t y = 0; y < h; ++y) {
    if (SameAsAbove(pixels, w, y, stride)) {
      repeated[y] = true;
      continue;
    }
    const uint32_t* row = pixels + y * stride;
    uint8_t* out = index.get() + y * w;
    // A run of one colour at a time: a page is mostly long runs.
    for (std::size_t x = 0; x < w;) {
      const uint32_t c = row[x] & 0xFFFFFF;
      std::size_t end = x + 1;
      while (end + 4 <= w && ((row[end] ^ c) | (row[end + 1] ^ c) | (row[end + 2] ^ c) | (row[end + 3] ^ c)) << 8 == 0) end += 4;
      while (end < w && (row[end] & 0xFFFFFF) == c) ++end;
      if (c != lastColour) {
        std::size_t k = 0;
        while (k < palette.size() && palette[k] != c) ++k;
        if (k == 256) {
          palette.clear();
          return RgbRows(pixels, width, height, stride, depth);
        }
        if (k == palette.size()) palette.push_back(c);
        lastColour = c;
        lastIndex = static_cast<uint8_t>(k);
      }
      std::memset(out + x, lastIndex, end - x);
      x = end;
    }
  }
  depth = palette.size() <= 2 ? 1 : palette.size() <= 4 ? 2 : palette.size() <= 16 ? 4 : 8;
  const std::size_t perByte = static_cast<std::size_t>(8 / depth), rowBytes = (w + perByte - 1) / perByte;
  std::vector<uint8_t> raw((rowBytes + 1) * h, 0);
  for (std::size_t y = 0; y < h; ++y) {
    uint8_t* out = raw.data() + y * (rowBytes + 1);
    if (repeated[y]) {
      *out++ = 2;
      continue;
    }
    ++out;
    const uint8_t* in = index.get() + y * w;
    const std::size_t whole = w / perByte * perByte;
    for (std::size_t x = 0; x < whole; x += perByte) {
      unsigned byte = 0;
      for (std::size_t i = 0; i < perByte; ++i) byte = byte << depth | in[x + i];
      *out++ = static_cast<uint8_t>(byte);
    }
    // The last byte's pixels past the row's end are 0.
    if (whole < w) {
      unsigned byte = 0;
      for (std::size_t i = 0; i < perByte; ++i) byte = byte << depth | (whole + i < w ? in[whole + i] : 0u);
      *out = static_cast<uint8_t>(byte);
    }
  }
  return raw;
}

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

}  // namespace

bool WritePngFile(const uint32_t* pixels, int32_t width, int32_t height, std::size_t stride, const std::string& path,
                  GdiError& error) {
  if (width < 1 || height < 1 || stride < static_cast<std::size_t>(width)) {
    error = {kErrInvalidArgument, "no picture to write"};
    return false;
  }
  std::vector<uint32_t> palette;
  int depth = 8;
  const std::vector<uint8_t> raw = Rows(pixels, width, height, stride, palette, depth);
  // Run-length matches only: the rows are runs of one index or zero rows, which it finds
  // as well as a full search, much faster.
  std::string zlibName, zlibError;
  const ZlibApi* zlib = Zlib(zlibName, zlibError);
  if (zlib == nullptr) {
    error = {ENOENT, "the picture could not be compressed: " + zlibName + " cannot be loaded: " + zlibError};
    return false;
  }
  z_stream z{};
  if (zlib->initDeflate(&z, Z_BEST_SPEED, Z_DEFLATED, 15, 8, Z_RLE, ZLIB_VERSION, static_cast<int>(sizeof(z_stream))) !=
      Z_OK) {
    error = {ENOMEM, "the picture could not be compressed"};
    return false;
  }
  const uLong packedSize = zlib->boundDeflate(&z, static_cast<uLong>(raw.size()));
  const std::unique_ptr<uint8_t[]> packed(new uint8_t[packedSize]);
  z.next_in = const_cast<Bytef*>(raw.data());
  z.avail_in = static_cast<uInt>(raw.size());
  z.next_out = packed.get();
  z.avail_out = static_cast<uInt>(packedSize);
  const int done = zlib->runDeflate(&z, Z_FINISH);
  const std::size_t packedUsed = z.total_out;
  zlib->endDeflate(&z);
  if (done != Z_STREAM_END) {
    error = {ENOMEM, "the picture could not be compressed"};
    return false;
  }
  std::vector<uint8_t> file = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<uint8_t> header;
  PutU32(header, static_cast<uint32_t>(width));
  PutU32(header, static_cast<uint32_t>(height));
  header.insert(header.end(), {static_cast<uint8_t>(depth), static_cast<uint8_t>(palette.empty() ? 2 : 3), 0, 0, 0});
  Chunk(*zlib, file, "IHDR", header.data(), header.size());
  if (!palette.empty()) {
    std::vector<uint8_t> plte;
    for (const uint32_t c : palette) plte.insert(plte.end(), {static_cast<uint8_t>(c >> 16), static_cast<uint8_t>(c >> 8), static_cast<uint8_t>(c)});
    Chunk(*zlib, file, "PLTE", plte.data(), plte.size());
  }
  Chunk(*zlib, file, "IDAT", packed.get(), packedUsed);
  Chunk(*zlib, file, "IEND", nullptr, 0);
  std::unique_ptr<std::FILE, FileCloser> out(std::fopen(path.c_str(), "wb"));
  bool written = out && std::fwrite(file.data(), 1, file.size(), out.get()) == file.size();
  if (out) written = std::fclose(out.release()) == 0 && written;
  if (!written) {
    const int e = errno != 0 ? errno : EIO;
    error = {e, "cannot write " + path + ": " + std::strerror(e)};
  }
  return written;
}

}  // namespace port::gdi
