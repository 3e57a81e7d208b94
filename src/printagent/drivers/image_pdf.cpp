// PDF images, written into the preparation text as inline images of the page content:
//
//   ![EGRA]                         marks binary image data for the second pass
//   q
//   <a> 0 0 <d>  <e> <f> cm         the image's box, turned by the rotation matrix below
//   [0 -1 1 0 0 0 cm | -1 0 0 -1 0 0 cm | 0 1 -1 0 0 0 cm]
//   BI /W <w> /H <rows> /IM <mask> /BPC <bits> <colour space>
//   ID <rows, bytes complemented>
//   EI
//   Q
//
// A monochrome image is a stencil mask (/IM true: black where set, transparent
// elsewhere) unless [PDFPrep] SuppressTransparency asks for an opaque grey image;
// palettes are /Indexed colour spaces with their map inline.
#include <algorithm>
#include <cstdio>

#include "printagent/drivers/device_text.h"
#include "printagent/drivers/image_output.h"
#include "printagent/drivers/output_writer.h"
#include "printagent/merge/jobstate.h"
#include "printagent/merge/options.h"
#include "printagent/render/image_row.h"

namespace drivers {

namespace {

constexpr std::size_t kPDFRowPiece = 256;

bool SuppressTransparency() {
  const int v = Job().active.SuppressTransparency;
  return v != kUnsetInt && v != 0;
}

void AppendInts(std::string& out, std::initializer_list<long> values) {
  for (long v : values) {
    AppendInt(out, v);
    out += ' ';
  }
}

std::string PDFImagePlacement(int x, int y, const ImageRecord& image) {
  const long w = static_cast<long>(image.width * image.scale);
  const long h = static_cast<long>(image.height * image.scale);
  long a = w, d = -h, e = x, f = y + h;
  const char* turn = "";
  switch (image.rotation) {
    case 90: a = -h; d = w; e = x + h; f = y + w; turn = "0 -1 1 0 0 0 cm\n"; break;
    case 180: a = w; d = -h; e = x + w; f = y; turn = "-1 0 0 -1 0 0 cm\n"; break;
    case 270: a = -h; d = w; e = x; f = y; turn = "0 1 -1 0 0 0 cm\n"; break;
    default: break;
  }
  std::string out = "![EGRA]\nq\r\n";
  AppendInt(out, a);
  out += " 0 0 ";
  AppendInt(out, d);
  out += "  ";
  AppendInt(out, e);
  out += ' ';
  AppendInt(out, f);
  out += " cm\n";
  out += turn;
  return out;
}

std::string PDFImageHeader(const ImageRecord& image) {
  std::string out = "BI /W ";
  AppendInts(out, {image.width});
  out += "/H ";
  AppendInts(out, {image.height});
  if (image.kind == kImagePalette) {
    const int colours = std::max(0, image.colourMapSize) / 3;
    out += "/IM false /BPC ";
    AppendInts(out, {image.bitsPerPixel});
    out += "/CS \r\n[ /I /RGB ";
    AppendInts(out, {colours - 1});
    out += "\r\n<";
    for (int i = 0; i < colours && static_cast<std::size_t>(i * 3 + 2) < image.colourMap.size(); ++i) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "%2.2X%2.2X%2.2X", image.colourMap[i * 3], image.colourMap[i * 3 + 1],
                    image.colourMap[i * 3 + 2]);
      out += hex;
    }
    out += "> ] \r\nID ";
    return out;
  }
  if (image.kind == kImageRGB) {
    out += "/IM false /BPC ";
    AppendInts(out, {image.bitsPerPixel / 3});
    out += "/CS /RGB ";
  } else if (image.kind == kImageGrey || SuppressTransparency()) {
    out += "/IM false /BPC ";
    AppendInts(out, {image.bitsPerPixel});
    out += "/CS /G ";
  } else {
    out += "/IM true /BPC 1 ";
  }
  out += "\r\nID ";
  return out;
}

}  // namespace

int PDFOutputImage(int phase, const uint8_t* rowOrName, int x, int y, ImageRecord& image) {
  if (phase == kImageBegin) {
    drivers::ComputeImageScale(image);
    WriteOutputText(PDFImagePlacement(x, y, image) + PDFImageHeader(image));
  } else if (phase == kImageRow) {
    uint8_t piece[kPDFRowPiece];
    const std::size_t bytes = static_cast<std::size_t>(std::max(0, image.bytesPerRow));
    for (std::size_t at = 0; at < bytes; at += kPDFRowPiece) {
      const std::size_t n = std::min(kPDFRowPiece, bytes - at);
      for (std::size_t i = 0; i < n; ++i) piece[i] = static_cast<uint8_t>(~rowOrName[at + i]);
      WriteOutput(piece, n);
    }
  } else if (phase == kImageEnd) {
    WriteOutputText("\r\nEI\r\nQ\r\n");
  }
  return 1;
}

}  // namespace drivers
