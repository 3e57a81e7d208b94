// Test support: a memory context drawing into a white 32-bit bitmap, read back pixel by
// pixel as pictures of characters ('#' the colour looked for, '.' anything else).
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "port/gdi/api/gdi_handles.h"

namespace port::gdi::testing {

struct BitmapCanvas {
  HDC dc = 0;
  HBITMAP bitmap = 0;
  HBITMAP before = 0;
  int width = 0, height = 0;

  BitmapCanvas(int w, int h, COLORREF fill = 0xFFFFFF) : width(w), height(h) {
    dc = CreateCompatibleDC(0);
    bitmap = CreateBitmap(w, h, 1, 32, nullptr);
    before = SelectObject(dc, bitmap);
    RECT all{0, 0, w, h};
    HBRUSH b = CreateSolidBrush(fill);
    FillRect(dc, &all, b);
    DeleteObject(b);
  }
  ~BitmapCanvas() {
    SelectObject(dc, before);
    DeleteObject(bitmap);
    DeleteDC(dc);
  }
  // 0x00BBGGRR of each pixel, rows top-down.
  std::vector<COLORREF> Pixels() const {
    std::vector<uint8_t> bytes(static_cast<std::size_t>(width) * height * 4);
    GetBitmapBits(bitmap, static_cast<LONG>(bytes.size()), bytes.data());
    std::vector<COLORREF> out;
    for (std::size_t i = 0; i < bytes.size(); i += 4)
      out.push_back(static_cast<COLORREF>(bytes[i + 2]) | bytes[i + 1] << 8 | bytes[i] << 16);
    return out;
  }
  // Rows of '#' where the pixel is c, '.' elsewhere.
  std::vector<std::string> Picture(COLORREF c) const {
    const std::vector<COLORREF> px = Pixels();
    std::vector<std::string> rows;
    for (int y = 0; y < height; ++y) {
      std::string row;
      for (int x = 0; x < width; ++x) row += px[static_cast<std::size_t>(y * width + x)] == c ? '#' : '.';
      rows.push_back(row);
    }
    return rows;
  }
};

inline std::string Joined(const std::vector<std::string>& rows) {
  std::string s;
  for (const std::string& r : rows) s += r + "\n";
  return s;
}

}  // namespace port::gdi::testing
