// 16-bit Windows metafiles (form overlays) turned into enhanced metafiles once, by playing
// their records onto a metafile recorder in memory. All numbers little-endian; sizes in
// 16-bit words.
//
//   placeable header (optional, 22 bytes): Key 0x9AC6CDD7 (u32), HWmf (u16), BoundingBox
//     (4 x i16), Inch (u16), Reserved (u32), Checksum (u16)
//   header (18 bytes): Type (u16: 1 memory, 2 disk), HeaderSize (u16, 9), Version (u16,
//     0x0100 or 0x0300), Size (u32: the file in words), NumberOfObjects (u16),
//     MaxRecord (u32: the largest record in words), NumberOfMembers (u16, 0)
//   record: RecordSize (u32, words, at least 3), RecordFunction (u16), parameters
//
//   function               value   parameters (i16 unless said)
//   EOF                   0x0000   -
//   SAVEDC                0x001E   -
//   SETBKMODE, SETMAPMODE, SETROP2, SETPOLYFILLMODE, SETSTRETCHBLTMODE
//                   0x0102,0x0103,0x0104,0x0106,0x0107   mode (u16)
//   SETTEXTALIGN          0x012E   alignment (u16)
//   RESTOREDC             0x0127   saved state (i16, below 0 relative)
//   SELECTOBJECT, DELETEOBJECT   0x012D, 0x01F0   object index (u16)
//   SETBKCOLOR, SETTEXTCOLOR     0x0201, 0x0209   colour (u32 0x00BBGGRR)
//   SETWINDOWORG, SETWINDOWEXT, SETVIEWPORTORG, SETVIEWPORTEXT, OFFSETWINDOWORG,
//   OFFSETVIEWPORTORG, LINETO, MOVETO
//                   0x020B,0x020C,0x020D,0x020E,0x020F,0x0211,0x0213,0x0214   y, x
//   CREATEPENINDIRECT     0x02FA   style (u16), width x, width y, colour (u32)
//   CREATEFONTINDIRECT    0x02FB   height, width, escapement, orientation, weight, then
//                                  u8 italic underline strike-out charset outPrecision
//                                  clipPrecision quality pitchAndFamily, face (up to 32
//                                  bytes, NUL-terminated, in the font's code page)
//   CREATEBRUSHINDIRECT   0x02FC   style (u16), colour (u32), hatch (u16)
//   OFFSETCLIPRGN         0x0220   y, x
//   SELECTCLIPREGION      0x012C   region object index (u16; 0 clips nothing again)
//   EXCLUDECLIPRECT, INTERSECTCLIPRECT   0x0415, 0x0416   bottom, right, top, left
//   POLYGON, POLYLINE     0x0324, 0x0325   count, count x (x, y)
//   ELLIPSE, RECTANGLE    0x0418, 0x041B   bottom, right, top, left
//   TEXTOUT               0x0521   length, string (padded to even), y, x
//   POLYPOLYGON           0x0538   polygons, counts, then all points (x, y)
//   ROUNDRECT             0x061C   height, width, bottom, right, top, left
//   PATBLT                0x061D   rop (u32), height, width, y, x
//   EXTTEXTOUT            0x0A32   y, x, length, options (u16), rectangle (4 x i16 when
//                                  options has 0x0002 or 0x0004), string (padded to even),
//                                  advances (length x i16, optional)
//   DIBBITBLT             0x0940   rop (u32), ySrc, xSrc, height, width, yDest, xDest, DIB;
//                                  without a bitmap (9 words): rop, ySrc, xSrc, reserved,
//                                  height, width, yDest, xDest
//   DIBSTRETCHBLT         0x0B41   rop (u32), srcHeight, srcWidth, ySrc, xSrc, destHeight,
//                                  destWidth, yDest, xDest, DIB; without a bitmap (11
//                                  words) a reserved word before destHeight
//   STRETCHDIB            0x0F43   rop (u32), usage (u16), srcHeight, srcWidth, ySrc, xSrc,
//                                  destHeight, destWidth, yDest, xDest, DIB
//   DIB: a BITMAPINFOHEADER (40 bytes), its colour table (B G R 0 each), the rows
//
// Objects take the lowest free slot of the header's table. Functions that create objects
// this layer does not draw (palettes, pattern brushes, regions) take their slot with a
// stand-in, so later indexes stay right. Other functions are left out and counted.
#include <algorithm>
#include <cmath>
#include <utility>

#include "port/gdi/dc_state.h"
#include "port/gdi/emf_format.h"
#include "port/gdi/metafile.h"

namespace port::gdi {

namespace {

constexpr uint32_t kPlaceableKey = 0x9AC6CDD7;

class WmfConverter {
 public:
  WmfConverter(std::span<const uint8_t> wmf, DeviceContext& dc) : wmf_(wmf), dc_(dc) {}

  bool Run(std::size_t& skipped, GdiError& error) {
    RecordReader file(wmf_);
    std::size_t at = file.U32(0) == kPlaceableKey ? 22 : 0;
    const uint16_t type = file.U16(at), headerWords = file.U16(at + 2), version = file.U16(at + 4);
    const uint32_t words = file.U32(at + 6);
    objects_ = file.U16(at + 10);
    const uint32_t maxRecord = file.U32(at + 12);
    if (file.failed() || (type != 1 && type != 2) || headerWords != 9 || (version != 0x0100 && version != 0x0300))
      return Fail(error, at, "no metafile header");
    // The sizes the header gives must fit what the file holds.
    const std::size_t start = at;
    if (static_cast<uint64_t>(words) * 2 > wmf_.size() - start || words < 9)
      return Fail(error, at + 6, "metafile size past the end of the data");
    const std::size_t end = start + static_cast<std::size_t>(words) * 2;
    table_.assign(objects_, kNoObject);
    at += 18;
    while (at < end) {
      const uint32_t size = file.U32(at);
      const uint16_t function = file.U16(at + 4);
      if (file.failed() || size < 3 || static_cast<uint64_t>(size) * 2 > end - at)
        return Fail(error, at, "record runs past the end of the metafile");
      if (size > maxRecord) return Fail(error, at, "record larger than the header's largest");
      if (function == 0) return true;
      RecordReader r(wmf_.subspan(at + 6, static_cast<std::size_t>(size) * 2 - 6));
      const Outcome o = Record(function, r);
      if (o == kFailed || r.failed()) {
        const std::string why = r.failed() ? "record too short" : dc_.lastError().text;
        return Fail(error, at, "record " + std::to_string(function) + ": " + (detail_.empty() ? why : detail_));
      }
      if (o == kSkipped) ++skipped;
      at += static_cast<std::size_t>(size) * 2;
    }
    return true;
  }

 private:
  enum Outcome { kDrawn, kSkipped, kFailed };

  static bool Fail(GdiError& error, std::size_t offset, const std::string& what) {
    error = {kErrBadMetafile, what + " at offset " + std::to_string(offset)};
    return false;
  }
  Outcome Bad(std::string why) {
    detail_ = std::move(why);
    return kFailed;
  }
  static Outcome Did(bool ok) { return ok ? kDrawn : kFailed; }

  // The lowest free slot, for a new object; -1 when the table is full.
  Outcome Take(GdiObject h) {
    auto it = std::find(table_.begin(), table_.end(), kNoObject);
    if (it == table_.end()) {
      if (h != kNoObject) dc_.DeleteObject(h);
      return Bad("more objects than the header's table holds");
    }
    *it = h;
    return kDrawn;
  }
  GdiObject Stand() {
    return dc_.CreateBrushIndirect({kBrushNull, 0, 0});
  }
  GdiObject* Slot(RecordReader& r) {
    const uint16_t i = r.U16(0);
    if (r.failed() || i >= table_.size() || table_[i] == kNoObject) return nullptr;
    return &table_[i];
  }

  // A DIB at offset o of a record: header, colour table and the rows after it, all inside.
  static bool Dib(RecordReader& r, std::size_t o, BitmapInfo& info, const uint8_t*& bits) {
    std::size_t tableEnd = 0;
    uint64_t need = 0;
    if (o > r.size() || !ReadDibHeader(r, o, r.size() - o, info, tableEnd, need) || !r.Has(tableEnd, need)) return false;
    bits = r.Span(tableEnd, static_cast<std::size_t>(need)).data();
    return true;
  }

  Outcome Bitmap(uint16_t function, RecordReader& r) {
    const uint32_t rop = r.U32(0);
    // The block transfers come without a bitmap too, as pattern fills: then the record
    // holds exactly the number of words its function's high byte gives, one of them a
    // reserved word before the destination.
    if (function != 0x0F43 && r.size() == static_cast<std::size_t>(function >> 8) * 2) {
      const std::size_t p = function == 0x0940 ? 10 : 14;
      const int16_t h = r.I16(p), w = r.I16(p + 2), y = r.I16(p + 4), x = r.I16(p + 6);
      if (r.failed()) return kFailed;
      return Did(dc_.PatBlt(x, y, w, h, rop));
    }
    // Parameters after the raster operation, in record order (reversed coordinates).
    std::size_t p = 4;
    if (function == 0x0F43) p += 2;  // colour usage
    int16_t sh, sw, sy, sx, dh, dw, dy, dx;
    if (function == 0x0940) {
      sy = r.I16(p), sx = r.I16(p + 2), dh = r.I16(p + 4), dw = r.I16(p + 6), dy = r.I16(p + 8), dx = r.I16(p + 10);
      sh = dh, sw = dw;
      p += 12;
    } else {
      sh = r.I16(p), sw = r.I16(p + 2), sy = r.I16(p + 4), sx = r.I16(p + 6);
      dh = r.I16(p + 8), dw = r.I16(p + 10), dy = r.I16(p + 12), dx = r.I16(p + 14);
      p += 16;
    }
    if (r.failed()) return kFailed;
    if (function == 0x0F43 && r.U16(4) != 0) return kSkipped;  // colours through a palette
    BitmapInfo info;
    const uint8_t* bits = nullptr;
    if (!Dib(r, p, info, bits)) return Bad("bitmap runs past its record");
    if (info.compression != kBiRgb || sw == 0 || sh == 0 || dw == 0 || dh == 0) return kSkipped;
    return Did(dc_.StretchDIBits(dx, dy, dw, dh, sx, sy, sw, sh, bits, info, rop) != 0);
  }

  Outcome Points(uint16_t function, RecordReader& r) {
    if (function == 0x0538) {
      const uint16_t polys = r.U16(0);
      if (polys == 0 || !r.Has(2, 2ull * polys)) return Bad("polygon counts");
      std::vector<int32_t> counts;
      std::size_t total = 0;
      for (uint16_t k = 0; k < polys; ++k) counts.push_back(r.U16(2 + 2 * k)), total += counts.back();
      const std::size_t at = 2 + 2ull * polys;
      if (!r.Has(at, 4 * total)) return Bad("points run past their record");
      std::vector<Point> pts;
      for (std::size_t k = 0; k < total; ++k) pts.push_back({r.I16(at + 4 * k), r.I16(at + 4 * k + 2)});
      if (!KeepRingsWithArea(pts, counts)) return kSkipped;
      return Did(dc_.PolyPolygon(pts, counts));
    }
    const uint16_t n = r.U16(0);
    if (!r.Has(2, 4ull * n)) return Bad("points run past their record");
    std::vector<Point> pts;
    for (uint16_t k = 0; k < n; ++k) pts.push_back({r.I16(2 + 4 * k), r.I16(4 + 4 * k)});
    if (pts.size() < 2) return kSkipped;
    return Did(function == 0x0324 ? dc_.Polygon(pts) : dc_.Polyline(pts));
  }

  Outcome Text(uint16_t function, RecordReader& r) {
    if (function == 0x0521) {
      const int16_t n = r.I16(0);
      if (n < 0 || !r.Has(2, static_cast<std::size_t>(n))) return Bad("text runs past its record");
      const std::size_t after = 2 + (static_cast<std::size_t>(n) + 1) / 2 * 2;
      const int16_t y = r.I16(after), x = r.I16(after + 2);
      std::span<const uint8_t> s = r.Span(2, static_cast<std::size_t>(n));
      if (r.failed()) return kFailed;
      return Did(dc_.TextOutA(x, y, {reinterpret_cast<const char*>(s.data()), s.size()}));
    }
    const int16_t y = r.I16(0), x = r.I16(2), n = r.I16(4);
    const uint16_t options = r.U16(6);
    std::size_t at = 8 + ((options & 0x0006) != 0 ? 8 : 0);
    if (r.failed() || n < 0 || !r.Has(at, static_cast<std::size_t>(n))) return Bad("text runs past its record");
    std::span<const uint8_t> s = r.Span(at, static_cast<std::size_t>(n));
    const std::string_view bytes(reinterpret_cast<const char*>(s.data()), s.size());
    at += (static_cast<std::size_t>(n) + 1) / 2 * 2;
    if (n > 0 && r.Has(at, 2 * static_cast<std::size_t>(n))) {
      // Advances given: the text is placed by them, as the picture's maker measured it.
      std::vector<int32_t> dx;
      for (int16_t k = 0; k < n; ++k) dx.push_back(r.I16(at + 2 * static_cast<std::size_t>(k)));
      TextMetrics tm;
      if (!dc_.GetTextMetrics(tm)) return kFailed;
      std::u16string wide = DecodeText(bytes, CodePageOfCharset(tm.charSet));
      if (wide.size() != dx.size()) return Did(dc_.TextOutW(x, y, wide));  // double-byte text: measured
      return Did(dc_.TextOutW(x, y, wide, dx.data()));
    }
    return Did(dc_.TextOutA(x, y, bytes));
  }

  Outcome Record(uint16_t function, RecordReader& r) {
    switch (function) {
      case 0x001E: dc_.SaveDC(); return kDrawn;
      case 0x0127: {
        const int16_t n = r.I16(0);
        if (n >= 0) return kSkipped;
        return dc_.RestoreDC(n) ? kDrawn : kSkipped;
      }
      case 0x0102: return Did(dc_.SetBkMode(r.U16(0)) != 0);
      case 0x0103: return Did(dc_.SetMapMode(r.U16(0)) != 0);
      case 0x0106: return Did(dc_.SetPolyFillMode(r.U16(0)) != 0);
      case 0x0107: return Did(dc_.SetStretchBltMode(r.U16(0)) != 0);
      case 0x012E: dc_.SetTextAlign(r.U16(0)); return kDrawn;
      case 0x0201: dc_.SetBkColor(r.U32(0)); return kDrawn;
      case 0x0209: dc_.SetTextColor(r.U32(0)); return kDrawn;
      case 0x020B: return Did(dc_.SetWindowOrgEx(r.I16(2), r.I16(0)));
      case 0x020C: return Did(dc_.SetWindowExtEx(r.I16(2), r.I16(0)));
      case 0x020D: return Did(dc_.SetViewportOrgEx(r.I16(2), r.I16(0)));
      case 0x020E: return Did(dc_.SetViewportExtEx(r.I16(2), r.I16(0)));
      case 0x020F: {
        const Point o = dc_.GetWindowOrg();
        const int64_t x = static_cast<int64_t>(o.x) + r.I16(2), y = static_cast<int64_t>(o.y) + r.I16(0);
        if (!std::in_range<int32_t>(x) || !std::in_range<int32_t>(y)) return Bad("window origin out of range");
        return Did(dc_.SetWindowOrgEx(static_cast<int32_t>(x), static_cast<int32_t>(y)));
      }
      case 0x0211: return Did(dc_.OffsetViewportOrgEx(r.I16(2), r.I16(0)));
      case 0x0213: return Did(dc_.LineTo(r.I16(2), r.I16(0)));
      case 0x0220: {
        const int16_t y = r.I16(0), x = r.I16(2);
        if (r.failed()) return kFailed;
        return Did(dc_.OffsetClipRgn(x, y) != kRegionError);
      }
      case 0x0415:
      case 0x0416: {
        const int16_t b = r.I16(0), right = r.I16(2), t = r.I16(4), l = r.I16(6);
        if (r.failed()) return kFailed;
        return Did((function == 0x0416 ? dc_.IntersectClipRect(l, t, right, b) : dc_.ExcludeClipRect(l, t, right, b)) !=
                   kRegionError);
      }
      case 0x012C: {
        // Regions are stand-ins here: only the selection that clips nothing is played.
        const uint16_t i = r.U16(0);
        if (r.failed()) return kFailed;
        if (i != 0) return kSkipped;
        return Did(dc_.SelectClipRects({}, kRgnCopy) != kRegionError);
      }
      case 0x0214: return Did(dc_.MoveToEx(r.I16(2), r.I16(0)));
      case 0x012D: {
        GdiObject* h = Slot(r);
        if (h == nullptr) return Bad("no object " + std::to_string(r.U16(0)));
        return Did(dc_.SelectObject(*h) != kNoObject);
      }
      case 0x01F0: {
        GdiObject* h = Slot(r);
        if (h == nullptr) return Bad("no object " + std::to_string(r.U16(0)));
        // A selected object is kept until the end; its slot is free at once.
        if (!dc_.DeleteObject(*h)) kept_.push_back(*h);
        *h = kNoObject;
        return kDrawn;
      }
      case 0x02FA: {
        const LogPen p{r.U16(0) & 0xFu, r.I16(2), r.U32(6)};
        if (r.failed()) return kFailed;
        return Take(dc_.CreatePenIndirect(p));
      }
      case 0x02FC: {
        LogBrush b{r.U16(0), r.U32(2), r.U16(6)};
        if (r.failed()) return kFailed;
        if (b.style > kBrushHatched) b.style = kBrushSolid;  // pattern brushes draw in their colour
        return Take(dc_.CreateBrushIndirect(b));
      }
      case 0x02FB: {
        LogFont lf;
        lf.height = r.I16(0), lf.width = r.I16(2), lf.escapement = r.I16(4), lf.orientation = r.I16(6);
        lf.weight = r.I16(8);
        lf.italic = r.U8(10), lf.underline = r.U8(11), lf.strikeOut = r.U8(12), lf.charSet = r.U8(13);
        lf.outPrecision = r.U8(14), lf.clipPrecision = r.U8(15), lf.quality = r.U8(16), lf.pitchAndFamily = r.U8(17);
        if (r.failed()) return kFailed;
        std::string face;
        for (std::size_t k = 18; k < std::min<std::size_t>(r.size(), 18 + 32) && r.U8(k) != 0; ++k)
          face.push_back(static_cast<char>(r.U8(k)));
        lf.faceName = Utf16ToUtf8(DecodeText(face, CodePageOfCharset(lf.charSet)));
        const GdiObject h = CreateFontFallingBack(dc_, lf);
        if (h == kNoObject) return kFailed;
        return Take(h);
      }
      case 0x00F7:  // palette
      case 0x01F9:  // pattern brush
      case 0x0142:  // pattern brush from a DIB
      case 0x06FF: {  // region
        const Outcome o = Take(Stand());
        return o == kDrawn ? kSkipped : o;
      }
      case 0x0324:
      case 0x0325:
      case 0x0538: return Points(function, r);
      case 0x0418:
      case 0x041B: {
        const int16_t b = r.I16(0), right = r.I16(2), t = r.I16(4), l = r.I16(6);
        if (r.failed()) return kFailed;
        return Did(function == 0x0418 ? dc_.Ellipse(l, t, right, b) : dc_.Rectangle(l, t, right, b));
      }
      case 0x061C: {
        const int16_t h = r.I16(0), w = r.I16(2), b = r.I16(4), right = r.I16(6), t = r.I16(8), l = r.I16(10);
        if (r.failed()) return kFailed;
        return Did(dc_.RoundRect(l, t, right, b, w, h));
      }
      case 0x061D: {
        const uint32_t rop = r.U32(0);
        const int16_t h = r.I16(4), w = r.I16(6), y = r.I16(8), x = r.I16(10);
        if (r.failed()) return kFailed;
        return Did(dc_.PatBlt(x, y, w, h, rop));
      }
      case 0x0521:
      case 0x0A32: return Text(function, r);
      case 0x0940:
      case 0x0B41:
      case 0x0F43: return Bitmap(function, r);
      default: return kSkipped;
    }
  }

  std::span<const uint8_t> wmf_;
  DeviceContext& dc_;
  uint16_t objects_ = 0;
  std::vector<GdiObject> table_;
  std::vector<GdiObject> kept_;
  std::string detail_;

 public:
  // Objects the picture left: deleted once nothing is selected any more.
  void Release() {
    dc_.SelectObject(kStockBlackPen);
    dc_.SelectObject(kStockWhiteBrush);
    dc_.SelectObject(kStockSystemFont);
    for (GdiObject h : table_)
      if (h != kNoObject) dc_.DeleteObject(h);
    for (GdiObject h : kept_) dc_.DeleteObject(h);
  }
};

// The converter's recorder: logical units are its pixels, at the 300 dots an inch forms
// are drawn at, on a page large enough for any overlay. A placeable metafile's units are
// its own (Inch an inch): its recorder counts those as its pixels, on a page of 10 x 10
// inches (10 Inch pixels in 254 mm, so the header's pixels a millimetre are exact), and the
// header's frame is the bounding box in hundredths of a millimetre. So the converted
// picture says its real size, and its records are the same whatever the header.
struct ConverterReference {
  ReferenceCaps caps;
  std::optional<Rect> frame;
};

ConverterReference ConverterCaps(std::span<const uint8_t> wmf) {
  ConverterReference r;
  auto set = [&](DeviceCap cap, int v) { r.caps.values[static_cast<int>(cap)] = v; };
  RecordReader file(wmf);
  const uint16_t inch = file.U32(0) == kPlaceableKey ? file.U16(14) : 0;
  const int16_t left = file.I16(6), top = file.I16(8), right = file.I16(10), bottom = file.I16(12);
  if (!file.failed() && inch > 0) {
    set(DeviceCap::kLogPixelsX, inch), set(DeviceCap::kLogPixelsY, inch);
    set(DeviceCap::kHorzRes, 10 * inch), set(DeviceCap::kVertRes, 10 * inch);
    set(DeviceCap::kPhysicalWidth, 10 * inch), set(DeviceCap::kPhysicalHeight, 10 * inch);
    set(DeviceCap::kHorzSize, 254), set(DeviceCap::kVertSize, 254);
    if (right > left && bottom > top) {
      const auto mm = [inch](int16_t v) { return static_cast<int32_t>(std::lround(v * 2540.0 / inch)); };
      r.frame = Rect{mm(left), mm(top), mm(right), mm(bottom)};
    }
  } else {
    set(DeviceCap::kLogPixelsX, 300), set(DeviceCap::kLogPixelsY, 300);
    set(DeviceCap::kHorzRes, 2550), set(DeviceCap::kVertRes, 3300);
    set(DeviceCap::kPhysicalWidth, 2550), set(DeviceCap::kPhysicalHeight, 3300);
    set(DeviceCap::kHorzSize, 216), set(DeviceCap::kVertSize, 279);
  }
  set(DeviceCap::kTextCaps, kTextCapScaleContinuous | kTextCapVectorScalable);
  set(DeviceCap::kBitsPixel, 24);
  set(DeviceCap::kTechnology, kTechRasPrinter);
  return r;
}

}  // namespace

std::optional<EnhMetaFile> ConvertWmfToEmf(std::span<const uint8_t> wmf, std::size_t& skipped, GdiError& error) {
  skipped = 0;
  const ConverterReference reference = ConverterCaps(wmf);
  std::unique_ptr<DeviceContext> rec = CreateMemoryRecorder(reference.caps, reference.frame);
  WmfConverter c(wmf, *rec);
  const bool ok = c.Run(skipped, error);
  c.Release();
  std::vector<uint8_t> bytes;
  GdiError closeError;
  if (!CloseMemoryRecorder(*rec, bytes, closeError)) {
    if (ok) error = closeError;
    return std::nullopt;
  }
  if (!ok) return std::nullopt;
  return EnhMetaFile::FromBytes(std::move(bytes), error);
}

}  // namespace port::gdi
