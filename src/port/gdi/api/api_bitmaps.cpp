// Bitmaps of the handle API and the bit-block transfers. A source context is a memory
// context, its coordinates its bitmap's pixels; a destination is any context, drawn in
// its own mapping. Monochrome sources carry their two colours from the destination: black
// the text colour, white the background colour (SRCCOPY), or black the brush (ROP_PSDPXAX).
#include <algorithm>
#include <cstring>

#include "port/gdi/api/api_internal.h"
#include "port/gdi/raster_rules.h"

namespace port::gdi::api {

// Checks the header before anything is written, so out keeps its old contents when the answer is
// false. The sign of biHeight goes through unchanged, which leaves top-down and bottom-up images
// apart for the code that draws them.
bool InfoOf(const BITMAPINFO& bmi, BitmapInfo& out) {
  const BITMAPINFOHEADER& h = bmi.bmiHeader;
  if (h.biSize < 40 || h.biPlanes != 1 || h.biCompression != BI_RGB) return false;
  const uint16_t bits = h.biBitCount;
  if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) return false;
  // Colours a palette of this depth can index: 4 bits give 16, 8 bits give 256, deeper pixels
  // none.
  const uint32_t most = bits <= 8 ? 1u << bits : 0;
  // Bounds the loop below, which reads that many entries from behind the caller's header. Depths
  // over 8 bits may still bring a table of up to 256 colours.
  if (h.biClrUsed > std::max<uint32_t>(most, 256)) return false;
  // A biClrUsed of zero stands for the full table: a 4-bit image then has 16 entries read, a
  // 24-bit one none.
  const uint32_t colours = h.biClrUsed != 0 ? h.biClrUsed : most;
  out = BitmapInfo{};
  out.width = h.biWidth;
  out.height = h.biHeight;
  out.bitCount = bits;
  out.xPelsPerMeter = h.biXPelsPerMeter;
  out.yPelsPerMeter = h.biYPelsPerMeter;
  out.clrUsed = h.biClrUsed;
  for (uint32_t i = 0; i < colours; ++i) {
    const RGBQUAD& q = bmi.bmiColors[i];
    // Palette entries are 0xRRGGBB, so red 255, green 128, blue 0 becomes 0xFF8000.
    out.palette.push_back(static_cast<uint32_t>(q.rgbRed) << 16 | q.rgbGreen << 8 | q.rgbBlue);
  }
  return true;
}

namespace {

// Makes an all-black bitmap with one 32-bit value per pixel, whatever bitsPixel says. Gives null
// for a side below 1 or too many pixels; the product is taken in 64 bits, since 65536 by 65536
// would wrap to 0 in 32.
std::shared_ptr<Bitmap> NewBitmap(int width, int height, uint16_t bitsPixel) {
  if (width < 1 || height < 1 || static_cast<int64_t>(width) * height > kMaxBitmapPixels) return nullptr;
  auto b = std::make_shared<Bitmap>();
  b->width = width;
  b->height = height;
  b->bitsPixel = bitsPixel;
  b->pixels.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
  return b;
}

// Rows in GetBitmapBits' layout into the bitmap (count bytes at most); the bytes taken.
LONG PutBits(Bitmap& b, const uint8_t* bits, std::size_t count) {
  const std::size_t rowBytes = static_cast<std::size_t>(b.WidthBytes());
  // Only whole rows count: with 8-byte rows and a count of 20, two rows are read and 16 is
  // returned. Rows beyond that keep the pixels they had.
  const std::size_t rows = std::min<std::size_t>(static_cast<std::size_t>(b.height), count / rowBytes);
  for (std::size_t y = 0; y < rows; ++y) {
    const uint8_t* row = bits + y * rowBytes;
    uint32_t* out = b.pixels.data() + y * static_cast<std::size_t>(b.width);
    // The leftmost pixel is the top bit of its byte, so x = 10 is bit 5 of byte 1. A monochrome
    // pixel is kept as full white or 0; colour bytes come as blue, green, red and a fourth that is
    // ignored.
    for (int32_t x = 0; x < b.width; ++x)
      out[x] = b.bitsPixel == 1 ? ((row[x / 8] >> (7 - x % 8) & 1) != 0 ? 0xFFFFFFu : 0u)
                                : static_cast<uint32_t>(row[4 * x + 2]) << 16 | row[4 * x + 1] << 8 | row[4 * x];
  }
  return static_cast<LONG>(rows * rowBytes);
}

// The reverse of PutBits, with the same rule of whole rows: a count smaller than one row writes
// nothing and answers 0.
LONG TakeBits(const Bitmap& b, uint8_t* bits, std::size_t count) {
  const std::size_t rowBytes = static_cast<std::size_t>(b.WidthBytes());
  const std::size_t rows = std::min<std::size_t>(static_cast<std::size_t>(b.height), count / rowBytes);
  for (std::size_t y = 0; y < rows; ++y) {
    uint8_t* row = bits + y * rowBytes;
    // The row is cleared first because monochrome pixels are only ORed in, and because the padding
    // and the fourth byte of each colour pixel are not written below.
    std::memset(row, 0, rowBytes);
    for (int32_t x = 0; x < b.width; ++x) {
      const uint32_t p = b.At(x, static_cast<int32_t>(y));
      if (b.bitsPixel == 1) {
        if (p != 0) row[x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
      } else {
        row[4 * x] = static_cast<uint8_t>(p), row[4 * x + 1] = static_cast<uint8_t>(p >> 8);
        row[4 * x + 2] = static_cast<uint8_t>(p >> 16);
      }
    }
  }
  return static_cast<LONG>(rows * rowBytes);
}

// A memory context's bitmap pixel of a logical point, or nothing outside it.
std::shared_ptr<Bitmap> PixelOf(HDC dc, int x, int y, int32_t& px, int32_t& py) {
  DeviceContext* c = ContextOf(dc);
  if (c == nullptr) return nullptr;
  std::shared_ptr<Bitmap> b = SelectedBitmap(*c);
  if (!b) return nullptr;
  const Point d = c->LogicalToDevice({x, y});
  // Callers index the pixels with px and py without a check of their own, so this test must stay
  // ahead of the two assignments. On failure px and py are left unset.
  if (d.x < 0 || d.y < 0 || d.x >= b->width || d.y >= b->height) return nullptr;
  px = d.x, py = d.y;
  return b;
}

// Copies part of a bitmap into a top-down DIB: 1 bit (black 0, white 1) for a monochrome
// bitmap, 32 bits otherwise.
void SourceDib(const Bitmap& b, const Rect& s, BitmapInfo& info, std::vector<uint8_t>& bits, ColorRef black,
               ColorRef white) {
  // The rectangle must lie inside the bitmap and not be empty; Blit sees to both before it calls.
  const int32_t w = s.right - s.left, h = s.bottom - s.top;
  info = BitmapInfo{};
  info.width = w;
  info.height = -h;
  info.bitCount = b.bitsPixel == 1 ? 1 : 32;
  // Index 0 is the colour for black and index 1 the one for white, matching the loop below, which
  // sets a bit for each pixel that is not 0.
  if (b.bitsPixel == 1) info.palette = {RgbOf(black), RgbOf(white)};
  const uint32_t rowBytes = DibRowBytes(w, info.bitCount);
  bits.assign(static_cast<std::size_t>(rowBytes) * static_cast<std::size_t>(h), 0);
  for (int32_t y = 0; y < h; ++y) {
    uint8_t* row = bits.data() + static_cast<std::size_t>(y) * rowBytes;
    for (int32_t x = 0; x < w; ++x) {
      const uint32_t p = b.At(s.left + x, s.top + y);
      if (info.bitCount == 1) {
        if (p != 0) row[x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
      } else {
        row[4 * x] = static_cast<uint8_t>(p), row[4 * x + 1] = static_cast<uint8_t>(p >> 8);
        row[4 * x + 2] = static_cast<uint8_t>(p >> 16);
      }
    }
  }
}

// The common path of BitBlt and StretchBlt. Pattern operations go straight to PatBlt, ROP_PSDPXAX
// turns the source into a mask, and the rest copies the source part into a DIB that the
// destination draws with StretchDIBits.
BOOL Blit(HDC dest, int x, int y, int w, int h, HDC source, int xs, int ys, int ws, int hs, DWORD rop, bool stretch) {
  DeviceContext* d = ContextOf(dest);
  if (d == nullptr) return 0;
  // These operations use no source, so they are settled before the source handle is looked up; it
  // may be 0 here.
  if (rop == WHITENESS || rop == BLACKNESS || rop == PATCOPY) return d->PatBlt(x, y, w, h, rop) ? 1 : 0;
  DeviceContext* s = ContextOf(source);
  std::shared_ptr<Bitmap> b = s != nullptr ? SelectedBitmap(*s) : nullptr;
  if (!b) return 0;
  Rect src{xs, ys, xs + ws, ys + hs};
  // Source sizes must be positive, while a destination size is refused here only when it is zero,
  // so StretchBlt can pass a negative one on.
  if (ws <= 0 || hs <= 0 || w == 0 || h == 0) return 0;
  if (!stretch) {
    // BitBlt takes the part of the source inside the bitmap, at the same offset.
    const Rect in{std::max(src.left, 0), std::max(src.top, 0), std::min(src.right, b->width), std::min(src.bottom, b->height)};
    // A source wholly outside the bitmap is a success that draws nothing.
    if (in.right <= in.left || in.bottom <= in.top) return 1;
    // The destination moves by what was cut off. With xs = -5, a width of 20 and a bitmap 10 wide,
    // source columns 0 to 9 remain, x grows by 5 and w becomes 10.
    x += in.left - src.left, y += in.top - src.top;
    w = in.right - in.left, h = in.bottom - in.top;
    src = in;
  } else if (src.left < 0 || src.top < 0 || src.right > b->width || src.bottom > b->height) {
    // A stretched source is not clipped: one that reaches outside the bitmap fails the whole call.
    return 0;
  }
  if (rop == ROP_PSDPXAX) {
    // One byte per source pixel, row by row from the top: 0 for black, 1 for anything else.
    std::vector<uint8_t> mask(static_cast<std::size_t>(src.right - src.left) * static_cast<std::size_t>(src.bottom - src.top));
    std::size_t i = 0;
    for (int32_t yy = src.top; yy < src.bottom; ++yy)
      for (int32_t xx = src.left; xx < src.right; ++xx) mask[i++] = b->At(xx, yy) == 0 ? 0 : 1;
    return d->MaskBrushBlt(x, y, w, h, mask, src.right - src.left, src.bottom - src.top) ? 1 : 0;
  }
  BitmapInfo info;
  std::vector<uint8_t> bits;
  SourceDib(*b, src, info, bits, d->GetTextColor(), d->GetBkColor());
  // The DIB holds just the src part, so its origin here is 0, 0 and not src.left, src.top.
  return d->StretchDIBits(x, y, w, h, 0, 0, src.right - src.left, src.bottom - src.top, bits.data(), info, rop) != 0 ? 1 : 0;
}

}  // namespace

}  // namespace port::gdi::api

using namespace port::gdi;
using namespace port::gdi::api;

extern "C" {

// Depths 24 and 32 both become a 32-bit bitmap. Null bits leave it black; otherwise bits must hold
// WidthBytes() times height bytes.
HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits) {
  return Guard<HBITMAP>(0, [&]() -> HBITMAP {
    if (planes != 1 || (bitsPerPixel != 1 && bitsPerPixel != 24 && bitsPerPixel != 32)) return 0;
    std::shared_ptr<Bitmap> b = NewBitmap(width, height, bitsPerPixel == 1 ? 1 : 32);
    if (!b) return 0;
    if (bits != nullptr)
      PutBits(*b, static_cast<const uint8_t*>(bits), static_cast<std::size_t>(b->WidthBytes()) * static_cast<std::size_t>(height));
    return HandleTable::Get().Add(HandleKind::kBitmap, b);
  });
}

HBITMAP CreateCompatibleBitmap(HDC dc, int width, int height) {
  return Guard<HBITMAP>(0, [&]() -> HBITMAP {
    DeviceContext* c = ContextOf(dc);
    if (c == nullptr) return 0;
    std::shared_ptr<Bitmap> b = NewBitmap(width, height, c->GetDeviceCaps(DeviceCap::kBitsPixel) == 1 ? 1 : 32);
    return b ? HandleTable::Get().Add(HandleKind::kBitmap, b) : 0;
  });
}

LONG GetBitmapBits(HBITMAP bitmap, LONG count, void* bits) {
  return Guard<LONG>(0, [&]() -> LONG {
    std::shared_ptr<Bitmap> b = HandleTable::Get().Find<Bitmap>(bitmap, HandleKind::kBitmap);
    // A negative count has to be turned away before the cast to size_t, which would make it
    // enormous.
    if (!b || bits == nullptr || count <= 0) return 0;
    return TakeBits(*b, static_cast<uint8_t*>(bits), static_cast<std::size_t>(count));
  });
}

// Answers the bytes used, which may be fewer than count: part of a row is not taken, and bytes
// past the last row are ignored.
LONG SetBitmapBits(HBITMAP bitmap, DWORD count, const void* bits) {
  return Guard<LONG>(0, [&]() -> LONG {
    std::shared_ptr<Bitmap> b = HandleTable::Get().Find<Bitmap>(bitmap, HandleKind::kBitmap);
    if (!b || bits == nullptr) return 0;
    return PutBits(*b, static_cast<const uint8_t*>(bits), count);
  });
}

COLORREF SetPixel(HDC dc, int x, int y, COLORREF color) {
  return Guard<COLORREF>(CLR_INVALID, [&]() -> COLORREF {
    int32_t px, py;
    std::shared_ptr<Bitmap> b = PixelOf(dc, x, y, px, py);
    if (!b) return CLR_INVALID;
    // A monochrome bitmap holds only its two colours, so the colour is matched first. The caller
    // gets back the colour stored, which may differ from the one asked for.
    const uint32_t rgb = b->bitsPixel == 1 ? NearestMono(RgbOf(color)) : RgbOf(color);
    b->pixels[static_cast<std::size_t>(py) * static_cast<std::size_t>(b->width) + static_cast<std::size_t>(px)] = rgb;
    return MakeRgb(static_cast<uint8_t>(rgb >> 16), static_cast<uint8_t>(rgb >> 8), static_cast<uint8_t>(rgb));
  });
}

COLORREF GetPixel(HDC dc, int x, int y) {
  return Guard<COLORREF>(CLR_INVALID, [&]() -> COLORREF {
    int32_t px, py;
    std::shared_ptr<Bitmap> b = PixelOf(dc, x, y, px, py);
    if (!b) return CLR_INVALID;
    const uint32_t rgb = b->At(px, py);
    // Pixels keep red in the high byte, so they are taken apart for MakeRgb: 0xFF8000 is passed as
    // 255, 128, 0.
    return MakeRgb(static_cast<uint8_t>(rgb >> 16), static_cast<uint8_t>(rgb >> 8), static_cast<uint8_t>(rgb));
  });
}

BOOL BitBlt(HDC dest, int x, int y, int width, int height, HDC source, int xSrc, int ySrc, DWORD rop) {
  return Guard<BOOL>(0, [&] { return Blit(dest, x, y, width, height, source, xSrc, ySrc, width, height, rop, false); });
}

BOOL StretchBlt(HDC dest, int x, int y, int width, int height, HDC source, int xSrc, int ySrc, int wSrc, int hSrc,
                DWORD rop) {
  return Guard<BOOL>(0, [&] { return Blit(dest, x, y, width, height, source, xSrc, ySrc, wSrc, hSrc, rop, true); });
}

BOOL PatBlt(HDC dc, int x, int y, int width, int height, DWORD rop) {
  return Guard<BOOL>(0, [&] {
    DeviceContext* c = ContextOf(dc);
    return c != nullptr && c->PatBlt(x, y, width, height, rop) ? 1 : 0;
  });
}

int StretchDIBits(HDC dc, int xDest, int yDest, int wDest, int hDest, int xSrc, int ySrc, int wSrc, int hSrc,
                  const void* bits, const BITMAPINFO* info, UINT usage, DWORD rop) {
  return Guard<int>(0, [&]() -> int {
    DeviceContext* c = ContextOf(dc);
    BitmapInfo bi;
    // The order matters: info is tested for null before InfoOf reads through it. Colour tables of
    // palette indexes, any usage but DIB_RGB_COLORS, are refused.
    if (c == nullptr || info == nullptr || usage != DIB_RGB_COLORS || !InfoOf(*info, bi)) return 0;
    return c->StretchDIBits(xDest, yDest, wDest, hDest, xSrc, ySrc, wSrc, hSrc, bits, bi, rop);
  });
}

}  // extern "C"
