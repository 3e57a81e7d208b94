// Images in the character-cell page languages: the ISO 6429 CSI language, the ESC [
// letter language, ESC/Page and PRESCRIBE. Their printers do not scale or turn raster:
// the row pipeline has done both before the rows arrive here.
//
// ESC [ letter language (multi-byte values: lengths low byte first, coordinates and
// the row length high byte first):
//
//   OFFSET SIZE  CONTENT
//   0      3     1B 5B 51            position
//   3      4     06 00 01 04
//   7      2     x (BE)
//   9      2     y (BE)
//   then, when the whole raster (rows x bytes + 8) fits 65000 bytes, one command
//   0      3     1B 5B 68            raster data
//   3      2     rows x bytes + 8 (LE)
//   5      5     07 01 2C 01 2C
//   10     2     bytes a row (BE)
//   12     1     00
//   13     ...   every row unchanged
//   else a first command of bytes + 8 (LE), 07 01 2C 01 2C 00 00 00 and the first row,
//   and for every later row 1B 5B 68, bytes + 1 (LE), 00 and the row.
#include <algorithm>

#include "printagent/drivers/device_text.h"
#include "printagent/drivers/image_output.h"
#include "printagent/drivers/output_writer.h"
#include "printagent/drivers/text_output.h"
#include "printagent/merge/jobstate.h"
#include "printagent/render/image_row.h"

namespace drivers {

namespace {

constexpr int64_t kBracketWhole = 65000;

struct BracketState {
  bool whole = false;  // the raster went out as one command
  int rows = 0;        // rows written
};
BracketState& Bracket() {
  static BracketState s;
  return s;
}

std::string RowBytes(const uint8_t* row, const ImageRecord& image, bool complement) {
  std::string out(reinterpret_cast<const char*>(row), static_cast<std::size_t>(std::max(0, image.bytesPerRow)));
  if (complement)
    for (char& c : out) c = static_cast<char>(~static_cast<uint8_t>(c));
  return out;
}

// The components 0..255 as 0..1000.
int Permille(uint8_t v) { return v * 1000 / 255; }

std::string ISOImageStart(int x, int y, const ImageRecord& image) {
  const int64_t total = static_cast<int64_t>(image.height) * image.bytesPerRow;
  const int raster = ImageRasterXdpi();
  std::string cmd = "\x1b[";
  AppendInt(cmd, x);
  cmd += "`\x1b[";
  AppendInt(cmd, y);
  cmd += 'd';
  auto list = [&cmd](std::initializer_list<int64_t> values, const char* tail) {
    cmd += "\x1b[";
    bool first = true;
    for (int64_t v : values) {
      if (!first) cmd += ';';
      first = false;
      AppendInt(cmd, v);
    }
    cmd += tail;
  };
  if (image.kind == kImageRGB) {
    const int p = (image.bytesPerRow + 2) / 3;
    const int bits = image.width > 0 ? (p * 8 + image.width - 1) / image.width : p * 8 - 1;
    list({total, p, raster, 0, image.height, image.width, bits, 10, 1}, ";1.r");
  } else if (image.kind == kImagePalette) {
    const int colours = std::max(0, image.colourMapSize) / 3;
    for (int i = 0; i < colours && static_cast<std::size_t>(i * 3 + 2) < image.colourMap.size(); ++i)
      list({0, i, Permille(image.colourMap[i * 3]), Permille(image.colourMap[i * 3 + 1]),
            Permille(image.colourMap[i * 3 + 2])},
           "$r");
    const int bits = image.width > 0 ? (image.bytesPerRow * 8 + image.width - 1) / image.width : 0;
    list({total, image.bytesPerRow, raster, 0, image.height, image.width, bits, 1, 1}, ";1.r");
  } else {
    list({total, image.bytesPerRow, raster}, ".r");
  }
  return cmd;
}

}  // namespace

int ISOOutputImage(int phase, const uint8_t* rowOrName, int x, int y, ImageRecord& image) {
  if (phase == kImageBegin) WriteOutputText(ISOImageStart(x, y, image));
  if (phase == kImageRow)
    WriteOutputText(RowBytes(rowOrName, image, image.kind == kImageRGB || image.kind == kImagePalette));
  return 1;
}

int ESCBracketOutputImage(int phase, const uint8_t* rowOrName, int x, int y, ImageRecord& image) {
  BracketState& s = Bracket();
  std::string cmd;
  if (phase == kImageBegin) {
    s = BracketState{};
    const std::string name = rowOrName ? reinterpret_cast<const char*>(rowOrName) : "";
    const int64_t total = static_cast<int64_t>(image.height) * image.bytesPerRow + 8;
    if (x < 0 || y < 0 || x > 0xFFFF || y > 0xFFFF) return RefuseImage(name, "its position does not fit 16 bits");
    if (image.bytesPerRow < 0 || image.bytesPerRow + 8 > 0xFFFF)
      return RefuseImage(name, "its rows do not fit a 16-bit length");
    s.whole = total <= kBracketWhole;
    cmd = std::string("\x1b[Q\x06\x00\x01\x04", 7);
    AppendBE16(cmd, x);
    AppendBE16(cmd, y);
    cmd += "\x1b[h";
    AppendLE16(cmd, static_cast<int32_t>(s.whole ? total : image.bytesPerRow + 8));
    cmd += "\x07\x01\x2C\x01\x2C";
    if (s.whole) {
      AppendBE16(cmd, image.bytesPerRow);
      cmd += '\0';
    } else {
      cmd.append(3, '\0');
    }
  } else if (phase == kImageRow) {
    if (!s.whole && s.rows > 0) {
      cmd = "\x1b[h";
      AppendLE16(cmd, image.bytesPerRow + 1);
      cmd += '\0';
    }
    cmd += RowBytes(rowOrName, image, false);
    ++s.rows;
  }
  WriteOutputText(cmd);
  return 1;
}

int ESCPageOutputImage(int phase, const uint8_t* rowOrName, int x, int y, ImageRecord& image) {
  std::string cmd;
  if (phase == kImageBegin) {
    cmd = "\x1d" "0;";
    AppendInt(cmd, ImageRasterXdpi());
    cmd += ';';
    AppendInt(cmd, ImageRasterYdpi());
    cmd += "drE";
    WriteOutputText(cmd);
    MoveCursor(x, y, Job().currentFont);
    cmd = "\x1d" "4;";
    AppendInt(cmd, static_cast<int64_t>(image.width * image.scale));
    cmd += ';';
    AppendInt(cmd, image.height);
    cmd += ";0brI";
  } else if (phase == kImageRow) {
    cmd = "\x1d";
    AppendInt(cmd, image.bytesPerRow);
    cmd += "u{I" + RowBytes(rowOrName, image, false);
  } else if (phase == kImageEnd) {
    cmd = "\x1d" "erI";
  }
  WriteOutputText(cmd);
  return 1;
}

std::string PrescribeEncodeBytePair(uint8_t b1, uint8_t b2) {
  const unsigned v = b1 * 256u + b2;
  std::string out;
  if (b1 > 3) out += static_cast<char>(0x40 + (v >> 10));
  if (v > 15) out += static_cast<char>(0x40 + ((v >> 4) & 0x3F));
  out += static_cast<char>(0x30 + (v & 0x0F));
  return out;
}

int PrescribeOutputImage(int phase, const uint8_t* rowOrName, int x, int y, ImageRecord& image) {
  std::string cmd;
  if (phase == kImageBegin) {
    MoveCursor(x, y, Job().currentFont);
    cmd = "STR ";
    AppendInt(cmd, ImageRasterXdpi());
    cmd += ";SRO 1;RVRD;";
  } else if (phase == kImageRow) {
    const int bytes = std::max(0, image.bytesPerRow);
    AppendInt(cmd, (bytes + 1) / 2 * 2);
    cmd += ';';
    for (int i = 0; i < bytes; i += 2)
      cmd += PrescribeEncodeBytePair(rowOrName[i], i + 1 < bytes ? rowOrName[i + 1] : 0);
    cmd += ';';
  } else if (phase == kImageEnd) {
    cmd = "ENDR;SRO 0;";
  }
  WriteOutputText(cmd);
  return 1;
}

}  // namespace drivers
