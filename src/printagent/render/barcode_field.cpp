#include "printagent/render/barcode_field.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "printagent/drivers/driver_services.h"
#include "printagent/drivers/output_languages.h"
#include "printagent/merge/jobstate.h"
#include "printagent/merge/string_pool.h"
#include "printagent/render/font_tables.h"
#include "printagent/render/text_field.h"
#include "printagent/render/text_measure.h"
#include "runtime/symset.h"
#include "runtime/symset_convert.h"

namespace {

constexpr int kLangPCL5 = 2;  // bar widths scaled by the horizontal resolution / 300
constexpr int kNoGap = 32767;
constexpr std::size_t kWorkTextMax = 256;
constexpr int kResidentModes = 100;

FormField g_placement;

int RoundToInt(double v) { return static_cast<int>(std::lround(v)); }

// Micro-inches to dots, rounded away from zero.
int MicroInchesToDots(int offset, int resolution) { return RoundToInt(resolution * static_cast<double>(offset) * 0.000001); }

// The point about which bars and text turn with the field: the bar origin plus the page
// offsets.
void RotationOrigin(int& x, int& y) {
  const JobState& j = Job();
  x = g_placement.x + MicroInchesToDots(j.xoffset, j.xdpi);
  y = g_placement.y + MicroInchesToDots(j.yoffset, j.ydpi);
}

bool IsCode128(int type) {
  return type == kBarCode128A || type == kBarCode128B || type == kBarCode128C || type == kBarUCC128;
}

// What the human-readable line drew last: its x and its width.
struct TextPiece {
  bool drawn = false;
  int x = 0;
  int width = 0;
};

class ReadableLine {
 public:
  ReadableLine(int font, int baseline) : font_(font), baseline_(baseline) {}
  void At(std::string_view text, int x) { AtBaseline(text, x, baseline_); }
  void AtBaseline(std::string_view text, int x, int baseline) {
    last_ = {true, x, MeasureString(text, font_)};
    DrawBarcodeText(text, font_, x, baseline);
  }
  // Centred between two x positions.
  void Between(std::string_view text, int left, int right) {
    At(text, left + (right - left) / 2 - MeasureString(text, font_) / 2);
  }
  int Width(std::string_view text) const { return MeasureString(text, font_); }
  const TextPiece& last() const { return last_; }
  int baseline() const { return baseline_; }
  void MoveBaseline(int dy) { baseline_ += dy; }

 private:
  int font_;
  int baseline_;
  TextPiece last_;
};

std::string PaddedWithZeros(std::string_view value, std::size_t n) {
  std::string s(value);
  if (s.size() < n) s.append(n - s.size(), '0');
  return s;
}

// The serial shipping container line: "00" and the value's first 17 characters with
// their Mod 10 check digit, as "(00) 1 2345678 901234567 5".
std::string SsccText(std::string_view value) {
  const std::string d = "00" + std::string(value.substr(0, 17));
  int sum = 0;
  for (std::size_t i = 0; i < d.size() && i < 19; ++i)
    if (d[i] >= '0' && d[i] <= '9') sum += (d[i] - '0') * (i % 2 == 0 ? 3 : 1);
  const int check = (10 - sum % 10) % 10;
  const std::string p = PaddedWithZeros(d, 19);
  return "(" + p.substr(0, 2) + ") " + p.substr(2, 1) + " " + p.substr(3, 7) + " " + p.substr(10, 9) + " " +
         std::to_string(check);
}

}  // namespace

const FormField& CurrentBarcodePlacement() { return g_placement; }
void SetCurrentBarcodePlacement(const FormField& field) { g_placement = field; }

void DrawBar(int x, int topY, int bottomY, int width) {
  const JobState& j = Job();
  if (j.OutputLanguage == kLangPCL5) width = RoundToInt(static_cast<double>(j.xdpi) * width / 300.0);
  int ox = 0, oy = 0;
  RotationOrigin(ox, oy);
  DrawRule(x, topY, bottomY, width, g_placement.rotation, ox, oy, 0);
}

std::string UnescapeBarcodeData(int type, std::string_view text) {
  if (!IsCode128(type) || Job().active.ExtendedBarcode <= 0) return std::string(text);
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\') {
      out.push_back(text[i]);
      continue;
    }
    // The character after a backslash: an escape letter goes with it; any other
    // character stays, and is not read as the start of another escape.
    if (i + 1 < text.size()) {
      ++i;
      if (std::strchr("ABCDS1234", text[i]) == nullptr) out.push_back(text[i]);
    }
  }
  return out;
}

void DrawBarcodeText(std::string_view text, int font, int x, int baseline) {
  const int pitch = GetFontLinePitch(font);
  int y = baseline - (3 * pitch + 2) / 4;
  if (g_placement.rotation != 0) {
    int ox = 0, oy = 0, x2 = x, y2 = y;
    RotationOrigin(ox, oy);
    RotateBox(g_placement.rotation, ox, oy, x, y, x2, y2);
  }
  TextFieldRequest r;
  r.layout.resolution = Job().ydpi;
  // The line advance is the field's line spacing (stored times 100).
  if (g_placement.lineSpacing100 > 0)
    r.layout.advanceParam = static_cast<int>(r.layout.resolution * 100000.0 / g_placement.lineSpacing100 + 0.5);
  r.layout.wrap = false;
  r.layout.boxWidth = g_placement.width;
  r.layout.boxHeight = g_placement.depth;
  r.layout.font = font;
  r.rotation = g_placement.rotation;
  r.x = x;
  r.y = y;
  const char* name = StrPoolGet(g_placement.nameId);
  r.fieldName = name != nullptr ? name : "";
  OverflowPosition overflow;
  DrawTextField(text, r, overflow);
}

int DrawBarcodeField(std::string_view value, int x, int y, int textFont, double xOffset, double yOffset, int pageWord,
                     int type, int height, int mode, BarWidths bars, BarWidths spaces, int checkMode) {
  if (value.empty()) return 0;
  const std::string asGiven(value);
  std::string work(value.substr(0, kWorkTextMax));
  const int x0 = RoundToInt(x + xOffset);
  const int y0 = RoundToInt(y + yOffset);
  const JobState& j = Job();

  if (mode >= kResidentModes) {
    const int from = j.active.fieldsymbolset;
    const int to = type == kBarQRCode ? kSymSetShiftJIS : j.active.inputsymbolset;
    std::string text = work;
    if (from >= 0 && to >= 0 && from != to) {
      std::string converted;
      if (SymSetConvertAlloc(from, to, work.data(), work.size(), converted) == 0) text = std::move(converted);
    }
    const int r = OutputResidentBarcode(text.c_str(), x0, y0, textFont, 1, pageWord, type, height,
                                        mode - kResidentModes, bars.data(), spaces.data(), checkMode);
    return r < 0 ? r : 0;
  }
  const bool twoDimensional = type == kBarPDF417 || type == kBarMacroPDF417 || type == kBarQRCode;
  const std::string_view barsFrom = twoDimensional ? std::string_view(asGiven) : std::string_view(work);
  if (mode == 0) {
    const int r = BuildBarcodeSymbol(barsFrom, x0, y0, height, height, kNoGap, kNoGap, type, bars, spaces, checkMode);
    return r < 0 ? r : 0;
  }

  // The vertical layout: the text over the bars (modes 4 and 14) or under them.
  const int s = ScaleBarWidth(spaces[0]);
  const int P = GetFontLinePitch(textFont);
  const int m = mode % 10;
  int barTop = y0, baseline = 0;
  if (m == 4) {
    baseline = y0;
    barTop = RoundToInt(y0 + s + 0.75 * P);
  } else {
    baseline = RoundToInt(y0 + s + height + 0.75 * P);
  }
  const bool firstDigitBeside = mode >= 11 && mode <= 14;

  // Measuring gives the width, the check character and the guard positions; the
  // two-dimensional symbols print no text and are not encoded twice.
  const int width = twoDimensional ? 0
                                   : BuildBarcodeSymbol(std::string_view(work), x0, barTop, height, height, kNoGap,
                                                        kNoGap, type < 0 ? type : -type, bars, spaces, checkMode);
  if (width < 0) return width;
  const uint8_t check = GetBarcodeCheckChar();
  int32_t g[4] = {};
  GetGuardPositions(g);
  ReadableLine line(textFont, baseline);
  const int absType = type < 0 ? -type : type;
  // The first digit of UPC-A and EAN-13, left of the symbol.
  auto firstDigit = [&](std::string_view digit) {
    const int xd = x0 - (g[2] - g[1]) - line.Width(digit);
    if (firstDigitBeside)
      line.AtBaseline(digit, xd, RoundToInt(0.75 * P + (height + 0.5) / 2 + barTop));
    else
      line.At(digit, xd);
  };
  const std::string_view v = work;
  switch (absType) {
    case kBarUPCA: {
      const std::string d = PaddedWithZeros(v, 11);
      firstDigit(std::string_view(d).substr(0, 1));
      line.Between(std::string_view(d).substr(1, 5), g[0], g[1]);
      line.Between(std::string_view(d).substr(6, 5), g[2], g[3]);
      if (checkMode != 0) line.At(std::string(1, static_cast<char>(check)), x0 + width + (g[2] - g[1]));
      break;
    }
    case kBarEAN13: {
      std::string d = PaddedWithZeros(v, 13);
      if (checkMode != 0) d[12] = static_cast<char>(check);
      firstDigit(std::string_view(d).substr(0, 1));
      line.Between(std::string_view(d).substr(1, 6), g[0], g[1]);
      line.Between(std::string_view(d).substr(7, 6), g[2], g[3]);
      break;
    }
    case kBarEAN8: {
      std::string d = PaddedWithZeros(v, 8);
      if (checkMode != 0) d[7] = static_cast<char>(check);
      line.Between(std::string_view(d).substr(0, 4), g[0], g[1]);
      line.Between(std::string_view(d).substr(4, 4), g[2], g[3]);
      break;
    }
    case kBarUCC128: {
      const std::string t = SsccText(v);
      line.At(t, x0 + width / 2 - line.Width(t) / 2);
      break;
    }
    case kBarPDF417:
    case kBarMacroPDF417:
    case kBarQRCode:
      break;
    case kBarMSI: {
      std::string t(v);
      if (checkMode == 4) t.push_back(static_cast<char>(check));
      line.At(t, x0 + width / 2 - line.Width(t) / 2);
      break;
    }
    case kBarPlessey: {
      std::string t(v);
      if (checkMode != 0) {
        static constexpr char kHex[] = "0123456789ABCDEF";
        t.push_back(kHex[check & 0x0F]);
        t.push_back(kHex[check >> 4]);
      }
      line.At(t, x0 + width / 2 - line.Width(t) / 2);
      break;
    }
    case kBarAusPost: {
      const AusPostReadable& a = GetAusPostReadable();
      std::string t = a.fcc + " " + a.dpid;
      if (!a.customer.empty()) t += " " + a.customer;
      for (int p : a.parity) t += " " + std::to_string(p);
      line.At(t, x0);
      line.MoveBaseline(4 * s);
      break;
    }
    default: {
      std::string t = IsCode128(absType) ? UnescapeBarcodeData(absType, v) : std::string(v);
      // Code 128 always carries its check character and never prints it; a blank means
      // the symbology computed none.
      if (checkMode != 0 && !IsCode128(absType) && check != ' ') t.push_back(static_cast<char>(check));
      line.At(t, x0 + width / 2 - line.Width(t) / 2);
      break;
    }
  }

  // Bar heights around the text: the bars over the last piece drawn stop at H, the others
  // reach the baseline (mode 2: 3/8 of a line above it).
  int full = height, shortHeight = height, gapLeft = kNoGap, gapRight = kNoGap;
  const TextPiece& last = line.last();
  if ((m == 1 || m == 2) && last.drawn) {
    gapLeft = last.x - s;
    gapRight = last.x + s + last.width;
    full = line.baseline() - barTop;
    if (m == 2) full -= RoundToInt(3.0 * P / 8);
  }
  const int built =
      BuildBarcodeSymbol(barsFrom, x0, barTop, full, shortHeight, gapLeft, gapRight, type, bars, spaces, checkMode);
  return built < 0 ? built : 0;
}

int OutputBarcodeField(std::string_view value, const FormField& field, double xOffset, double yOffset) {
  const JobState& j = Job();
  if (field.font < 0 || static_cast<std::size_t>(field.font) >= j.regularFonts.size()) return 0;
  const auto& params = j.regularFonts[static_cast<std::size_t>(field.font)].barcodeParams;
  if (!params || params->size() < 12) return 0;
  BarcodeSpec spec{};
  std::copy_n(params->begin(), spec.size(), spec.begin());
  g_placement = field;
  if (spec[1] == kBarPDF417 || spec[1] == kBarMacroPDF417) {
    spec[9] = field.depth;
    spec[10] = field.width;
    spec[11] = field.rotation;
  }
  int pageWord = 0;
  if (j.curpage >= 0 && static_cast<std::size_t>(j.curpage) < j.formpages.size())
    pageWord = j.formpages[static_cast<std::size_t>(j.curpage)].orientation;
  return DrawBarcodeField(value, field.x, field.y, field.alignment, xOffset, yOffset, pageWord, spec[1], spec[0],
                          spec[2], BarWidths(spec.data() + 4, 4), BarWidths(spec.data() + 8, 4), spec[3]);
}
