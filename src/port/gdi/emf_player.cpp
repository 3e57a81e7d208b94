// Playing an enhanced metafile onto a device context (record layouts: emf_writer.cpp).
// Every field a record's kind has is checked to lie inside the record, every object
// index against the header's object table, every bitmap against its record; a record
// that fails a check, or a call that fails, ends the playback. Clipping rectangles and
// offsets are played; a clip region given as data (rectangles in the recording's device
// pixels) is placed as the picture is, by the mapping in effect when the playback
// starts, and its rectangles are checked to lie inside the record. Records
// of kinds that draw nothing here (palettes, raster operations ...) are passed over and
// counted.
//
// Mapping: the picture's own mapping mode, window and viewport (in the recording's
// device pixels; fixed modes by the reference device's size in the header) and world
// transform are kept by the player, which lays them over the placement the context has
// when the playback starts and hands the context the whole as its world transform. So
// fonts and pens scale with the placement too, and a picture's transforms cannot undo it.
//
// Paths: BEGINPATH to ENDPATH gathers figures (moves, lines, polylines, Bezier curves
// made lines, polygons, rectangles, ellipses; CLOSEFIGURE closes one); FILLPATH fills
// them by the fill mode without an outline, STROKEPATH draws their outlines with the
// pen, STROKEANDFILLPATH both.
#include <algorithm>
#include <cmath>

#include "port/gdi/dc_state.h"
#include "port/gdi/emf_format.h"
#include "port/gdi/metafile.h"

namespace port::gdi {

namespace {

// The highest stock handle Select accepts; larger values with the top bit set are passed over as
// skipped.
constexpr GdiObject kLastStockObject = 0x80000013;

// Plays the records of one metafile onto one context. The constructor saves the context and
// captures the caller's placement, Play hands one record after another to PlayRecord, and the
// destructor puts the context back. Mapping records change map_ and go through ApplyMapping to the
// context's world transform, while other state such as colours, objects and the clip lives in the
// context itself. The context and the metafile are held by reference, so both must outlive the
// player.
class Player {
 public:
  // SaveDC runs in the initialiser list, ahead of the mapping changes in the body, so that
  // RestoreDC(saved_) in the destructor undoes them too.
  Player(DeviceContext& dc, const EnhMetaFile& emf)
      : dc_(dc), emf_(emf), table_(emf.handleCount(), kNoObject), saved_(dc.SaveDC()) {
    // The recording's device pixels are the logical units of the placement.
    const Point o = dc.LogicalToDevice({0, 0}), ex = dc.LogicalToDevice({kPlaceUnit, 0}),
                ey = dc.LogicalToDevice({0, kPlaceUnit});
    // LogicalToDevice rounds to whole pixels, so the axes are measured over 65536 units to keep
    // the scale's error small: a scale of 0.1 gives 6554 pixels, hence 0.100006. Measured over one
    // unit it would come out as 0. This has to happen before the mapping mode is reset below.
    place_ = {static_cast<double>(o.x), static_cast<double>(o.y),   static_cast<double>(ex.x - o.x) / kPlaceUnit,
              static_cast<double>(ex.y - o.y) / kPlaceUnit,         static_cast<double>(ey.x - o.x) / kPlaceUnit,
              static_cast<double>(ey.y - o.y) / kPlaceUnit};
    // The reference device's pixels a millimetre (header: size in pixels, in millimetres).
    RecordReader header(emf.records().empty() ? std::span<const uint8_t>() : emf.records()[0].data);
    // Reads past the end of the header give 0, so an absent or short header fails the test below
    // and the reference stays at 96 dots an inch.
    const double px = header.I32(72), py = header.I32(76), mx = header.I32(80), my = header.I32(84);
    // Pixels a millimetre times 25.4: 1000 pixels over 254 mm make 100 dots an inch.
    if (px > 0 && py > 0 && mx > 0 && my > 0) referenceDpiX_ = px / mx * 25.4, referenceDpiY_ = py / my * 25.4;
    // The picture starts in the context's mapping (a 16-bit metafile sets only its window
    // in the caller's viewport); the context's world transform places it.
    map_.mode = dc.GetMapMode();
    // The extents and origins are copied here because the context's own page is reset to plain
    // pixels further down; from then on map_ stands in for it.
    map_.windowExt = dc.GetWindowExt();
    map_.viewportExt = dc.GetViewportExt();
    map_.windowOrg = dc.GetWindowOrg();
    map_.viewportOrg = dc.GetViewportOrg();
    // SetGraphicsMode returns the previous mode, so this both switches to advanced mode and tells
    // whether the caller's world transform was in effect.
    const bool placedByWorld = dc.SetGraphicsMode(kGraphicsAdvanced) == kGraphicsAdvanced;
    // In compatible mode the world transform does not count, and placement_ stays the identity.
    if (placedByWorld) placement_ = Affine::Of(dc.GetWorldTransform());
    // The context's own fixed mode counts in its own pixels, until the picture sets one.
    callerDpiX_ = dc.GetDeviceCaps(DeviceCap::kLogPixelsX);
    callerDpiY_ = dc.GetDeviceCaps(DeviceCap::kLogPixelsY);
    callersMode_ = true;
    // With text mode and both origins at 0 the context's page adds nothing, so the world transform
    // set by ApplyMapping is the whole map. Any other page left here would be applied a second
    // time, as Page() already includes the caller's.
    dc.SetMapMode(kMapText);
    dc.SetWindowOrgEx(0, 0);
    dc.SetViewportOrgEx(0, 0);
    dc.SetGraphicsMode(kGraphicsAdvanced);
    // Sets the starting map, since a picture may draw before its first mapping record or have
    // none.
    ApplyMapping();
  }
  // A copy would restore the context and delete the picture's objects a second time.
  Player(const Player&) = delete;
  Player& operator=(const Player&) = delete;
  // The picture's states end with it, its objects are deleted.
  ~Player() {
    // The restore comes first because it deselects the picture's objects, and DeleteObject refuses
    // an object that is still selected.
    dc_.RestoreDC(saved_);
    for (GdiObject h : table_)
      if (h != kNoObject) dc_.DeleteObject(h);
    // The objects whose delete record came while they were selected; after the restore they can
    // go.
    for (GdiObject h : pending_) dc_.DeleteObject(h);
  }

  // Plays records first to last - 1. The records between the last call's end and first
  // make only their states: objects, their selection, the mapping and the colours, so the
  // range draws as it would in the whole picture.
  PlayResult Play(std::size_t first, std::size_t last, bool skipComments) {
    // Kept as a member because PlayRecord decides on comments; it holds for this call alone.
    skipComments_ = skipComments;
    PlayResult result;
    const auto& records = emf_.records();
    last = std::min(last, records.size());
    // Of the moves before the range only the last counts.
    std::size_t lastMove = static_cast<std::size_t>(-1);
    // Walks back from the record before first down to next_ and stops at the nearest move. With
    // next_ 0, first 10 and moves at 3 and 7 it finds 7, and the move at 3 is not played.
    for (std::size_t k = std::min(first, last); k-- > next_;)
      if (records[k].type == kEmrMoveToEx) {
        lastMove = k;
        break;
      }
    // Starts at next_ and not at first, so a later call on the same player continues with the
    // objects and mapping already built and does not play a record twice.
    for (std::size_t i = next_; i < last; ++i) {
      const EnhMetaFile::Record& rec = records[i];
      // The end record stops the loop without an error; next_ is still moved to last below.
      if (rec.type == kEmrEof) break;
      // Before first, records that draw are passed over without being counted, as are moves other
      // than the last one.
      if (i < first && (!MakesState(rec.type) || (rec.type == kEmrMoveToEx && i != lastMove))) continue;
      RecordReader r(rec.data);
      const Outcome o = PlayRecord(rec.type, r);
      if (o == kSkipped) ++result.skipped;
      if (o == kPlayed) ++result.played;
      // The reader's own flag counts besides the outcome. Many cases in PlayRecord pass fields
      // straight to the context, and a field beyond the record reads as 0, so this test is what
      // reports such a record as malformed.
      if (o == kFailed || r.failed()) {
        result.ok = false;
        result.failedRecord = i;
        // A damaged record is reported by its index and type with the text given to Bad; when a
        // call on the context failed, the reason is the context's last error.
        result.error = r.failed() || error_.code == kErrBadMetafile
                           ? GdiError{kErrBadMetafile, "record " + std::to_string(i) + " (type " +
                                                           std::to_string(rec.type) + ") is malformed" +
                                                           (error_.text.empty() ? "" : ": " + error_.text)}
                           : dc_.lastError();
        // The rest of the range is given up: a further Play goes on after it and does not retry
        // the failed record.
        next_ = last;
        return result;
      }
    }
    // The maximum keeps a range that ends before next_ from moving it back, which would play
    // records again.
    next_ = std::max(next_, last);
    return result;
  }

 private:
  // kPlayed and kSkipped are counted in the result, kIgnored (the header, comments left out by
  // request) is not, and kFailed ends the playback.
  enum Outcome { kPlayed, kSkipped, kIgnored, kFailed };

  // For faults of the record itself. Play recognises them by the code kErrBadMetafile and adds the
  // record's number and type to this text.
  Outcome Bad(std::string text) {
    error_ = {kErrBadMetafile, std::move(text)};
    return kFailed;
  }
  // For the result of a call on the context; its reason stays in dc_.lastError(), where Play picks
  // it up.
  static Outcome Did(bool ok) { return ok ? kPlayed : kFailed; }

  // A slot for a new object; false when the index is outside the table.
  bool Slot(uint32_t index, GdiObject h) {
    // Index 0 of an enhanced metafile's object table stands for the metafile itself, so a table of
    // 5 handles takes objects at 1 to 4.
    if (index == 0 || index >= table_.size()) return false;
    if (table_[index] != kNoObject) dc_.DeleteObject(table_[index]);
    table_[index] = h;
    return true;
  }

  // Reads a logical font at offset 12 and creates it with fallbacks, so a missing face or
  // character set alone does not end the playback.
  Outcome CreateFont(RecordReader& r) {
    // The 92 bytes are 28 of numbers and flags (offsets 12 to 39) and 64 for the face name (40 to
    // 103), so one check covers the fixed reads below.
    if (!r.Has(12, kEmfLogFontSize)) return Bad("short font record");
    const uint32_t index = r.U32(8);
    LogFont lf;
    lf.height = r.I32(12), lf.width = r.I32(16), lf.escapement = r.I32(20), lf.orientation = r.I32(24);
    lf.weight = r.I32(28);
    lf.italic = r.U8(32), lf.underline = r.U8(33), lf.strikeOut = r.U8(34), lf.charSet = r.U8(35);
    lf.outPrecision = r.U8(36), lf.clipPrecision = r.U8(37), lf.quality = r.U8(38), lf.pitchAndFamily = r.U8(39);
    std::u16string face;
    // The name may fill its 32 units with no terminating zero, so the loop is bounded by the count
    // as well.
    for (std::size_t k = 0; k < 32; ++k) {
      const char16_t c = r.U16(40 + 2 * k);
      if (c == 0) break;
      face.push_back(c);
    }
    lf.faceName = Utf16ToUtf8(face);
    // Checked before the font is created, so that no font is made that has no slot to hold it.
    if (index == 0 || index >= table_.size()) return Bad("object index " + std::to_string(index));
    const GdiObject h = CreateFontFallingBack(dc_, lf);
    if (h == kNoObject) return kFailed;
    Slot(index, h);
    return kPlayed;
  }

  // The three record kinds keep their fields at different offsets but share the index check and
  // the table slot.
  Outcome CreateBrushOrPen(uint32_t type, RecordReader& r) {
    const uint32_t index = r.U32(8);
    if (index == 0 || index >= table_.size()) return Bad("object index " + std::to_string(index));
    GdiObject h = kNoObject;
    if (type == kEmrCreateBrushIndirect) {
      LogBrush b{r.U32(12), r.U32(16), r.U32(20)};
      if (b.style > kBrushHatched) b.style = kBrushSolid;  // pattern brushes draw in their colour
      h = dc_.CreateBrushIndirect(b);
    } else if (type == kEmrCreatePen) {
      // The mask keeps the line style. The record's width is a point whose x at 16 is the width;
      // the y at 20 is not used, so the colour follows at 24.
      h = dc_.CreatePenIndirect({r.U32(12) & 0xF, r.I32(16), r.U32(24)});
    } else {
      // An extended pen's style also carries its type, end cap and join in higher bits, which the
      // mask drops: 0x10201 becomes 1. The pen's description starts at 28, after the offsets and
      // sizes of a bitmap.
      h = dc_.CreatePenIndirect({r.U32(28) & 0xF, static_cast<int32_t>(r.U32(32)), r.U32(40)});
    }
    if (r.failed()) return kFailed;
    if (h == kNoObject) return kFailed;
    Slot(index, h);
    return kPlayed;
  }

  Outcome Select(RecordReader& r) {
    const uint32_t index = r.U32(8);
    // The top bit marks a stock object, whose handle is passed on as it is; other values are
    // indexes into the picture's table.
    if ((index & 0x80000000u) != 0) {
      // A palette or a stock value beyond the known ones has no counterpart here, and passing it
      // over keeps the current selection.
      if (index > kLastStockObject || index == kStockDefaultPalette) return kSkipped;
      return Did(dc_.SelectObject(index) != kNoObject);
    }
    // Catches an index outside the table, a slot never filled or already deleted, and index 0,
    // which Slot never fills.
    if (index >= table_.size() || table_[index] == kNoObject) return Bad("no object " + std::to_string(index));
    return Did(dc_.SelectObject(table_[index]) != kNoObject);
  }

  Outcome Delete(RecordReader& r) {
    const uint32_t index = r.U32(8);
    // Deleting an empty slot is an error of the record, so a second delete of one index ends the
    // playback.
    if (index == 0 || index >= table_.size() || table_[index] == kNoObject)
      return Bad("no object " + std::to_string(index));
    // A selected object stays until the playback ends; the slot is free at once.
    if (dc_.DeleteObject(table_[index])) table_[index] = kNoObject;
    else pending_.push_back(table_[index]), table_[index] = kNoObject;
    return kPlayed;
  }

  Outcome Points(uint32_t type, RecordReader& r) {
    // The 16-bit kinds store a point in 4 bytes and the others in 8; the rest of the layout is
    // alike.
    const bool poly16 = type == kEmrPolygon16 || type == kEmrPolyline16 || type == kEmrPolyPolygon16;
    const bool many = type == kEmrPolyPolygon || type == kEmrPolyPolygon16;
    const std::size_t pointSize = poly16 ? 4 : 8;
    std::vector<int32_t> counts;
    // A single polygon or polyline has its bounds at 8, its point count at 24 and its points from
    // 28.
    std::size_t at = 28;
    uint32_t total = r.U32(24);
    if (many) {
      const uint32_t polys = r.U32(24);
      total = r.U32(28);
      // Bounds the loop below by the record's size before counts are gathered.
      if (polys == 0 || polys > r.size() / 4) return Bad("polygon count");
      // Here the number of polygons is at 24, the total at 28 and the counts from 32, with the
      // points after them: for two polygons the points start at 40.
      at = 32 + 4 * static_cast<std::size_t>(polys);
      // Summed in 64 bits so that large counts cannot wrap round to match the total: two counts of
      // 0x80000000 give 2^32 and not 0.
      uint64_t sum = 0;
      for (uint32_t k = 0; k < polys; ++k) {
        const uint32_t c = r.U32(32 + 4 * static_cast<std::size_t>(k));
        sum += c;
        counts.push_back(static_cast<int32_t>(std::min<uint32_t>(c, 0x7FFFFFFF)));
      }
      // The counts must cut up the point array exactly, since KeepRingsWithArea steps through it
      // by them.
      if (sum != total) return Bad("polygon point counts");
    }
    // The total is compared with the record's size before it is multiplied and before the vector
    // is allocated, so a huge count costs no memory.
    if (r.failed() || total > r.size() / pointSize || !r.Has(at, total * pointSize)) return Bad("point count");
    std::vector<Point> pts(total);
    for (uint32_t k = 0; k < total; ++k) {
      const std::size_t o = at + k * pointSize;
      pts[k] = poly16 ? Point{r.I16(o), r.I16(o + 2)} : Point{r.I32(o), r.I32(o + 4)};
    }
    // Fewer than two points make no line, so the record is counted as skipped and not as a
    // failure.
    if (pts.size() < 2) return kSkipped;
    if (many) {
      // Rings without area are removed first, so that a one-point ring does not decide whether the
      // whole polypolygon is drawn.
      if (!KeepRingsWithArea(pts, counts)) return kSkipped;
      return Did(dc_.PolyPolygon(pts, counts));
    }
    if (type == kEmrPolygon || type == kEmrPolygon16) return Did(dc_.Polygon(pts));
    return Did(dc_.Polyline(pts));
  }

  // EXTSELECTCLIPRGN: cbRgnData, iMode, then the region (header of 32 bytes: dwSize 32,
  // iType 1, nCount, nRgnSize, Bounds; nCount RECTL).
  Outcome ClipRegion(RecordReader& r) {
    const uint32_t size = r.U32(8), mode = r.U32(12);
    if (r.failed()) return Bad("short clip record");
    if (mode < kRgnAnd || mode > kRgnCopy) return Bad("region mode " + std::to_string(mode));
    // No region data with copy means the clip is removed; with another mode there is nothing to
    // combine.
    if (size == 0) return mode == kRgnCopy ? Did(dc_.SelectClipRects({}, kRgnCopy) != kRegionError) : kSkipped;
    const uint32_t count = r.U32(24);
    // The region starts at 16. The earlier reads succeeded, so the record has at least 28 bytes
    // and the subtraction cannot wrap. After the 32-byte region header each rectangle takes 16
    // bytes: a size of 64 allows two.
    if (r.failed() || size > r.size() - 16 || size < 32 || r.U32(16) != 32 || r.U32(20) != 1 ||
        count > (size - 32) / 16)
      return Bad("clip region runs past its record");
    std::vector<Rect> rects;
    for (uint32_t k = 0; k < count; ++k) {
      const Rect b = r.RectL(48 + 16 * static_cast<std::size_t>(k));
      // An empty rectangle covers nothing, and it has to go before Placed, whose rounding and
      // corner bounds would hide a reversed one.
      if (b.right <= b.left || b.bottom <= b.top) continue;
      rects.push_back(Placed(b));
    }
    // Joining, toggling or removing nothing leaves the clip as it is. Copy and intersection go on:
    // a copy with an empty list would lift the clip, so an empty rectangle is passed instead.
    if (rects.empty() && mode != kRgnAnd && mode != kRgnCopy) return kSkipped;
    // An empty region to copy or intersect with leaves nothing to draw on.
    if (rects.empty()) rects.push_back({0, 0, 0, 0});
    return Did(dc_.SelectClipRects(rects, static_cast<int>(mode)) != kRegionError);
  }

  // A rectangle of the recording's device pixels on this device: the bounds of its
  // placed corners.
  Rect Placed(const Rect& b) const {
    double xs[4], ys[4];
    const double cx[4] = {double(b.left), double(b.right), double(b.left), double(b.right)};
    const double cy[4] = {double(b.top), double(b.top), double(b.bottom), double(b.bottom)};
    // All four corners are mapped because the placement may turn or mirror: with an origin of 100
    // and a scale of -1, the edges 10 and 30 land on 90 and 70, and the minimum and maximum put
    // them in order again.
    for (int k = 0; k < 4; ++k) {
      xs[k] = place_.ox + cx[k] * place_.xx + cy[k] * place_.yx;
      ys[k] = place_.oy + cx[k] * place_.xy + cy[k] * place_.yy;
    }
    auto lo = [](const double* v) { return static_cast<int32_t>(std::lround(*std::min_element(v, v + 4))); };
    auto hi = [](const double* v) { return static_cast<int32_t>(std::lround(*std::max_element(v, v + 4))); };
    return {lo(xs), lo(ys), hi(xs), hi(ys)};
  }

  Outcome Text(uint32_t type, RecordReader& r) {
    const Point ref{r.I32(36), r.I32(40)};
    const uint32_t n = r.U32(44), offString = r.U32(48), offDx = r.U32(72);
    if (r.failed()) return Bad("short text record");
    // Counts in the record are characters, so the wide kind takes two bytes for each.
    const std::size_t unit = type == kEmrExtTextOutW ? 2 : 1;
    if (n > r.size() || !r.Has(offString, n * unit)) return Bad("text runs past its record");
    std::vector<int32_t> dx;
    // An offset of 0 means that the record has no advances, and the font's own are used.
    if (offDx != 0 && n > 0) {
      if (!r.Has(offDx, 4 * static_cast<std::size_t>(n))) return Bad("advances run past their record");
      for (uint32_t k = 0; k < n; ++k) dx.push_back(r.I32(offDx + 4 * static_cast<std::size_t>(k)));
    }
    if (type == kEmrExtTextOutA) {
      std::span<const uint8_t> s = r.Span(offString, n);
      // The string view points into the record, so the text is handed over without a copy.
      return Did(dc_.TextOutA(ref.x, ref.y, {reinterpret_cast<const char*>(s.data()), s.size()}));
    }
    // The units are put together byte by byte through the reader, so the string may start at an
    // odd offset and the host's byte order does not matter.
    std::u16string text(n, u'\0');
    for (uint32_t k = 0; k < n; ++k) text[k] = r.U16(offString + 2 * static_cast<std::size_t>(k));
    return Did(dc_.TextOutW(ref.x, ref.y, text, dx.empty() ? nullptr : dx.data()));
  }

  // A device-independent bitmap inside a record: header, colour table and rows checked.
  static bool Bitmap(RecordReader& r, uint32_t offBmi, uint32_t cbBmi, uint32_t offBits, uint32_t cbBits,
                     BitmapInfo& info, std::span<const uint8_t>& bits) {
    std::size_t tableEnd = 0;
    uint64_t need = 0;
    // The space needed is worked out from the bitmap's header, then held against both the size the
    // record states and the bytes it really has.
    if (!ReadDibHeader(r, offBmi, cbBmi, info, tableEnd, need) || need > cbBits || !r.Has(offBits, need)) return false;
    // The span covers just the bytes the rows need and points into the metafile, so it stays valid
    // while the metafile does.
    bits = r.Span(offBits, static_cast<std::size_t>(need));
    return !r.failed();
  }

  Outcome StretchDiBits(RecordReader& r) {
    BitmapInfo info;
    std::span<const uint8_t> bits;
    if (r.U32(64) != 0) return kSkipped;  // colours through a palette
    if (!Bitmap(r, r.U32(48), r.U32(52), r.U32(56), r.U32(60), info, bits)) return Bad("bitmap");
    // Compressed rows are passed over; the header was still checked, so a damaged one fails before
    // this.
    if (info.compression != kBiRgb) return kSkipped;
    // The destination size is stored at 72 and 76, away from its origin at 24 and 28. A result of
    // 0 scan lines normally means failure, but a source width or height of 0 copies none and
    // counts as played.
    return Did(dc_.StretchDIBits(r.I32(24), r.I32(28), r.I32(72), r.I32(76), r.I32(32), r.I32(36), r.I32(40), r.I32(44),
                                 bits.data(), info, r.U32(68)) != 0 ||
               r.I32(40) == 0 || r.I32(44) == 0);
  }

  Outcome Blt(uint32_t type, RecordReader& r) {
    const int32_t x = r.I32(24), y = r.I32(28), cx = r.I32(32), cy = r.I32(36);
    const uint32_t rop = r.U32(40);
    const uint32_t cbBmi = r.U32(88);
    if (r.failed()) return Bad("short bitmap record");
    // Without a bitmap header there is no source, and the raster operation works with the brush
    // alone.
    if (cbBmi == 0) return Did(dc_.PatBlt(x, y, cx, cy, rop));
    BitmapInfo info;
    std::span<const uint8_t> bits;
    if (r.U32(80) != 0) return kSkipped;
    if (!Bitmap(r, r.U32(84), cbBmi, r.U32(92), r.U32(96), info, bits)) return Bad("bitmap");
    if (info.compression != kBiRgb) return kSkipped;
    // The plain copy stores no source size and takes the destination's; the stretching kind has
    // its own at 100 and 104.
    const int32_t sw = type == kEmrStretchBlt ? r.I32(100) : cx, sh = type == kEmrStretchBlt ? r.I32(104) : cy;
    // StretchDIBits answers 0 when nothing is copied, which would look like a failure, so empty
    // rectangles end here.
    if (sw == 0 || sh == 0 || cx == 0 || cy == 0) return kPlayed;
    return Did(dc_.StretchDIBits(x, y, cx, cy, r.I32(44), r.I32(48), sw, sh, bits.data(), info, rop) != 0);
  }

  // Tells Play which records before the range to run. Kinds not listed count as state, including
  // unknown ones, which PlayRecord then reports as skipped.
  static bool MakesState(uint32_t type) {
    switch (type) {
      case kEmrGdiComment: case kEmrLineTo: case kEmrRectangle: case kEmrEllipse: case kEmrArc:
      case kEmrRoundRect: case kEmrPolygon: case kEmrPolyline: case kEmrPolyPolygon: case kEmrPolygon16:
      case kEmrPolyline16: case kEmrPolyPolygon16: case kEmrExtTextOutW: case kEmrExtTextOutA:
      case kEmrStretchDiBits: case kEmrBitBlt: case kEmrStretchBlt: case kEmrPolyBezier: case kEmrPolyBezier16:
      case kEmrBeginPath: case kEmrEndPath: case kEmrCloseFigure: case kEmrFillPath: case kEmrStrokePath:
      case kEmrStrokeAndFillPath: case kEmrAbortPath:
        return false;
      default:
        return true;
    }
  }

  // --- the picture's mapping ----------------------------------------------------------

  struct Mapping {
    int mode = kMapText;
    Size windowExt{1, 1};
    Size viewportExt{1, 1};
    Point windowOrg{};
    Point viewportOrg{};
    // Set by the first world transform record; until then ApplyMapping uses the identity.
    bool advanced = false;
    Affine world;
  };

  // The picture's page: its logical units to the recording's device pixels.
  Affine Page() const {
    // Fixed modes need a resolution: the context's own while its mapping mode is still in force,
    // the reference device's once the picture has set a mode.
    const Mapping& m = map_;
    return PageMapping(m.mode, m.windowExt, m.viewportExt, m.windowOrg, m.viewportOrg,
                       callersMode_ ? callerDpiX_ : referenceDpiX_, callersMode_ ? callerDpiY_ : referenceDpiY_);
  }

  // The context's world transform: the picture's world, its page, then the placement.
  Outcome ApplyMapping() {
    // The order matters: with a world scale of 2, a plain page and a placement that shifts by 10,
    // x = 5 goes to 10 and then 20. With the placement first it would be 30.
    const Affine t = (map_.advanced ? map_.world : Affine{}).Then(Page()).Then(placement_);
    // Checked in double before the narrowing to float below, so infinities, NaN and absurd scales
    // do not reach the context.
    for (double v : {t.a, t.b, t.c, t.d, t.e, t.f})
      if (!std::isfinite(v) || std::abs(v) > 1e12) return Bad("mapping out of range");
    const XForm xf{static_cast<float>(t.a), static_cast<float>(t.b), static_cast<float>(t.c),
                   static_cast<float>(t.d), static_cast<float>(t.e), static_cast<float>(t.f)};
    return Did(dc_.SetWorldTransform(xf));
  }

  Outcome Mapped(uint32_t type, RecordReader& r) {
    // A mapping mode record ends after its one value, so reading a second at 12 would mark a good
    // record as failed.
    const int32_t x = r.I32(8), y = type == kEmrSetMapMode ? 0 : r.I32(12);
    if (r.failed()) return Bad("short mapping record");
    const bool scaled = map_.mode == kMapAnisotropic || map_.mode == kMapIsotropic;
    switch (type) {
      case kEmrSetMapMode:
        if (x < kMapText || x > kMapAnisotropic) return Bad("mapping mode " + std::to_string(x));
        map_.mode = x;
        // From here on fixed modes count in the reference device's pixels.
        callersMode_ = false;
        break;
      case kEmrSetWindowExtEx:
      case kEmrSetViewportExtEx:
        // A zero extent would be divided by in the page mapping; it is refused even in a mode that
        // ignores extents.
        if (x == 0 || y == 0) return Bad("extent of 0");
        // Extents count only in the scaled modes.
        if (!scaled) return kPlayed;
        (type == kEmrSetWindowExtEx ? map_.windowExt : map_.viewportExt) = {x, y};
        break;
      case kEmrSetWindowOrgEx: map_.windowOrg = {x, y}; break;
      case kEmrSetViewportOrgEx: map_.viewportOrg = {x, y}; break;
      default: {
        const XForm xf = ReadXForm(r);
        const Affine a = Affine::Of(xf);
        if (type == kEmrSetWorldTransform) {
          map_.world = a;
        } else {
          // The six floats of the transform take offsets 8 to 31, and the mode follows them.
          const int32_t mode = r.I32(32);
          if (r.failed()) return Bad("short transform record");
          // Left multiplication applies the new transform before the current one, right
          // multiplication after it; identity disregards the matrix in the record.
          if (mode == kWorldIdentity) map_.world = Affine{};
          else if (mode == kWorldLeftMultiply) map_.world = a.Then(map_.world);
          else if (mode == kWorldRightMultiply) map_.world = map_.world.Then(a);
          else return Bad("world transform mode " + std::to_string(mode));
        }
        // A determinant of 0 would flatten the picture onto a line or a point. A record cut off
        // within the matrix reads as zeros there and may end here as well.
        if (a.a * a.d - a.b * a.c == 0 && type == kEmrSetWorldTransform) return Bad("singular world transform");
        map_.advanced = true;
      }
    }
    // Reached after any change to map_, as the context sees the picture's mapping only through its
    // world transform.
    return ApplyMapping();
  }

  // --- curves and paths ---------------------------------------------------------------

  // The points of a POLYBEZIER, POLYBEZIERTO, POLYLINETO record (32 or 16 bits).
  bool RecordPoints(uint32_t type, RecordReader& r, std::vector<Point>& pts) {
    const bool small = type == kEmrPolyBezier16 || type == kEmrPolyBezierTo16 || type == kEmrPolylineTo16;
    const std::size_t size = small ? 4 : 8;
    const uint32_t n = r.U32(24);
    // Dividing the record's size bounds the count before the multiplication and the resize.
    if (r.failed() || n > r.size() / size || !r.Has(28, n * size)) return false;
    pts.resize(n);
    for (uint32_t k = 0; k < n; ++k) {
      const std::size_t o = 28 + k * size;
      pts[k] = small ? Point{r.I16(o), r.I16(o + 2)} : Point{r.I32(o), r.I32(o + 4)};
    }
    return true;
  }

  // A cubic Bezier curve from `from` through the control points, made lines: the points
  // after `from`, as many as its size on the device needs.
  void Flatten(Point from, Point c1, Point c2, Point to, std::vector<Point>& out) const {
    // The length of the control polygon in device pixels, which is at least the length of the
    // curve.
    double length = 0;
    const Point ps[4] = {from, c1, c2, to};
    for (int k = 0; k < 3; ++k) {
      const Point a = dc_.LogicalToDevice(ps[k]), b = dc_.LogicalToDevice(ps[k + 1]);
      length += std::hypot(static_cast<double>(b.x) - a.x, static_cast<double>(b.y) - a.y);
    }
    // About one line for three pixels, between 2 and 128: a length of 90 gives 30 lines, 1200 is
    // held at 128.
    const int steps = static_cast<int>(std::clamp(length / 3, 2.0, 128.0));
    // Starts at 1 because the caller already has the starting point; at the last step t is 1 and
    // the point is exactly the curve's end.
    for (int k = 1; k <= steps; ++k) {
      const double t = static_cast<double>(k) / steps, u = 1 - t;
      const double w0 = u * u * u, w1 = 3 * u * u * t, w2 = 3 * u * t * t, w3 = t * t * t;
      out.push_back({static_cast<int32_t>(std::lround(w0 * from.x + w1 * c1.x + w2 * c2.x + w3 * to.x)),
                     static_cast<int32_t>(std::lround(w0 * from.y + w1 * c1.y + w2 * c2.y + w3 * to.y))});
    }
  }

  // Points from `from` along a POLYBEZIER(TO) or POLYLINETO's points, made lines.
  std::vector<Point> Stroked(uint32_t type, Point from, const std::vector<Point>& pts) const {
    std::vector<Point> line;
    if (type == kEmrPolylineTo || type == kEmrPolylineTo16) return pts;
    // Three points make one curve, two controls and an end, and that end is where the next one
    // starts: six points give two curves.
    for (std::size_t k = 0; k + 3 <= pts.size(); k += 3) {
      Flatten(from, pts[k], pts[k + 1], pts[k + 2], line);
      from = pts[k + 2];
    }
    return line;
  }

  // The figure being added to, started at the current position when there is none.
  std::vector<Point>& Figure() {
    // A closed figure takes no more points, so the next line begins a new one at the context's
    // position. The reference returned is good until another figure is added.
    if (figures_.empty() || closed_.back()) {
      figures_.push_back({dc_.GetCurrentPosition()});
      closed_.push_back(false);
    }
    return figures_.back();
  }
  void NewFigure(Point at, bool closed) {
    figures_.push_back({at});
    closed_.push_back(closed);
  }

  Outcome Curve(uint32_t type, RecordReader& r) {
    std::vector<Point> pts;
    if (!RecordPoints(type, r, pts)) return Bad("point count");
    if (pts.empty()) return kPlayed;
    // The kinds that draw from the current position also move it to their end; the others bring
    // their own start and leave the position alone.
    const bool to = type != kEmrPolyBezier && type != kEmrPolyBezier16;
    const bool bezier = type != kEmrPolylineTo && type != kEmrPolylineTo16;
    // Past the start, points must come in threes: a POLYBEZIER of 7 has a start and two curves,
    // one of 6 is refused.
    if (bezier && (pts.size() - (to ? 0 : 1)) % 3 != 0) return Bad("Bezier point count");
    const Point from = to ? dc_.GetCurrentPosition() : pts[0];
    if (!to) pts.erase(pts.begin());
    std::vector<Point> line = Stroked(type, from, pts);
    // Curves check for a path themselves, because InPathKind does not list them.
    if (inPath_) {
      if (!to) NewFigure(from, false);
      std::vector<Point>& f = Figure();
      f.insert(f.end(), line.begin(), line.end());
    } else {
      line.insert(line.begin(), from);
      if (line.size() >= 2 && !dc_.Polyline(line)) return kFailed;
    }
    // Comes after the figure is extended, since Figure() may read the old position as the start of
    // a new one.
    if (to && !pts.empty()) dc_.MoveToEx(pts.back().x, pts.back().y);
    return kPlayed;
  }

  // A shape record inside a path: its outline as a closed figure.
  Outcome ShapeInPath(uint32_t type, RecordReader& r) {
    const Rect b = r.RectL(8);
    if (r.failed()) return Bad("short shape record");
    if (type == kEmrRectangle) {
      // Three more corners complete the outline; the closing side is added by DrawPath when it
      // strokes.
      NewFigure({b.left, b.top}, true);
      figures_.back().insert(figures_.back().end(), {{b.right, b.top}, {b.right, b.bottom}, {b.left, b.bottom}});
      return kPlayed;
    }
    // An ellipse: four quarter curves from the right, counter-clockwise on the page.
    const double cx = (b.left + b.right) / 2.0, cy = (b.top + b.bottom) / 2.0;
    // The factor k sets how far the control points of a quarter lie from its ends, as a part of
    // the radius.
    const double rx = (b.right - b.left) / 2.0, ry = (b.bottom - b.top) / 2.0, k = 0.5522847498;
    auto at = [&](double x, double y) {
      return Point{static_cast<int32_t>(std::lround(cx + x)), static_cast<int32_t>(std::lround(cy + y))};
    };
    NewFigure(at(rx, 0), true);
    // Offsets from the centre, two controls and an end to a row. The rows run right to top, top to
    // left, left to bottom and back to the right, with y growing downwards.
    const double q[4][6] = {{rx, -k * ry, k * rx, -ry, 0, -ry},
                            {-k * rx, -ry, -rx, -k * ry, -rx, 0},
                            {-rx, k * ry, -k * rx, ry, 0, ry},
                            {k * rx, ry, rx, k * ry, rx, 0}};
    Point from = at(rx, 0);
    for (const auto& c : q) {
      Flatten(from, at(c[0], c[1]), at(c[2], c[3]), at(c[4], c[5]), figures_.back());
      from = at(c[4], c[5]);
    }
    return kPlayed;
  }

  Outcome PolyInPath(uint32_t type, RecordReader& r) {
    const bool small = type == kEmrPolygon16 || type == kEmrPolyline16;
    const std::size_t size = small ? 4 : 8;
    const uint32_t n = r.U32(24);
    if (r.failed() || n > r.size() / size || !r.Has(28, n * size)) return Bad("point count");
    if (n == 0) return kPlayed;
    std::vector<Point> pts(n);
    for (uint32_t k = 0; k < n; ++k) {
      const std::size_t o = 28 + k * size;
      pts[k] = small ? Point{r.I16(o), r.I16(o + 2)} : Point{r.I32(o), r.I32(o + 4)};
    }
    // Polygons are closed figures and polylines stay open, which decides whether DrawPath strokes
    // a last side.
    NewFigure(pts[0], type == kEmrPolygon || type == kEmrPolygon16);
    figures_.back().insert(figures_.back().end(), pts.begin() + 1, pts.end());
    return kPlayed;
  }

  // FILLPATH, STROKEPATH, STROKEANDFILLPATH: the gathered figures drawn, the path ended.
  Outcome DrawPath(uint32_t type) {
    // The path is taken out of the members before drawing, so it is ended even when a call below
    // fails.
    std::vector<std::vector<Point>> figures = std::move(figures_);
    std::vector<bool> closed = std::move(closed_);
    figures_.clear();
    closed_.clear();
    inPath_ = false;
    bool ok = true;
    if (type != kEmrStrokePath) {
      std::vector<Point> all;
      std::vector<int32_t> counts;
      // Open figures are filled too, as if closed. They go into a single PolyPolygon so that the
      // fill mode sees overlapping figures together and inner ones can make holes.
      for (const std::vector<Point>& f : figures)
        if (f.size() >= 3) {
          all.insert(all.end(), f.begin(), f.end());
          counts.push_back(static_cast<int32_t>(f.size()));
        }
      if (!counts.empty()) {
        // PolyPolygon also outlines with the pen, so the null pen stands in for it and the
        // picture's pen is selected again for the strokes below.
        const GdiObject pen = dc_.SelectObject(kStockNullPen);
        ok = dc_.PolyPolygon(all, counts);
        if (pen != kNoObject) dc_.SelectObject(pen);
      }
    }
    if (type != kEmrFillPath)
      for (std::size_t k = 0; ok && k < figures.size(); ++k) {
        std::vector<Point> f = figures[k];
        // Polyline does not join its ends, so the first point is repeated: a closed triangle is
        // drawn from four points.
        if (closed[k] && f.size() >= 2) f.push_back(f.front());
        // A figure of one point, left by a move with no line after it, draws nothing.
        if (f.size() >= 2) ok = dc_.Polyline(f);
      }
    return Did(ok);
  }

  Outcome PathRecord(uint32_t type, RecordReader& r) {
    switch (type) {
      case kEmrBeginPath:
        figures_.clear();
        closed_.clear();
        inPath_ = true;
        return kPlayed;
      // The figures are kept: the fill or stroke record comes after the end of the path.
      case kEmrEndPath: inPath_ = false; return kPlayed;
      case kEmrAbortPath:
        figures_.clear();
        closed_.clear();
        inPath_ = false;
        return kPlayed;
      case kEmrCloseFigure:
        if (!figures_.empty() && !closed_.back()) {
          closed_.back() = true;
          // Closing returns the position to the figure's start, where a line that follows begins
          // its new figure.
          dc_.MoveToEx(figures_.back().front().x, figures_.back().front().y);
        }
        return kPlayed;
      case kEmrMoveToEx: {
        const int32_t x = r.I32(8), y = r.I32(12);
        if (r.failed()) return Bad("short move record");
        // Every move in a path opens a figure of its own, even if nothing is added to it.
        NewFigure({x, y}, false);
        return Did(dc_.MoveToEx(x, y));
      }
      case kEmrLineTo: {
        const int32_t x = r.I32(8), y = r.I32(12);
        if (r.failed()) return Bad("short line record");
        // The figure is fetched before the position moves, because a new one starts at the old
        // position.
        Figure().push_back({x, y});
        return Did(dc_.MoveToEx(x, y));
      }
      case kEmrRectangle:
      case kEmrEllipse: return ShapeInPath(type, r);
      case kEmrPolygon:
      case kEmrPolyline:
      case kEmrPolygon16:
      case kEmrPolyline16: return PolyInPath(type, r);
      default: return DrawPath(type);
    }
  }

  // The kinds PathRecord handles between BEGINPATH and ENDPATH. Others, such as colours or text,
  // take their usual way in PlayRecord even inside a path.
  static bool InPathKind(uint32_t type) {
    switch (type) {
      case kEmrCloseFigure: case kEmrMoveToEx: case kEmrLineTo: case kEmrRectangle: case kEmrEllipse:
      case kEmrPolygon: case kEmrPolyline: case kEmrPolygon16: case kEmrPolyline16: case kEmrEndPath:
      case kEmrAbortPath: case kEmrFillPath: case kEmrStrokePath: case kEmrStrokeAndFillPath:
        return true;
      default:
        return false;
    }
  }

  XForm ReadXForm(RecordReader& r) { return {r.F32(8), r.F32(12), r.F32(16), r.F32(20), r.F32(24), r.F32(28)}; }

  Outcome PlayRecord(uint32_t type, RecordReader& r) {
    // ABORTPATH is among them so that it can also discard a path that has been ended but not
    // drawn.
    const bool drawsPath = type == kEmrFillPath || type == kEmrStrokePath || type == kEmrStrokeAndFillPath ||
                           type == kEmrAbortPath;
    // Three ways into the path code: starting a path, gathering while one is open, and drawing or
    // discarding figures left after ENDPATH. Once the path has ended, shapes and lines draw
    // directly again.
    if (type == kEmrBeginPath || (inPath_ && InPathKind(type)) || (!figures_.empty() && drawsPath))
      return PathRecord(type, r);
    switch (type) {
      case kEmrHeader: return kIgnored;
      case kEmrGdiComment:
        if (skipComments_) return kIgnored;
        {
          const uint32_t n = r.U32(8);
          if (!r.Has(12, n)) return Bad("comment runs past its record");
          return Did(dc_.GdiComment(r.Span(12, n)));
        }
      case kEmrSetMapMode:
      case kEmrSetWindowExtEx:
      case kEmrSetViewportExtEx:
      case kEmrSetWindowOrgEx:
      case kEmrSetViewportOrgEx:
      case kEmrSetWorldTransform:
      case kEmrModifyWorldTransform: return Mapped(type, r);
      case kEmrPolyBezier:
      case kEmrPolyBezierTo:
      case kEmrPolylineTo:
      case kEmrPolyBezier16:
      case kEmrPolyBezierTo16:
      case kEmrPolylineTo16: return Curve(type, r);
      case kEmrFillPath:
      case kEmrStrokePath:
      case kEmrStrokeAndFillPath: return kPlayed;  // no path: nothing to draw
      // These setters return the previous value and 0 on failure, so a mode the context refuses
      // ends the playback.
      case kEmrSetBkMode: return Did(dc_.SetBkMode(r.I32(8)) != 0);
      case kEmrSetPolyFillMode: return Did(dc_.SetPolyFillMode(r.I32(8)) != 0);
      case kEmrSetStretchBltMode: return Did(dc_.SetStretchBltMode(r.I32(8)) != 0);
      case kEmrSetTextAlign: dc_.SetTextAlign(r.U32(8)); return kPlayed;
      case kEmrSetTextColor: dc_.SetTextColor(r.U32(8)); return kPlayed;
      case kEmrSetBkColor: dc_.SetBkColor(r.U32(8)); return kPlayed;
      case kEmrMoveToEx: return Did(dc_.MoveToEx(r.I32(8), r.I32(12)));
      case kEmrIntersectClipRect:
      case kEmrExcludeClipRect: {
        const Rect b = r.RectL(8);
        if (r.failed()) return Bad("short clip record");
        return Did((type == kEmrIntersectClipRect ? dc_.IntersectClipRect(b.left, b.top, b.right, b.bottom)
                                                  : dc_.ExcludeClipRect(b.left, b.top, b.right, b.bottom)) !=
                   kRegionError);
      }
      case kEmrOffsetClipRgn: {
        const int32_t dx = r.I32(8), dy = r.I32(12);
        if (r.failed()) return Bad("short clip record");
        return Did(dc_.OffsetClipRgn(dx, dy) != kRegionError);
      }
      case kEmrExtSelectClipRgn: return ClipRegion(r);
      case kEmrLineTo: return Did(dc_.LineTo(r.I32(8), r.I32(12)));
      case kEmrSaveDc:
        // The context's saved state holds the combined world transform but not its parts, so map_
        // is saved beside it.
        ++depth_;
        dc_.SaveDC();
        savedMaps_.push_back(map_);
        return kPlayed;
      case kEmrRestoreDc: {
        // Relative levels are negative. The negation is done in 64 bits because the smallest
        // 32-bit value has no positive counterpart.
        const int32_t rel = r.I32(8);
        // Only states the picture saved itself can be restored.
        if (rel >= 0 || -static_cast<int64_t>(rel) > depth_) return kSkipped;
        depth_ += rel;
        // With three saves and a level of -2, entry 3 - 2 = 1 is taken, the second state saved,
        // and one entry stays. The context restores the matching world transform itself, so
        // ApplyMapping is not needed.
        map_ = savedMaps_[savedMaps_.size() - static_cast<std::size_t>(-static_cast<int64_t>(rel))];
        savedMaps_.resize(static_cast<std::size_t>(depth_));
        return Did(dc_.RestoreDC(rel));
      }
      case kEmrSelectObject: return Select(r);
      case kEmrDeleteObject: return Delete(r);
      case kEmrExtCreateFontIndirectW: return CreateFont(r);
      case kEmrCreateBrushIndirect:
      case kEmrCreatePen:
      case kEmrExtCreatePen: return CreateBrushOrPen(type, r);
      case kEmrRectangle: {
        const Rect b = r.RectL(8);
        return Did(dc_.Rectangle(b.left, b.top, b.right, b.bottom));
      }
      case kEmrEllipse: {
        const Rect b = r.RectL(8);
        return Did(dc_.Ellipse(b.left, b.top, b.right, b.bottom));
      }
      case kEmrSetBrushOrgEx: return Did(dc_.SetBrushOrgEx(r.I32(8), r.I32(12)));
      case kEmrArc: {
        const Rect b = r.RectL(8);
        return Did(dc_.Arc(b.left, b.top, b.right, b.bottom, r.I32(24), r.I32(28), r.I32(32), r.I32(36)));
      }
      case kEmrRoundRect: {
        const Rect b = r.RectL(8);
        return Did(dc_.RoundRect(b.left, b.top, b.right, b.bottom, r.I32(24), r.I32(28)));
      }
      case kEmrPolygon:
      case kEmrPolyline:
      case kEmrPolyPolygon:
      case kEmrPolygon16:
      case kEmrPolyline16:
      case kEmrPolyPolygon16: return Points(type, r);
      case kEmrExtTextOutW:
      case kEmrExtTextOutA: return Text(type, r);
      case kEmrStretchDiBits: return StretchDiBits(r);
      case kEmrBitBlt:
      case kEmrStretchBlt: return Blt(type, r);
      // Kinds with no case here are counted as skipped and do not stop the playback.
      default: return kSkipped;
    }
  }

  DeviceContext& dc_;
  const EnhMetaFile& emf_;
  // Handles by the picture's object index; kNoObject marks a free slot.
  std::vector<GdiObject> table_;
  // Objects the picture deleted while they were selected, kept for the destructor.
  std::vector<GdiObject> pending_;
  // States the picture has saved and not yet restored, equal to the size of savedMaps_.
  int64_t depth_ = 0;
  GdiError error_;
  int saved_ = 0;
  std::size_t next_ = 0;  // records before it are done
  bool skipComments_ = true;
  // The distance over which the constructor measures the placement's axes.
  static constexpr int32_t kPlaceUnit = 1 << 16;
  // The caller's whole map to device pixels, page included, used for clip regions given as data;
  // xx and xy are the x axis, yx and yy the y axis.
  struct {
    double ox, oy, xx, xy, yx, yy;
  } place_{0, 0, 1, 0, 0, 1};
  Affine placement_;  // the same, as a map
  double referenceDpiX_ = 96, referenceDpiY_ = 96;
  double callerDpiX_ = 96, callerDpiY_ = 96;
  bool callersMode_ = false;  // the mapping mode is still the context's
  Mapping map_;
  std::vector<Mapping> savedMaps_;
  bool inPath_ = false;
  // The path's figures as points in logical units; closed_ holds one flag for each and has to grow
  // and shrink with it.
  std::vector<std::vector<Point>> figures_;
  std::vector<bool> closed_;
};

}  // namespace

// The counts must not be negative and their sum must not exceed the number of points; Points
// checks this before it calls.
bool KeepRingsWithArea(std::vector<Point>& points, std::vector<int32_t>& counts) {
  std::vector<Point> kept;
  std::vector<int32_t> keptCounts;
  std::size_t from = 0;
  for (const int32_t c : counts) {
    const auto n = static_cast<std::size_t>(c);
    if (c >= 3) {
      kept.insert(kept.end(), points.begin() + static_cast<std::ptrdiff_t>(from),
                  points.begin() + static_cast<std::ptrdiff_t>(from + n));
      keptCounts.push_back(c);
    }
    // Moves on past dropped rings as well: with counts 1, 4 and 3 the kept rings start at points 1
    // and 5.
    from += n;
  }
  points.swap(kept);
  counts.swap(keptCounts);
  return !counts.empty();
}

// Each attempt keeps the changes of the one before, so the last asks for the default character set
// and no face name, with the height, weight and style still as recorded. The result is kNoObject
// if that fails too.
GdiObject CreateFontFallingBack(DeviceContext& dc, LogFont lf) {
  GdiObject h = dc.CreateFontIndirect(lf);
  if (h == kNoObject) {
    lf.charSet = kDefaultCharset;
    h = dc.CreateFontIndirect(lf);
  }
  if (h == kNoObject) {
    lf.faceName.clear();
    h = dc.CreateFontIndirect(lf);
  }
  return h;
}

bool PlaceEnhMetaFile(DeviceContext& dc, const EnhMetaFile& emf, const Rect& rect) {
  // The frame in the reference's pixels, from the header's device size in pixels (72)
  // and millimetres (80).
  RecordReader header(emf.bytes());
  const double px = header.I32(72), py = header.I32(76), mx = header.I32(80), my = header.I32(84);
  // The frame is in hundredths of a millimetre, hence the factor 100 below: 1000 units on a device
  // of 1000 pixels and 250 mm are 40 pixels.
  const Rect f = emf.frame();
  if (header.failed() || mx <= 0 || my <= 0 || px <= 0 || py <= 0) return false;
  const double fl = f.left * px / (mx * 100), ft = f.top * py / (my * 100);
  const double fw = (static_cast<double>(f.right) - f.left) * px / (mx * 100);
  const double fh = (static_cast<double>(f.bottom) - f.top) * py / (my * 100);
  // An empty or reversed frame has no usable scale and would lead to a division by 0 or an
  // unwanted mirroring.
  if (fw <= 0 || fh <= 0) return false;
  const double sx = (static_cast<double>(rect.right) - rect.left) / fw;
  const double sy = (static_cast<double>(rect.bottom) - rect.top) / fh;
  // The offsets take the frame's corner to the rectangle's: fl * sx + (rect.left - fl * sx) is
  // rect.left.
  const XForm xf{static_cast<float>(sx), 0, 0, static_cast<float>(sy), static_cast<float>(rect.left - fl * sx),
                 static_cast<float>(rect.top - ft * sy)};
  // The world transform needs advanced mode. On success the mode and the transform stay set for
  // the playback that follows, so a caller who wants the old ones back saves the context first; on
  // failure the mode is put back.
  const int mode = dc.SetGraphicsMode(kGraphicsAdvanced);
  if (dc.SetWorldTransform(xf)) return true;
  dc.SetGraphicsMode(mode);
  return false;
}

PlayResult PlayEnhMetaFile(DeviceContext& dc, const EnhMetaFile& emf, const PlayOptions& options) {
  // The player lives for this one call: its destructor restores the context and deletes the
  // picture's objects before the caller gets the result.
  Player p(dc, emf);
  return p.Play(options.first, options.last, options.skipComments);
}

// Holds one player across several Play calls, so that the objects, mapping and position of one
// range carry over to the next.
struct EmfPagePlayer::Impl {
  Player player;
};

// Player can be neither copied nor moved; the temporary in the braces is built directly as the
// member, so its constructor and destructor run once.
EmfPagePlayer::EmfPagePlayer(DeviceContext& dc, const EnhMetaFile& emf)
    : impl_(new Impl{Player(dc, emf)}) {}
// Defined here, where Impl is a complete type.
EmfPagePlayer::~EmfPagePlayer() = default;

PlayResult EmfPagePlayer::Play(std::size_t first, std::size_t last, bool skipComments) {
  return impl_->player.Play(first, last, skipComments);
}

}  // namespace port::gdi
