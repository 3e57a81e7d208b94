// Label printer image writers.
//
//   ZPL inline   ^FOx,y ^GFA,total,total,rowBytes, CR LF  rows as compressed hex, CR LF each
//   ZPL stored   ^FOx,y ^XGNAME.GRF,1,1^FS CR LF
//   TEC          frame( SG;xxxx,yyyy,wwww,hhhh,1, raster rows )    positions in 0.1 mm
//   IPL          STX G g,name;x bits;y rows; ETX CR LF, then STX u column, chars ; ETX CR LF
//                per column; STX U field; position c g;f dir ETX CR LF
//   DPL          1Y11000 row column NAME CR LF (the image stored in the printer)
//
// ZPL row compression: "," ends a row with zeros, "!" with ones (F digits); a repeated
// hex digit is written as a count ("G" 1 .. "Y" 19, "g" 20 .. "z" 400, summed) and the
// digit once.
#include "printagent/drivers/label_images.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <optional>
#include <vector>

#include "printagent/drivers/device_text.h"
#include "printagent/drivers/driver_services.h"
#include "printagent/drivers/image_output.h"
#include "printagent/drivers/label_fields.h"
#include "printagent/drivers/label_state.h"
#include "printagent/drivers/output_languages.h"
#include "printagent/drivers/resident_barcodes.h"
#include "printagent/merge/jobstate.h"
#include "printagent/render/image_row.h"
#include "printagent/render/image_transform.h"
#include "runtime/log.h"

namespace drivers {

namespace {

constexpr std::size_t kZPLMaxRowBytes = 1021;

// The one image in progress.
struct LabelImage {
  int x = 0, y = 0;
  int width = 0, rowBytes = 0, rows = 0;
  bool inlineGraphic = false;
  bool landscape = false;
  std::vector<uint8_t> buffer;  // rows padded to 4 bytes (ZPL landscape, TEC); IPL lines
  std::size_t stride = 0;
  int rowsSeen = 0;
  int graphic = 0;
};
LabelImage g_image;

std::string NameOf(const uint8_t* rowOrName) {
  return rowOrName != nullptr ? reinterpret_cast<const char*>(rowOrName) : "";
}

// The buffered writers' raster: rows x the row padded to 4 bytes. false when the memory
// cannot be had.
bool AllocateRaster(int width, int rows) {
  g_image.stride = BitmapRowBytes(width, 1);
  try {
    g_image.buffer.assign(g_image.stride * static_cast<std::size_t>(std::max(rows, 0)), 0);
  } catch (const std::bad_alloc&) {
    return false;
  }
  g_image.rowsSeen = 0;
  return true;
}

void CopyRow(const uint8_t* row, std::size_t bytes) {
  if (row == nullptr || g_image.rowsSeen >= g_image.rows) return;
  std::memcpy(g_image.buffer.data() + g_image.stride * static_cast<std::size_t>(g_image.rowsSeen), row,
              std::min(bytes, g_image.stride));
  ++g_image.rowsSeen;
}

std::string ZPLGraphicHeader(int rows, std::size_t rowBytes) {
  const long total = static_cast<long>(rows) * static_cast<long>(rowBytes);
  return LabelFormat("^GFA,%05ld,%05ld,%03d,\r\n", total, total, static_cast<int>(rowBytes));
}

// Rows wider than a ZPL inline row are cut; said once per image.
std::size_t ZPLRowBytes(std::size_t bytes, const std::string& name) {
  if (bytes <= kZPLMaxRowBytes) return bytes;
  MsgReportStr(-434, name.c_str());
  return kZPLMaxRowBytes;
}

std::string g_imageName;
std::size_t g_zplRowBytes = 0;

}  // namespace

// --- Shared ------------------------------------------------------------------------------

std::string ImageBaseName(std::string_view fileName) {
  const std::size_t slash = fileName.find_last_of("/\\");
  if (slash != std::string_view::npos) fileName.remove_prefix(slash + 1);
  const std::size_t dot = fileName.rfind('.');
  if (dot != std::string_view::npos) fileName = fileName.substr(0, dot);
  return std::string(fileName);
}

std::string StoredGraphicName(std::string_view fileName) {
  std::string name = ImageBaseName(fileName).substr(0, 8);
  for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return name;
}

long TECTenthsMm(double dots, int dpi) {
  return static_cast<long>(dots / (dpi * 0.03937007874015748) * 10);
}

// --- ZPL II ---------------------------------------------------------------------------

int GetZPLLanguageLevel() {
  for (const FormBlob& option : Job().loadedForm.printerOptions) {
    const std::string& s = option.bytes;
    if (!option.present || s.size() < 16) continue;
    bool match = true;
    for (std::size_t i = 0; i < 16 && match; ++i)
      match = std::tolower(static_cast<unsigned char>(s[i])) == "zpllanguagelevel"[i];
    if (!match) continue;
    const std::size_t slash = s.find('/');
    return slash == std::string::npos ? 0 : std::atoi(s.c_str() + slash + 1);
  }
  return 0;
}

void ZPLCompressTrailing(std::string& s, char digit, char mark) {
  std::size_t run = 0;
  while (run < s.size() && s[s.size() - 1 - run] == digit) ++run;
  if (run < 2) return;
  const std::size_t keep = run % 2;
  s.resize(s.size() - run + keep);
  s += mark;
}

void ZPLCompressRuns(std::string& s) {
  if (s.empty() || s[0] == ',' || s[0] == '!') return;
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    std::size_t n = 1;
    while (i + n < s.size() && s[i + n] == s[i]) ++n;
    const char c = s[i];
    i += n;
    if (n == 1) {
      out += c;
      continue;
    }
    while (n > 0) {
      const std::size_t p = std::min<std::size_t>(n, 419);
      if (p >= 20) out += static_cast<char>('g' + (p / 20 - 1));
      if (p % 20 > 0) out += static_cast<char>('G' + (p % 20 - 1));
      out += c;
      n -= p;
    }
  }
  s = std::move(out);
}

std::string ZPLEncodeRow(const uint8_t* row, std::size_t bytes) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string s;
  s.reserve(bytes * 2 + 2);
  for (std::size_t i = 0; i < bytes; ++i) {
    s += kHex[row[i] >> 4];
    s += kHex[row[i] & 15];
  }
  ZPLCompressTrailing(s, '0', ',');
  ZPLCompressTrailing(s, 'F', '!');
  ZPLCompressRuns(s);
  s += "\r\n";
  return s;
}

int ZPLOutputImage(int phase, const uint8_t* rowOrName, int x, int y, ImageRecord& image) {
  LabelImage& m = g_image;
  if (phase == 0) {
    m = LabelImage{};
    m.inlineGraphic = GetZPLLanguageLevel() > 0;
    m.landscape = ImagePageLandscape();
    m.width = image.width;
    m.rowBytes = image.bytesPerRow;
    m.rows = image.height;
    g_imageName = NameOf(rowOrName);
    if (m.landscape) y += image.height;
    m.x = x;
    m.y = y;
    label::MapLabelPosition(x, y, 0);
    if (!m.inlineGraphic) {
      label::Write(LabelFormat("^FO%d,%d", x, y) + "^XG" + StoredGraphicName(g_imageName) + ".GRF,1,1^FS\r\n");
      return 1;
    }
    if (m.landscape) {
      if (!AllocateRaster(m.width, m.rows)) return -4;
      label::Write(LabelFormat("^FO%d,%d", x, y));
      return 1;
    }
    g_zplRowBytes = ZPLRowBytes(static_cast<std::size_t>(std::max(m.rowBytes, 0)), g_imageName);
    label::Write(LabelFormat("^FO%d,%d", x, y) + ZPLGraphicHeader(m.rows, g_zplRowBytes));
    return 1;
  }
  if (!m.inlineGraphic) return 1;
  if (phase == 1) {
    if (m.landscape) {
      CopyRow(rowOrName, static_cast<std::size_t>(m.rowBytes));
    } else if (rowOrName != nullptr) {
      label::Write(ZPLEncodeRow(rowOrName, g_zplRowBytes));
    }
    return 1;
  }
  if (m.landscape) {
    int32_t w = m.width, h = m.rows;
    const std::vector<uint8_t> turned = RotateBitmap(m.buffer.data(), w, h, 270, 1);
    m.buffer.clear();
    if (turned.empty()) return -4;
    const std::size_t stride = BitmapRowBytes(w, 1);
    const std::size_t bytes = ZPLRowBytes(stride, g_imageName);
    std::string out = ZPLGraphicHeader(h, bytes);
    for (int32_t r = 0; r < h; ++r) out += ZPLEncodeRow(turned.data() + stride * static_cast<std::size_t>(r), bytes);
    label::Write(out);
    m.y += static_cast<int>(stride);
  }
  int fx = m.x, fy = m.y;
  label::MapLabelPosition(fx, fy, 0);
  label::Write(LabelFormat("^FO%d,%d", fx, fy));
  m.buffer.clear();
  return 1;
}

int RecallStoredGraphic(const char* fileName, int x, int y) {
  const std::string name = ImageBaseName(fileName != nullptr ? fileName : "");
  const JobState& j = Job();
  if (j.OutputLanguage == kLangZPLStored) {
    std::optional<std::string> origin = FillFormTemplate(
        j.loadedForm.cursorTemplate.bytes, {TemplateArg::Int(x), TemplateArg::Int(y)}, "cursor template");
    if (!origin) return 1;
    label::Write(*origin + "^XG" + name + ".GRF,1,1^FS\n");
  } else if (j.OutputLanguage == kLangEPLStored) {
    label::Write(LabelFormat("GG%ld,%ld,\"", static_cast<long>(x), static_cast<long>(y)) + name + "\"");
  }
  return 1;
}

// --- TEC TPCL -------------------------------------------------------------------------

int TECOutputImage(int phase, const uint8_t* rowOrName, int x, int y, ImageRecord& image) {
  LabelImage& m = g_image;
  if (phase == 0) {
    m = LabelImage{};
    m.x = x;
    m.y = y;
    m.width = image.width;
    m.rows = image.height;
    m.landscape = ImagePageLandscape();
    g_imageName = NameOf(rowOrName);
    return AllocateRaster(m.width, m.rows) ? 1 : -4;
  }
  if (phase == 1) {
    CopyRow(rowOrName, static_cast<std::size_t>(m.width + 7) / 8);
    return 1;
  }
  const int dpi = ImageRasterXdpi();
  long x10 = TECTenthsMm(m.x, dpi), y10 = TECTenthsMm(m.y, dpi);
  int32_t w = m.width, h = m.rows;
  std::vector<uint8_t> raster = std::move(m.buffer);
  if (m.landscape) {
    raster = RotateBitmap(raster.data(), w, h, 270, 1);
    if (raster.empty()) return -4;
    const FormPage* page = CurrentFormPage();
    const long oldY10 = y10;
    y10 = x10;
    x10 = TECTenthsMm(page != nullptr ? page->printHeight : 0, dpi) - oldY10 - TECTenthsMm(w, dpi);
  }
  // Checked before the frame opens, so that a dropped image leaves no open command.
  if (x10 < 0 || y10 < 0) {
    MsgReportStr(-403, g_imageName.c_str());
    return -99;
  }
  const bool escFrame = TECFrameFormat(false) != 0;
  std::string out = escFrame ? "\x1b" : "{";
  std::string sg = LabelFormat("SG;%04ld,%04ld,%04d,%04d,%1d,", x10, y10, static_cast<int>(w), static_cast<int>(h), 1);
  sg.resize(std::min<std::size_t>(sg.size(), 25));
  out += sg;
  const std::size_t stride = BitmapRowBytes(w, 1), bytes = static_cast<std::size_t>(w + 7) / 8;
  for (int32_t r = 0; r < h; ++r) out.append(reinterpret_cast<const char*>(raster.data()) + stride * r, bytes);
  if (escFrame) out += std::string("\n\0", 2);
  else out += "|}";
  label::Write(out);
  return 1;
}

// --- Intermec IPL -----------------------------------------------------------------------

std::string IPLGraphicColumns(int bytesPerRow, int lines, const uint8_t* buffer) {
  std::string out;
  const int columns = bytesPerRow * 8;
  const int groups = lines / 8;
  for (int c = 0; c < columns; ++c) {
    out += LabelFormat("\x02u%d,", c);
    for (int g = 0; g < groups; ++g) {
      int ch = 0;
      for (int l = 0; l < 8; ++l) {
        const uint8_t byte = buffer[static_cast<std::size_t>(g * 8 + l) * bytesPerRow + static_cast<std::size_t>(c / 8)];
        ch |= ((byte >> (7 - c % 8)) & 1) << l;
      }
      out += static_cast<char>(ch);
    }
    out += ";\x03\r\n";
  }
  return out;
}

int IPLOutputImage(int phase, const uint8_t* rowOrName, int x, int y, ImageRecord& image) {
  LabelImage& m = g_image;
  const auto bpr = static_cast<std::size_t>(std::max(m.rowBytes, 0));
  auto appendLine = [&](uint8_t value) { m.buffer.insert(m.buffer.end(), bpr, value); };
  if (phase == 0) {
    m = LabelImage{};
    m.x = x;
    m.y = y;
    m.rowBytes = image.bytesPerRow;
    m.rows = image.height;
    m.landscape = ImagePageLandscape();
    try {
      m.buffer.reserve(static_cast<std::size_t>(std::max(m.rowBytes, 0)) *
                       (8 * static_cast<std::size_t>((std::max(m.rows, 0) + 5) / 6) + 7));
    } catch (const std::bad_alloc&) {
      return -4;
    }
    label::IPLExitProgramMode();
    label::IPLEnterProgramMode();
    m.graphic = label::IPLNextGraphicNumber();
    label::Write(LabelFormat("\x02G%d,", m.graphic) + ImageBaseName(NameOf(rowOrName)) +
                    LabelFormat(";x%d;y%d;\x03\r\n", m.rowBytes * 8, m.rows));
    return 1;
  }
  if (phase == 1) {
    if (rowOrName != nullptr) m.buffer.insert(m.buffer.end(), rowOrName, rowOrName + bpr);
    else appendLine(0);
    if (++m.rowsSeen % 6 == 0) {
      appendLine(0xFF);
      appendLine(0x00);
    }
    return 1;
  }
  if (m.rowsSeen % 6 != 0) {
    for (int r = m.rowsSeen % 6; r < 6; ++r) appendLine(0x00);
    appendLine(0xFF);
    appendLine(0x00);
  }
  const int lines = bpr == 0 ? 0 : static_cast<int>(m.buffer.size() / bpr);
  label::Write(IPLGraphicColumns(m.rowBytes, lines, m.buffer.data()));
  m.buffer.clear();
  label::IPLExitProgramMode();
  label::IPLEnterProgramMode();
  label::IPLSelectFormat();
  label::Write(LabelFormat("\x02U%d;", label::IPLNextFieldNumber()));
  ::MoveCursor(m.x, m.y, 0);
  label::Write(LabelFormat("c%d;f%d\x03\r\n", m.graphic, m.landscape ? 0 : 3));
  return 1;
}

// --- Datamax DPL ------------------------------------------------------------------------

int DPLOutputImage(int phase, const uint8_t* rowOrName, int x, int y, ImageRecord& image) {
  if (phase != 0) return 1;
  label::Write("1Y11000");
  ::MoveCursor(ImagePageLandscape() ? x + image.width : x, y + image.height, 0);
  label::Write(StoredGraphicName(NameOf(rowOrName)) + "\r\n");
  return 1;
}

}  // namespace drivers
