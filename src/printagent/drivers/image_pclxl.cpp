// PCL XL images of every kind, turned and scaled by the printer.
//
//   PushGS
//   <x y> PageOrigin SetPageOrigin   <angle> PageAngle SetPageRotation   <0 0> Point SetCursor
//   palette:  eRGB ColorSpace  e8Bit PaletteDepth  <map> PaletteData  SetColorSpace
//   others:   eGray ColorSpace  SetColorSpace
//   <mapping> ColorMapping  <depth> ColorDepth  <w> SourceWidth  <rows> SourceHeight
//   <dw dh> DestinationSize  BeginImage
//   per block:  <first row> StartLine  <n> BlockHeight  0 CompressMode  ReadImage
//               EmbeddedData <n x row length, 4 bytes LE>  <rows>
//   EndImage  PopGS
//
// SourceWidth is the picture's width in pixels; each row is sent as its pixels at
// ColorDepth bits padded to a multiple of 4 bytes, as the protocol requires; a block holds at
// most 65000 bytes but never less than one row. RGB images print as grey: the printer
// is given the luminance of each pixel.
#include <algorithm>
#include <vector>

#include "printagent/drivers/image_output.h"
#include "printagent/drivers/output_writer.h"
#include "printagent/drivers/pclxl_encoder.h"
#include "printagent/render/image_row.h"
#include "runtime/log.h"

namespace drivers {

namespace {

constexpr int kXLBlockBytes = 65000;
constexpr uint8_t kXLGray = 1, kXLRGB = 2;

struct XLImageState {
  bool toGrey = false;
  int rowLength = 0;   // output bytes a row
  int blockRows = 0;   // rows a full block holds
  int rowsLeft = 0;    // rows of the current block still to come
  int nextRow = 0;     // the next row's number
  std::vector<uint8_t> row;
};
XLImageState& XLState() {
  static XLImageState s;
  return s;
}

void OpenXLBlock(XLImageState& s, int totalRows) {
  const int n = std::min(totalRows - s.nextRow, s.blockRows);
  std::string p;
  PutUInt16(p, static_cast<uint16_t>(s.nextRow));
  PutAttr(p, kXAStartLine);
  PutUInt16(p, static_cast<uint16_t>(n));
  PutAttr(p, kXABlockHeight);
  PutUByte(p, 0);
  PutAttr(p, kXACompressMode);
  PutByte(p, kXLReadImage);
  PutByte(p, kXLEmbeddedData);
  PutRaw32(p, static_cast<uint32_t>(n) * static_cast<uint32_t>(s.rowLength));
  WriteOutputText(p);
  s.rowsLeft = n;
}

int XLColourDepth(int bitsPerPixel) {
  switch (bitsPerPixel) {
    case 1: return 0;
    case 4: return 1;
    case 8: case 16: case 24: return 2;
    default: return -1;
  }
}

int BeginXLImage(const uint8_t* rowOrName, int x, int y, ImageRecord& image) {
  XLImageState& s = XLState();
  s = XLImageState{};
  const std::string name = rowOrName ? reinterpret_cast<const char*>(rowOrName) : "";
  const int depth = XLColourDepth(image.bitsPerPixel);
  if (depth < 0) {
    MsgReportInt(-382, image.bitsPerPixel);
    return 0;
  }
  drivers::ComputeImageScale(image);
  // The source is as wide as the picture: ReadImage takes SourceWidth pixels a row and
  // skips the bits that pad the row to its 4-byte boundary, so a width rounded up would
  // squeeze the extra white columns into the destination.
  const int sourceWidth = image.width;
  const long dw = static_cast<long>(image.width * image.scale);
  const long dh = static_cast<long>(image.height * image.scale);
  if (sourceWidth > 0xFFFF || image.height > 0xFFFF || image.height < 1 || dw > 0xFFFF || dh > 0xFFFF || dw < 0 ||
      dh < 0)
    return RefuseImage(name, "its size does not fit a PCL XL image");
  s.toGrey = image.kind == kImageRGB;
  // A row holds SourceWidth pixels of ColorDepth bits, padded to a multiple of 4 bytes;
  // what a reader holds beyond a row's pixels is not the printer's.
  int bytes = s.toGrey ? image.bytesPerRow / 3 : image.bytesPerRow;
  if (!s.toGrey && (image.bitsPerPixel == 1 || image.bitsPerPixel == 4 || image.bitsPerPixel == 8))
    bytes = static_cast<int>((static_cast<int64_t>(image.width) * image.bitsPerPixel + 7) / 8);
  s.rowLength = (bytes + 3) / 4 * 4;
  if (s.rowLength < 1) return RefuseImage(name, "it has no bytes");
  s.blockRows = static_cast<int64_t>(image.height) * s.rowLength > kXLBlockBytes
                    ? std::max(1, kXLBlockBytes / s.rowLength)
                    : image.height;
  s.row.assign(static_cast<std::size_t>(s.rowLength), 0);

  long ox = x, oy = y;
  switch (image.rotation) {
    case 90: oy += dw; break;
    case 180: ox += dw; oy += dh; break;
    case 270: ox += dh; break;
    default: break;
  }
  std::string p;
  PutByte(p, kXLPushGS);
  PutSInt16XY(p, static_cast<int32_t>(ox), static_cast<int32_t>(oy));
  PutAttr(p, kXAPageOrigin);
  PutByte(p, kXLSetPageOrigin);
  PutSInt16(p, static_cast<int16_t>(image.rotation));
  PutAttr(p, kXAPageAngle);
  PutByte(p, kXLSetPageRotation);
  PutUInt16XY(p, 0, 0);
  PutAttr(p, kXAPoint);
  PutByte(p, kXLSetCursor);
  if (image.kind == kImagePalette) {
    PutUByte(p, kXLRGB);
    PutAttr(p, kXAColorSpace);
    PutUByte(p, 2);  // e8Bit: a byte a palette component
    PutAttr(p, kXAPaletteDepth);
    const std::size_t mapBytes = std::min<std::size_t>(image.colourMap.size(), static_cast<std::size_t>(std::max(0, image.colourMapSize)));
    PutUByteArray(p, image.colourMap.data(), mapBytes);
    PutAttr(p, kXAPaletteData);
  } else {
    PutUByte(p, kXLGray);
    PutAttr(p, kXAColorSpace);
  }
  PutByte(p, kXLSetColorSpace);
  PutUByte(p, image.kind == kImagePalette ? 1 : 0);
  PutAttr(p, kXAColorMapping);
  PutUByte(p, static_cast<uint8_t>(depth));
  PutAttr(p, kXAColorDepth);
  PutUInt16(p, static_cast<uint16_t>(sourceWidth));
  PutAttr(p, kXASourceWidth);
  PutUInt16(p, static_cast<uint16_t>(image.height));
  PutAttr(p, kXASourceHeight);
  PutUInt16XY(p, static_cast<int32_t>(dw), static_cast<int32_t>(dh));
  PutAttr(p, kXADestinationSize);
  PutByte(p, kXLBeginImage);
  WriteOutputText(p);
  OpenXLBlock(s, image.height);
  return 1;
}

}  // namespace

int PCLXLOutputImage(int phase, const uint8_t* rowOrName, int x, int y, ImageRecord& image) {
  XLImageState& s = XLState();
  if (phase == kImageBegin) return BeginXLImage(rowOrName, x, y, image);
  if (s.rowLength == 0) return 1;  // an image refused at its begin
  if (phase == kImageRow) {
    if (s.nextRow >= image.height) return 1;
    if (s.rowsLeft == 0) OpenXLBlock(s, image.height);
    std::fill(s.row.begin(), s.row.end(), 0);
    const std::size_t bytes = static_cast<std::size_t>(std::max(0, image.bytesPerRow));
    if (s.toGrey) {
      for (std::size_t i = 0, o = 0; i + 2 < bytes && o < s.row.size(); i += 3, ++o)
        s.row[o] = static_cast<uint8_t>(((255 - rowOrName[i + 1]) * 59 + (255 - rowOrName[i]) * 30 +
                                         (255 - rowOrName[i + 2]) * 11) / 100);
    } else {
      for (std::size_t i = 0; i < bytes && i < s.row.size(); ++i) s.row[i] = static_cast<uint8_t>(~rowOrName[i]);
    }
    WriteOutput(s.row.data(), s.row.size());
    --s.rowsLeft;
    ++s.nextRow;
    return 1;
  }
  if (phase == kImageEnd) {
    // Rows the reader never sent are given as white (index 0 for a palette), so the
    // block's byte count stays true.
    std::fill(s.row.begin(), s.row.end(), image.kind == kImagePalette ? 0 : 0xFF);
    for (; s.nextRow < image.height; ++s.nextRow) {
      if (s.rowsLeft == 0) OpenXLBlock(s, image.height);
      WriteOutput(s.row.data(), s.row.size());
      --s.rowsLeft;
    }
    std::string p;
    PutByte(p, kXLEndImage);
    PutByte(p, kXLPopGS);
    WriteOutputText(p);
    s = XLImageState{};
  }
  return 1;
}

}  // namespace drivers
