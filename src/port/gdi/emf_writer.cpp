// The enhanced-metafile recorder: every call of a recording device context becomes one
// record (a filled rectangle three) of the public EMF format. All numbers little-endian;
// every record is Type (u32), Size (u32, bytes, a multiple of 4), then:
//
//   record                   type  after Type and Size
//   HEADER                      1  Bounds RECTL (device pixels, inclusive; 0 0 -1 -1 when
//                                  nothing is drawn), Frame RECTL (0.01 mm), Signature
//                                  " EMF", Version 0x10000, Bytes (file size), Records
//                                  (count, header and EOF included), Handles u16 (largest
//                                  object index + 1), Reserved u16, nDescription (UTF-16
//                                  units), offDescription, nPalEntries 0, Device SIZEL
//                                  (HORZRES, VERTRES of the reference), Millimeters SIZEL,
//                                  cbPixelFormat 0, offPixelFormat 0, bOpenGL 0,
//                                  Micrometers SIZEL; then the description, padded to 4
//   EOF                        14  nPalEntries 0, offPalEntries 16, SizeLast 20
//   SETWINDOWEXTEX ... ORGEX 9-12  cx/x, cy/y (i32)
//   SETMAPMODE, SETBKMODE,  17,18, one u32
//   SETPOLYFILLMODE,          19,
//   SETSTRETCHBLTMODE,        21,
//   SETTEXTALIGN,             22,
//   SETTEXTCOLOR, SETBKCOLOR 24,25 (colours 0x00BBGGRR)
//   MOVETOEX, LINETO        27,54  x, y
//   SETBRUSHORGEX              13  x, y (device pixels)
//   OFFSETCLIPRGN              26  x, y (logical)
//   EXCLUDECLIPRECT,           29,30  RECTL (logical)
//   INTERSECTCLIPRECT
//   EXTSELECTCLIPRGN           75  cbRgnData, iMode; then, when cbRgnData is not 0, the
//                                  region: dwSize 32, iType 1, nCount, nRgnSize, Bounds
//                                  RECTL, nCount RECTL (device pixels); cbRgnData 0 with
//                                  iMode 5 (copy) clips nothing again
//   SAVEDC                     33  -
//   RESTOREDC                  34  relative saved state (i32, below 0)
//   SETWORLDTRANSFORM          35  eM11 eM12 eM21 eM22 eDx eDy (f32)
//   MODIFYWORLDTRANSFORM       36  the same, then mode (u32)
//   SELECTOBJECT, DELETEOBJECT 37,40  object index (stock objects with bit 31)
//   CREATEPEN                  38  ihPen, style, width x, width y, colour
//   CREATEBRUSHINDIRECT        39  ihBrush, style, colour, hatch
//   ELLIPSE, RECTANGLE      42,43  RECTL box
//   ROUNDRECT                  44  RECTL box, corner SIZEL
//   ARC                        45  RECTL box, start POINTL, end POINTL
//   POLYGON, POLYLINE         3,4  Bounds RECTL, Count, Count POINTL
//   POLYPOLYGON                 8  Bounds RECTL, nPolys, nPoints, nPolys counts, points
//   GDICOMMENT                 70  DataSize, data padded to 4
//   BITBLT                     76  Bounds, xDest yDest cxDest cyDest, rop, xSrc ySrc,
//                                  XFORM (f32 x 6), BkColorSrc, UsageSrc, offBmiSrc
//                                  cbBmiSrc offBitsSrc cbBitsSrc (all 0: a pattern fill)
//   STRETCHDIBITS              81  Bounds, xDest yDest xSrc ySrc cxSrc cySrc, offBmiSrc
//                                  cbBmiSrc offBitsSrc cbBitsSrc, UsageSrc 0, rop, cxDest
//                                  cyDest; at offBmiSrc a 40-byte BITMAPINFOHEADER and the
//                                  colour table (B G R 0 each); at offBitsSrc the rows
//   EXTCREATEFONTINDIRECTW     82  ihFont, LOGFONTW (92 bytes: height width escapement
//                                  orientation weight i32; italic underline strike-out
//                                  charset outPrecision clipPrecision quality
//                                  pitchAndFamily u8; face 32 UTF-16 units, NUL-filled)
//   EXTTEXTOUTW                84  Bounds, iGraphicsMode, exScale eyScale (f32); then
//                                  Reference POINTL, Chars, offString, Options 0,
//                                  Rectangle RECTL (0 0 -1 -1), offDx; the UTF-16 string
//                                  at offString (76) padded to 4, then Chars advances (i32)
//                                  at offDx; offDx 0 when the player is to measure
//
// Object indexes are the lowest free from 1, as the players expect. Objects are the
// process's: one made elsewhere is recorded when the recording first selects or fills
// with it. A mask painted with the brush (raster operation 0xB8074A) is a STRETCHDIBITS
// of a 1-bit picture, black where the brush goes. The recorder writes
// to a temporary file beside its target (or into memory) and fills in the header's
// Bounds, Frame, Bytes, Records and Handles at the close.
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>

#include "port/atomic_file.h"
#include "port/gdi/dc_state.h"
#include "port/gdi/emf_format.h"
#include "port/gdi/metafile.h"

namespace port::gdi {

namespace {

class EmfWriterSink : public DeviceSink {
 public:
  EmfWriterSink(const ReferenceCaps& caps, std::optional<AtomicFile> file, std::u16string description,
                std::optional<Rect> frame = std::nullopt)
      : caps_(caps), file_(std::move(file)), description_(std::move(description)), frame_(frame),
        measureAtPlayback_(!file_) {
    if (description_.size() > 1024) description_.resize(1024);
    Put(HeaderRecord());
  }

  int Caps(DeviceCap cap) const override { return cap == DeviceCap::kTechnology ? kTechMetafile : caps_.Get(cap); }
  const GdiError* Failure() const override { return failed_ ? &error_ : nullptr; }

  void SetMapMode(int m) override { Put(RecordBuilder(kEmrSetMapMode).U32(static_cast<uint32_t>(m)).Finish()); }
  void SetWindowExt(Size s) override { Put(RecordBuilder(kEmrSetWindowExtEx).I32(s.cx).I32(s.cy).Finish()); }
  void SetViewportExt(Size s) override { Put(RecordBuilder(kEmrSetViewportExtEx).I32(s.cx).I32(s.cy).Finish()); }
  void SetWindowOrg(Point p) override { Put(RecordBuilder(kEmrSetWindowOrgEx).I32(p.x).I32(p.y).Finish()); }
  void SetViewportOrg(Point p) override { Put(RecordBuilder(kEmrSetViewportOrgEx).I32(p.x).I32(p.y).Finish()); }
  void SaveDC() override { Put(RecordBuilder(kEmrSaveDc).Finish()); }
  void RestoreDC(int relative) override { Put(RecordBuilder(kEmrRestoreDc).I32(relative).Finish()); }
  void SetWorldTransform(const XForm& x) override { Put(XFormRecord(kEmrSetWorldTransform, x).Finish()); }
  void ModifyWorldTransform(const XForm& x, int mode) override {
    Put(XFormRecord(kEmrModifyWorldTransform, x).U32(static_cast<uint32_t>(mode)).Finish());
  }
  void SetTextColor(ColorRef c) override { Put(RecordBuilder(kEmrSetTextColor).U32(c).Finish()); }
  void SetBkColor(ColorRef c) override { Put(RecordBuilder(kEmrSetBkColor).U32(c).Finish()); }
  void SetBkMode(int m) override { Put(RecordBuilder(kEmrSetBkMode).U32(static_cast<uint32_t>(m)).Finish()); }
  void SetTextAlign(uint32_t a) override { Put(RecordBuilder(kEmrSetTextAlign).U32(a).Finish()); }
  void SetStretchBltMode(int m) override { Put(RecordBuilder(kEmrSetStretchBltMode).U32(static_cast<uint32_t>(m)).Finish()); }
  void SetPolyFillMode(int m) override { Put(RecordBuilder(kEmrSetPolyFillMode).U32(static_cast<uint32_t>(m)).Finish()); }
  void MoveTo(Point p) override { Put(RecordBuilder(kEmrMoveToEx).I32(p.x).I32(p.y).Finish()); }
  void SetBrushOrg(Point p) override { Put(RecordBuilder(kEmrSetBrushOrgEx).I32(p.x).I32(p.y).Finish()); }
  void IntersectClipRect(const Rect& r) override { Put(RecordBuilder(kEmrIntersectClipRect).RectL(r).Finish()); }
  void ExcludeClipRect(const Rect& r) override { Put(RecordBuilder(kEmrExcludeClipRect).RectL(r).Finish()); }
  void OffsetClipRgn(Point p) override { Put(RecordBuilder(kEmrOffsetClipRgn).I32(p.x).I32(p.y).Finish()); }
  void SelectClipRects(std::span<const Rect> rects, int mode) override {
    RecordBuilder b(kEmrExtSelectClipRgn);
    const auto n = static_cast<uint32_t>(rects.size());
    b.U32(n == 0 ? 0 : 32 + 16 * n).U32(static_cast<uint32_t>(mode));
    if (n != 0) {
      Rect bound = rects[0];
      for (const Rect& r : rects)
        bound = {std::min(bound.left, r.left), std::min(bound.top, r.top), std::max(bound.right, r.right),
                 std::max(bound.bottom, r.bottom)};
      b.U32(32).U32(1).U32(n).U32(16 * n).RectL(bound);
      for (const Rect& r : rects) b.RectL(r);
    }
    Put(b.Finish());
  }

  void CreateObject(GdiObject h, const GdiObjectEntry& e) override {
    if (indexOf_.count(h) != 0) return;
    uint32_t index = 1;
    while (std::find(used_.begin(), used_.end(), index) != used_.end()) ++index;
    used_.push_back(index);
    indexOf_[h] = index;
    maxIndex_ = std::max(maxIndex_, index);
    if (e.kind == GdiObjectEntry::kFont) {
      RecordBuilder r(kEmrExtCreateFontIndirectW);
      r.U32(index).I32(e.font.height).I32(e.font.width).I32(e.font.escapement).I32(e.font.orientation).I32(e.font.weight);
      r.U8(e.font.italic).U8(e.font.underline).U8(e.font.strikeOut).U8(e.font.charSet);
      r.U8(e.font.outPrecision).U8(e.font.clipPrecision).U8(e.font.quality).U8(e.font.pitchAndFamily);
      std::u16string face = Utf8ToUtf16(e.font.faceName);
      face.resize(32, u'\0');
      face[31] = u'\0';
      for (char16_t c : face) r.U16(static_cast<uint16_t>(c));
      Put(r.Finish());
    } else if (e.kind == GdiObjectEntry::kBrush) {
      Put(RecordBuilder(kEmrCreateBrushIndirect).U32(index).U32(e.brush.style).U32(e.brush.color).U32(e.brush.hatch).Finish());
    } else {
      Put(RecordBuilder(kEmrCreatePen).U32(index).U32(e.pen.style).I32(e.pen.width).I32(0).U32(e.pen.color).Finish());
    }
  }
  void SelectObject(GdiObject h, const GdiObjectEntry& e) override {
    Meet(h, e);
    Put(RecordBuilder(kEmrSelectObject).U32(IndexOf(h)).Finish());
  }
  void DeleteObject(GdiObject h) override {
    if ((h & 0x80000000u) != 0 || indexOf_.count(h) == 0) return;
    const uint32_t index = IndexOf(h);
    Put(RecordBuilder(kEmrDeleteObject).U32(index).Finish());
    used_.erase(std::remove(used_.begin(), used_.end(), index), used_.end());
    indexOf_.erase(h);
  }

  bool LineTo(const Draw& d, Point, Point to) override {
    Grow(d.bounds);
    Put(RecordBuilder(kEmrLineTo).I32(to.x).I32(to.y).Finish());
    return !failed_;
  }
  bool FillRect(const Draw& d, const Rect& r, GdiObject brush) override {
    // A pattern fill with the brush selected for it alone.
    Grow(d.bounds);
    if (const std::shared_ptr<const GdiObjectEntry> e = d.dc.Object(brush)) Meet(brush, *e);
    Put(RecordBuilder(kEmrSelectObject).U32(IndexOf(brush)).Finish());
    Put(BitBltRecord(d.bounds, r, kRopPatCopy));
    Put(RecordBuilder(kEmrSelectObject).U32(IndexOf(d.state.brush)).Finish());
    return !failed_;
  }
  bool Shape(const Draw& d, int kind, const Rect& r, Size corner) override {
    Grow(d.bounds);
    RecordBuilder b(kind == 0 ? kEmrRectangle : kind == 1 ? kEmrEllipse : kEmrRoundRect);
    b.RectL(r);
    if (kind == 2) b.I32(corner.cx).I32(corner.cy);
    Put(b.Finish());
    return !failed_;
  }
  bool Poly(const Draw& d, std::span<const Point> points, std::span<const int32_t> counts, bool closed) override {
    Grow(d.bounds);
    if (closed && counts.size() > 1) {
      RecordBuilder b(kEmrPolyPolygon);
      b.RectL(d.bounds).U32(static_cast<uint32_t>(counts.size())).U32(static_cast<uint32_t>(points.size()));
      for (int32_t c : counts) b.U32(static_cast<uint32_t>(c));
      for (const Point& p : points) b.I32(p.x).I32(p.y);
      Put(b.Finish());
    } else {
      RecordBuilder b(closed ? kEmrPolygon : kEmrPolyline);
      b.RectL(d.bounds).U32(static_cast<uint32_t>(points.size()));
      for (const Point& p : points) b.I32(p.x).I32(p.y);
      Put(b.Finish());
    }
    return !failed_;
  }
  bool Text(const Draw& d, Point ref, std::u16string_view text, std::span<const int32_t> dx, bool measured) override {
    Grow(d.bounds);
    RecordBuilder b(kEmrExtTextOutW);
    const auto n = static_cast<uint32_t>(text.size());
    const uint32_t offString = 76;
    // A converted picture leaves measured advances to the device that plays it, whose
    // resolution measures them more finely than whole logical units can carry.
    const bool withDx = !(measured && measureAtPlayback_);
    const uint32_t offDx = withDx ? offString + (n * 2 + 3) / 4 * 4 : 0;
    b.RectL(d.bounds).U32(static_cast<uint32_t>(d.state.graphicsMode)).F32(0).F32(0);
    b.I32(ref.x).I32(ref.y).U32(n).U32(offString).U32(0).RectL({0, 0, -1, -1}).U32(offDx);
    for (char16_t c : text) b.U16(static_cast<uint16_t>(c));
    b.Pad4();
    if (withDx)
      for (int32_t a : dx) b.I32(a);
    Put(b.Finish());
    return !failed_;
  }
  bool StretchDib(const Draw& d, const Rect& dest, const Rect& src, const uint8_t* bits, std::size_t size,
                  const BitmapInfo& info, uint32_t rop) override {
    Grow(d.bounds);
    const auto cbBmi = static_cast<uint32_t>(40 + 4 * info.palette.size());
    const uint32_t offBmi = 80;
    const uint32_t offBits = offBmi + cbBmi;
    RecordBuilder b(kEmrStretchDiBits);
    b.RectL(d.bounds).I32(dest.left).I32(dest.top).I32(src.left).I32(src.top);
    b.I32(src.right - src.left).I32(src.bottom - src.top);
    b.U32(offBmi).U32(cbBmi).U32(offBits).U32(static_cast<uint32_t>(size)).U32(0).U32(rop);
    b.I32(dest.right - dest.left).I32(dest.bottom - dest.top);
    b.U32(40).I32(info.width).I32(info.height).U16(info.planes).U16(info.bitCount).U32(info.compression);
    b.U32(static_cast<uint32_t>(size)).I32(info.xPelsPerMeter).I32(info.yPelsPerMeter);
    b.U32(static_cast<uint32_t>(info.palette.size())).U32(info.clrImportant);
    for (uint32_t q : info.palette) b.U32(q & 0xFFFFFF);
    b.Bytes({bits, size});
    Put(b.Finish());
    return !failed_;
  }
  bool Arc(const Draw& d, const Rect& r, Point start, Point end) override {
    Grow(d.bounds);
    Put(RecordBuilder(kEmrArc).RectL(r).I32(start.x).I32(start.y).I32(end.x).I32(end.y).Finish());
    return !failed_;
  }
  bool MaskBlt(const Draw& d, const Rect& dest, const std::vector<uint8_t>& mask, int32_t width, int32_t height) override {
    BitmapInfo info;
    info.width = width;
    info.height = -height;
    info.bitCount = 1;
    info.palette = {0x000000, 0xFFFFFF};
    const uint32_t rowBytes = DibRowBytes(width, 1);
    std::vector<uint8_t> bits(static_cast<std::size_t>(rowBytes) * static_cast<std::size_t>(height));
    for (int32_t y = 0; y < height; ++y)
      for (int32_t x = 0; x < width; ++x)
        if (mask[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)] != 0)
          bits[static_cast<std::size_t>(y) * rowBytes + static_cast<std::size_t>(x / 8)] |= static_cast<uint8_t>(0x80 >> (x % 8));
    return StretchDib(d, dest, {0, 0, width, height}, bits.data(), bits.size(), info, kRopMaskBrush);
  }
  bool PatBlt(const Draw& d, const Rect& r, uint32_t rop) override {
    Grow(d.bounds);
    Put(BitBltRecord(d.bounds, r, rop));
    return !failed_;
  }
  bool Comment(std::span<const uint8_t> data) override {
    Put(RecordBuilder(kEmrGdiComment).U32(static_cast<uint32_t>(data.size())).Bytes(data).Finish());
    return !failed_;
  }

  // Ends the file: the EOF record, then the header again with its totals.
  bool Close(GdiError& error, std::vector<uint8_t>* memory) {
    if (closed_) {
      error = {kErrBadState, "the recording is closed"};
      return false;
    }
    Put(RecordBuilder(kEmrEof).U32(0).U32(16).U32(20).Finish());
    const std::vector<uint8_t> header = HeaderRecord();
    if (file_) {
      if (!failed_ && !file_->WriteAt(0, {reinterpret_cast<const char*>(header.data()), header.size()}))
        SetFailed(file_->error());
      if (!failed_ && !file_->Commit(true)) SetFailed(file_->error());
    } else if (memory != nullptr) {
      std::copy(header.begin(), header.end(), memory_.begin());
      *memory = std::move(memory_);
    }
    closed_ = true;
    if (failed_) error = error_;
    return !failed_;
  }

 private:
  static RecordBuilder XFormRecord(uint32_t type, const XForm& x) {
    RecordBuilder b(type);
    b.F32(x.m11).F32(x.m12).F32(x.m21).F32(x.m22).F32(x.dx).F32(x.dy);
    return b;
  }
  static std::vector<uint8_t> BitBltRecord(const Rect& bounds, const Rect& r, uint32_t rop) {
    RecordBuilder b(kEmrBitBlt);
    b.RectL(bounds).I32(r.left).I32(r.top).I32(r.right - r.left).I32(r.bottom - r.top).U32(rop).I32(0).I32(0);
    b.F32(1).F32(0).F32(0).F32(1).F32(0).F32(0).U32(0).U32(0).U32(0).U32(0).U32(0).U32(0);
    return b.Finish();
  }

  // An object met for the first time gets its index and its creation record.
  void Meet(GdiObject h, const GdiObjectEntry& e) {
    if ((h & 0x80000000u) == 0 && indexOf_.count(h) == 0) CreateObject(h, e);
  }
  uint32_t IndexOf(GdiObject h) const {
    if ((h & 0x80000000u) != 0) return h;
    auto it = indexOf_.find(h);
    return it == indexOf_.end() ? 0 : it->second;
  }

  void Grow(const Rect& r) {
    if (r.right < r.left || r.bottom < r.top) return;
    if (!drawn_) bounds_ = r;
    else bounds_ = {std::min(bounds_.left, r.left), std::min(bounds_.top, r.top), std::max(bounds_.right, r.right),
                    std::max(bounds_.bottom, r.bottom)};
    drawn_ = true;
  }

  std::vector<uint8_t> HeaderRecord() const {
    RecordBuilder b(kEmrHeader);
    const Rect bounds = drawn_ ? bounds_ : Rect{0, 0, -1, -1};
    const double mmx = 2540.0 / std::max(1, caps_.Get(DeviceCap::kLogPixelsX));
    const double mmy = 2540.0 / std::max(1, caps_.Get(DeviceCap::kLogPixelsY));
    // The frame the recording was given, else the drawing's bounds in hundredths of a
    // millimetre.
    const Rect frame = frame_     ? *frame_
                       : drawn_ ? Rect{static_cast<int32_t>(std::lround(bounds.left * mmx)),
                                       static_cast<int32_t>(std::lround(bounds.top * mmy)),
                                       static_cast<int32_t>(std::lround(bounds.right * mmx)),
                                       static_cast<int32_t>(std::lround(bounds.bottom * mmy))}
                                : Rect{0, 0, -1, -1};
    b.RectL(bounds).RectL(frame).U32(kEmfSignature).U32(0x10000);
    b.U32(static_cast<uint32_t>(bytes_ == 0 ? 0 : bytes_)).U32(records_);
    b.U16(static_cast<uint16_t>(maxIndex_ + 1)).U16(0);
    b.U32(static_cast<uint32_t>(description_.size())).U32(description_.empty() ? 0 : kEmfHeaderSize).U32(0);
    b.I32(caps_.Get(DeviceCap::kHorzRes)).I32(caps_.Get(DeviceCap::kVertRes));
    b.I32(caps_.Get(DeviceCap::kHorzSize)).I32(caps_.Get(DeviceCap::kVertSize));
    b.U32(0).U32(0).U32(0);
    b.I32(caps_.Get(DeviceCap::kHorzSize) * 1000).I32(caps_.Get(DeviceCap::kVertSize) * 1000);
    for (char16_t c : description_) b.U16(static_cast<uint16_t>(c));
    return b.Finish();
  }

  // Drawing on a closed recording writes nothing and fails from then on.
  void Put(const std::vector<uint8_t>& record) {
    if (closed_ && !failed_) {
      failed_ = true;
      error_ = {kErrBadState, "the recording is closed"};
    }
    if (failed_) return;
    if (bytes_ + record.size() > 0xFFFFFFF0u) return SetFailed(EFBIG);
    bytes_ += record.size();
    ++records_;
    if (file_) {
      if (!file_->Write({reinterpret_cast<const char*>(record.data()), record.size()})) SetFailed(file_->error());
    } else {
      memory_.insert(memory_.end(), record.begin(), record.end());
    }
  }
  void SetFailed(int e) {
    if (failed_) return;
    failed_ = true;
    error_ = {e != 0 ? e : EIO, std::string("cannot write the metafile: ") + std::strerror(e != 0 ? e : EIO)};
  }

  ReferenceCaps caps_;
  std::optional<AtomicFile> file_;
  std::vector<uint8_t> memory_;
  std::u16string description_;
  std::optional<Rect> frame_;
  uint64_t bytes_ = 0;
  uint32_t records_ = 0;
  std::vector<uint32_t> used_;
  std::map<GdiObject, uint32_t> indexOf_;
  uint32_t maxIndex_ = 0;
  Rect bounds_;
  bool drawn_ = false;
  bool failed_ = false;
  bool closed_ = false;
  GdiError error_;
  bool measureAtPlayback_ = false;
};

}  // namespace

std::unique_ptr<DeviceContext> CreateEnhMetaFile(const DeviceContext& reference, const std::string& path,
                                                 std::u16string_view description, GdiError& error) {
  std::optional<AtomicFile> file;
  if (std::optional<AtomicFile> f = AtomicFile::Open(path)) file.emplace(std::move(*f));
  if (!file) {
    error = {errno, "cannot write beside " + path + ": " + std::strerror(errno)};
    return nullptr;
  }
  return MakeDeviceContext(std::make_unique<EmfWriterSink>(CapsOf(reference), std::move(file), std::u16string(description)),
                           reference.devMode());
}

bool CloseEnhMetaFile(std::unique_ptr<DeviceContext> recorder, GdiError& error) {
  if (!recorder) return false;
  auto* sink = dynamic_cast<EmfWriterSink*>(&SinkOf(*recorder));
  if (sink == nullptr) {
    error = {kErrInvalidArgument, "not a metafile recorder"};
    return false;
  }
  return sink->Close(error, nullptr);
}

// A recorder into memory with capabilities of its own (the metafile converter's).
std::unique_ptr<DeviceContext> CreateMemoryRecorder(const ReferenceCaps& caps, std::optional<Rect> frame) {
  return MakeDeviceContext(std::make_unique<EmfWriterSink>(caps, std::nullopt, std::u16string(), frame), DevMode{});
}

bool CloseMemoryRecorder(DeviceContext& recorder, std::vector<uint8_t>& bytes, GdiError& error) {
  auto* sink = dynamic_cast<EmfWriterSink*>(&SinkOf(recorder));
  if (sink == nullptr) {
    error = {kErrInvalidArgument, "not a metafile recorder"};
    return false;
  }
  return sink->Close(error, &bytes);
}

std::u16string Utf8ToUtf16(std::string_view s) {
  std::u16string out;
  for (std::size_t i = 0; i < s.size();) {
    const auto c = static_cast<unsigned char>(s[i]);
    char32_t cp = 0xFFFD;
    std::size_t n = 1;
    if (c < 0x80) cp = c;
    else if ((c & 0xE0) == 0xC0) n = 2, cp = c & 0x1F;
    else if ((c & 0xF0) == 0xE0) n = 3, cp = c & 0x0F;
    else if ((c & 0xF8) == 0xF0) n = 4, cp = c & 0x07;
    if (n > 1) {
      if (i + n > s.size()) {
        cp = 0xFFFD, n = 1;
      } else {
        for (std::size_t k = 1; k < n; ++k) {
          const auto cc = static_cast<unsigned char>(s[i + k]);
          if ((cc & 0xC0) != 0x80) {
            cp = 0xFFFD, n = 1;
            break;
          }
          cp = cp << 6 | (cc & 0x3F);
        }
      }
    }
    i += n;
    if (cp >= 0x10000 && cp <= 0x10FFFF) {
      cp -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
      out.push_back(cp > 0xFFFF ? u'\uFFFD' : static_cast<char16_t>(cp));
    }
  }
  return out;
}

std::string Utf16ToUtf8(std::u16string_view s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    char32_t c = s[i];
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] < 0xE000)
      c = 0x10000 + ((c - 0xD800) << 10) + (s[++i] - 0xDC00);
    else if (c >= 0xD800 && c < 0xE000)
      c = 0xFFFD;
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
      out.push_back(static_cast<char>(0xC0 | c >> 6));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | c >> 12));
      out.push_back(static_cast<char>(0x80 | (c >> 6 & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | c >> 18));
      out.push_back(static_cast<char>(0x80 | (c >> 12 & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c >> 6 & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }
  return out;
}

}  // namespace port::gdi
