// A device context: the drawing state (mapping mode, extents and origins, world
// transform, text colour, background and alignment, current position, selected font,
// brush and pen) and the calls that draw with it, on one of three devices:
//
//   printer   cairo drawing into a temporary PDF (PostScript when the queue does not take
//             application/pdf), sent to a CUPS queue at EndDoc as one job per run of pages
//             with like tray and duplex; or written whole to a file; or discarded ("nul:")
//   raster    a cairo image surface (no antialiasing), for previews and tests
//   metafile  an enhanced metafile being recorded (metafile.h)
//
// Coordinates are logical units: the world transform (advanced graphics mode only) takes
// them to page space, the mapping mode with its window and viewport to device pixels.
// Every call that can fail returns false (or 0 / kNoObject) and leaves its reason in
// lastError(), which stays until the next failure.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "port/gdi/gdi_types.h"
#include "port/gdi/handle_table.h"

namespace port::gdi {

class DeviceSink;
struct DcState;
class FontFace;

// What StartDoc is told. output: empty to print on the device's queue, "nul:" to render
// and discard, otherwise a file that receives the whole document (written to a temporary
// file beside it and renamed into place at EndDoc).
enum : uint32_t { kEtoOpaque = 2, kEtoClipped = 4 };

struct DocInfo {
  std::string documentName{};
  std::string output{};
};

class DeviceContext {
 public:
  virtual ~DeviceContext();
  DeviceContext(const DeviceContext&) = delete;
  DeviceContext& operator=(const DeviceContext&) = delete;

  int GetDeviceCaps(DeviceCap cap) const;

  // Mapping. Each returns false for a value the mode cannot take (an extent of 0).
  int SetMapMode(int mode);  // the previous mode; 0 on failure
  int GetMapMode() const;
  bool SetWindowExtEx(int32_t cx, int32_t cy, Size* previous = nullptr);
  bool SetViewportExtEx(int32_t cx, int32_t cy, Size* previous = nullptr);
  bool SetWindowOrgEx(int32_t x, int32_t y, Point* previous = nullptr);
  bool SetViewportOrgEx(int32_t x, int32_t y, Point* previous = nullptr);
  bool OffsetViewportOrgEx(int32_t dx, int32_t dy, Point* previous = nullptr);
  Size GetWindowExt() const;
  Size GetViewportExt() const;
  Point GetWindowOrg() const;
  Point GetViewportOrg() const;
  // Logical point to device pixels, rounded.
  Point LogicalToDevice(Point p) const;

  // A saved state's number (from 1), or 0; RestoreDC(-1) the last saved, n that one.
  int SaveDC();
  bool RestoreDC(int saved);

  int SetGraphicsMode(int mode);  // previous mode
  bool SetWorldTransform(const XForm& xf);
  bool ModifyWorldTransform(const XForm& xf, int mode);
  XForm GetWorldTransform() const;

  ColorRef SetTextColor(ColorRef c);  // previous colour
  ColorRef SetBkColor(ColorRef c);
  int SetBkMode(int mode);             // previous; 0 on failure
  uint32_t SetTextAlign(uint32_t align);
  uint32_t GetTextAlign() const;
  int SetStretchBltMode(int mode);
  int SetPolyFillMode(int mode);

  // Clipping. The clip region is kept in device pixels, so later mapping changes do not
  // move it; at first there is none and everything is drawn. Rectangles in logical
  // units become the bounds of their mapped corners, right and bottom excluded. Each
  // call answers the kind of region it leaves (kRegionNull when nothing can be drawn,
  // kRegionSimple, kRegionComplex) or kRegionError.
  int IntersectClipRect(int32_t left, int32_t top, int32_t right, int32_t bottom);
  int ExcludeClipRect(int32_t left, int32_t top, int32_t right, int32_t bottom);
  int OffsetClipRgn(int32_t dx, int32_t dy);  // logical units
  // Rectangles in device pixels combined by mode; kRgnCopy with none clips nothing again.
  int SelectClipRects(std::span<const Rect> rects, int mode);
  // The clip rectangles in device pixels; false when nothing is clipped.
  bool GetClipRects(std::vector<Rect>& rects) const;

  bool MoveToEx(int32_t x, int32_t y, Point* previous = nullptr);
  Point GetCurrentPosition() const;
  bool LineTo(int32_t x, int32_t y);

  // Objects of this context.
  GdiObject CreateFontIndirect(const LogFont& lf);  // kNoObject (kErrNoFont) when no font fits
  GdiObject CreateBrushIndirect(const LogBrush& lb);
  GdiObject CreateSolidBrush(ColorRef c);
  GdiObject CreatePenIndirect(const LogPen& lp);
  static GdiObject GetStockObject(GdiObject stock) { return stock; }
  GdiObject SelectObject(GdiObject object);  // the object it replaces; kNoObject on failure
  bool DeleteObject(GdiObject object);       // a selected object is not deleted (false)
  // An object deleted elsewhere: forgotten here, and a recording records its deletion.
  void ObjectDeleted(GdiObject object);
  GdiObject CurrentFont() const;
  // Makes an object of the table this context's: it ends with the context.
  void AdoptObject(GdiObject h);
  // The pen (0), brush (1), font (2) or bitmap (3) selected.
  GdiObject CurrentObject(int kind) const;
  // Where hatch cells start, in device pixels.
  bool SetBrushOrgEx(int32_t x, int32_t y, Point* previous = nullptr);
  Point GetBrushOrg() const;
  ColorRef GetTextColor() const;
  ColorRef GetBkColor() const;
  int GetBkMode() const;
  // The colour the device shows for c: black or white on a monochrome memory context.
  ColorRef GetNearestColor(ColorRef c) const;

  // Shapes: outline with the pen, inside with the brush.
  bool FillRect(const Rect& r, GdiObject brush);
  bool Rectangle(int32_t left, int32_t top, int32_t right, int32_t bottom);
  bool Ellipse(int32_t left, int32_t top, int32_t right, int32_t bottom);
  bool RoundRect(int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t w, int32_t h);
  bool Polygon(std::span<const Point> points);
  bool Polyline(std::span<const Point> points);
  bool PolyPolygon(std::span<const Point> points, std::span<const int32_t> counts);
  // The arc of the ellipse in the box counter-clockwise from the ray through start to the
  // ray through end, with the pen.
  bool Arc(int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t xStart, int32_t yStart, int32_t xEnd,
           int32_t yEnd);

  // Text in the selected font at (x, y) by the alignment; with kTaUpdateCp at the current
  // position instead, which then moves along the baseline by the text's advance. 8-bit
  // text goes through the code page of the font's character set; wide text is UTF-16.
  // dx, when given, holds one advance per character (logical units).
  bool TextOutA(int32_t x, int32_t y, std::string_view text);
  bool TextOutW(int32_t x, int32_t y, std::u16string_view text, const int32_t* dx = nullptr);
  // TextOutA with options: kEtoClipped clips the text to rect, kEtoOpaque fills rect with
  // the background colour first (rect in logical units); dx one advance a byte.
  bool ExtTextOutA(int32_t x, int32_t y, uint32_t options, const Rect* rect, std::string_view text,
                   const int32_t* dx = nullptr);

  // Measures in the selected font (logical units). GetCharWidth: 8-bit codes first..last
  // through the character set's code page; GetCharWidthW: UTF-16 code units.
  bool GetCharWidth(uint32_t first, uint32_t last, int32_t* widths);
  bool GetCharWidthW(uint32_t first, uint32_t last, int32_t* widths);
  bool GetTextExtentPointA(std::string_view text, Size& size);
  bool GetTextExtentPointW(std::u16string_view text, Size& size);
  bool GetTextMetrics(TextMetrics& tm);
  std::string GetTextFace() const;

  // Fonts of the device. An empty family lists one font per family (its regular face
  // when it has one); a family name lists every font of that family.
  std::vector<EnumeratedFont> EnumFontFamilies(std::string_view family);

  // Draws the source rectangle of a bitmap into the destination rectangle (logical
  // units; a negative width or height mirrors). Scan lines copied, 0 on failure.
  int StretchDIBits(int32_t xDest, int32_t yDest, int32_t wDest, int32_t hDest, int32_t xSrc, int32_t ySrc,
                    int32_t wSrc, int32_t hSrc, const void* bits, const BitmapInfo& info, uint32_t rop);
  // Paints the selected brush where a monochrome mask (0 black, 1 white a pixel, rows
  // top-down) is black, stretched over the destination rectangle (logical units); leaves
  // the rest (the raster operation 0xB8074A).
  bool MaskBrushBlt(int32_t x, int32_t y, int32_t w, int32_t h, const std::vector<uint8_t>& mask, int32_t maskWidth,
                    int32_t maskHeight);
  // Fills a rectangle by a raster operation without source (patterns: the selected brush).
  bool PatBlt(int32_t x, int32_t y, int32_t w, int32_t h, uint32_t rop);

  // Private data for a metafile reader; drawn by no device.
  bool GdiComment(std::span<const uint8_t> data);

  // Documents and pages. StartDoc and StartPage answer a value above 0 on success, as
  // EndPage and EndDoc do. ResetDC takes the fields named in the device mode for the
  // pages that follow (between pages only).
  int StartDoc(const DocInfo& doc);
  int StartPage();
  int EndPage();
  int EndDoc();
  void AbortDoc();
  bool ResetDC(const DevMode& dm);
  const DevMode& devMode() const;

  const GdiError& lastError() const { return error_; }

  // For the metafile player: sets lastError and returns false.
  bool Fail(int code, std::string text);

  struct Internals;

 protected:
  DeviceContext(std::unique_ptr<DeviceSink> sink, const DevMode& dm);

 private:
  friend DeviceSink& SinkOf(const DeviceContext& dc);
  std::unique_ptr<Internals> in_;
  GdiError error_;
};

// A printer device context for a CUPS queue ("" the default queue). The device mode
// gives the first pages' paper, orientation, tray and duplex (GetPrinterDevMode). Nothing,
// with error filled, when the queue is unknown or cannot be asked.
std::unique_ptr<DeviceContext> CreatePrinterDC(std::string_view printer, const DevMode& dm, GdiError& error);

// A printer device context without a queue: the common paper table at dpi, documents
// written whole to the file StartDoc names (or discarded with "nul:"); StartDoc without
// a file fails with kErrNoPrinter.
std::unique_ptr<DeviceContext> CreateFileDC(int dpi, const DevMode& dm, GdiError& error);

// A raster device context: pages of the device mode's paper at dpi, kept in memory, the
// last ended page readable as PNG (WritePagePng) or pixels (PagePixels, 0x00RRGGBB rows).
std::unique_ptr<DeviceContext> CreateRasterDC(int dpi, const DevMode& dm, GdiError& error);
// A memory context: draws into the bitmap selected (a 1 x 1 monochrome one at first) at
// the reference's resolution (96 dpi without one).
std::unique_ptr<DeviceContext> CreateMemoryDC(const DeviceContext* reference, GdiError& error);
// The screen: a raster display of 96 dpi, 32 bits, 1024 x 768 pixels, that draws nothing.
std::unique_ptr<DeviceContext> CreateScreenDC(GdiError& error);
// The bitmap selected into a memory context; nullptr on other devices.
std::shared_ptr<Bitmap> SelectedBitmap(const DeviceContext& memory);
bool WritePagePng(const DeviceContext& raster, int page, const std::string& path, GdiError& error);
// A bitmap (a memory context's, SelectedBitmap) as a PNG file of its own size.
bool WriteBitmapPng(const Bitmap& bitmap, const std::string& path, GdiError& error);
int RasterPageCount(const DeviceContext& raster);
bool PagePixels(const DeviceContext& raster, int page, int32_t& width, int32_t& height,
                std::vector<uint32_t>& pixels);

}  // namespace port::gdi
