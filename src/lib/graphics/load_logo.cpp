// qvLoadLogo's bitmap reader: headers, palette, and a pixel decoder that gives one value
// per call for uncompressed and run-length rows (the layout is in load_logo.h).
#include "lib/graphics/load_logo.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "lib/core/qvexception.h"
#include "lib/graphics/logo.h"
#include "lib/platform/fileid.h"

namespace {

constexpr std::size_t kClipboardHeader = 96;

uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t Le32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

// The state of one load: the open file, the palette read, the headers' values and the
// pixel decoder.
struct BmpReader {
  std::unique_ptr<std::FILE, FileCloser> file;
  int64_t fileSize = 0;
  int64_t base = 0;  // where the bitmap file begins
  std::vector<uint8_t> palette;  // blue, green, red, reserved per entry read
  uint32_t dataOffset = 0;
  int32_t width = 0;
  int32_t height = 0;
  int bits = 0;
  uint32_t compression = 0;
  int32_t pixelsPerMetre = 0;
  uint32_t coloursUsed = 0;
  uint64_t rowLength = 0;  // padded bytes of a stored row
  // The decoder.
  int current = 0;   // the byte pixels are taken from
  int bitsLeft = 0;  // its bits not yet used
  uint8_t run[256] = {};
  int runLength = 0;
  int runPos = 0;
  int64_t skip = 0;  // pixels still to skip
  int64_t skipRoom = 0;  // pixels of the picture not yet decoded
  bool endOfLine = false;
  bool endOfBitmap = false;

  bool ReadAll(void* to, std::size_t n) { return std::fread(to, 1, n, file.get()) == n; }
  int Byte() { return std::fgetc(file.get()); }
  int64_t Tell() { return ftello(file.get()); }
  bool Seek(int64_t at) { return at >= 0 && fseeko(file.get(), static_cast<off_t>(at), SEEK_SET) == 0; }

  int Next();
  int NextRunLength();
  void PositionRow(int32_t n);
};

// The next pixel value, or -1 when the file ends.
int BmpReader::Next() {
  if (compression != 0) return NextRunLength();
  if (bitsLeft == 0) {
    current = Byte();
    if (current < 0) return -1;
    bitsLeft = 8;
  }
  bitsLeft -= bits;
  return (current >> bitsLeft) & ((1 << bits) - 1);
}

int BmpReader::NextRunLength() {
  const bool rle4 = compression == 2;
  for (;;) {
    if (endOfBitmap) return 0;
    if (skip > 0) {
      --skip;
      return 0;
    }
    if (endOfLine) return 0;
    if (runPos < runLength) {
      const int i = runPos++;
      return rle4 ? (i % 2 == 0 ? run[i / 2] >> 4 : run[i / 2] & 0x0F) : run[i];
    }
    const int c = Byte();
    if (c < 0) return -1;
    if (c != 0) {
      // An encoded run: c pixels of one byte (its two nibbles in turn for RLE4).
      const int v = Byte();
      if (v < 0) return -1;
      std::memset(run, v, static_cast<std::size_t>(c));
      runLength = c;
      runPos = 0;
      continue;
    }
    const int e = Byte();
    if (e < 0) return -1;
    if (e == 0) {
      endOfLine = true;
    } else if (e == 1) {
      endOfBitmap = true;
    } else if (e == 2) {
      const int dx = Byte(), dy = Byte();
      if (dx < 0 || dy < 0) return -1;
      skip = std::min<int64_t>(dx + int64_t{dy} * width, skipRoom);
    } else {
      // An absolute run of e pixels, its bytes padded to an even count.
      const int bytes = rle4 ? (e + 1) / 2 : e;
      if (!ReadAll(run, static_cast<std::size_t>(bytes + (bytes & 1)))) return -1;
      runLength = e;
      runPos = 0;
    }
  }
}

// Prepares the decoder for logo row n (rows are read from the bottom, n = height - 1
// first). 17879 when the file cannot be positioned.
void BmpReader::PositionRow(int32_t n) {
  if (compression == 0) {
    const int64_t at = base + dataOffset + static_cast<int64_t>(height - n - 1) * static_cast<int64_t>(rowLength);
    const int64_t here = Tell();
    if (here >= 0 && at >= here && at - here <= 4) {
      for (int64_t k = here; k < at; ++k)
        if (Byte() < 0) QvExThrow(qvGfxMsg::kLogoRead);
    } else if (!Seek(at)) {
      QvExThrow(qvGfxMsg::kLogoRead);
    }
    bitsLeft = 0;
  } else if (n == height - 1) {
    if (!Seek(base + dataOffset)) QvExThrow(qvGfxMsg::kLogoRead);
    endOfBitmap = false;
    skip = 0;
  } else if (!endOfLine && skip == 0 && !endOfBitmap) {
    // The previous row is full: what is coded up to its end-of-line code belongs to it
    // and is dropped (encoders pad rows to their stored length this way). A skip is
    // left to the next row's decoding.
    for (;;) {
      const int64_t here = Tell();
      const int c = Byte(), e = Byte();
      if (c < 0 || e < 0) break;  // the next row's first value finds the end of the file
      if (c != 0) continue;
      if (e == 0) break;
      if (e == 1) {
        endOfBitmap = true;
        break;
      }
      if (e == 2) {
        if (!Seek(here)) QvExThrow(qvGfxMsg::kLogoRead);
        break;
      }
      const int bytes = compression == 2 ? (e + 1) / 2 : e;
      if (!ReadAll(run, static_cast<std::size_t>(bytes + (bytes & 1)))) break;
    }
  }
  runLength = runPos = 0;
  endOfLine = false;
}

}  // namespace

qvLoadLogo::qvLoadLogo(qvGfxLogo& logo, const qvFileId& file, int twoColour, int invert)
    : logo_(logo), file_(file), twoColour_(twoColour), invert_(invert) {
  const qvString ext = file_.Extension();
  if (ext.CompareNoCase(qvString(u"tif")) == 0)
    LoadTIF();
  else if (ext.CompareNoCase(qvString(u"pcx")) == 0)
    LoadPCX();
  else if (ext.CompareNoCase(qvString(u"bmp")) == 0)
    LoadBMP(0);
  else if (ext.CompareNoCase(qvString(u"clp")) == 0)
    LoadBMP(1);
  else
    LoadLGO();
}

void qvLoadLogo::LoadBMP(int clipboard) {
  BmpReader r;
  const qvString name = file_.UserName();
  r.file.reset(std::fopen(static_cast<const char*>(name), "rb"));
  if (r.file == nullptr) QvExThrow(qvGfxMsg::kLogoOpen);
  if (fseeko(r.file.get(), 0, SEEK_END) != 0 || (r.fileSize = r.Tell()) < 0 || !r.Seek(0))
    QvExThrow(qvGfxMsg::kLogoRead);

  if (clipboard) {
    uint8_t words[4];
    if (!r.ReadAll(words, sizeof words)) QvExThrow(qvGfxMsg::kLogoRead);
    if (static_cast<int16_t>(Le16(words + 2)) <= 0) QvExThrow(qvGfxMsg::kLogoClipboard);
    uint8_t rest[kClipboardHeader - 4];
    if (!r.ReadAll(rest, sizeof rest)) QvExThrow(qvGfxMsg::kLogoRead);
    r.base = kClipboardHeader;
  }
  uint8_t fh[14], ih[40];
  if (!r.ReadAll(fh, sizeof fh)) QvExThrow(qvGfxMsg::kLogoRead);
  if (Le16(fh) != 19778) QvExThrow(qvGfxMsg::kLogoFormat);
  r.dataOffset = Le32(fh + 10);
  if (!r.ReadAll(ih, sizeof ih)) QvExThrow(qvGfxMsg::kLogoRead);
  r.width = static_cast<int32_t>(Le32(ih + 4));
  r.height = static_cast<int32_t>(Le32(ih + 8));
  const int planes = Le16(ih + 12);
  r.bits = Le16(ih + 14);
  r.compression = Le32(ih + 16);
  r.pixelsPerMetre = static_cast<int32_t>(Le32(ih + 24));
  r.coloursUsed = Le32(ih + 32);
  if (planes != 1 || (r.bits != 1 && r.bits != 4 && r.bits != 8) || r.compression > 2)
    QvExThrow(qvGfxMsg::kLogoFormat);
  if (r.width <= 0 || r.height <= 0) QvExThrow(qvGfxMsg::kLogoFormat);
  if (int64_t{r.width} * r.height > LoadLogoPixelLimit()) QvExThrow(qvGfxMsg::kLogoTooLarge);
  const uint32_t most = 1u << r.bits;
  if (r.coloursUsed > most) QvExThrow(qvGfxMsg::kLogoFormat);
  const uint32_t entries = r.coloursUsed != 0 ? r.coloursUsed : most;
  r.rowLength = (static_cast<uint64_t>(r.bits) * static_cast<uint64_t>(r.width) + 31) / 32 * 4;
  if (r.compression == 0 &&
      r.base + int64_t{r.dataOffset} + static_cast<int64_t>(r.rowLength) * r.height > r.fileSize)
    QvExThrow(qvGfxMsg::kLogoRead);

  // The palette: as many whole entries as the file holds, at least one.
  r.palette.resize(std::size_t{entries} * 4);
  const std::size_t got = std::fread(r.palette.data(), 1, r.palette.size(), r.file.get()) / 4;
  if (got == 0) QvExThrow(qvGfxMsg::kLogoRead);
  r.palette.resize(got * 4);

  const qvUnitSpan resolution = r.pixelsPerMetre > 0
                                    ? qvUnitSpan(1.0 / (r.pixelsPerMetre * 0.0254), qvUnitSpan::UnitInchMicro)
                                    : qvUnitSpan(qvUnitSpan::UnitInch, 240);
  const unsigned w = static_cast<unsigned>(r.width), h = static_cast<unsigned>(r.height);
  logo_.Generate(w, h, resolution, twoColour_ ? 2 : static_cast<int>(entries));

  r.skipRoom = int64_t{r.width} * r.height;
  qvGfxColour colour;
  for (int32_t n = r.height - 1; n >= 0; --n) {
    r.PositionRow(n);
    for (unsigned x = 0; x < w; ++x) {
      const int v = r.Next();
      if (v < 0) QvExThrow(qvGfxMsg::kLogoRead);
      --r.skipRoom;
      const std::size_t i = static_cast<std::size_t>(v) < got ? static_cast<std::size_t>(v) : 0;
      const uint8_t blue = r.palette[4 * i], green = r.palette[4 * i + 1], red = r.palette[4 * i + 2];
      if (twoColour_) {
        const int light = red > 128 || green > 128 || blue > 128;
        logo_.SetPixel(x, static_cast<unsigned>(n), invert_ ? !light : light);
      } else {
        colour.SetRGB(red, green, blue, 255);
        logo_.SetPixel(x, static_cast<unsigned>(n), colour);
      }
    }
  }
}
