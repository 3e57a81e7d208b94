// Test support for the import filters: pictures loaded through qvGfxMsLogo, rendered into
// bitmaps of the screen's kind and read back as RGB, and the message a load raised.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lib/core/qvexception.h"
#include "lib/graphics/mslogo.h"
#include "lib/graphics/tests/graphics_fixture.h"
#include "lib/graphics/testing/picture_files.h"

// What a load gave: the message raised (0 none) with its text, and the bitmap's pixels.
struct FilterLoad {
  uint16_t raised = 0;
  std::string text;
  GfxRgbPicture picture;
  int metaW = 0, metaH = 0;
  qvUnitSpan unit;
};

inline std::string ExceptionText(qvExFull& e) {
  qvString* s = e.String();
  std::string out = s != nullptr ? static_cast<const char*>(*s) : "";
  delete s;
  return out;
}

// The pixels of a 32-bit bitmap (blue, green, red, 0 per pixel) as RGB.
inline GfxRgbPicture BitmapPixels(HBITMAP bitmap) {
  GfxRgbPicture p;
  BITMAP info{};
  if (GetObjectA(bitmap, sizeof info, &info) == 0 || info.bmBitsPixel != 32) return p;
  std::vector<uint8_t> bits(static_cast<std::size_t>(info.bmWidthBytes) * static_cast<std::size_t>(info.bmHeight));
  if (GetBitmapBits(bitmap, static_cast<LONG>(bits.size()), bits.data()) <= 0) return p;
  p.width = info.bmWidth;
  p.height = info.bmHeight;
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x) {
      const uint8_t* q = &bits[static_cast<std::size_t>(y) * info.bmWidthBytes + 4 * static_cast<std::size_t>(x)];
      p.rgb.insert(p.rgb.end(), {q[2], q[1], q[0]});
    }
  return p;
}

// Loads the picture through its filter; with render, into a bitmap of the screen (96
// dpi), or of a page raster of dpi dots an inch when dpi is given.
inline FilterLoad LoadThroughFilter(qvGfxMsLogo& logo, bool render = true, int dpi = 0) {
  FilterLoad out;
  const HDC reference = !render ? 0 : dpi > 0 ? qvCreateRasterDC(dpi, 9) : GetDC(0);
  try {
    const HBITMAP bitmap = logo.LoadBitmapA(reference);
    if (bitmap != 0) {
      out.picture = BitmapPixels(bitmap);
      DeleteObject(bitmap);
    }
  } catch (qvExFull& e) {
    out.raised = e.FirstResId();
    out.text = ExceptionText(e);
  }
  if (reference != 0 && dpi > 0) DeleteDC(reference);
  if (reference != 0 && dpi <= 0) ReleaseDC(0, reference);
  out.metaW = logo.MetaW();
  out.metaH = logo.MetaH();
  out.unit = logo.Resolution();
  return out;
}

inline FilterLoad LoadFile(const std::string& path, const qvString* type = nullptr, bool render = true, int dpi = 0) {
  qvGfxMsLogo logo(qvFileId(qvString(path.c_str())), nullptr, nullptr, nullptr, 0, type);
  return LoadThroughFilter(logo, render, dpi);
}

// Pixels of a and b differing by more than tolerance in a channel; -1 for other sizes.
inline long DifferingPixels(const GfxRgbPicture& a, const GfxRgbPicture& b, int tolerance) {
  if (a.width != b.width || a.height != b.height || a.width == 0) return -1;
  long n = 0;
  for (std::size_t i = 0; i < a.rgb.size(); i += 3) {
    bool differs = false;
    for (std::size_t c = 0; c < 3; ++c) differs |= std::abs(int{a.rgb[i + c]} - int{b.rgb[i + c]}) > tolerance;
    n += differs;
  }
  return n;
}
