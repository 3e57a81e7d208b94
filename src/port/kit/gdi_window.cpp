// The kit adapter of layer windows.
#include "port/kit/gdi_window.h"

#include <utility>
#include <vector>

namespace kit {

// Gives an empty picture, of no width or height, when the window has no client area or its surface
// cannot be read.
Picture GdiWindowPicture(HWND window) {
  Picture p;
  RECT r{};
  if (!GetClientRect(window, &r) || r.right <= 0 || r.bottom <= 0) return p;
  std::vector<uint32_t> pixels(static_cast<std::size_t>(r.right) * static_cast<std::size_t>(r.bottom));
  if (GetBitmapBits(qvWindowSurface(window), static_cast<LONG>(pixels.size() * 4), pixels.data()) <= 0) return p;
  p.width = r.right;
  p.height = r.bottom;
  p.rgb.reserve(pixels.size() * 3);
  // The surface's pixels are 0x00RRGGBB.
  for (const uint32_t v : pixels) {
    // Narrowing to a byte drops the higher bits: 0x00C81020 gives 200, 16, 32.
    p.rgb.push_back(static_cast<uint8_t>(v >> 16));
    p.rgb.push_back(static_cast<uint8_t>(v >> 8));
    p.rgb.push_back(static_cast<uint8_t>(v));
  }
  return p;
}

Handler GdiWindowHandler(HWND window, Handler next) {
  return [window, next = std::move(next)](Window w, const Event& e) {
    if (e.type == Ev::kUpdate) {
      // Painting comes first, so that the picture copied next holds the new contents.
      UpdateWindow(window);
      WinDrawPicture(w, GdiWindowPicture(window), 0, 0);
    } else if (e.type == Ev::kSize && e.position > 0 && e.height > 0) {
      // For kSize, position carries the new width.
      qvSetWindowSize(window, e.position, e.height);
    }
    return next ? next(w, e) : true;
  };
}

}  // namespace kit
