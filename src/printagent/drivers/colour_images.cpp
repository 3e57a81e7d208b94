// Colour, palette and grey images in PCL 5 and PostScript, and the graphic element of
// the XML field output (which takes monochrome images too).
//
// PCL 5 raster in colour: the image's own configuration between a pushed and a popped
// cursor position.
//
//   ESC*t<raster dpi>R  ESC*r<rows>T  ESC*r<width>S  ESC*p0P
//   palette:  ESC*v6W 00 01 b b b b     (indexed by pixel, b bits an index)
//             ESC*v<r>a<g>b<b>c<i>I     a palette entry, per colour
//   RGB:      ESC*v6W 00 03 00 n n n    (direct by pixel, n bits a primary)
//   ESC*p<x>x<y>Y  [ESC*r0F]  [ESC*t<gamma>I]  ESC*r1A
//   rows      ESC*b<bytes>W  <bytes>     (palette and RGB samples complemented back)
//   ESC*rB  [ESC*r3F]  ESC*p1P  ESC*t<raster dpi>R
//
// XML graphic element:
//
//   <FieldGraphic Name=".." Occur="..">
//     <Graphic X1 Y1 Encoding="base64" Rows RowByteWidth Resolution PixelWidth
//              BitsPerPixel ColorType NumberOfColors Angle>
//       <ColorMap><Color Index=".." RGB="r,g,b"/>...</ColorMap>   (palettes)
//       <FileName>..</FileName>
//       <GraphicData><GraphicRow Row="1">base64</GraphicRow>...</GraphicData>
//     </Graphic>
//   </FieldGraphic>
#include <algorithm>
#include <cstring>
#include <vector>

#include "printagent/drivers/device_text.h"
#include "printagent/drivers/field_output.h"
#include "printagent/drivers/image_output.h"
#include "printagent/drivers/output_languages.h"
#include "printagent/drivers/output_writer.h"
#include "printagent/drivers/xml_fields.h"
#include "printagent/merge/jobstate.h"
#include "printagent/merge/string_pool.h"
#include "printagent/render/image_row.h"
#include "runtime/log.h"

namespace drivers {

namespace {

constexpr uint32_t kFlagPSPalettes = 0x4000;
constexpr int kPSMaxPalette = 4095;

// The image's gamma times the form's, both x 1000; 0 or 1000000 mean no correction.
int64_t GammaProduct(const ImageRecord& image) {
  return static_cast<int64_t>(image.gamma) * Job().loadedForm.thousandths[0];
}
bool GammaCorrects(int64_t product) { return product != 0 && product != 1000000; }

std::string RowText(const uint8_t* row, const ImageRecord& image) {
  return std::string(reinterpret_cast<const char*>(row), static_cast<std::size_t>(std::max(0, image.bytesPerRow)));
}

int Colours(const ImageRecord& image) {
  return static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(std::max(0, image.colourMapSize)),
                                                image.colourMap.size()) / 3);
}

// The 6-byte short configuration of the image data, or "" (message -246) for a depth
// it cannot describe.
std::string PCLConfiguration(const ImageRecord& image) {
  const int b = image.bitsPerPixel;
  if (image.kind == kImagePalette) {
    if (b == 1 || b == 2 || b == 4 || b == 8) return std::string("\x00\x01", 2) + std::string(4, static_cast<char>(b));
  } else {
    const int n = b == 4 || b == 12 ? 4 : b == 8 || b == 24 ? 8 : b == 2 || b == 6 ? 2 : 0;
    if (n != 0) return std::string("\x00\x03\x00", 3) + std::string(3, static_cast<char>(n));
  }
  MsgReportInt(-246, b);
  return "";
}

std::string PCLColourStart(int x, int y, const ImageRecord& image) {
  const bool landscape = ImagePageLandscape();
  const bool frame = landscape && (Job().deviceFlags & kFlagRotatesRaster) != 0;
  if (landscape && !frame) x += image.height;
  std::string cmd = "\x1b*t";
  AppendInt(cmd, ImageRasterXdpi());
  cmd += "R\x1b*r";
  AppendInt(cmd, image.height);
  cmd += "T\x1b*r";
  AppendInt(cmd, image.width);
  cmd += "S\x1b*p0P";
  if (image.kind == kImagePalette || image.kind == kImageRGB) {
    const std::string config = PCLConfiguration(image);
    if (!config.empty()) cmd += "\x1b*v6W" + config;
    if (image.kind == kImagePalette && !config.empty()) {
      for (int i = 0; i < Colours(image); ++i) {
        cmd += "\x1b*v";
        for (int c = 0; c < 3; ++c) {
          AppendInt(cmd, image.colourMap[static_cast<std::size_t>(i * 3 + c)]);
          cmd += "abc"[c];
        }
        AppendInt(cmd, i);
        cmd += 'I';
      }
    }
  }
  cmd += "\x1b*p";
  AppendInt(cmd, x);
  cmd += 'x';
  AppendInt(cmd, y);
  cmd += 'Y';
  if (frame) cmd += "\x1b*r0F";
  if (const int64_t g = GammaProduct(image); GammaCorrects(g)) {
    cmd += "\x1b*t";
    AppendFixed(cmd, static_cast<double>(g) * 0.000001, 6);
    cmd += 'I';
  }
  cmd += "\x1b*r1A";
  return cmd;
}

void AppendHexByte(std::string& out, uint8_t b) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += kHex[b >> 4];
  out += kHex[b & 15];
}

// The colour space of a palette or grey image, or -129 for a palette the device
// cannot take.
int PSColourSpace(const uint8_t* name, const ImageRecord& image) {
  std::string out;
  if (const int64_t g = GammaProduct(image); GammaCorrects(g)) {
    out += "{ ";
    AppendFixed(out, 1.0 / (static_cast<double>(g) * 0.000001), 6);
    out += " exp } settransfer\r\n";
  }
  if (image.kind == kImagePalette) {
    if (image.colourMapSize > kPSMaxPalette || (Job().deviceFlags & kFlagPSPalettes) == 0) {
      MsgReportStr(-129, name ? reinterpret_cast<const char*>(name) : "");
      return -129;
    }
    const int colours = Colours(image);
    out += "[/Indexed /DeviceRGB ";
    AppendInt(out, colours - 1);
    out += "\r\n<";
    for (int i = 0; i < colours * 3; ++i) {
      AppendHexByte(out, image.colourMap[static_cast<std::size_t>(i)]);
      if (i % 3 == 2 && i + 1 < colours * 3) out += ' ';
    }
    out += ">\r\n]setcolorspace\r\n";
  } else if (image.kind == kImageGrey) {
    out += "[/Indexed /DeviceGray 255\r\n<";
    for (int i = 0; i < 256; ++i) {
      AppendHexByte(out, static_cast<uint8_t>(i));
      if (i % 2 == 1 && i < 255) out += ' ';
    }
    out += ">\r\n]setcolorspace\r\n";
  }
  WriteOutputText(out);
  return 1;
}

int PSFlushColourBlock(long x, long y, const ImageRecord& image, int rows) {
  std::string out;
  PSAppendBlockMask(out, x, y, image, rows);
  if (image.kind == kImageRGB) {
    for (int v : {image.width, rows, image.bitsPerPixel / 3}) {
      AppendInt(out, v);
      out += ' ';
    }
    PSAppendImageMatrix(out, image.width, rows);
    out += " {Logodata} false 3 colorimage\r\n";
  } else {
    out += "<<\r\n/ImageType 1 /Width ";
    AppendInt(out, image.width);
    out += " /Height ";
    AppendInt(out, rows);
    out += " /BitsPerComponent ";
    AppendInt(out, image.bitsPerPixel);
    // The samples are the indexes themselves: the decode range is the whole range of
    // the depth, however few colours the map has.
    out += " /Decode [0 ";
    AppendInt(out, image.kind == kImagePalette ? (1 << std::clamp(image.bitsPerPixel, 1, 8)) - 1 : 255);
    out += "] /ImageMatrix";
    PSAppendImageMatrix(out, image.width, rows);
    out += " /DataSource {Logodata}\r\n>>\r\nimage\r\n";
  }
  out += "grestore\r\n/Logodata 1 def\r\n";
  return WriteOutputText(out);
}

struct XMLGraphicState {
  int rows = 0;  // rows written
};
XMLGraphicState& XMLGraphic() {
  static XMLGraphicState s;
  return s;
}

void AppendAttr(std::string& out, const char* name, int64_t v) {
  out += name;
  out += "=\"";
  AppendInt(out, v);
  out += "\" ";
}

std::string XMLGraphicStart(const uint8_t* name, int x, int y, const ImageRecord& image) {
  const JobState& j = Job();
  const FormPage* page = CurrentFormPage();
  std::string fieldName;
  int rotation = 0;
  if (page != nullptr && j.curfield >= 0 && static_cast<std::size_t>(j.curfield) < page->fields.size()) {
    const FormField& f = page->fields[static_cast<std::size_t>(j.curfield)];
    if (const char* n = StrPoolGet(f.nameId)) fieldName = n;
    rotation = f.rotation;
  }
  std::string out = "\t<FieldGraphic Name=\"" + fields::XMLEscape(fieldName) + "\" Occur=\"";
  AppendInt(out, fields::FieldOccurrence(j.curpage, j.curfield));
  out += "\">\n\t\t<Graphic ";
  AppendAttr(out, "X1", x);
  AppendAttr(out, "Y1", y);
  out += "Encoding=\"base64\" ";
  AppendAttr(out, "Rows", image.height);
  AppendAttr(out, "RowByteWidth", image.bytesPerRow);
  AppendAttr(out, "Resolution", ImageRasterXdpi());
  AppendAttr(out, "PixelWidth", image.width);
  AppendAttr(out, "BitsPerPixel", image.bitsPerPixel);
  AppendAttr(out, "ColorType", image.kind);
  AppendAttr(out, "NumberOfColors", std::max(0, image.colourMapSize) / 3);
  out += "Angle=\"";
  AppendInt(out, rotation);
  out += "\">\n";
  if (image.kind == kImagePalette && Colours(image) > 0) {
    out += "\t\t\t<ColorMap>\n";
    for (int i = 0; i < Colours(image); ++i) {
      out += "\t\t\t\t<Color Index=\"";
      AppendInt(out, i);
      out += "\" RGB=\"";
      for (int c = 0; c < 3; ++c) {
        if (c > 0) out += ',';
        AppendInt(out, image.colourMap[static_cast<std::size_t>(i * 3 + c)]);
      }
      out += "\"/>\n";
    }
    out += "\t\t\t</ColorMap>\n";
  }
  out += "\t\t\t<FileName>" + fields::XMLEscape(name ? reinterpret_cast<const char*>(name) : "") + "</FileName>\n";
  return out;
}

}  // namespace

std::size_t Base64EncodeRow(const uint8_t* bytes, std::string& out, std::size_t count) {
  static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  const std::size_t before = out.size();
  for (std::size_t i = 0; i < count; i += 3) {
    const std::size_t n = std::min<std::size_t>(3, count - i);
    const uint32_t v = (uint32_t{bytes[i]} << 16) | (n > 1 ? uint32_t{bytes[i + 1]} << 8 : 0) |
                       (n > 2 ? uint32_t{bytes[i + 2]} : 0);
    for (std::size_t c = 0; c <= n; ++c) out += kAlphabet[(v >> (18 - 6 * c)) & 0x3F];
  }
  return out.size() - before;
}

int PCLOutputColourImage(int phase, const uint8_t* rowOrName, int x, int y, ImageRecord& image) {
  std::string cmd;
  if (phase == kImageBegin) {
    cmd = PCLColourStart(x, y, image);
  } else if (phase == kImageRow) {
    cmd = "\x1b*b";
    AppendInt(cmd, image.bytesPerRow);
    cmd += 'W';
    std::string row = RowText(rowOrName, image);
    if (image.kind == kImageRGB || image.kind == kImagePalette)
      for (char& c : row) c = static_cast<char>(~static_cast<uint8_t>(c));
    cmd += row;
  } else if (phase == kImageEnd) {
    cmd = "\x1b*rB";
    if (ImagePageLandscape() && (Job().deviceFlags & kFlagRotatesRaster) != 0) cmd += "\x1b*r3F";
    cmd += "\x1b*p1P\x1b*t";
    AppendInt(cmd, ImageRasterXdpi());
    cmd += 'R';
  }
  WriteOutputText(cmd);
  return 1;
}

// A palette picture the PostScript device takes no palette for (its form does not offer
// them, or the map is longer than an indexed colour space holds), printed as RGB: each
// row's indexes looked up in the map, as PDF output shows them.
struct PSExpandedPalette {
  bool on = false;
  ImageRecord rgb;                 // the picture as RGB rows
  std::vector<uint8_t> colourMap;  // red, green, blue per entry
  int bits = 8;
  std::vector<uint8_t> row;
};

PSExpandedPalette& ExpandedPalette() {
  static PSExpandedPalette state;
  return state;
}

// The row of palette values (complemented, bits a pixel) as complemented RGB.
const uint8_t* ExpandPaletteRow(PSExpandedPalette& e, const uint8_t* row, int width) {
  const std::size_t w = static_cast<std::size_t>(std::max(0, width));
  e.row.assign(3 * w, 0);
  const unsigned top = (1u << e.bits) - 1;
  const std::size_t entries = e.colourMap.size() / 3;
  for (std::size_t i = 0; i < w; ++i) {
    unsigned v = 0;
    if (e.bits == 8) {
      v = row[i];
    } else {
      const std::size_t bit = i * static_cast<std::size_t>(e.bits);
      v = (row[bit / 8] >> (8 - e.bits - bit % 8)) & top;
    }
    const std::size_t index = top - v;
    for (std::size_t c = 0; c < 3; ++c)
      e.row[3 * i + c] = static_cast<uint8_t>(255 - (index < entries ? e.colourMap[3 * index + c] : 255));
  }
  return e.row.data();
}

int PSOutputColourImage(int phase, const uint8_t* rowOrName, int x, int y, ImageRecord& image) {
  PSExpandedPalette& e = ExpandedPalette();
  if (phase == kImageBegin) {
    e.on = image.kind == kImagePalette &&
           (image.colourMapSize > kPSMaxPalette || (Job().deviceFlags & kFlagPSPalettes) == 0) &&
           (image.bitsPerPixel == 1 || image.bitsPerPixel == 2 || image.bitsPerPixel == 4 || image.bitsPerPixel == 8);
    if (e.on) {
      e.colourMap.assign(image.colourMap.begin(), image.colourMap.begin() + 3 * Colours(image));
      e.bits = image.bitsPerPixel;
      e.rgb = image;
      e.rgb.kind = kImageRGB;
      e.rgb.bitsPerPixel = 24;
      e.rgb.bytesPerRow = 3 * std::max(0, image.width);
      e.rgb.colourMap.clear();
      e.rgb.colourMapSize = 0;
    }
    if (int r = PSColourSpace(rowOrName, e.on ? e.rgb : image); r < 0) return r;
  }
  if (!e.on) return PSImageBlocks(phase, rowOrName, x, y, image, PSFlushColourBlock);
  const uint8_t* row = phase == kImageRow ? ExpandPaletteRow(e, rowOrName, image.width) : rowOrName;
  const int r = PSImageBlocks(phase, row, x, y, e.rgb, PSFlushColourBlock);
  image.scale = e.rgb.scale;
  if (phase == kImageEnd) e.on = false;
  return r;
}

int XMLOutputGraphic(int phase, const uint8_t* rowOrName, int x, int y, ImageRecord& image) {
  XMLGraphicState& s = XMLGraphic();
  std::string out;
  if (phase == kImageBegin) {
    s = XMLGraphicState{};
    out = XMLGraphicStart(rowOrName, x, y, image);
  } else if (phase == kImageRow) {
    if (s.rows == 0) out = "\t\t\t<GraphicData>\n";
    out += "\t\t\t\t<GraphicRow Row=\"";
    AppendInt(out, ++s.rows);
    out += "\">";
    Base64EncodeRow(rowOrName, out, static_cast<std::size_t>(std::max(0, image.bytesPerRow)));
    out += "</GraphicRow>\n";
  } else if (phase == kImageEnd) {
    if (s.rows > 0) out = "\t\t\t</GraphicData>\n";
    out += "\t\t</Graphic>\n\t</FieldGraphic>\n";
  }
  WriteOutputText(out);
  return 1;
}

}  // namespace drivers
