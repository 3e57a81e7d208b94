// Text of the handle API: 8-bit text and face names in the code page of the selected
// font's character set, metrics in GDI's 8-bit form (characters 0x20 to 0xFF).
#include <algorithm>
#include <cstring>
#include <string>

#include "port/gdi/api/api_internal.h"
#include "port/gdi/dc_state.h"

namespace port::gdi::api {
namespace {

// A null pointer or a count of zero or less gives an empty view, so callers can pass their
// arguments on unchecked. The bytes are not copied: the view is good only as long as the caller's
// text.
std::string_view BytesOf(const char* text, int count) {
  if (text == nullptr || count <= 0) return {};
  return {text, static_cast<std::size_t>(count)};
}

// Shared by GetTextMetricsA and EnumFontFamiliesA, so both report the same 8-bit form. The
// measures come from the layer's metrics; the character range, default and break characters are
// fixed here.
TEXTMETRICA MetricsToA(const TextMetrics& m) {
  TEXTMETRICA a{};
  a.tmHeight = m.height;
  a.tmAscent = m.ascent;
  a.tmDescent = m.descent;
  a.tmInternalLeading = m.internalLeading;
  a.tmExternalLeading = m.externalLeading;
  a.tmAveCharWidth = m.aveCharWidth;
  a.tmMaxCharWidth = m.maxCharWidth;
  a.tmWeight = m.weight;
  a.tmOverhang = m.overhang;
  a.tmDigitizedAspectX = m.digitizedAspectX;
  a.tmDigitizedAspectY = m.digitizedAspectY;
  // 8-bit text reaches every byte from the space up; a byte the page lacks shows '?'.
  a.tmFirstChar = 0x20;
  a.tmLastChar = 0xFF;
  a.tmDefaultChar = '?';
  a.tmBreakChar = 0x20;
  a.tmItalic = m.italic;
  a.tmUnderlined = m.underlined;
  a.tmStruckOut = m.struckOut;
  a.tmPitchAndFamily = m.pitchAndFamily;
  a.tmCharSet = m.charSet;
  return a;
}

}  // namespace
}  // namespace port::gdi::api

using namespace port::gdi;
using namespace port::gdi::api;

extern "C" {

BOOL TextOutA(HDC dc, int x, int y, const char* text, int count) {
  return Guard<BOOL>(0, [&] {
    DeviceContext* c = ContextOf(dc);
    // A negative count fails, while a count of 0 still reaches the context as empty text.
    return c && (count >= 0) && c->TextOutA(x, y, BytesOf(text, count)) ? 1 : 0;
  });
}

BOOL ExtTextOutA(HDC dc, int x, int y, UINT options, const RECT* rect, const char* text, UINT count, const INT* dx) {
  return Guard<BOOL>(0, [&]() -> BOOL {
    DeviceContext* c = ContextOf(dc);
    // The upper bound keeps the cast to int below from going negative, which BytesOf would turn
    // into empty text.
    if (c == nullptr || count > 0x7FFFFFFF) return 0;
    const Rect r = rect != nullptr ? RectOf(*rect) : Rect{};
    // Option bits other than clip and opaque are dropped. The rectangle is passed by pointer so
    // that none given stays distinct from an empty one.
    return c->ExtTextOutA(x, y, options & (ETO_CLIPPED | ETO_OPAQUE), rect != nullptr ? &r : nullptr,
                          BytesOf(text, static_cast<int>(count)), dx) ? 1 : 0;
  });
}

BOOL GetTextExtentPointA(HDC dc, const char* text, int count, SIZE* size) {
  return Guard<BOOL>(0, [&]() -> BOOL {
    DeviceContext* c = ContextOf(dc);
    Size s;
    // The size is measured into a local first, so the caller's SIZE is untouched on failure.
    if (c == nullptr || size == nullptr || count < 0 || !c->GetTextExtentPointA(BytesOf(text, count), s)) return 0;
    *size = {s.cx, s.cy};
    return 1;
  });
}

BOOL GetTextExtentPoint32A(HDC dc, const char* text, int count, SIZE* size) {
  return GetTextExtentPointA(dc, text, count, size);
}

BOOL GetCharWidthA(HDC dc, UINT first, UINT last, INT* widths) {
  return Guard<BOOL>(0, [&]() -> BOOL {
    DeviceContext* c = ContextOf(dc);
    // Both ends are inclusive and must be byte values, which limits the buffer to 256 widths: 0x41
    // to 0x43 asks for 3.
    if (c == nullptr || widths == nullptr || first > last || last > 0xFF) return 0;
    std::vector<int32_t> w(last - first + 1);
    if (!c->GetCharWidth(first, last, w.data())) return 0;
    std::copy(w.begin(), w.end(), widths);
    return 1;
  });
}

BOOL GetTextMetricsA(HDC dc, TEXTMETRICA* metrics) {
  return Guard<BOOL>(0, [&]() -> BOOL {
    DeviceContext* c = ContextOf(dc);
    TextMetrics m;
    if (c == nullptr || metrics == nullptr || !c->GetTextMetrics(m)) return 0;
    *metrics = MetricsToA(m);
    return 1;
  });
}

int GetTextFaceA(HDC dc, int count, char* face) {
  return Guard<int>(0, [&]() -> int {
    DeviceContext* c = ContextOf(dc);
    if (c == nullptr || face == nullptr || count <= 0) return 0;
    TextMetrics m;
    // The face name is encoded in the selected font's character set; without metrics ANSI stands
    // in.
    const uint8_t charset = c->GetTextMetrics(m) ? m.charSet : static_cast<uint8_t>(kAnsiCharset);
    const std::string name = EncodeText(c->GetTextFace(), CodePageOfCharset(charset));
    if (name.empty()) return 0;
    // One byte is kept for the zero. With count 5, "Arial" becomes "Aria" and the answer is 4;
    // with count 1 only the zero is written and the answer is 0.
    const std::size_t n = std::min(name.size(), static_cast<std::size_t>(count - 1));
    std::memcpy(face, name.data(), n);
    face[n] = '\0';
    return static_cast<int>(n);
  });
}

int EnumFontFamiliesA(HDC dc, const char* family, FONTENUMPROCA proc, LPARAM data) {
  return Guard<int>(0, [&]() -> int {
    DeviceContext* c = ContextOf(dc);
    if (c == nullptr || proc == nullptr) return 0;
    // An enumeration that finds no font answers 1, which a caller can tell from a callback that
    // stopped it with 0.
    int last = 1;
    for (const EnumeratedFont& f : c->EnumFontFamilies(family != nullptr ? family : "")) {
      // The callback gets pointers to locals of this loop pass, so it must copy what it wants to
      // keep.
      LOGFONTA lf;
      LogFontToA(f.logFont, lf);
      const TEXTMETRICA tm = MetricsToA(f.metrics);
      last = proc(&lf, &tm, f.fontType, data);
      if (last == 0) break;
    }
    return last;
  });
}

}  // extern "C"
