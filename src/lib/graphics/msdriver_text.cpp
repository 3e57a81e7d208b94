// qvGfxMsDriver's text: written at the current position on its baseline, in the selected
// font's code page, and the position moved on by what the same bytes measure.
#include <string>

#include "lib/core/qvexception.h"
#include "lib/graphics/gfx_ids.h"
#include "lib/graphics/msdriver.h"
#include "port/gdi/gdi_types.h"
#include "port/gdi/text_bytes.h"

namespace {

// The text as the bytes the font's code page makes of it ('?' for a character it lacks).
std::string FontBytes(HDC dc, const qvString& text) {
  TEXTMETRICA tm{};
  const int cp = GetTextMetricsA(dc, &tm) ? port::gdi::CodePageOfCharset(tm.tmCharSet) : 1252;
  std::u16string wide;
  wide.reserve(text.Length());
  for (uint32_t i = 0; i < text.Length(); ++i) wide.push_back(text[i]);
  return port::gdi::EncodeText(port::gdi::Utf16ToUtf8(wide), cp);
}

}  // namespace

void qvGfxMsDriver::AbsText(const qvString& text, DrawMode) { TextAtPosition(text, 0, nullptr); }

void qvGfxMsDriver::TextAtPosition(const qvString& text, UINT options, const RECT* clip) {
  const HDC dc = ValidDC();
  long x, y;
  DevicePoint(position_, x, y);
  const std::string bytes = FontBytes(dc, text);
  ExtTextOutA(dc, static_cast<int>(x), static_cast<int>(y), options, clip, bytes.data(),
              static_cast<UINT>(bytes.size()), nullptr);
  SIZE extent{};
  GetTextExtentPointA(dc, bytes.data(), static_cast<int>(bytes.size()), &extent);
  // The advance is along the unrotated x axis, whatever the font's escapement.
  position_ = qvCoordPair(position_.X() + UnitW(extent.cx), position_.Y());
}
