/*
 * Carries out GDI drawing calls on cairo surfaces, for printed pages, memory bitmaps and a screen
 * that only answers capabilities. A call on an unrotated pixel surface goes through Raster, which
 * exposes the surface memory to the pixel rules, and ends in Drawn; other calls set the clip,
 * build a path in logical units between PathStart and PathEnd, and then fill and stroke it in
 * device pixels. The base class borrows its cairo context from a page target, while the bitmap
 * sink makes its own over the selected bitmap's pixels. StartPage or SelectBitmap must have
 * succeeded before anything can be drawn, and the recorded clip must be reset whenever the context
 * changes.
 */
#include "port/gdi/cairo_device.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <tuple>
#include <vector>

#include "port/gdi/gdi_libraries.h"
#include "port/gdi/raster_rules.h"

namespace port::gdi {

namespace {

// A new ARGB image surface, flushed for its pixels to be written; null when cairo fails.
cairo_surface_t* NewArgbImage(int32_t width, int32_t height) {
  // cairo reports failure through the status of the surface it returns rather than by a null
  // pointer, and even a failed surface has to be destroyed. On success the caller owns the
  // surface.
  cairo_surface_t* img = Cairo().imageSurfaceCreate(CAIRO_FORMAT_ARGB32, width, height);
  if (Cairo().surfaceStatus(img) != CAIRO_STATUS_SUCCESS) {
    Cairo().surfaceDestroy(img);
    return nullptr;
  }
  Cairo().surfaceFlush(img);
  return img;
}

}  // namespace

// Draws for a device context onto whatever cairo context cr_ holds. Drawing methods return false
// when there is no usable page, but true when a mapping is too extreme to draw and the output is
// simply left out.
class CairoSink : public DeviceSink {
 public:
  // A default DevMode is applied at once so that Caps has a paper to measure before any page is
  // started.
  CairoSink(std::unique_ptr<PageTarget> target, const PrinterCapabilities& caps)
      : target_(std::move(target)), caps_(caps) {
    SetDevMode(DevMode{});
  }
  // Abort also runs after a document that ended normally, so a target has to accept it with
  // nothing open.
  ~CairoSink() override { target_->Abort(); }
  // The sink keeps ownership; the pointer is good only as long as the sink lives.
  PageTarget* target() { return target_.get(); }

  // paper_ is derived from devMode_ and Caps reads both, so the two are set together.
  void SetDevMode(const DevMode& dm) override {
    devMode_ = dm;
    paper_ = PaperOf(dm);
  }
  void ResetDC(const DevMode& dm) override { SetDevMode(dm); }

  int Caps(DeviceCap cap) const override {
    const bool land = devMode_.orientation == kLandscape;
    // Paper sizes are in tenths of a millimetre, 254 to the inch: a width of 2100 at 600 dpi gives
    // 2100 / 254 * 600, about 4961 pixels.
    const double pw = paper_.width / 254.0 * caps_.dpiX, ph = paper_.height / 254.0 * caps_.dpiY;
    // Margins in hundredths of a millimetre; a landscape page turns them with the paper.
    double ml = paper_.marginLeft, mt = paper_.marginTop, mr = paper_.marginRight, mb = paper_.marginBottom;
    // The turn gives left the old top, top the old right, right the old bottom and bottom the old
    // left. make_tuple copies the four values first, so no margin is overwritten before it is
    // read.
    if (land) std::tie(ml, mt, mr, mb) = std::make_tuple(mt, mr, mb, ml);
    // The resolutions swap with the sides: in landscape the width is ph, which was computed with
    // dpiY, so dpiY is also the horizontal resolution.
    const int dx = land ? caps_.dpiY : caps_.dpiX, dy = land ? caps_.dpiX : caps_.dpiY;
    const double w = land ? ph : pw, h = land ? pw : ph;
    const double offX = ml / 2540.0 * dx, offY = mt / 2540.0 * dy;
    // The printable size is the sheet less both margins, kept unrounded here so that each
    // capability rounds just once.
    const double resX = w - offX - mr / 2540.0 * dx, resY = h - offY - mb / 2540.0 * dy;
    switch (cap) {
      case DeviceCap::kHorzSize: return static_cast<int>(std::lround(resX * 25.4 / dx));
      case DeviceCap::kVertSize: return static_cast<int>(std::lround(resY * 25.4 / dy));
      case DeviceCap::kHorzRes: return static_cast<int>(std::lround(resX));
      case DeviceCap::kVertRes: return static_cast<int>(std::lround(resY));
      case DeviceCap::kLogPixelsX: return dx;
      case DeviceCap::kLogPixelsY: return dy;
      case DeviceCap::kPhysicalWidth: return static_cast<int>(std::lround(w));
      case DeviceCap::kPhysicalHeight: return static_cast<int>(std::lround(h));
      case DeviceCap::kPhysicalOffsetX: return static_cast<int>(std::lround(offX));
      case DeviceCap::kPhysicalOffsetY: return static_cast<int>(std::lround(offY));
      case DeviceCap::kTextCaps: return kTextCapScaleContinuous | kTextCapVectorScalable;
      case DeviceCap::kBitsPixel: return 24;
      case DeviceCap::kTechnology: return kTechRasPrinter;
    }
    return 0;
  }

  int StartDoc(const DocInfo& doc, GdiError& error) override { return target_->StartDoc(doc, error); }
  int StartPage(const DevMode& dm, GdiError& error) override {
    // Must come first, as the sizes and resolutions below are read through Caps from the new mode.
    SetDevMode(dm);
    const int w = Caps(DeviceCap::kPhysicalWidth), h = Caps(DeviceCap::kPhysicalHeight);
    // A target without pixels is measured in points, 72 to the inch. At 600 dpi one device pixel
    // is 0.12 units, so a width of 4961 pixels becomes 595.32.
    const double unitX = target_->pixels() ? 1.0 : 72.0 / Caps(DeviceCap::kLogPixelsX);
    const double unitY = target_->pixels() ? 1.0 : 72.0 / Caps(DeviceCap::kLogPixelsY);
    cr_ = target_->StartPage(dm, paper_, w * unitX, h * unitY, error);
    if (cr_ == nullptr) return -1;
    // A clip kept from the page before could compare equal in ApplyClip and would then not be set
    // on the new context.
    applied_.reset();  // a new page is clipped to nothing yet
    // Device pixels count from the printable area's corner.
    Cairo().matrixInitScale(&base_, unitX, unitY);
    // The translation acts before the scale, so the offset is given in device pixels: 100 pixels
    // at 0.12 units each move the origin by 12 units.
    Cairo().matrixTranslate(&base_, Caps(DeviceCap::kPhysicalOffsetX), Caps(DeviceCap::kPhysicalOffsetY));
    if (target_->pixels()) Cairo().setAntialias(cr_, CAIRO_ANTIALIAS_NONE);
    return 1;
  }
  int EndPage(GdiError& error) override {
    // The context came from the target, so it is forgotten before the target finishes the page.
    // Later drawing calls then stop at Broken.
    cr_ = nullptr;
    return target_->EndPage(error);
  }
  int EndDoc(GdiError& error) override { return target_->EndDoc(error); }
  void AbortDoc() override {
    cr_ = nullptr;
    target_->Abort();
  }

  // The pixel route needs no ApplyClip because the canvas carries the clip itself. On the path
  // route a mapping that PathStart refuses draws nothing and still counts as success.
  bool LineTo(const Draw& d, Point from, Point to) override {
    if (Broken()) return NoPage();
    if (PixelCanvas c; Raster(d, c)) {
      // A new phase for each call makes a dashed pen start its pattern again at every LineTo.
      DashPhase phase;
      RasterLine(c, Dev(d, from), Dev(d, to), PenOf(d), phase);
      return Drawn(c);
    }
    ApplyClip(d);
    Cairo().newPath(cr_);
    if (!PathStart(d)) return true;
    Cairo().moveTo(cr_, from.x, from.y);
    Cairo().lineTo(cr_, to.x, to.y);
    PathEnd();
    Stroke(d);
    return true;
  }

  // The brush is a parameter rather than taken from the state, which lets PatBlt pass a stock
  // brush.
  bool FillRect(const Draw& d, const Rect& r, GdiObject brush) override {
    if (Broken()) return NoPage();
    if (PixelCanvas c; Raster(d, c)) {
      RasterFillRect(c, Dev(d, r), BrushOf(d, brush));
      return Drawn(c);
    }
    ApplyClip(d);
    Cairo().newPath(cr_);
    if (!PathStart(d)) return true;
    // Widening to double before subtracting keeps the size of a very large rectangle from
    // overflowing 32 bits.
    Cairo().rectangle(cr_, r.left, r.top, static_cast<double>(r.right) - r.left, static_cast<double>(r.bottom) - r.top);
    PathEnd();
    Fill(d, brush, false);
    return true;
  }

  // Kind 1 is an ellipse and kind 2 a round rectangle. Other kinds, and curved ones with a zero
  // side or corner, are drawn as a plain rectangle.
  bool Shape(const Draw& d, int kind, const Rect& r, Size corner) override {
    if (Broken()) return NoPage();
    if (PixelCanvas c; Raster(d, c)) {
      const Affine m = d.dc.LogicalToDevice();
      // Raster has already ruled out rotation and shear, so m.a and m.d are the whole scale. Their
      // signs are dropped because a corner size has no direction.
      const Size dc{static_cast<int32_t>(std::lround(corner.cx * std::abs(m.a))), static_cast<int32_t>(std::lround(corner.cy * std::abs(m.d)))};
      RasterShape(c, kind, Dev(d, r), dc, PenOf(d), BrushOf(d, d.state.brush));
      return Drawn(c);
    }
    ApplyClip(d);
    Cairo().newPath(cr_);
    if (!PathStart(d)) return true;
    const double x = r.left, y = r.top, w = static_cast<double>(r.right) - r.left, h = static_cast<double>(r.bottom) - r.top;
    if (kind == 1 && w != 0 && h != 0) {
      // A unit circle is stretched to the box. A zero side would make this scale singular and put
      // the context in an error state, hence the test above.
      Cairo().save(cr_);
      Cairo().translate(cr_, x + w / 2, y + h / 2);
      Cairo().scale(cr_, w / 2, h / 2);
      Cairo().arc(cr_, 0, 0, 1, 0, 2 * M_PI);
      Cairo().restore(cr_);
    } else if (kind == 2 && corner.cx > 0 && corner.cy > 0 && w != 0 && h != 0) {
      // corner holds full ellipse widths, so the radii are halves, limited to half the side: a
      // corner of 20 on a side of 12 gives min(6, 10) = 6.
      const double rx = std::min(std::abs(w) / 2, corner.cx / 2.0), ry = std::min(std::abs(h) / 2, corner.cy / 2.0);
      // The edges are sorted so that the arcs below also fit a rectangle given with its corners
      // swapped.
      const double x0 = std::min(x, x + w), y0 = std::min(y, y + h), x1 = std::max(x, x + w), y1 = std::max(y, y + h);
      auto corner_arc = [&](double cx, double cy, double a0) {
        Cairo().save(cr_);
        Cairo().translate(cr_, cx, cy);
        Cairo().scale(cr_, rx, ry);
        Cairo().arc(cr_, 0, 0, 1, a0, a0 + M_PI / 2);
        Cairo().restore(cr_);
      };
      // Drops the current point, or the first arc would be joined to it by a line. The arcs run
      // top right, bottom right, bottom left, top left, and cairo links each to the next with a
      // straight side.
      Cairo().newSubPath(cr_);
      corner_arc(x1 - rx, y0 + ry, -M_PI / 2);
      corner_arc(x1 - rx, y1 - ry, 0);
      corner_arc(x0 + rx, y1 - ry, M_PI / 2);
      corner_arc(x0 + rx, y0 + ry, M_PI);
      Cairo().closePath(cr_);
    } else {
      Cairo().rectangle(cr_, x, y, w, h);
    }
    PathEnd();
    // The fill keeps the path for the stroke, which comes second so that the outline lies over the
    // fill.
    Fill(d, d.state.brush, true);
    Stroke(d);
    return true;
  }

  // counts splits points into consecutive figures, so its sum must not exceed the number of
  // points. Only closed figures are filled; open ones are just stroked.
  bool Poly(const Draw& d, std::span<const Point> points, std::span<const int32_t> counts, bool closed) override {
    if (Broken()) return NoPage();
    if (PixelCanvas c; Raster(d, c)) {
      std::vector<Point> dev(points.size());
      for (std::size_t i = 0; i < points.size(); ++i) dev[i] = Dev(d, points[i]);
      RasterPoly(c, dev, counts, closed, d.state.polyFillMode, PenOf(d), BrushOf(d, d.state.brush));
      return Drawn(c);
    }
    ApplyClip(d);
    Cairo().newPath(cr_);
    if (!PathStart(d)) return true;
    std::size_t at = 0;
    for (int32_t n : counts) {
      for (int32_t i = 0; i < n; ++i) {
        const Point& p = points[at + static_cast<std::size_t>(i)];
        if (i == 0) Cairo().moveTo(cr_, p.x, p.y);
        else Cairo().lineTo(cr_, p.x, p.y);
      }
      if (closed) Cairo().closePath(cr_);
      at += static_cast<std::size_t>(n);
    }
    PathEnd();
    if (closed) {
      // The rule is set after PathEnd and so stays in the context; ApplyClip sets its own before
      // it clips.
      Cairo().setFillRule(cr_, d.state.polyFillMode == kFillWinding ? CAIRO_FILL_RULE_WINDING : CAIRO_FILL_RULE_EVEN_ODD);
      Fill(d, d.state.brush, true);
    }
    Stroke(d);
    return true;
  }

  // dx holds the advance of each character in logical units and needs at least as many entries as
  // text. Positions are worked out in device pixels, so the glyphs and bars are drawn under base_
  // alone.
  bool Text(const Draw& d, Point ref, std::u16string_view text, std::span<const int32_t> dx, bool) override {
    if (Broken()) return NoPage();
    ApplyClip(d);
    GdiError e;
    std::shared_ptr<FontInstance> font = d.dc.Font(e);
    if (!font) return false;
    const Affine m = d.dc.LogicalToDevice();
    const TextMetrics& tm = font->metrics();
    // Escapement counts tenths of a degree counter-clockwise: 900 is 90 degrees, text running up
    // the page.
    const double angle = font->logFont().escapement / 10.0 * M_PI / 180.0;
    const double cosA = std::cos(angle), sinA = std::sin(angle);
    double total = 0;
    for (int32_t a : dx) total += a;
    // Where the baseline starts, in logical units along it and device pixels across it.
    double along = 0;
    // The centre value includes the bit of the right one, so the masked value is compared whole
    // rather than bit by bit. The baseline mask below works the same way.
    const uint32_t h = d.state.textAlign & kTaCenter;
    if (h == kTaRight) along = -total;
    else if (h == kTaCenter) along = -total / 2;
    double across = 0;  // device pixels down from the reference to the baseline
    const uint32_t v = d.state.textAlign & kTaBaseline;
    if (v == kTaTop) across = tm.ascent;
    else if (v == kTaBottom) across = -tm.descent;
    // Turns a distance along the baseline and one below it into a device point. At 90 degrees sinA
    // is 1 and cosA 0, so moving along goes up the page and moving down goes to the right.
    auto devicePoint = [&](double s, double down, double& x, double& y) {
      m.Apply(ref.x + s * cosA, ref.y - s * sinA, x, y);
      // Across the baseline is perpendicular to it, downwards on the page.
      x += down * sinA;
      y += down * cosA;
    };
    Cairo().save(cr_);
    Cairo().setMatrix(cr_, &base_);
    // The opaque background spans the whole advance from ascent to descent. It is built from four
    // points because it turns with the text, and is painted before the glyphs so as to lie under
    // them.
    if (d.state.bkMode == kBkOpaque && !text.empty()) {
      double x, y;
      Cairo().newPath(cr_);
      devicePoint(along, across - tm.ascent, x, y);
      Cairo().moveTo(cr_, x, y);
      devicePoint(along + total, across - tm.ascent, x, y);
      Cairo().lineTo(cr_, x, y);
      devicePoint(along + total, across + tm.descent, x, y);
      Cairo().lineTo(cr_, x, y);
      devicePoint(along, across + tm.descent, x, y);
      Cairo().lineTo(cr_, x, y);
      Cairo().closePath(cr_);
      SetColor(d.state.bkColor);
      Cairo().fill(cr_);
    }
    std::vector<cairo_glyph_t> glyphs(text.size());
    double s = along;
    for (std::size_t i = 0; i < text.size(); ++i) {
      glyphs[i].index = font->GlyphIndex(text[i]);
      devicePoint(s, across, glyphs[i].x, glyphs[i].y);
      s += dx[i];
      // Text placed past cairo's coordinate range cannot be on the page.
      if (!std::isfinite(glyphs[i].x) || !std::isfinite(glyphs[i].y) || std::abs(glyphs[i].x) > 1e7 ||
          std::abs(glyphs[i].y) > 1e7) {
        // Each early return has to undo the save above, or the base_ matrix and later settings
        // would pile up on cairo's state stack.
        Cairo().restore(cr_);
        return true;
      }
    }
    // Sizes no page can show (below a tenth of a pixel, past 16384) are not handed to
    // cairo, whose scaled fonts at such matrices are not released.
    const double emX = font->emPixels() * font->xScale(), emY = font->emPixels();
    // Written as a negated "in range" test so that a NaN size is turned away as well: comparisons
    // with NaN are false.
    if (!(emX >= 0.1 && emX <= 16384 && emY >= 0.1 && emY <= 16384 && std::isfinite(angle))) {
      Cairo().restore(cr_);
      return true;
    }
    Cairo().setFontFace(cr_, font->cairoFace());
    cairo_matrix_t fm;
    // cairo's positive rotation is clockwise on a page whose y runs down, while the escapement is
    // counter-clockwise, hence the minus sign. The scale added next acts on the glyph before this
    // rotation.
    Cairo().matrixInitRotate(&fm, -angle);
    Cairo().matrixScale(&fm, font->emPixels() * font->xScale(), font->emPixels());
    Cairo().setFontMatrix(cr_, &fm);
    cairo_font_options_t* options = Cairo().fontOptionsCreate();
    // Hinting is off so that glyph shapes are not fitted to the pixel grid; their spacing is
    // already fixed by dx.
    Cairo().fontOptionsSetHintStyle(options, CAIRO_HINT_STYLE_NONE);
    Cairo().fontOptionsSetHintMetrics(options, CAIRO_HINT_METRICS_OFF);
    if (target_->pixels()) Cairo().fontOptionsSetAntialias(options, CAIRO_ANTIALIAS_NONE);
    Cairo().setFontOptions(cr_, options);
    Cairo().fontOptionsDestroy(options);
    SetColor(d.state.textColor);
    Cairo().showGlyphs(cr_, glyphs.data(), static_cast<int>(glyphs.size()));
    // Underline and strike-out: bars across the run, a twentieth of the em thick.
    const double thick = std::max(1.0, font->emPixels() / 20.0);
    // For an em of 100 the underline lies 10 pixels below the baseline and the strike-out 27 above
    // it. Both use devicePoint and so turn with the text.
    for (auto [on, down] : {std::pair{font->logFont().underline != 0, across + font->emPixels() * 0.1},
                            std::pair{font->logFont().strikeOut != 0, across - font->emPixels() * 0.27}}) {
      if (!on) continue;
      double x, y;
      Cairo().newPath(cr_);
      devicePoint(along, down, x, y);
      Cairo().moveTo(cr_, x, y);
      devicePoint(along + total, down, x, y);
      Cairo().lineTo(cr_, x, y);
      Cairo().setLineWidth(cr_, thick);
      Cairo().stroke(cr_);
    }
    Cairo().restore(cr_);
    return Cairo().status(cr_) == CAIRO_STATUS_SUCCESS;
  }

  // Converts the visible part of the source to an ARGB image and lets Place put it on the page. An
  // empty source part counts as success; a buffer too short for the bitmap or a failed image
  // returns false.
  bool StretchDib(const Draw& d, const Rect& dest, const Rect& src, const uint8_t* bits, std::size_t size,
                  const BitmapInfo& info, uint32_t rop) override {
    if (Broken()) return NoPage();
    ApplyClip(d);
    // The source rectangle, clipped to the bitmap.
    const int32_t rows = info.height < 0 ? -info.height : info.height;
    // Sorting first lets a mirrored source through, and Place restores the direction later. A
    // source of -2 to 6 on a bitmap 4 wide becomes 0 to 4.
    const int32_t sx0 = std::clamp(std::min(src.left, src.right), 0, info.width);
    const int32_t sx1 = std::clamp(std::max(src.left, src.right), 0, info.width);
    const int32_t sy0 = std::clamp(std::min(src.top, src.bottom), 0, rows);
    const int32_t sy1 = std::clamp(std::max(src.top, src.bottom), 0, rows);
    if (sx1 <= sx0 || sy1 <= sy0) return true;
    const uint32_t rowBytes = DibRowBytes(info.width, info.bitCount);
    // The product is taken in 64 bits so that a large bitmap cannot wrap round and pass. The row
    // reads below depend on this check.
    if (static_cast<uint64_t>(rowBytes) * static_cast<uint64_t>(rows) > size) return false;
    cairo_surface_t* img = NewArgbImage(sx1 - sx0, sy1 - sy0);
    if (img == nullptr) return false;
    uint8_t* out = Cairo().imageSurfaceGetData(img);
    const int stride = Cairo().imageSurfaceGetStride(img);
    // Raster operations: the copy ones draw every pixel; AND keeps the page under white
    // source pixels, OR under black ones; the inverting copy draws the complement.
    const bool andOp = rop == 0x008800C6, orOp = rop == 0x00EE0086, invert = rop == 0x00330008;
    for (int32_t y = sy0; y < sy1; ++y) {
      // Bottom-up bitmaps store the top row last: with 4 rows, y = 0 is read from stored row 3.
      const int32_t storedRow = info.height > 0 ? rows - 1 - y : y;
      const uint8_t* row = bits + static_cast<std::size_t>(storedRow) * rowBytes;
      auto* o = reinterpret_cast<uint32_t*>(out + static_cast<std::ptrdiff_t>(y - sy0) * stride);
      for (int32_t x = sx0; x < sx1; ++x) {
        uint32_t rgb = 0;
        // An index past the end of the palette gives black instead of reading outside it.
        auto pal = [&](uint32_t i) { return i < info.palette.size() ? info.palette[i] & 0xFFFFFF : 0u; };
        switch (info.bitCount) {
          // The leftmost pixel is the highest bit of the byte, as in the next case the even pixel
          // is the high half.
          case 1: rgb = pal((row[x / 8] >> (7 - x % 8)) & 1); break;
          case 4: rgb = pal((row[x / 2] >> (x % 2 == 0 ? 4 : 0)) & 0xF); break;
          case 8: rgb = pal(row[x]); break;
          case 16: {
            // Two bytes, low one first, hold five bits each of red, green and blue. Each is
            // stretched to 0..255: 31 gives 255 and 16 gives 131.
            const uint16_t p = static_cast<uint16_t>(row[2 * x] | row[2 * x + 1] << 8);
            const uint32_t r5 = (p >> 10) & 31, g5 = (p >> 5) & 31, b5 = p & 31;
            rgb = (r5 * 255 / 31) << 16 | (g5 * 255 / 31) << 8 | (b5 * 255 / 31);
            break;
          }
          case 24: rgb = static_cast<uint32_t>(row[3 * x]) | row[3 * x + 1] << 8 | row[3 * x + 2] << 16; break;
          // Any other depth is read as four bytes a pixel in the order blue, green, red, with the
          // fourth ignored.
          default: rgb = static_cast<uint32_t>(row[4 * x]) | row[4 * x + 1] << 8 | row[4 * x + 2] << 16; break;
        }
        if (invert) rgb = ~rgb & 0xFFFFFF;
        const bool clear = (andOp && rgb == 0xFFFFFF) || (orOp && rgb == 0);
        // A clear pixel is 0 in all channels, as premultiplied ARGB demands, and leaves the page
        // as it is when painted over it. The rest are fully opaque, where premultiplying changes
        // nothing.
        o[x - sx0] = clear ? 0 : 0xFF000000u | rgb;
      }
    }
    // cairo has to be told about pixels written behind its back before the image is used as a
    // source.
    Cairo().surfaceMarkDirty(img);
    return Place(d, dest, src, img, sx0, sy0);
  }

  bool Arc(const Draw& d, const Rect& r, Point start, Point end) override {
    if (Broken()) return NoPage();
    if (PixelCanvas c; Raster(d, c)) {
      RasterArc(c, Dev(d, r), Dev(d, start), Dev(d, end), PenOf(d));
      return Drawn(c);
    }
    ApplyClip(d);
    Cairo().newPath(cr_);
    if (!PathStart(d)) return true;
    const double w = static_cast<double>(r.right) - r.left, h = static_cast<double>(r.bottom) - r.top;
    if (w != 0 && h != 0) {
      const double cx = r.left + w / 2, cy = r.top + h / 2;
      // Angles on the unit circle of the box; logical y runs down as the page's does here.
      const double a0 = std::atan2((start.y - cy) / (h / 2), (start.x - cx) / (w / 2));
      const double a1 = std::atan2((end.y - cy) / (h / 2), (end.x - cx) / (w / 2));
      Cairo().save(cr_);
      Cairo().translate(cr_, cx, cy);
      Cairo().scale(cr_, w / 2, h / 2);
      // Counter-clockwise on the page is decreasing angle in cairo's y-down space.
      Cairo().arcNegative(cr_, 0, 0, 1, a0, a1 >= a0 ? a1 - 2 * M_PI : a1);
      Cairo().restore(cr_);
    }
    PathEnd();
    Stroke(d);
    return true;
  }

  // The mask holds one byte per pixel, row after row without padding. A byte of 0 takes the brush;
  // any other leaves the page alone.
  bool MaskBlt(const Draw& d, const Rect& dest, const std::vector<uint8_t>& mask, int32_t width, int32_t height) override {
    if (Broken()) return NoPage();
    if (width <= 0 || height <= 0 || mask.size() < static_cast<std::size_t>(width) * static_cast<std::size_t>(height))
      return false;
    const RasterBrush brush = BrushOf(d, d.state.brush);
    if (PixelCanvas c; Raster(d, c)) {
      // Each destination pixel takes the mask pixel under its centre.
      const Rect r = Dev(d, dest);
      // The step is negative for a mirrored box, which turns the lookup round by itself. For a
      // mask 4 wide on 10..18, x = 13 reads 3.5 * 0.5, column 1; on 18..10 it reads -4.5 * -0.5,
      // column 2.
      const double fx = static_cast<double>(width) / (static_cast<double>(r.right) - r.left);
      const double fy = static_cast<double>(height) / (static_cast<double>(r.bottom) - r.top);
      const int32_t x0 = std::min(r.left, r.right), x1 = std::max(r.left, r.right);
      const int32_t y0 = std::min(r.top, r.bottom), y1 = std::max(r.top, r.bottom);
      for (int32_t y = y0; y < y1; ++y) {
        const auto my = static_cast<int64_t>(std::floor((y + 0.5 - r.top) * fy));
        if (my < 0 || my >= height) continue;
        c.Span(x0, x1, y, [&](int32_t x, int32_t py, uint32_t& out) {
          const auto mx = static_cast<int64_t>(std::floor((x + 0.5 - r.left) * fx));
          if (mx < 0 || mx >= width || mask[static_cast<std::size_t>(my * width + mx)] != 0) return false;
          return brush(x, py, out);
        });
      }
      return Drawn(c);
    }
    // Rows of 32-bit pixels need no padding, so pixel (x, y) is at y * width + x, the layout
    // PaintArgb expects.
    std::vector<uint8_t> bits(static_cast<std::size_t>(DibRowBytes(width, 32)) * static_cast<std::size_t>(height));
    uint32_t rgb = 0;
    const bool paints = brush(0, 0, rgb);
    for (int32_t y = 0; y < height; ++y)
      for (int32_t x = 0; x < width; ++x) {
        const bool on = paints && mask[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)] == 0;
        auto* p = reinterpret_cast<uint32_t*>(bits.data()) + static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + x;
        *p = on ? 0xFF000000u | rgb : 0;
      }
    return PaintArgb(d, dest, bits.data(), width, height);
  }

  // The two constant codes ignore the state's brush and use a stock one instead; the pattern copy
  // uses the brush selected.
  bool PatBlt(const Draw& d, const Rect& r, uint32_t rop) override {
    if (rop == kRopPatCopy) return FillRect(d, r, d.state.brush);
    if (rop != kRopBlackness && rop != kRopWhiteness) return cr_ != nullptr;  // operations that read the page
    return FillRect(d, r, rop == kRopBlackness ? kStockBlackBrush : kStockWhiteBrush);
  }

  // An image onto the destination: image pixel (ix, iy) is source pixel (sx0 + ix,
  // sy0 + iy) of the source rectangle, mirrored when the two differ in sign. Takes the image.
  bool Place(const Draw& d, const Rect& dest, const Rect& src, cairo_surface_t* img, int32_t sx0, int32_t sy0) {
    // Sets the clip for callers that have not done so, such as PaintArgb; after StretchDib it
    // finds the clip unchanged and returns at once.
    ApplyClip(d);
    // The source sides cannot be zero here: StretchDib returns early on an empty source and
    // PaintArgb passes the image size. A negative factor mirrors the image.
    const double fx = (static_cast<double>(dest.right) - dest.left) / (static_cast<double>(src.right) - src.left);
    const double fy = (static_cast<double>(dest.bottom) - dest.top) / (static_cast<double>(src.bottom) - src.top);
    cairo_matrix_t place;
    // The offset makes up for source columns and rows cut off in clipping: source 10..20 onto
    // 100..120 with sx0 = 12 gives a factor of 2 and a start at 104.
    Cairo().matrixInit(&place, fx, 0, 0, fy, dest.left + (sx0 - static_cast<double>(src.left)) * fx,
                      dest.top + (sy0 - static_cast<double>(src.top)) * fy);
    const Affine a = d.dc.LogicalToDevice();
    cairo_matrix_t logical, toDevice, full;
    Cairo().matrixInit(&logical, a.a, a.b, a.c, a.d, a.e, a.f);
    // matrixMultiply applies its first matrix first, so a point goes from image pixels to logical
    // units, then to device pixels, then to the page.
    Cairo().matrixMultiply(&toDevice, &logical, &base_);
    Cairo().matrixMultiply(&full, &place, &toDevice);
    if (!Drawable(full)) {
      // The image belongs to this method, so it is released on this way out as well.
      Cairo().surfaceDestroy(img);
      return true;
    }
    Cairo().save(cr_);
    Cairo().setMatrix(cr_, &full);
    Cairo().setSourceSurface(cr_, img, 0, 0);
    // Nearest sampling keeps source pixels unblended when stretched, and keeps clear pixels from
    // mixing with opaque neighbours.
    Cairo().patternSetFilter(Cairo().getSource(cr_), CAIRO_FILTER_NEAREST);
    Cairo().rectangle(cr_, 0, 0, Cairo().imageSurfaceGetWidth(img), Cairo().imageSurfaceGetHeight(img));
    Cairo().fill(cr_);
    Cairo().restore(cr_);
    Cairo().surfaceDestroy(img);
    return Cairo().status(cr_) == CAIRO_STATUS_SUCCESS;
  }

  // Premultiplied ARGB pixels (fully opaque or fully clear), width x height, over dest.
  bool PaintArgb(const Draw& d, const Rect& dest, const uint8_t* bits, int32_t width, int32_t height) {
    cairo_surface_t* img = NewArgbImage(width, height);
    if (img == nullptr) return false;
    uint8_t* out = Cairo().imageSurfaceGetData(img);
    const int stride = Cairo().imageSurfaceGetStride(img);
    // Copied row by row because the image's stride may be wider than width * 4.
    for (int32_t y = 0; y < height; ++y)
      std::copy_n(bits + static_cast<std::size_t>(y) * static_cast<std::size_t>(width) * 4, static_cast<std::size_t>(width) * 4,
                  out + static_cast<std::ptrdiff_t>(y) * stride);
    Cairo().surfaceMarkDirty(img);
    return Place(d, dest, {0, 0, width, height}, img, 0, 0);
  }

  // Raster pages and bitmaps under a mapping without rotation or shear are drawn by
  // GDI's pixel rules (raster_rules.h); c is the surface in device pixels.
  bool Raster(const Draw& d, PixelCanvas& c) {
    if (!target_->pixels()) return false;
    const Affine m = d.dc.LogicalToDevice();
    if (m.b != 0 || m.c != 0 || !std::isfinite(m.a) || !std::isfinite(m.d) || !std::isfinite(m.e) || !std::isfinite(m.f))
      return false;
    cairo_surface_t* s = Cairo().getTarget(cr_);
    // Finishes any drawing cairo still holds back, so that the pixels read and written directly
    // are current.
    Cairo().surfaceFlush(s);
    c.data = reinterpret_cast<uint32_t*>(Cairo().imageSurfaceGetData(s));
    if (c.data == nullptr) return false;
    // The stride is turned from bytes into 32-bit pixels, the unit of data.
    c.stride = Cairo().imageSurfaceGetStride(s) / 4;
    c.width = Cairo().imageSurfaceGetWidth(s);
    c.height = Cairo().imageSurfaceGetHeight(s);
    // base_ has a scale of 1 on pixel targets, so its translation is the printable area's corner
    // in surface pixels.
    c.originX = static_cast<int32_t>(std::lround(base_.x0));
    c.originY = static_cast<int32_t>(std::lround(base_.y0));
    // Points into the state of d, so the canvas must not be used after d is gone.
    c.clip = d.state.clip ? &*d.state.clip : nullptr;
    return true;
  }
  // Closes what Raster opened: after the direct writes cairo must drop anything it remembers of
  // the surface.
  bool Drawn(const PixelCanvas&) {
    Cairo().surfaceMarkDirty(Cairo().getTarget(cr_));
    return true;
  }
  // Limited before the cast, since a double out of range has no defined int32_t value. At a
  // billion each way, even the difference of two results, 2e9, still fits.
  static int32_t Clamped(double v) { return static_cast<int32_t>(std::clamp(std::round(v), -1e9, 1e9)); }
  static Point Dev(const Draw& d, Point p) {
    double x, y;
    d.dc.LogicalToDevice().Apply(p.x, p.y, x, y);
    return {Clamped(x), Clamped(y)};
  }
  // Only the two corners are mapped and they are not sorted, so under a mirroring mapping left may
  // exceed right.
  static Rect Dev(const Draw& d, const Rect& r) {
    const Point a = Dev(d, Point{r.left, r.top}), b = Dev(d, Point{r.right, r.bottom});
    return {a.x, a.y, b.x, b.y};
  }
  static RasterPen PenOf(const Draw& d) {
    RasterPen p;
    const std::shared_ptr<const GdiObjectEntry> e = d.dc.Object(d.state.pen);
    if (e == nullptr || e->kind != GdiObjectEntry::kPen) {
      // A handle that is missing or not a pen draws as the null pen.
      p.style = kPenNull;
      return p;
    }
    p.style = e->pen.style;
    // Width 0 is one pixel at any scale. Others are scaled and rounded but never vanish: width 3
    // at a scale of 0.1 rounds to 0 and is raised to 1.
    p.width = e->pen.width == 0 ? 1 : std::max(1, Clamped(e->pen.width * d.dc.ScaleX()));
    p.rgb = RgbOf(e->pen.color);
    p.opaque = d.state.bkMode == kBkOpaque;
    p.backRgb = RgbOf(d.state.bkColor);
    return p;
  }
  static RasterBrush BrushOf(const Draw& d, GdiObject brush) {
    RasterBrush b;
    const std::shared_ptr<const GdiObjectEntry> e = d.dc.Object(brush);
    // A missing handle, another kind of object and the null brush all yield a brush left at its
    // defaults.
    if (e == nullptr || e->kind != GdiObjectEntry::kBrush || e->brush.style == kBrushNull) return b;
    b.kind = e->brush.style == kBrushHatched ? RasterBrush::kHatch : RasterBrush::kSolid;
    b.rgb = RgbOf(e->brush.color);
    b.hatch = e->brush.hatch;
    b.opaque = d.state.bkMode == kBkOpaque;
    b.backRgb = RgbOf(d.state.bkColor);
    b.origin = d.state.brushOrg;
    return b;
  }

 protected:
  bool NoPage() { return false; }

  // The state's clip region onto the page, when it is not the one set last: the
  // rectangles in device pixels, filled by the winding rule (a union may overlap).
  void ApplyClip(const Draw& d) {
    // Must be called outside any save and restore pair: a restore would undo the clip while
    // applied_ still claimed it was set.
    if (d.state.clip == applied_) return;
    // cairo can only narrow a clip, so the old one is removed before a new one is set.
    Cairo().resetClip(cr_);
    applied_ = d.state.clip;
    // No region means the whole page. An empty list of rectangles is different: it goes on to clip
    // an empty path, which shuts out all drawing.
    if (!applied_) return;
    Cairo().setMatrix(cr_, &base_);
    Cairo().newPath(cr_);
    for (const Rect& r : *applied_)
      Cairo().rectangle(cr_, r.left, r.top, static_cast<double>(r.right) - r.left, static_cast<double>(r.bottom) - r.top);
    Cairo().setFillRule(cr_, CAIRO_FILL_RULE_WINDING);
    Cairo().clip(cr_);
  }
  // A context cairo has put in an error state draws nothing more on its page.
  bool Broken() const { return cr_ == nullptr || Cairo().status(cr_) != CAIRO_STATUS_SUCCESS; }

  // Whether cairo can work with a matrix: finite, invertible, within its fixed-point
  // range. A context given one it cannot is broken for the rest of its page, so what
  // such a mapping would draw is left out instead.
  static bool Drawable(const cairo_matrix_t& m) {
    for (double v : {m.xx, m.yx, m.xy, m.yy, m.x0, m.y0})
      if (!std::isfinite(v) || std::abs(v) > 1e7) return false;
    // The inversion overwrites its argument, so it is tried on a copy.
    cairo_matrix_t inverse = m;
    return std::abs(m.xx * m.yy - m.xy * m.yx) > 1e-12 && Cairo().matrixInvert(&inverse) == CAIRO_STATUS_SUCCESS;
  }

  // Paths are built in logical units and stroked in device pixels. False (nothing set)
  // when the mapping is not drawable.
  bool SetLogical(const Draw& d) {
    const Affine a = d.dc.LogicalToDevice();
    cairo_matrix_t m;
    Cairo().matrixInit(&m, a.a, a.b, a.c, a.d, a.e, a.f);
    cairo_matrix_t full;
    Cairo().matrixMultiply(&full, &m, &base_);
    if (!Drawable(full)) return false;
    Cairo().setMatrix(cr_, &full);
    return true;
  }
  bool PathStart(const Draw& d) {
    // When this returns true the caller must call PathEnd, which undoes the save; on false it has
    // been undone already.
    Cairo().save(cr_);
    if (SetLogical(d)) return true;
    Cairo().restore(cr_);
    Cairo().newPath(cr_);
    return false;
  }
  void PathEnd() {
    Cairo().restore(cr_);  // the path stays, in device space
    // With base_ in force, line widths, dashes and hatch tiles are measured in device pixels,
    // whatever matrix the restore brought back.
    Cairo().setMatrix(cr_, &base_);
  }

  // It describes the clip of cr_, so it has to be reset whenever cr_ is replaced, as StartPage and
  // SelectBitmap do.
  std::optional<std::vector<Rect>> applied_;  // the clip set on the page, none at first

  void SetColor(ColorRef c) { Cairo().setSourceRgb(cr_, RedOf(c) / 255.0, GreenOf(c) / 255.0, BlueOf(c) / 255.0); }

  // With preserve the path is kept for a following Stroke; without it the path is gone afterwards,
  // even when the brush paints nothing.
  void Fill(const Draw& d, GdiObject brush, bool preserve) {
    const std::shared_ptr<const GdiObjectEntry> e = d.dc.Object(brush);
    if (e == nullptr || e->kind != GdiObjectEntry::kBrush || e->brush.style == kBrushNull) {
      if (!preserve) Cairo().newPath(cr_);
      return;
    }
    if (e->brush.style == kBrushHatched) {
      cairo_pattern_t* p = Hatch(e->brush, d.state);
      Cairo().setSource(cr_, p);
      // The context holds its own reference to the pattern, so this one can be given up at once.
      Cairo().patternDestroy(p);
    } else {
      SetColor(e->brush.color);
    }
    if (preserve) Cairo().fillPreserve(cr_);
    else Cairo().fill(cr_);
  }

  // An 8-pixel hatch tile: lines of the brush's colour over the background colour, or over
  // nothing in transparent mode.
  cairo_pattern_t* Hatch(const LogBrush& b, const DcState& s) {
    cairo_surface_t* tile = Cairo().imageSurfaceCreate(CAIRO_FORMAT_ARGB32, 8, 8);
    Cairo().surfaceFlush(tile);
    uint8_t* data = Cairo().imageSurfaceGetData(tile);
    const int stride = Cairo().imageSurfaceGetStride(tile);
    const uint32_t line = 0xFF000000u | RedOf(b.color) << 16 | GreenOf(b.color) << 8 | BlueOf(b.color);
    const uint32_t back = s.bkMode == kBkOpaque ? 0xFF000000u | RedOf(s.bkColor) << 16 | GreenOf(s.bkColor) << 8 | BlueOf(s.bkColor) : 0;
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 8; ++x) {
        bool on = false;
        // 0 is a horizontal line, 1 a vertical one, 2 falls to the right, 3 rises to the right, 4
        // is the upright cross and the rest the diagonal cross.
        switch (b.hatch) {
          case 0: on = y == 4; break;
          case 1: on = x == 4; break;
          case 2: on = x == y; break;
          case 3: on = x + y == 7; break;
          case 4: on = x == 4 || y == 4; break;
          default: on = x == y || x + y == 7; break;
        }
        reinterpret_cast<uint32_t*>(data + y * stride)[x] = on ? line : back;
      }
    Cairo().surfaceMarkDirty(tile);
    cairo_pattern_t* p = Cairo().patternCreateForSurface(tile);
    // The pattern keeps the tile alive; the caller releases the pattern.
    Cairo().surfaceDestroy(tile);
    Cairo().patternSetExtend(p, CAIRO_EXTEND_REPEAT);
    Cairo().patternSetFilter(p, CAIRO_FILTER_NEAREST);
    return p;
  }

  // Uses up the path in either case, so nothing is left over for the next call, and expects base_
  // to be the matrix, as PathEnd leaves it.
  void Stroke(const Draw& d) {
    const std::shared_ptr<const GdiObjectEntry> e = d.dc.Object(d.state.pen);
    if (e == nullptr || e->kind != GdiObjectEntry::kPen || e->pen.style == kPenNull) {
      Cairo().newPath(cr_);
      return;
    }
    // A width of 0 is one device pixel whatever the mapping.
    const double w = e->pen.width == 0 ? 1.0 : std::max(1.0, e->pen.width * d.dc.ScaleX());
    Cairo().setLineWidth(cr_, w);
    // Lengths alternate on and off in device pixels. Each pattern repeats after 24 pixels, except
    // the dotted one, which repeats after 6.
    static const double dash[] = {18, 6}, dot[] = {3, 3}, dashDot[] = {9, 6, 3, 6}, dashDotDot[] = {9, 3, 3, 3, 3, 3};
    switch (e->pen.style) {
      case kPenDash: Cairo().setDash(cr_, dash, 2, 0); break;
      case kPenDot: Cairo().setDash(cr_, dot, 2, 0); break;
      case kPenDashDot: Cairo().setDash(cr_, dashDot, 4, 0); break;
      case kPenDashDotDot: Cairo().setDash(cr_, dashDotDot, 6, 0); break;
      default: Cairo().setDash(cr_, nullptr, 0, 0); break;
    }
    SetColor(e->pen.color);
    Cairo().stroke(cr_);
    // Dashes are taken off again so that the underline and strike-out bars in Text come out solid.
    Cairo().setDash(cr_, nullptr, 0, 0);
  }

  // A known paper code wins, then an explicit width and length, then the first paper listed. A
  // code of 0 matches nothing, and the list must not be empty.
  Paper PaperOf(const DevMode& dm) const {
    const std::vector<Paper>& list = caps_.papers.empty() ? CommonPapers() : caps_.papers;
    for (const Paper& p : list)
      if (p.code == dm.paperSize && dm.paperSize != 0) return p;
    if (dm.paperWidth > 0 && dm.paperLength > 0) {
      Paper p;
      p.width = dm.paperWidth;
      p.height = dm.paperLength;
      // The name carries the size in millimetres cut to six characters: 2100 by 2970 tenths gives
      // custom_210.00x297.00mm.
      p.media = "custom_" + std::to_string(dm.paperWidth / 10.0).substr(0, 6) + "x" +
                std::to_string(dm.paperLength / 10.0).substr(0, 6) + "mm";
      return p;
    }
    return list.front();
  }

  std::unique_ptr<PageTarget> target_;
  PrinterCapabilities caps_;
  DevMode devMode_;
  Paper paper_;
  // Null means there is no page or bitmap. The base class only borrows it from the target;
  // BitmapSink creates and destroys its own.
  cairo_t* cr_ = nullptr;
  // Maps device pixels, counted from the printable corner, to the units of the surface.
  cairo_matrix_t base_{};
};

namespace {

// Memory contexts and the screen have no documents or pages.
class NoPages : public PageTarget {
 public:
  int StartDoc(const DocInfo&, GdiError& error) override {
    error = {kErrBadState, "no documents on a memory context or the screen"};
    return -1;
  }
  cairo_t* StartPage(const DevMode&, const Paper&, double, double, GdiError& error) override {
    error = {kErrBadState, "no pages on a memory context or the screen"};
    return nullptr;
  }
  int EndPage(GdiError&) override { return -1; }
  int EndDoc(GdiError&) override { return -1; }
  // Has to do nothing, because the CairoSink destructor calls it for every memory context and
  // screen.
  void Abort() override {}
  // Sends unrotated drawing on a selected bitmap through the pixel rules.
  bool pixels() const override { return true; }
};

// A memory context draws into the bitmap selected; the screen (no bitmap ever) only
// answers its capabilities.
class BitmapSink : public CairoSink {
 public:
  BitmapSink(int dpi, bool screen) : CairoSink(std::make_unique<NoPages>(), PrinterCapabilities{}), dpi_(dpi), screen_(screen) {}
  // The base class does not destroy a context, so the one made for the bitmap is released here.
  ~BitmapSink() override { Release(); }

  int Caps(DeviceCap cap) const override {
    // The screen reports a fixed 1024 x 768, and a memory context the size of its bitmap, or 1 x 1
    // while it has none.
    const int w = screen_ ? 1024 : bitmap_ ? bitmap_->width : 1, h = screen_ ? 768 : bitmap_ ? bitmap_->height : 1;
    switch (cap) {
      case DeviceCap::kHorzSize: return static_cast<int>(std::lround(w * 25.4 / dpi_));
      case DeviceCap::kVertSize: return static_cast<int>(std::lround(h * 25.4 / dpi_));
      case DeviceCap::kHorzRes: case DeviceCap::kPhysicalWidth: return w;
      case DeviceCap::kVertRes: case DeviceCap::kPhysicalHeight: return h;
      case DeviceCap::kLogPixelsX: case DeviceCap::kLogPixelsY: return dpi_;
      case DeviceCap::kPhysicalOffsetX: case DeviceCap::kPhysicalOffsetY: return 0;
      case DeviceCap::kTextCaps: return kTextCapScaleContinuous | kTextCapVectorScalable;
      case DeviceCap::kBitsPixel: return screen_ ? 32 : bitmap_ ? bitmap_->bitsPixel : 1;
      case DeviceCap::kTechnology: return kTechRasDisplay;
    }
    return 0;
  }

  bool SelectBitmap(std::shared_ptr<Bitmap> b) override {
    if (screen_) return false;
    GdiError e;
    // Loading comes before Release, so if cairo is not available the bitmap already selected stays
    // in place.
    if (b && !LoadCairo(e)) return false;
    Release();
    if (!b) return true;
    // The surface draws straight into the bitmap's own pixels, four bytes each without row
    // padding, so bitmap_ must hold the bitmap for as long as the surface exists.
    surface_ = Cairo().imageSurfaceCreateForData(reinterpret_cast<unsigned char*>(b->pixels.data()), CAIRO_FORMAT_RGB24,
                                                 b->width, b->height, b->width * 4);
    cr_ = Cairo().create(surface_);
    if (Cairo().status(cr_) != CAIRO_STATUS_SUCCESS) {
      // The former bitmap has already been let go, so a failure here leaves the context with none.
      Release();
      return false;
    }
    Cairo().setAntialias(cr_, CAIRO_ANTIALIAS_NONE);
    Cairo().matrixInitIdentity(&base_);
    applied_.reset();
    bitmap_ = std::move(b);
    return true;
  }
  const std::shared_ptr<Bitmap>& bitmap() const { return bitmap_; }

 private:
  // The context goes before its surface, and the surface before the pixels under it. Cairo is
  // touched only if something was created, so a sink that never loaded it can still be destroyed.
  void Release() {
    if (cr_ != nullptr) Cairo().destroy(cr_);
    if (surface_ != nullptr) {
      Cairo().surfaceFlush(surface_);
      Cairo().surfaceDestroy(surface_);
    }
    cr_ = nullptr;
    surface_ = nullptr;
    bitmap_.reset();
  }

  int dpi_;
  bool screen_;
  cairo_surface_t* surface_ = nullptr;
  std::shared_ptr<Bitmap> bitmap_;
};

}  // namespace

// Takes the vertical resolution of the reference, or 96 without one. On failure it returns null
// with error set, and the handle made on the way is dropped.
std::unique_ptr<DeviceContext> CreateMemoryDC(const DeviceContext* reference, GdiError& error) {
  const int dpi = reference != nullptr ? reference->GetDeviceCaps(DeviceCap::kLogPixelsY) : 96;
  if (dpi < 1 || dpi > 4800) {
    error = {kErrInvalidArgument, "reference resolution out of range"};
    return nullptr;
  }
  std::unique_ptr<DeviceContext> dc = MakeDeviceContext(std::make_unique<BitmapSink>(dpi, false), DevMode{});
  // A new memory context holds a 1 x 1 monochrome bitmap of its own.
  auto one = std::make_shared<Bitmap>(Bitmap{.width = 1, .height = 1, .bitsPixel = 1, .pixels = {0xFFFFFF}});
  const GdiObject h = HandleTable::Get().Add(HandleKind::kBitmap, one);
  if (h != kNoObject) dc->SelectObject(h);
  // Asks the context which object it now holds, so a full handle table and a refused selection end
  // in the same clean-up.
  if (h == kNoObject || dc->CurrentObject(3) != h) {
    HandleTable::Get().Drop(h);
    error = dc->lastError().code != 0 ? dc->lastError() : GdiError{kErrBadState, "object table full"};
    return nullptr;
  }
  // Passes the handle to the context only once it is selected; until then the failure branch above
  // is responsible for it.
  dc->AdoptObject(h);
  return dc;
}

// No bitmap can be selected here, so cr_ stays null and each drawing call returns false.
std::unique_ptr<DeviceContext> CreateScreenDC(GdiError&) {
  return MakeDeviceContext(std::make_unique<BitmapSink>(96, true), DevMode{});
}

// Returns null for a context of another kind, and an empty pointer too for the screen, which has
// no bitmap.
std::shared_ptr<Bitmap> SelectedBitmap(const DeviceContext& memory) {
  auto* b = dynamic_cast<BitmapSink*>(&SinkOf(memory));
  return b == nullptr ? nullptr : b->bitmap();
}

std::unique_ptr<DeviceSink> MakeCairoSink(std::unique_ptr<PageTarget> target, const PrinterCapabilities& caps) {
  return std::make_unique<CairoSink>(std::move(target), caps);
}

// The target still belongs to the sink. A memory context or the screen yields its page-less
// target, not null; null means the sink is of another type.
PageTarget* TargetOf(DeviceSink& sink) {
  auto* c = dynamic_cast<CairoSink*>(&sink);
  return c == nullptr ? nullptr : c->target();
}

}  // namespace port::gdi
