// qvGfxMsDriver's pictures: raster pictures (qvGfxLogo) become two-colour
// bitmaps, Windows pictures (qvGfxMsLogo) metafiles or colour bitmaps; each is made once per
// picture object into the driver's cache and drawn with a bit-block transfer at the current
// position, or by playing the metafile into a viewport mapped there. Drawn without a size,
// a Windows picture takes its own (frame times unit) in device pixels.
#include <algorithm>
#include <cmath>
#include <memory>

#include "lib/core/qvexception.h"
#include "lib/graphics/env.h"
#include "lib/graphics/gfx_ids.h"
#include "lib/graphics/logo.h"
#include "lib/graphics/logo_loader.h"
#include "lib/graphics/msdriver.h"
#include "lib/graphics/mslogo.h"

namespace {

// The raster operation that paints a brush where the source is black and leaves the
// destination where it is white.
constexpr DWORD kMaskBrush = 0x00B8074A;

// A memory context compatible with another, deleted at the end (17574 when that fails).
class MemoryDC {
 public:
  explicit MemoryDC(HDC reference) : dc_(CreateCompatibleDC(reference)) {
    if (dc_ == 0) ThrowGdiCreateFailed();
  }
  MemoryDC(const MemoryDC&) = delete;
  MemoryDC& operator=(const MemoryDC&) = delete;
  ~MemoryDC() { DeleteDC(dc_); }
  HDC Get() const { return dc_; }
  // Deletes it now, raising 17574 when GDI refuses.
  void End() {
    const HDC dc = dc_;
    dc_ = 0;
    if (!DeleteDC(dc)) QvExThrow(qvGfxMsg::kGdiDeleteFailed);
  }

 private:
  HDC dc_;
};

}  // namespace

BOOL qvGfxMsBitBlt::Blt(int offset, DWORD rop) {
  return BitBlt(destination, static_cast<int>(x + offset), static_cast<int>(y + offset), static_cast<int>(sourceWidth),
                static_cast<int>(sourceHeight), source, 0, 0, rop);
}

BOOL qvGfxMsStretchBlt::Blt(int offset, DWORD rop) {
  return StretchBlt(destination, static_cast<int>(x + offset), static_cast<int>(y + offset), static_cast<int>(width),
                    static_cast<int>(height), source, 0, 0, static_cast<int>(sourceWidth),
                    static_cast<int>(sourceHeight), rop);
}

void qvGfxMsDriver::Instance(uintptr_t) {
  static qvGfxMsLogoLoader loader;
  qvGfxEnv::DefaultLogoLoader(&loader);
}

qvGfxLogo* qvGfxMsDriver::LoadLogo(const qvFileId& file, const qvUnitSpan& resolution, const qvString* type) {
  auto logo = std::make_unique<qvGfxMsLogo>(file, nullptr, nullptr, &resolution, 0, type);
  HBITMAP bitmap;
  HMETAFILE metafile;
  MapLogo(*logo, &bitmap, &metafile);
  return logo.release();
}

qvGfxLogo* qvGfxMsDriver::LoadLogo(const qvFileId& file, const qvUnitSpan* width, const qvUnitSpan* height,
                                   const qvString* type) {
  auto logo = std::make_unique<qvGfxMsLogo>(file, width, height, nullptr, 0, type);
  HBITMAP bitmap;
  HMETAFILE metafile;
  MapLogo(*logo, &bitmap, &metafile);
  return logo.release();
}

void qvGfxMsDriver::MapLogo(const qvGfxLogo& logo, HBITMAP* bitmap, HMETAFILE* metafile) {
  const qvGfxCacheItem key(&logo);
  auto* cached = static_cast<qvGfxMsCacheObj*>(CacheFind(key));
  if (cached == nullptr) {
    const HDC attr = ValidAttrDC();
    uint32_t handle = 0;
    int isMetafile = 0;
    if (logo.Type() != qvGfxType::kMsLogo) {
      handle = CreateBitmap(logo);
    } else {
      // A Windows picture is loaded again for this driver: the const picture keeps only
      // what loading measures.
      auto& windows = const_cast<qvGfxMsLogo&>(static_cast<const qvGfxMsLogo&>(logo));
      isMetafile = metafilePictures_;
      handle = metafilePictures_ ? windows.LoadMetaFile(attr, nullptr) : windows.LoadBitmapA(attr);
    }
    cached = new qvGfxMsCacheObj(handle, isMetafile);
    CacheAdd(new qvGfxCacheItem(&logo), cached);
  }
  *bitmap = cached->IsMetafile() ? 0 : cached->Handle();
  *metafile = cached->IsMetafile() ? cached->Handle() : 0;
}

HBITMAP qvGfxMsDriver::CreateBitmap(const qvGfxLogo& logo) {
  // A new memory context holds a one-pixel monochrome bitmap, so the bitmap is two-colour.
  MemoryDC screen(0);
  const HBITMAP bitmap =
      CreateCompatibleBitmap(screen.Get(), static_cast<int>(logo.Width()), static_cast<int>(logo.Height()));
  if (bitmap == 0) ThrowGdiCreateFailed();
  try {
    BITMAP info{};
    GetObjectA(bitmap, sizeof info, &info);
    if (logo.GetLogo() != nullptr &&
        logo.LogoSize() == static_cast<unsigned int>(info.bmWidthBytes) * static_cast<unsigned int>(info.bmHeight)) {
      // The picture's rows already have the bitmap's layout.
      SetBitmapBits(bitmap, logo.LogoSize(), logo.GetLogo());
    } else {
      MemoryDC pixels(screen.Get());
      const HGDIOBJ was = ::SelectObject(pixels.Get(), bitmap);
      qvGfxColour colour;
      for (unsigned int row = 0; row < logo.Height(); ++row)
        for (unsigned int column = 0; column < logo.Width(); ++column)
          SetPixel(pixels.Get(), static_cast<int>(column), static_cast<int>(row),
                   MapColour(logo.GetPixel(column, row, colour)));
      ::SelectObject(pixels.Get(), was);
      pixels.End();
    }
  } catch (...) {
    ::DeleteObject(bitmap);
    throw;
  }
  return bitmap;
}

void qvGfxMsDriver::DoLogo(qvGfxMsBlt& blt, const qvGfxLogo& logo, long width, long height, DrawMode mode) {
  HBITMAP bitmap;
  HMETAFILE metafile;
  MapLogo(logo, &bitmap, &metafile);
  const HDC dc = ValidDC();
  long x, y;
  DevPoint(position_, &x, &y);
  // A Windows picture's own size in device pixels: its frame times its unit (a hundred
  // inches measure the device's pixels an inch at the driver's scale to 1/100 pixel).
  const bool windows = logo.Type() == qvGfxType::kMsLogo;
  long naturalW = 0, naturalH = 0;
  if (windows) {
    const qvUnitSpan hundred(100.0, qvUnitSpan::UnitInch);
    const auto fit = [](int64_t v) { return static_cast<long>(std::min<int64_t>(v, int64_t{1} << 30)); };
    naturalW = fit(GfxPictureDevicePixels(logo.Width(), logo.Resolution(), DevW(hundred) / 100.0));
    naturalH = fit(GfxPictureDevicePixels(logo.Height(), logo.Resolution(), DevH(hundred) / 100.0));
  }
  if (metafile != 0) {
    const auto& picture = static_cast<const qvGfxMsLogo&>(logo);
    const int saved = SaveDC(dc);
    SetStretchBltMode(dc, COLORONCOLOR);
    SetMapMode(dc, MM_ANISOTROPIC);
    SetWindowOrgEx(dc, picture.MetaX(), picture.MetaY(), nullptr);
    SetWindowExtEx(dc, picture.MetaW(), picture.MetaH(), nullptr);
    SetViewportOrgEx(dc, static_cast<int>(x), static_cast<int>(y), nullptr);
    SetViewportExtEx(dc, static_cast<int>(width != 0 ? width : naturalW),
                     static_cast<int>(height != 0 ? height : naturalH), nullptr);
    PlayMetaFile(dc, metafile);
    RestoreDC(dc, saved);
    return;
  }
  if (bitmap == 0) return;
  BITMAP made{};
  if (GetObjectA(bitmap, sizeof made, &made) == 0) return;
  // A Windows picture's bitmap is made at the attribute context's resolution: drawn at
  // its own size where the drawing needs another (a scale, another device), it is
  // stretched to it.
  qvGfxMsStretchBlt natural(naturalW, naturalH);
  qvGfxMsBlt& transfer = windows && width == 0 && height == 0 && (naturalW != made.bmWidth || naturalH != made.bmHeight)
                             ? natural
                             : blt;
  MemoryDC memory(ValidAttrDC());
  const HGDIOBJ was = ::SelectObject(memory.Get(), bitmap);
  transfer.destination = dc;
  transfer.source = memory.Get();
  transfer.sourceHeight = made.bmHeight;
  transfer.sourceWidth = made.bmWidth;
  transfer.x = x;
  transfer.y = y;
  const COLORREF colour = MapColour(FillAttr() != nullptr ? FillAttr()->Colour() : qvGfxColour(0, 0, 0, 255));
  if (logo.Monochrome()) {
    SetBkColor(dc, 0xFFFFFF);
    SetBkMode(dc, TRANSPARENT);
    const HGDIOBJ oldBrush = ::SelectObject(dc, GetStockObject(WHITE_BRUSH));
    if (mode == 1) {
      // Embossed: white a step down and right, grey a step up and left.
      const int t = std::max(1, static_cast<int>(std::lround(Scale())));
      transfer.Blt(t, kMaskBrush);
      const HBRUSH grey = CreateSolidBrush(0x808080);
      ::SelectObject(dc, grey);
      transfer.Blt(-t, kMaskBrush);
      ::SelectObject(dc, GetStockObject(WHITE_BRUSH));
      ::DeleteObject(grey);
    }
    const HBRUSH solid = CreateSolidBrush(colour);
    ::SelectObject(dc, solid);
    transfer.Blt(0, kMaskBrush);
    ::SelectObject(dc, oldBrush);
    ::DeleteObject(solid);
  } else {
    const COLORREF text = SetTextColor(dc, colour);
    transfer.Blt(0, SRCCOPY);
    SetTextColor(dc, text);
  }
  ::SelectObject(memory.Get(), was);
  memory.End();
}

void qvGfxMsDriver::AbsLogo(const qvGfxLogo& logo, const qvUnitSpan& w, const qvUnitSpan& h, DrawMode mode) {
  qvGfxMsStretchBlt blt(DevW(w), DevH(h));
  DoLogo(blt, logo, blt.width, blt.height, mode);
}

void qvGfxMsDriver::AbsLogo(const qvGfxLogo& logo, DrawMode mode) {
  qvGfxMsBitBlt blt;
  DoLogo(blt, logo, 0, 0, mode);
}
