// GIF87a and GIF89a files: the first image of the file, decoded by our own LZW decoder.
// Numbers are little-endian.
//
//   OFFSET  SIZE  DESCRIPTION
//   0       6     "GIF87a" or "GIF89a"
//   6       7     logical screen: width, height (2 each), packed byte (0x80 global
//                 colour map of 2^((packed & 7) + 1) entries), background, aspect
//   13      3n    global colour map: red, green, blue per entry
// then blocks, each opened by a byte:
//   "!" label sub-blocks...   extension (0xF9 graphic control, 0xFE comment, others);
//                             a graphic control's transparent index prints no ink
//   "," 9 bytes               image: left, top, width, height (2 each), packed byte
//                             (0x80 local colour map as above, 0x40 interlaced), then
//                             the local map, the minimum code size byte and the data
//   ";"                       end of the file
// Sub-blocks: a count byte and that many bytes; a count of 0 ends the chain.
//
// LZW: codes of s + 1 bits (s the minimum code size) to 12 bits, least significant bit
// first; clear = 2^s, end = clear + 1. Pixels the data does not reach get index 0; an
// index beyond the colour map prints as the map's last colour.
#include <algorithm>
#include <cstring>
#include <vector>

#include "imaging/decoders.h"
#include "imaging/image_limits.h"

namespace {

constexpr int kMaxCodes = 4096;

struct GifDescriptor {
  explicit GifDescriptor(ImageByteSource& source) : file(source) {}
  ImageByteSource& file;
  std::vector<uint8_t> colourMap;  // red, green, blue per entry
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint8_t> pixels;  // colour index per pixel, rows from the top
  int transparent = -1;         // the index the graphic control extension leaves clear
};

// The data of one sub-block into buffer (256 bytes); its length, 0 at the block
// terminator, -1 when the file ends.
int GifReadSubBlock(uint8_t* buffer, ImageByteSource& file) {
  const int n = file.ReadByte();
  if (n <= 0) return n;
  return file.ReadAll(buffer, static_cast<std::size_t>(n)) ? n : -1;
}

// Skips sub-blocks up to the terminator; false when the file ends first.
bool GifSkipSubBlocks(ImageByteSource& file) {
  uint8_t buffer[256];
  for (;;) {
    const int n = GifReadSubBlock(buffer, file);
    if (n == 0) return true;
    if (n < 0) return false;
  }
}

// Reads codes least significant bit first from the data sub-blocks.
class GifCodeReader {
 public:
  explicit GifCodeReader(ImageByteSource& file) : file_(file) {}
  // The next code of width bits, or -1 when the data ends.
  int Next(int width) {
    while (bitCount_ < width) {
      if (pos_ >= len_) {
        if (ended_) return -1;
        const int n = GifReadSubBlock(block_, file_);
        if (n <= 0) {
          ended_ = true;
          return -1;
        }
        len_ = n;
        pos_ = 0;
      }
      bits_ |= static_cast<uint32_t>(block_[pos_++]) << bitCount_;
      bitCount_ += 8;
    }
    const int code = static_cast<int>(bits_ & ((1u << width) - 1));
    bits_ >>= width;
    bitCount_ -= width;
    return code;
  }

 private:
  ImageByteSource& file_;
  uint8_t block_[256] = {};
  int len_ = 0;
  int pos_ = 0;
  uint32_t bits_ = 0;
  int bitCount_ = 0;
  bool ended_ = false;
};

// Decodes the image data into colour indices. -129 for a code size no GIF can have;
// a stream that ends early is not an error.
int GifDecodeLZW(GifDescriptor& d) {
  const int s = d.file.ReadByte();
  if (s < 0) return -128;
  if (s < 1 || s > 8) return -129;
  const std::size_t total = static_cast<std::size_t>(d.width) * static_cast<std::size_t>(d.height);
  d.pixels.assign(total, 0);
  const int clear = 1 << s, end = clear + 1;
  uint16_t prefix[kMaxCodes];
  uint8_t suffix[kMaxCodes];
  uint8_t first[kMaxCodes];  // first character of each code's string
  uint8_t stack[kMaxCodes];
  for (int i = 0; i < clear; ++i) {
    prefix[i] = 0;
    suffix[i] = static_cast<uint8_t>(i);
    first[i] = static_cast<uint8_t>(i);
  }
  GifCodeReader reader(d.file);
  int width = s + 1, next = clear + 2, previous = -1;
  std::size_t out = 0;
  while (out < total) {
    const int code = reader.Next(width);
    if (code < 0 || code == end) break;
    if (code == clear) {
      width = s + 1;
      next = clear + 2;
      previous = -1;
      continue;
    }
    if (previous < 0) {
      // The first code after a clear stands for itself.
      if (code >= clear) break;
      d.pixels[out++] = static_cast<uint8_t>(code);
      previous = code;
      continue;
    }
    if (code > next || (code == next && next >= kMaxCodes)) break;
    // The string of the code, written backwards onto the stack.
    int sp = 0;
    int c = code;
    if (code == next) {
      stack[sp++] = first[previous];
      c = previous;
    }
    while (c >= clear) {
      stack[sp++] = suffix[c];
      c = prefix[c];
    }
    stack[sp++] = static_cast<uint8_t>(c);
    while (sp > 0 && out < total) d.pixels[out++] = stack[--sp];
    // A full table takes no new entries until the encoder clears it.
    if (next < kMaxCodes) {
      prefix[next] = static_cast<uint16_t>(previous);
      suffix[next] = static_cast<uint8_t>(c);
      first[next] = first[previous];
      ++next;
      if (next == (1 << width) && width < 12) ++width;
    }
    previous = code;
  }
  return 0;
}

// Reads a colour map of 2^((packed & 7) + 1) entries.
bool GifReadColourMap(GifDescriptor& d, int packed) {
  const std::size_t entries = std::size_t{1} << ((packed & 7) + 1);
  d.colourMap.resize(3 * entries);
  return d.file.ReadAll(d.colourMap.data(), d.colourMap.size());
}

// Reads the first image of the file. 0, or the message number to report.
int GifRead(GifDescriptor& d) {
  if (!d.file.Seek(0)) return -127;
  uint8_t header[13];
  if (!d.file.ReadAll(header, 6)) return -129;
  if (std::memcmp(header, "GIF87", 5) != 0 && std::memcmp(header, "GIF89", 5) != 0) return -129;
  if (!d.file.ReadAll(header + 6, 7)) return -128;
  if ((header[10] & 0x80) && !GifReadColourMap(d, header[10])) return -128;
  for (;;) {
    const int introducer = d.file.ReadByte();
    if (introducer < 0) return -128;
    if (introducer == ';') return -129;  // no image in the file
    if (introducer == ',') break;
    if (introducer == '!') {
      const int label = d.file.ReadByte();
      if (label < 0) return -128;
      if (label == 0xF9) {
        // Graphic control: packed fields (bit 0: a transparent index), delay, the index.
        uint8_t block[256];
        const int n = GifReadSubBlock(block, d.file);
        if (n < 0) return -128;
        d.transparent = n >= 4 && (block[0] & 1) ? block[3] : -1;
        if (n == 0) continue;
      }
      if (!GifSkipSubBlocks(d.file)) return -128;
    } else {
      return -129;
    }
  }
  uint8_t image[9];
  if (!d.file.ReadAll(image, sizeof image)) return -128;
  d.width = GetU16LE(image + 4);
  d.height = GetU16LE(image + 6);
  if (int r = ImageSizeCheck(d.width, d.height); r != 0) return r;
  if ((image[8] & 0x80) && !GifReadColourMap(d, image[8])) return -128;
  if (int r = GifDecodeLZW(d); r != 0) return r;

  if (image[8] & 0x40) {
    // Interlaced rows come in four passes: from rows 0, 4, 2, 1 in steps of 8, 8, 4, 2.
    const std::size_t w = static_cast<std::size_t>(d.width);
    std::vector<uint8_t> ordered(d.pixels.size());
    const int32_t start[4] = {0, 4, 2, 1}, step[4] = {8, 8, 4, 2};
    std::size_t from = 0;
    for (int pass = 0; pass < 4; ++pass)
      for (int32_t r = start[pass]; r < d.height; r += step[pass], ++from)
        std::memcpy(&ordered[static_cast<std::size_t>(r) * w], &d.pixels[from * w], w);
    d.pixels = std::move(ordered);
  }
  if (d.colourMap.empty()) {
    // Without any colour map, indices print as a grey ramp.
    d.colourMap.resize(3 * 256);
    for (std::size_t i = 0; i < 256; ++i) d.colourMap[3 * i] = d.colourMap[3 * i + 1] = d.colourMap[3 * i + 2] = static_cast<uint8_t>(i);
  }
  return 0;
}

}  // namespace

int DecodeGIF(ImageByteSource& source, ImageRowSink& sink) {
  {
    uint8_t head[12] = {};
    if (source.Read(head, sizeof head) < 1 || head[0] != 'G') {
      sink.Report(-129, nullptr);
      return 0;
    }
  }
  GifDescriptor d(source);
  if (int r = GifRead(d); r != 0) {
    sink.Report(r, nullptr);
    return 0;
  }
  const std::size_t entries = d.colourMap.size() / 3;
  ImagePicture picture;
  ImageSetRGB24(picture, d.width, d.height);
  picture.colourMap = d.colourMap;
  picture.resolution = 96;

  const int started = sink.Begin(picture);
  if (started != 1) return started;
  const std::size_t w = static_cast<std::size_t>(d.width);
  std::vector<uint8_t> row(3 * w);
  int result = started;
  for (int32_t r = 0; r < d.height; ++r) {
    if (row.size() < 3 * w) row.resize(3 * w);
    const uint8_t* in = &d.pixels[static_cast<std::size_t>(r) * w];
    for (std::size_t i = 0; i < w; ++i) {
      if (in[i] == d.transparent) {
        // Left clear: no ink, the paper shows.
        row[3 * i] = row[3 * i + 1] = row[3 * i + 2] = 0;
        continue;
      }
      const uint8_t* c = &d.colourMap[3 * std::min<std::size_t>(in[i], entries - 1)];
      row[3 * i] = static_cast<uint8_t>(255 - c[0]);
      row[3 * i + 1] = static_cast<uint8_t>(255 - c[1]);
      row[3 * i + 2] = static_cast<uint8_t>(255 - c[2]);
    }
    result = sink.Row(row);
  }
  // The sink may do its work only at the end.
  const int ended = sink.End();
  if (ended < 0) return ended;
  return ended == 1 ? started : result;
}
