#include "printagent/drivers/windows_fonts.h"

#include <cctype>
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "port/gdi/device_context.h"
#include "printagent/drivers/windows_document.h"
#include "printagent/merge/jobstate.h"
#include "printagent/render/text_measure.h"
#include "runtime/log.h"
#include "runtime/strutil.h"
#include "runtime/symset.h"

namespace winprint {

namespace {

constexpr int32_t kFirstWindowsFontId = 0x1000000;  // 16777216
int32_t gNextWindowsFontId = kFirstWindowsFontId;

bool IsBold(const WindowsFontEntry& e) { return e.weight > 550; }

bool Agrees(const WindowsFontEntry& e, const FontRequest& r) {
  if (r.bold != -2 && IsBold(e) != (r.bold != 0)) return false;
  if (r.italic != -2 && e.italic != (r.italic != 0)) return false;
  return r.symbolSet == -1 || r.symbolSet == 103 || e.symbolSet == r.symbolSet;
}

bool FaceStartsWith(std::string_view s, std::string_view head) {
  return s.size() >= head.size() && StrEqualNoCase(s.substr(0, head.size()), head);
}

std::string WithoutBlanks(std::string_view s) {
  std::string out;
  for (char c : s)
    if (c != ' ') out += c;
  return out;
}

std::string CutAtParenthesis(std::string_view s) {
  std::string out(s.substr(0, s.find('(')));
  StrTrimRight(out);
  return out;
}

std::string WithoutATT(std::string s) {
  if (s.size() > 3 && s.compare(s.size() - 3, 3, "ATT") == 0) s.resize(s.size() - 3);
  return s;
}

template <typename Match>
int Scan(const WindowsFontList& list, const FontRequest& r, Match match) {
  for (std::size_t i = 0; i < list.entries.size(); ++i)
    if (Agrees(list.entries[i], r) && match(list.entries[i])) return static_cast<int>(i);
  return -1;
}

int StrictPass(const WindowsFontList& list, const FontRequest& r) {
  return Scan(list, r, [&](const WindowsFontEntry& e) {
    return StrEqualNoCase(e.face, r.face) && (e.scalable || e.singleSize || e.size == r.size);
  });
}

int RelaxedPass(const WindowsFontList& list, const FontRequest& r) {
  int i = StrictPass(list, r);
  if (i < 0) i = Scan(list, r, [&](const WindowsFontEntry& e) { return SimilarFaces(e.face, r.face); });
  for (const std::string& prefix : ShortenedFaces(r.face)) {
    if (i >= 0) break;
    if (!prefix.empty())
      i = Scan(list, r, [&](const WindowsFontEntry& e) { return FaceStartsWith(e.face, prefix); });
  }
  if (i < 0) i = Scan(list, r, [](const WindowsFontEntry&) { return true; });
  return i;
}

}  // namespace

int32_t FontSizeTenths(int32_t height, int32_t internalLeading, int32_t logPixelsY) {
  if (logPixelsY < 1) return 0;
  const double points = static_cast<double>(height - internalLeading) / logPixelsY * 72.0;
  return static_cast<int32_t>(std::lround(points * 2.0)) * 5;
}

bool AddEnumeratedFont(WindowsFontList& list, WindowsFontEntry e) {
  if (!e.face.empty() && e.face[0] == '@') return false;
  const bool raster = (e.fontType & kRasterFontType) != 0;
  e.scalable = raster ? list.caps.rasterScalable : (e.fontType & (kDeviceFontType | kTrueTypeFontType)) != 0;
  e.size = FontSizeTenths(e.height, e.internalLeading, list.caps.logPixelsY);
  if (e.size == 720) return false;
  e.singleSize = !e.scalable;
  if (!list.entries.empty()) {
    WindowsFontEntry& prev = list.entries.back();
    if (prev.singleSize && prev.weight == e.weight && prev.italic == e.italic &&
        prev.charSet == e.charSet && prev.scalable == e.scalable && prev.fontType == e.fontType &&
        prev.face == e.face && prev.size != e.size) {
      prev.singleSize = false;
      e.singleSize = false;
    }
  }
  list.entries.push_back(std::move(e));
  return true;
}

std::vector<std::string> ShortenedFaces(std::string_view face) {
  std::vector<std::string> out(3);
  const std::size_t blank = face.rfind(' ');
  if (blank != std::string_view::npos && blank + 1 < face.size()) {
    const std::string_view word = face.substr(blank + 1);
    char first = word[0];
    if (first == 'X' || first == 'x')
      first = 'E';
    else if ((first == 'E' || first == 'e') && word.size() > 1 && (word[1] == 'x' || word[1] == 'X'))
      first = 'X';
    out[0] = std::string(face.substr(0, blank + 1)) + first;
  }
  if (blank != std::string_view::npos) out[1] = face.substr(0, blank);
  if (face.size() > 4) out[2] = face.substr(0, 4);
  return out;
}

bool SimilarFaces(std::string_view a, std::string_view b) {
  if (StrEqualNoCase(WithoutBlanks(a), WithoutBlanks(b))) return true;
  const std::string ca = CutAtParenthesis(a), cb = CutAtParenthesis(b);
  if (StrEqualNoCase(ca, cb)) return true;
  return StrEqualNoCase(WithoutATT(ca), WithoutATT(cb));
}

int FindWindowsFont(const WindowsFontList& list, const FontRequest& request, bool exactOnly) {
  FontRequest anyStyle = request;
  anyStyle.bold = -2;
  anyStyle.italic = -2;
  int i = StrictPass(list, request);
  if (i >= 0 || exactOnly) return i;
  if ((i = StrictPass(list, anyStyle)) >= 0) return i;
  if ((i = RelaxedPass(list, request)) >= 0) return i;
  return RelaxedPass(list, anyStyle);
}

int32_t GetWindowsFontId(std::string_view face) {
  const JobState& j = Job();
  for (const auto* fonts : {&j.regularFontInfo, &j.scalableFontInfo})
    for (const FontInfo& f : *fonts)
      if (f.id > 0 && StrEqualNoCase(f.name, face)) return f.id;
  return gNextWindowsFontId++;
}

void ResetWindowsFontIds() { gNextWindowsFontId = kFirstWindowsFontId; }

namespace {

using port::gdi::DeviceContext;

int32_t SymbolSetOfCharset(int32_t charSet) {
  const SymSetId s = SymSetFromWinCharSet(charSet, kSymSetNone);
  return s == kSymSetNone ? 0 : s;
}

WindowsFontEntry EntryOf(const port::gdi::EnumeratedFont& f) {
  WindowsFontEntry e;
  e.face = f.logFont.faceName;
  e.weight = f.logFont.weight;
  e.italic = f.logFont.italic != 0;
  e.charSet = f.logFont.charSet;
  e.pitchAndFamily = f.logFont.pitchAndFamily;
  e.height = f.metrics.height;
  e.ascent = f.metrics.ascent;
  e.descent = f.metrics.descent;
  e.internalLeading = f.metrics.internalLeading;
  e.externalLeading = f.metrics.externalLeading;
  e.averageWidth = f.metrics.aveCharWidth;
  e.fontType = static_cast<int32_t>(f.fontType);
  e.symbolSet = SymbolSetOfCharset(e.charSet);
  return e;
}

double NativePoints(const WindowsFontEntry& e, int32_t logPixelsY) {
  return logPixelsY > 0 ? static_cast<double>(e.height - e.internalLeading) / logPixelsY * 72.0 : 0.0;
}

// A font of the entry's face at its own character height, selected while the object
// lives; the font it replaced comes back at the end.
class MeasuringFont {
 public:
  MeasuringFont(DeviceContext& dc, const WindowsFontEntry& e) : dc_(dc) {
    port::gdi::LogFont lf;
    lf.height = -(e.height - e.internalLeading);
    lf.weight = e.weight;
    lf.italic = e.italic ? 1 : 0;
    lf.charSet = static_cast<uint8_t>(e.charSet);
    lf.pitchAndFamily = static_cast<uint8_t>(e.pitchAndFamily);
    lf.faceName = e.face;
    font_ = dc.CreateFontIndirect(lf);
    if (font_ != port::gdi::kNoObject) previous_ = dc.SelectObject(font_);
  }
  ~MeasuringFont() {
    if (font_ == port::gdi::kNoObject) return;
    if (previous_ != port::gdi::kNoObject) dc_.SelectObject(previous_);
    dc_.DeleteObject(font_);
  }
  MeasuringFont(const MeasuringFont&) = delete;
  MeasuringFont& operator=(const MeasuringFont&) = delete;
  bool ok() const { return font_ != port::gdi::kNoObject && previous_ != port::gdi::kNoObject; }

 private:
  DeviceContext& dc_;
  port::gdi::GdiObject font_ = port::gdi::kNoObject;
  port::gdi::GdiObject previous_ = port::gdi::kNoObject;
};

// Widths of codes first..last: in one call, else one text extent each (below 1: the
// average width).
void MeasureCodes(DeviceContext& dc, uint32_t first, uint32_t last, bool wide, int32_t average,
                  std::vector<int32_t>& widths) {
  widths.assign(last - first + 1, 0);
  const bool ok = wide ? dc.GetCharWidthW(first, last, widths.data()) : dc.GetCharWidth(first, last, widths.data());
  if (ok) return;
  for (uint32_t c = first; c <= last; ++c) {
    port::gdi::Size size;
    bool measured = false;
    if (wide) {
      const char16_t u = static_cast<char16_t>(c);
      measured = dc.GetTextExtentPointW(std::u16string_view(&u, 1), size);
    } else {
      const char b = static_cast<char>(c);
      measured = dc.GetTextExtentPointA(std::string_view(&b, 1), size);
    }
    widths[c - first] = measured && size.cx >= 1 ? size.cx : average;
  }
}

}  // namespace

bool BuildWindowsFontList() {
  WindowsPrinter& w = Printer();
  WindowsFontList& list = w.fonts;
  list = WindowsFontList{};
  ResetWindowsFontIds();
  if (w.dc == nullptr) return false;
  DeviceContext& dc = *w.dc;
  list.caps.rasterScalable = (dc.GetDeviceCaps(port::gdi::DeviceCap::kTextCaps) & port::gdi::kTextCapRasterScalable) != 0;
  list.caps.logPixelsX = dc.GetDeviceCaps(port::gdi::DeviceCap::kLogPixelsX);
  list.caps.logPixelsY = dc.GetDeviceCaps(port::gdi::DeviceCap::kLogPixelsY);
  const std::vector<port::gdi::EnumeratedFont> families = dc.EnumFontFamilies("");
  if (families.empty()) {
    ReportSystemError(dc.lastError());
    return false;
  }
  char line[160];
  for (const port::gdi::EnumeratedFont& family : families) {
    for (const port::gdi::EnumeratedFont& f : dc.EnumFontFamilies(family.logFont.faceName)) {
      WindowsFontEntry e = EntryOf(f);
      std::snprintf(line, sizeof line, "Windows Font[%d]:\t[%s] B(%d) I(%d) CS[%d] SS[%d] FT[%d].",
                    static_cast<int>(list.entries.size()), e.face.c_str(), e.weight > 550 ? 1 : 0, e.italic ? 1 : 0,
                    e.charSet, e.symbolSet, e.fontType);
      MsgReportStr(-700, line);
      AddEnumeratedFont(list, std::move(e));
    }
  }
  return true;
}

void FreeWindowsFontList() {
  Printer().fonts = WindowsFontList{};
  ResetWindowsFontIds();
}

FontRequest RequestOf(const FontInfo& d) {
  return {.face = d.name, .bold = d.B, .italic = d.I, .size = d.S, .symbolSet = d.symbolSet};
}

int LoadFontWidths(int index, int size, FontDef& def, int formFont, int symbolSet) {
  WindowsPrinter& w = Printer();
  const JobState& j = Job();
  const WindowsFontList& list = w.fonts;
  if (w.dc == nullptr || index < 0 || static_cast<std::size_t>(index) >= list.entries.size()) return -1;
  const WindowsFontEntry& e = list.entries[static_cast<std::size_t>(index)];
  const double native = NativePoints(e, list.caps.logPixelsY);
  const double sizeFactor = e.scalable && native > 0 ? size / 10.0 / native : 1.0;
  const double dotFactor = static_cast<double>(j.xdpi > 0 ? j.xdpi : 300) / std::max(1, list.caps.logPixelsX);
  MeasuringFont font(*w.dc, e);
  if (!font.ok()) {
    ReportSystemError(w.dc->lastError());
    return -1;
  }
  const auto scaled = [&](int32_t v) { return static_cast<int32_t>(std::lround(v * sizeFactor * dotFactor)); };
  std::vector<int32_t> widths;
  if (symbolSet == 102) {
    // Width ranges belong to regular form fonts.
    if (formFont < 0) return -1;
    MeasureCodes(*w.dc, 0, 0xFFFF, true, e.averageWidth, widths);
    for (int32_t& v : widths) v = scaled(v);
    return BuildWidthRanges(widths.data(), static_cast<int>(widths.size()), symbolSet, formFont) == 0 ? 0 : -1;
  }
  MeasureCodes(*w.dc, 32, 255, false, e.averageWidth, widths);
  for (int32_t& v : widths) v = scaled(v);
  def.widths = std::move(widths);
  return 0;
}

int RegisterWindowsFontAsFormFont(int index) {
  WindowsPrinter& w = Printer();
  JobState& j = Job();
  const WindowsFontEntry& e = w.fonts.entries[static_cast<std::size_t>(index)];
  const bool fixed = (e.pitchAndFamily & 3) == port::gdi::kFixedPitch;
  FontInfo info;
  info.name = e.face;
  info.id = GetWindowsFontId(e.face);
  info.B = e.weight > 550 ? 1 : 0;
  info.I = e.italic ? 1 : 0;
  info.S = e.size;
  info.P = fixed ? e.averageWidth : 0;
  info.F = e.pitchAndFamily & 0xF0;
  FontDef def;
  def.symbolSet = j.UnicodeWindowsPrinting ? 103 : e.symbolSet;
  info.symbolSet = def.symbolSet;
  const int dpiX = std::max(1, w.fonts.caps.logPixelsX), dpiY = std::max(1, w.fonts.caps.logPixelsY);
  def.charWidth = static_cast<int32_t>(std::lround(static_cast<double>(e.averageWidth) * (j.xdpi > 0 ? j.xdpi : 300) / dpiX));
  def.height = static_cast<int32_t>(
      std::lround(static_cast<double>(e.height + e.externalLeading) * (j.ydpi > 0 ? j.ydpi : 300) / dpiY));
  auto& defs = e.scalable ? j.scalableFonts : j.regularFonts;
  auto& infos = e.scalable ? j.scalableFontInfo : j.regularFontInfo;
  defs.push_back(std::move(def));
  infos.push_back(std::move(info));
  if (!fixed) {
    const int set = SymSetIsTwoByte(e.symbolSet) || SymSetGetClass(e.symbolSet) >= kSymSetClassTwoByte ? 102 : e.symbolSet;
    const int formFont = e.scalable ? -1 : static_cast<int>(defs.size() - 1);
    if (LoadFontWidths(index, 100, defs.back(), formFont, set) != 0) {
      defs.pop_back();
      infos.pop_back();
      return -1;
    }
  }
  return 1;
}

int MatchWindowsFont(const FontInfo& description, bool exactOnly, std::string& faceOut) {
  const int index = FindWindowsFont(Printer().fonts, RequestOf(description), exactOnly);
  if (index < 0) return -1;
  faceOut = Printer().fonts.entries[static_cast<std::size_t>(index)].face;
  return RegisterWindowsFontAsFormFont(index) == 1 ? 0 : -1;
}

int LoadWindowsFontWidths(int formFont) {
  const JobState& j = Job();
  if (formFont < 0 || static_cast<std::size_t>(formFont) >= j.regularFontInfo.size() ||
      static_cast<std::size_t>(formFont) >= j.regularFonts.size())
    return -1;
  FontRequest request = RequestOf(j.regularFontInfo[static_cast<std::size_t>(formFont)]);
  request.size = 100;
  const int index = FindWindowsFont(Printer().fonts, request, false);
  if (index < 0) return -1;
  FontDef& def = Job().regularFonts[static_cast<std::size_t>(formFont)];
  return LoadFontWidths(index, request.size, def, formFont, def.symbolSet);
}

void ListWindowsFontSymbolSets(std::vector<int32_t>& symbolSets) {
  for (const WindowsFontEntry& e : Printer().fonts.entries) symbolSets.push_back(e.symbolSet);
}

}  // namespace winprint
