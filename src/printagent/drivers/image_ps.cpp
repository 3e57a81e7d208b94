// PostScript images: the rows of a block are collected in the string Logodata, as
// lower-case hexadecimal, and the block is then drawn in its own graphics state:
//
//   /Logodata
//   <
//   hex of row 1 (bytes complemented)
//   ...
//   > def
//   gsave
//   <x> un <y> un neg translate <angle> rotate
//   <width x 72 x scale / R> <rows x 72 x scale / R> scale
//   <width> <rows> false [<width> 0 0 -<rows> 0 0] {Logodata} imagemask
//   (the colour writer's opaque image over the mask)
//   grestore
//   /Logodata 1 def
//
// R is the form's horizontal resolution; "un" (of the job prologue) turns dots into
// points. A block holds 65000 bytes of rows, at least one row; the next block starts
// where the last one ended, along the image's turned row direction.
#include <algorithm>

#include "printagent/drivers/device_text.h"
#include "printagent/drivers/image_output.h"
#include "printagent/drivers/output_writer.h"
#include "printagent/render/image_row.h"

namespace drivers {

namespace {

constexpr int kPSBlockBytes = 65000;
constexpr std::size_t kPSHexPiece = 253;

struct PSBlockState {
  long x = 0, y = 0;   // the current block's origin in dots
  int blockRows = 0;   // rows a full block holds
  int rows = 0;        // rows in the current block
};
PSBlockState& PSState() {
  static PSBlockState s;
  return s;
}

void FlushBlock(PSBlockState& s, const ImageRecord& image, PSBlockFlush flush) {
  flush(s.x, s.y, image, s.rows);
  const long step = static_cast<long>(s.rows * image.scale);
  switch (image.rotation) {
    case 90: s.x += step; break;
    case 180: s.y -= step; break;
    case 270: s.x -= step; break;
    default: s.y += step; break;
  }
  s.rows = 0;
}

int PSFlushImageBlock(long x, long y, const ImageRecord& image, int rows) {
  std::string out;
  PSAppendBlockMask(out, x, y, image, rows);
  out += "grestore\r\n/Logodata 1 def\r\n";
  return WriteOutputText(out);
}

}  // namespace

void PSAppendBlockMask(std::string& out, long x, long y, const ImageRecord& image, int rows) {
  const double r = ImageFormXdpi();
  out += "> def\r\ngsave\r\n";
  AppendInt(out, x);
  out += " un ";
  AppendInt(out, y);
  out += " un neg translate ";
  AppendInt(out, image.rotation);
  out += " rotate\r\n";
  AppendFixed(out, image.width * 72.0 * image.scale / r, 6);
  out += ' ';
  AppendFixed(out, rows * 72.0 * image.scale / r, 6);
  out += " scale\r\n";
  for (int v : {image.width, rows}) {
    AppendInt(out, v);
    out += ' ';
  }
  out += "false ";
  PSAppendImageMatrix(out, image.width, rows);
  out += " {Logodata} imagemask\r\n";
}

void PSAppendImageMatrix(std::string& out, int width, int rows) {
  out += '[';
  AppendInt(out, width);
  out += " 0 0 -";
  AppendInt(out, rows);
  out += " 0 0]";
}

int PSImageBlocks(int phase, const uint8_t* row, int x, int y, ImageRecord& image, PSBlockFlush flush) {
  PSBlockState& s = PSState();
  if (phase == kImageBegin) {
    s = PSBlockState{};
    s.blockRows = std::max(1, image.bytesPerRow > 0 ? kPSBlockBytes / image.bytesPerRow : 1);
    drivers::ComputeImageScale(image);
    const long sh = static_cast<long>(image.height * image.scale);
    const long sw = static_cast<long>(image.width * image.scale);
    s.x = x;
    s.y = y;
    switch (image.rotation) {
      case 90: s.y += sw; break;
      case 180: s.x += sw; s.y += sh; break;
      case 270: s.x += sh; break;
      default: break;
    }
    return 1;
  }
  if (phase == kImageRow) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    if (s.rows == 0) out = "/Logodata\r\n<\r\n";
    for (int i = 0; i < image.bytesPerRow; ++i) {
      const uint8_t b = static_cast<uint8_t>(~row[i]);
      out += kHex[b >> 4];
      out += kHex[b & 15];
      if (out.size() >= kPSHexPiece) {
        WriteOutputText(out);
        out.clear();
      }
    }
    out += "\r\n";
    WriteOutputText(out);
    if (++s.rows == s.blockRows) FlushBlock(s, image, flush);
    return 1;
  }
  if (phase == kImageEnd && s.rows > 0) FlushBlock(s, image, flush);
  return 1;
}

int PSOutputImage(int phase, const uint8_t* rowOrName, int x, int y, ImageRecord& image) {
  return PSImageBlocks(phase, rowOrName, x, y, image, PSFlushImageBlock);
}

}  // namespace drivers
