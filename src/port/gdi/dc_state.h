// The state every device context keeps, and the sink through which a device draws or
// records. The public calls (dc_calls.cpp) keep the state and hand each drawing call to
// the sink with the state it is drawn in and its bounds in device pixels.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <tuple>
#include <vector>

#include "port/gdi/device_context.h"
#include "port/gdi/font_catalog.h"
#include "port/gdi/handle_table.h"
#include "port/gdi/text_bytes.h"

namespace port::gdi {

// A 2-D affine map: x' = a*x + c*y + e, y' = b*x + d*y + f.
struct Affine {
  double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;
  void Apply(double x, double y, double& ox, double& oy) const {
    ox = a * x + c * y + e;
    oy = b * x + d * y + f;
  }
  // this, then next.
  Affine Then(const Affine& next) const;
  static Affine Of(const XForm& x) { return {x.m11, x.m12, x.m21, x.m22, x.dx, x.dy}; }
};

// Logical units to device pixels by a mapping mode, its window and viewport; fixed
// modes by the pixels an inch given.
Affine PageMapping(int mode, Size windowExt, Size viewportExt, Point windowOrg, Point viewportOrg, double dpiX,
                   double dpiY);

struct DcState {
  int mapMode = kMapText;
  Size windowExt{1, 1};
  Size viewportExt{1, 1};
  Point windowOrg;
  Point viewportOrg;
  int graphicsMode = kGraphicsCompatible;
  XForm world;
  ColorRef textColor = MakeRgb(0, 0, 0);
  ColorRef bkColor = MakeRgb(255, 255, 255);
  int bkMode = kBkOpaque;
  uint32_t textAlign = 0;
  int stretchMode = kStretchBlackOnWhite;
  int polyFillMode = kFillAlternate;
  Point position;
  Point brushOrg;  // device pixels: where hatch cells start
  GdiObject font = kStockSystemFont;
  GdiObject brush = kStockWhiteBrush;
  GdiObject pen = kStockBlackPen;
  // The clip region in device pixels as rectangles (right and bottom excluded); none
  // while nothing is clipped, empty when nothing is drawn.
  std::optional<std::vector<Rect>> clip;
};

struct GdiObjectEntry {
  enum Kind { kFont, kBrush, kPen } kind = kBrush;
  LogFont font{};
  int face = -1;  // the catalogue's face of a font
  LogBrush brush{};
  LogPen pen{};
};

// The device's side of the calls. The state ones matter to a recorder only.
class DeviceSink {
 public:
  virtual ~DeviceSink() = default;
  virtual int Caps(DeviceCap cap) const = 0;
  // The first pages' paper; the printer's paper list answers paper codes.
  virtual void SetDevMode(const DevMode&) {}

  virtual void SetMapMode(int) {}
  virtual void SetWindowExt(Size) {}
  virtual void SetViewportExt(Size) {}
  virtual void SetWindowOrg(Point) {}
  virtual void SetViewportOrg(Point) {}
  virtual void SaveDC() {}
  virtual void RestoreDC(int) {}
  virtual void SetWorldTransform(const XForm&) {}
  virtual void ModifyWorldTransform(const XForm&, int) {}
  virtual void SetTextColor(ColorRef) {}
  virtual void SetBkColor(ColorRef) {}
  virtual void SetBkMode(int) {}
  virtual void SetTextAlign(uint32_t) {}
  virtual void SetStretchBltMode(int) {}
  virtual void SetPolyFillMode(int) {}
  virtual void MoveTo(Point) {}
  virtual void CreateObject(GdiObject, const GdiObjectEntry&) {}
  // A recorder meets objects here too: they may have been made by another context.
  virtual void SelectObject(GdiObject, const GdiObjectEntry&) {}
  virtual void DeleteObject(GdiObject) {}
  // Clipping as called: rectangles and offsets in logical units, selected rectangles in
  // device pixels (the state's clip is what the drawing calls are clipped to).
  virtual void IntersectClipRect(const Rect&) {}
  virtual void ExcludeClipRect(const Rect&) {}
  virtual void OffsetClipRgn(Point) {}
  virtual void SelectClipRects(std::span<const Rect>, int) {}
  virtual void SetBrushOrg(Point) {}
  // Memory contexts: the bitmap drawn into (false on other devices).
  virtual bool SelectBitmap(std::shared_ptr<Bitmap>) { return false; }

  // Drawing. Coordinates are logical; dc gives the state and the objects.
  struct Draw {
    const DcState& state;
    const DeviceContext::Internals& dc;
    Rect bounds;  // device pixels, inclusive
  };
  virtual bool LineTo(const Draw&, Point from, Point to) = 0;
  virtual bool FillRect(const Draw&, const Rect& r, GdiObject brush) = 0;
  // kind: 0 rectangle, 1 ellipse, 2 round rectangle (corner w, h)
  virtual bool Shape(const Draw&, int kind, const Rect& r, Size corner) = 0;
  // closed: polygons (counts per polygon) or one polyline
  virtual bool Poly(const Draw&, std::span<const Point> points, std::span<const int32_t> counts, bool closed) = 0;
  // Text at its reference point with one advance per character in logical units.
  // measured: the advances are the font's own (the caller gave none).
  virtual bool Text(const Draw&, Point reference, std::u16string_view text, std::span<const int32_t> dx,
                    bool measured) = 0;
  virtual bool StretchDib(const Draw&, const Rect& dest, const Rect& src, const uint8_t* bits, std::size_t bitsSize,
                          const BitmapInfo& info, uint32_t rop) = 0;
  virtual bool PatBlt(const Draw&, const Rect& r, uint32_t rop) = 0;
  // The arc of the ellipse in r counter-clockwise from the ray through start to the ray
  // through end.
  virtual bool Arc(const Draw&, const Rect& r, Point start, Point end) = 0;
  // A monochrome mask: where it is black the brush is painted, elsewhere nothing (the
  // raster operation 0xB8074A). mask holds 0 (black) or 1 a pixel, width x height, rows
  // top-down; it is stretched over dest.
  virtual bool MaskBlt(const Draw&, const Rect& dest, const std::vector<uint8_t>& mask, int32_t width, int32_t height) = 0;
  virtual bool Comment(std::span<const uint8_t>) { return true; }

  virtual int StartDoc(const DocInfo&, GdiError&) { return 1; }
  virtual int StartPage(const DevMode&, GdiError&) { return 1; }
  virtual int EndPage(GdiError&) { return 1; }
  virtual int EndDoc(GdiError&) { return 1; }
  virtual void AbortDoc() {}
  virtual void ResetDC(const DevMode&) {}

  // A recorder's first failure (a write that failed); 0 while none.
  virtual const GdiError* Failure() const { return nullptr; }
};

struct DeviceContext::Internals {
  std::unique_ptr<DeviceSink> sink;
  DcState state;
  std::vector<DcState> saved;
  // Objects made through this context's calls: they end with it (handle API objects are
  // nobody's and end at DeleteObject).
  std::vector<GdiObject> owned;
  GdiObject bitmap = kNoObject;  // a memory context's
  DevMode devMode;
  bool inDoc = false;
  bool inPage = false;
  int dpiX() const { return sink->Caps(DeviceCap::kLogPixelsX); }
  int dpiY() const { return sink->Caps(DeviceCap::kLogPixelsY); }

  // Logical units to device pixels: the world transform (advanced mode), then the map.
  Affine PageToDevice() const;
  Affine LogicalToDevice() const;
  // Takes a saved state: the objects it selects are counted as selected, the ones it
  // replaces no longer.
  void Adopt(const DcState& saved);
  // Ends the saved states from index n on, letting their objects go.
  void DropSavedFrom(std::size_t n);
  // A new font, brush or pen of this context's: in the process's table, ended with it.
  GdiObject Own(const GdiObjectEntry& e);
  // The font, brush or pen of a handle (stock objects included); nullptr when there is none.
  std::shared_ptr<const GdiObjectEntry> Object(GdiObject h) const;
  // The selected font realised at the current mapping; nullptr with error.
  std::shared_ptr<FontInstance> Font(GdiError& error) const;
  // The scale of the map along y and x (device pixels per logical unit).
  double ScaleX() const;
  double ScaleY() const;

  // Fonts realised, by object and the map's scales along x and y.
  mutable std::map<std::tuple<GdiObject, double, double>, std::shared_ptr<FontInstance>> fontCache;
};

// Recording sinks (emf_writer.cpp): the reference device's capabilities are copied.
struct ReferenceCaps {
  int values[kDeviceCapCount] = {};
  int Get(DeviceCap c) const { return values[static_cast<int>(c)]; }
};
ReferenceCaps CapsOf(const DeviceContext& dc);

// A metafile recorder into memory (the 16-bit metafile converter's), and its end.
std::unique_ptr<DeviceContext> CreateMemoryRecorder(const ReferenceCaps& caps, std::optional<Rect> frame = std::nullopt);
bool CloseMemoryRecorder(DeviceContext& recorder, std::vector<uint8_t>& bytes, GdiError& error);

// The device context of a sink (for the factories of each device).
std::unique_ptr<DeviceContext> MakeDeviceContext(std::unique_ptr<DeviceSink> sink, const DevMode& dm);
DeviceSink& SinkOf(const DeviceContext& dc);

// Combines rectangles (device pixels) into a region by mode (kRgn*): none is everywhere
// and kRgnCopy with no rectangles makes it none again. False for an unknown mode.
bool CombineRegion(std::optional<std::vector<Rect>>& region, std::span<const Rect> rects, int mode);

// The font, brush or pen of a stock object; nullptr for another value.
std::shared_ptr<const GdiObjectEntry> StockObjectEntry(GdiObject h);



}  // namespace port::gdi
