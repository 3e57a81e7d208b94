// Loads one picture through its import filter and renders it into a bitmap of the screen
// (qvGfxMsLogo::LoadBitmapA), or of a page raster of DPI dots an inch, as a driver does;
// exits 0 when a bitmap was made. The picture filter benchmark runs it through
// /usr/bin/time for the peak memory of a load.
#include <cstdio>
#include <cstdlib>

#include "lib/core/qvexception.h"
#include "lib/graphics/mslogo.h"

int main(int argc, char** argv) {
  if (argc != 2 && argc != 3) {
    std::fprintf(stderr, "usage: qv_filter_import PICTURE [DPI]\n");
    return 2;
  }
  const int dpi = argc == 3 ? std::atoi(argv[2]) : 0;
  try {
    qvGfxMsLogo logo(qvFileId(qvString(argv[1])), nullptr, nullptr, nullptr, 0, nullptr);
    const HDC reference = dpi > 0 ? qvCreateRasterDC(dpi, 9) : GetDC(0);
    const HBITMAP bitmap = logo.LoadBitmapA(reference);
    if (dpi > 0) DeleteDC(reference);
    else ReleaseDC(0, reference);
    if (bitmap == 0) return 1;
    DeleteObject(bitmap);
    return 0;
  } catch (const qvExFull& e) {
    std::fprintf(stderr, "qv_filter_import: message %u\n", unsigned{e.FirstResId()});
    return 1;
  }
}
