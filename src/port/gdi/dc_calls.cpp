/*
 * Carries out the calls of a device context: it checks the arguments, keeps the drawing state and
 * passes the work to a DeviceSink, which does the drawing or recording. Setters store a value in
 * the state and, SetGraphicsMode apart, tell the sink as well. Drawing calls send their logical
 * coordinates together with the state and a bounding box in device pixels, worked out through
 * LogicalToDevice. Text calls first get a font instance scaled to the current mapping, so their
 * measures change with the mapping mode, the extents and the world transform. Failures leave a
 * code and text in error_. Pages follow the order StartDoc, StartPage, EndPage, EndDoc, which the
 * inDoc and inPage flags enforce.
 */
#include <algorithm>
#include <cctype>
#include <cmath>
#include <mutex>
#include <unordered_map>
#include <utility>

#include "port/gdi/dc_state.h"
#include "port/gdi/emf_format.h"
#include "port/gdi/raster_rules.h"
#include "port/iconv.h"

namespace port::gdi {

namespace {

// Adds nothing but a public constructor, through which MakeDeviceContext builds a context around
// the sink it is given.
class SinkDeviceContext : public DeviceContext {
 public:
  SinkDeviceContext(std::unique_ptr<DeviceSink> sink, const DevMode& dm) : DeviceContext(std::move(sink), dm) {}
};

// The sizes are compared first because std::equal reads as many bytes of b as a has. The casts to
// unsigned char are needed since std::tolower is undefined for negative values, which a plain char
// above 0x7F can be.
bool SameNameNoCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

// Whether a rectangle's width and height, and a corner plus a size, are 32-bit numbers:
// metafiles can name corners at both ends of the range.
bool SidesFit(const Rect& r) {
  // The subtraction is done in 64 bits, as in 32 it could overflow before it was tested: left
  // -2147483648 and right 2147483647 give a width of 4294967295, which is refused.
  return std::in_range<int32_t>(static_cast<int64_t>(r.right) - r.left) &&
         std::in_range<int32_t>(static_cast<int64_t>(r.bottom) - r.top);
}
bool SumFits(int32_t a, int32_t b) { return std::in_range<int32_t>(static_cast<int64_t>(a) + b); }

// Rounds to the nearest integer, halves away from zero, and clamps to plus or minus 2147483647.
// The tests are written negated so that NaN fails the first one and gives the lower limit, instead
// of reaching a cast that has no defined result.
int32_t RoundToInt(double v) {
  if (!(v > -2147483647.0)) return -2147483647;
  if (!(v < 2147483647.0)) return 2147483647;
  return static_cast<int32_t>(std::lround(v));
}

// Device pixels a unit of the fixed metric and English modes: (pixels per inch) / (units
// per inch); y runs up in all of them.
double FixedModeUnitsPerInch(int mode) {
  switch (mode) {
    case kMapLoMetric: return 254.0;
    case kMapHiMetric: return 2540.0;
    case kMapLoEnglish: return 100.0;
    case kMapHiEnglish: return 1000.0;
    case kMapTwips: return 1440.0;
    default: return 0;
  }
}

// The smallest whole-pixel box around the transformed points. The low sides round down and the
// high sides up, so that a partly touched pixel is inside: points at x 10.2 and 20.1 give left 10
// and right 21.
Rect BoundsOf(const Affine& m, std::initializer_list<std::pair<double, double>> pts) {
  double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
  for (auto [x, y] : pts) {
    double ox, oy;
    m.Apply(x, y, ox, oy);
    x0 = std::min(x0, ox), y0 = std::min(y0, oy), x1 = std::max(x1, ox), y1 = std::max(y1, oy);
  }
  return {RoundToInt(std::floor(x0)), RoundToInt(std::floor(y0)), RoundToInt(std::ceil(x1)), RoundToInt(std::ceil(y1))};
}

// One 8-bit code page's characters, made once.
struct ByteTable {
  char16_t chars[256];
  bool doubleByte = false;
};
const ByteTable& ByteTableOf(int codePage) {
  // The lock covers the building of a table too, so two threads asking for the same page cannot
  // both fill it. The returned reference stays good after the lock is released, because entries
  // are neither replaced nor removed and each table has its own allocation.
  static std::mutex mutex;
  static std::unordered_map<int, std::unique_ptr<ByteTable>> tables;
  std::lock_guard<std::mutex> lock(mutex);
  std::unique_ptr<ByteTable>& t = tables[codePage];
  if (!t) {
    t = std::make_unique<ByteTable>();
    std::optional<Iconv> cv = Iconv::Open("UTF-16LE", IconvNameForCodePage(codePage));
    for (int b = 0; b < 256; ++b) {
      // Bytes below 0x80 stand for themselves on each page. Higher ones start as the replacement
      // character and keep it when the page has no converter or the byte alone is not a character,
      // as with a lead byte.
      t->chars[b] = b < 0x80 ? static_cast<char16_t>(b) : u'\uFFFD';
      if (IsLeadByte(codePage, static_cast<unsigned char>(b))) t->doubleByte = true;
      if (!cv || b < 0x80) continue;
      const char byte = static_cast<char>(b);
      std::optional<std::string> u = cv->Convert(std::string_view(&byte, 1));
      // Only a result of one UTF-16 unit fits the table. The units are little-endian: byte 0x80 of
      // page 1252 converts to AC 20, which is put together as 0x20AC, the euro sign.
      if (u && u->size() == 2)
        t->chars[b] = static_cast<char16_t>(static_cast<unsigned char>((*u)[0]) | static_cast<unsigned char>((*u)[1]) << 8);
    }
  }
  return *t;
}

}  // namespace

Affine Affine::Then(const Affine& n) const {
  // Composes the two so that this transform acts first and n second, which is why this one's
  // offset is run through n's matrix. Scaling by 2 and then moving by 10 gives an offset of 10; in
  // the other order it would be 20.
  return {a * n.a + b * n.c, a * n.b + b * n.d, c * n.a + d * n.c, c * n.b + d * n.d, e * n.a + f * n.c + n.e,
          e * n.b + f * n.d + n.f};
}

// Turns 8-bit text into UTF-16, with page 0 standing for 1252. A single-byte page gives exactly
// one unit per byte. On a double-byte page a lead byte and its follower give one unit, so the
// result can be shorter than the input; ExtTextOutA relies on this difference to know that
// advances must be merged.
std::u16string DecodeText(std::string_view bytes, int codePage) {
  const ByteTable& t = ByteTableOf(codePage == 0 ? 1252 : codePage);
  if (!t.doubleByte) {
    std::u16string out(bytes.size(), u'\0');
    for (std::size_t i = 0; i < bytes.size(); ++i) out[i] = t.chars[static_cast<unsigned char>(bytes[i])];
    return out;
  }
  std::u16string out;
  std::optional<Iconv> cv = Iconv::Open("UTF-16LE", IconvNameForCodePage(codePage));
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const auto b = static_cast<unsigned char>(bytes[i]);
    // A lead byte at the very end of the text has no partner and is looked up alone below, so the
    // pair is never read past the end.
    if (IsLeadByte(codePage, b) && i + 1 < bytes.size() && cv) {
      std::optional<std::string> u = cv->Convert(bytes.substr(i, 2));
      // The second byte is consumed even when the pair does not convert. One bad pair thus gives
      // one replacement character, and its trail byte is not shown as a character of its own.
      ++i;
      if (u && u->size() == 2) {
        out.push_back(static_cast<char16_t>(static_cast<unsigned char>((*u)[0]) | static_cast<unsigned char>((*u)[1]) << 8));
        continue;
      }
      out.push_back(u'\uFFFD');
      continue;
    }
    out.push_back(t.chars[b]);
  }
  return out;
}

std::string EncodeText(std::string_view utf8, int codePage) {
  const int cp = codePage == 0 ? 1252 : codePage;
  const ByteTable& t = ByteTableOf(cp);
  const std::u16string wide = Utf8ToUtf16(utf8);
  std::string out;
  out.reserve(wide.size());
  std::optional<Iconv> cv = t.doubleByte ? Iconv::Open(IconvNameForCodePage(cp), "UTF-16LE") : std::nullopt;
  // Works unit by unit, so a character outside the basic plane arrives as two surrogates; on a
  // single-byte page these become two question marks.
  for (char16_t c : wide) {
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
      continue;
    }
    // The reverse lookup searches the upper half of the table, and the position found is the byte
    // itself. Single bytes are tried before pairs, so on a double-byte page the converter is asked
    // just for what the table lacks.
    const char16_t* hit = std::find(t.chars + 0x80, t.chars + 256, c);
    if (hit != t.chars + 256) {
      out.push_back(static_cast<char>(hit - t.chars));
      continue;
    }
    if (t.doubleByte) {
      const char pair[2] = {static_cast<char>(c & 0xFF), static_cast<char>(c >> 8)};
      std::optional<std::string> b = cv ? cv->Convert(std::string_view(pair, 2)) : std::nullopt;
      // A converted result counts only if it is two bytes long and opens with a lead byte of the
      // page; otherwise DecodeText could not read it back as one pair.
      if (b && b->size() == 2 && IsLeadByte(cp, static_cast<unsigned char>((*b)[0]))) {
        out += *b;
        continue;
      }
    }
    out.push_back('?');
  }
  return out;
}

// --- internals -----------------------------------------------------------------------

Affine PageMapping(int mode, Size windowExt, Size viewportExt, Point windowOrg, Point viewportOrg, double dpiX,
                   double dpiY) {
  double sx = 1, sy = 1;
  if (mode == kMapAnisotropic || mode == kMapIsotropic) {
    // The window extents are divisors here, which is why SetWindowExtEx refuses 0.
    sx = static_cast<double>(viewportExt.cx) / windowExt.cx;
    sy = static_cast<double>(viewportExt.cy) / windowExt.cy;
    if (mode == kMapIsotropic) {
      // The isotropic mode uses the smaller scale on both axes, so the picture fits the viewport,
      // while each axis keeps its own direction. A window of 100 x 100 on a viewport of 200 x -300
      // gives scales 2 and -3, which become 2 and -2.
      const double m = std::min(std::abs(sx), std::abs(sy));
      sx = sx < 0 ? -m : m;
      sy = sy < 0 ? -m : m;
    }
  } else if (const double upi = FixedModeUnitsPerInch(mode); upi > 0) {
    // At 600 pixels per inch the kMapLoMetric mode gives 600 / 254, about 2.36 pixels a unit. The
    // y scale is negative because logical y runs up and device y runs down.
    sx = dpiX / upi;
    sy = -dpiY / upi;
  }
  // The offset makes the window origin land on the viewport origin. With scale 2, window origin
  // 100 and viewport origin 30 it is 30 - 200 = -170, so logical 100 maps to 200 - 170 = 30.
  return {sx, 0, 0, sy, viewportOrg.x - windowOrg.x * sx, viewportOrg.y - windowOrg.y * sy};
}

Affine DeviceContext::Internals::PageToDevice() const {
  const DcState& s = state;
  return PageMapping(s.mapMode, s.windowExt, s.viewportExt, s.windowOrg, s.viewportOrg, dpiX(), dpiY());
}

Affine DeviceContext::Internals::LogicalToDevice() const {
  const Affine map = PageToDevice();
  if (state.graphicsMode != kGraphicsAdvanced) return map;
  // The world transform acts first and the page mapping second: its input and output are both
  // logical units. Outside the advanced mode it stays in the state but has no effect.
  return Affine::Of(state.world).Then(map);
}

// Logical units to device pixels along each axis; in the advanced mode the world
// transform scales fonts and pens too.
double DeviceContext::Internals::ScaleX() const {
  if (state.graphicsMode != kGraphicsAdvanced) return std::abs(PageToDevice().a);
  // The length of the transformed unit vector, not just m.a: under a quarter turn m.a is 0, and
  // the text calls, which divide by this scale, would divide by 0.
  const Affine m = LogicalToDevice();
  return std::hypot(m.a, m.b);
}
double DeviceContext::Internals::ScaleY() const {
  if (state.graphicsMode != kGraphicsAdvanced) return std::abs(PageToDevice().d);
  const Affine m = LogicalToDevice();
  return std::hypot(m.c, m.d);
}

// Finds or makes the instance of the selected font at the current scale. Callers hold a shared
// pointer, so an instance in use survives the emptying of the cache. On failure the result is null
// with error set, and nothing is cached, so the next call tries again.
std::shared_ptr<FontInstance> DeviceContext::Internals::Font(GdiError& error) const {
  const std::shared_ptr<const GdiObjectEntry> e = Object(state.font);
  if (e == nullptr || e->kind != GdiObjectEntry::kFont) {
    error = {kErrInvalidArgument, "no font selected"};
    return nullptr;
  }
  const double sx = ScaleX(), sy = ScaleY();
  // The key is the font handle and both scales, so a change of mapping picks another instance
  // without emptying the cache. The resolution passed to Instance is not part of the key; ResetDC
  // therefore clears the cache.
  const auto key = std::make_tuple(state.font, sx, sy);
  if (auto it = fontCache.find(key); it != fontCache.end()) return it->second;
  FontCatalog* catalog = FontCatalog::Get(error);
  if (catalog == nullptr) return nullptr;
  // A font entry that already names a face skips the matching. Otherwise, if nothing matches, a
  // second search drops the face name and character set but keeps the other wishes, such as weight
  // and slant.
  int face = e->face >= 0 ? e->face : catalog->Match(e->font);
  if (face < 0) {
    LogFont any = e->font;
    any.faceName.clear();
    any.charSet = kDefaultCharset;
    face = catalog->Match(any);
  }
  if (face < 0) {
    error = {kErrNoFont, "no font for " + e->font.faceName};
    return nullptr;
  }
  // The instance is made from the font as it was asked for, not from the relaxed copy, so
  // GetTextFace can still compare against the requested name. The logical height and width are
  // turned into device pixels here.
  auto inst = catalog->Instance(face, e->font, e->font.height * sy, e->font.width * sx, dpiY(), error);
  if (inst) fontCache[key] = inst;
  return inst;
}

std::unique_ptr<DeviceContext> MakeDeviceContext(std::unique_ptr<DeviceSink> sink, const DevMode& dm) {
  return std::make_unique<SinkDeviceContext>(std::move(sink), dm);
}

// The sink still belongs to the context, so the reference is good only while dc lives.
DeviceSink& SinkOf(const DeviceContext& dc) { return *dc.in_->sink; }

ReferenceCaps CapsOf(const DeviceContext& dc) {
  ReferenceCaps r;
  // The loop index serves both as the DeviceCap value and as the place in values, so the
  // capabilities read here must keep the numbers 0 to 11.
  for (int i = 0; i < 12; ++i) r.values[i] = dc.GetDeviceCaps(static_cast<DeviceCap>(i));
  return r;
}

// --- the calls -----------------------------------------------------------------------

DeviceContext::DeviceContext(std::unique_ptr<DeviceSink> sink, const DevMode& dm)
    : in_(std::make_unique<Internals>()) {
  in_->sink = std::move(sink);
  in_->devMode = dm;
  in_->sink->SetDevMode(dm);
}



// Records the error and returns false, so a bool call can return it directly. Calls with another
// result write it before a comma, as in "return Fail(...), 0": the error is recorded and the value
// after the comma is returned.
bool DeviceContext::Fail(int code, std::string text) {
  error_ = {code, std::move(text)};
  return false;
}

int DeviceContext::GetDeviceCaps(DeviceCap cap) const { return in_->sink->Caps(cap); }

int DeviceContext::SetMapMode(int mode) {
  if (mode < kMapText || mode > kMapAnisotropic) return Fail(kErrInvalidArgument, "mapping mode"), 0;
  const int old = in_->state.mapMode;
  in_->state.mapMode = mode;
  in_->sink->SetMapMode(mode);
  return old;
}
int DeviceContext::GetMapMode() const { return in_->state.mapMode; }

bool DeviceContext::SetWindowExtEx(int32_t cx, int32_t cy, Size* previous) {
  // The old extent is handed out before the checks, so previous is filled even when the call
  // fails.
  if (previous != nullptr) *previous = in_->state.windowExt;
  if (cx == 0 || cy == 0) return Fail(kErrInvalidArgument, "window extent of 0");
  // Extents count only in the scaled modes, as on the real thing; a recording keeps them
  // for the context it is played on.
  in_->sink->SetWindowExt({cx, cy});
  if (in_->state.mapMode != kMapAnisotropic && in_->state.mapMode != kMapIsotropic) return true;
  in_->state.windowExt = {cx, cy};
  return true;
}
bool DeviceContext::SetViewportExtEx(int32_t cx, int32_t cy, Size* previous) {
  if (previous != nullptr) *previous = in_->state.viewportExt;
  // A viewport extent of 0 would make the scale 0, and the text calls divide by that scale.
  if (cx == 0 || cy == 0) return Fail(kErrInvalidArgument, "viewport extent of 0");
  // Extents count only in the scaled modes, as on the real thing; a recording keeps them
  // for the context it is played on.
  in_->sink->SetViewportExt({cx, cy});
  if (in_->state.mapMode != kMapAnisotropic && in_->state.mapMode != kMapIsotropic) return true;
  in_->state.viewportExt = {cx, cy};
  return true;
}
bool DeviceContext::SetWindowOrgEx(int32_t x, int32_t y, Point* previous) {
  if (previous != nullptr) *previous = in_->state.windowOrg;
  in_->state.windowOrg = {x, y};
  in_->sink->SetWindowOrg({x, y});
  return true;
}
bool DeviceContext::SetViewportOrgEx(int32_t x, int32_t y, Point* previous) {
  if (previous != nullptr) *previous = in_->state.viewportOrg;
  in_->state.viewportOrg = {x, y};
  in_->sink->SetViewportOrg({x, y});
  return true;
}
bool DeviceContext::OffsetViewportOrgEx(int32_t dx, int32_t dy, Point* previous) {
  const Point p = in_->state.viewportOrg;
  // Both sums are tested before either is formed, so the origin moves on both axes or not at all,
  // and the signed additions below cannot overflow.
  if (!SumFits(p.x, dx) || !SumFits(p.y, dy)) return Fail(kErrInvalidArgument, "viewport origin out of range");
  return SetViewportOrgEx(p.x + dx, p.y + dy, previous);
}
Size DeviceContext::GetWindowExt() const { return in_->state.windowExt; }
Size DeviceContext::GetViewportExt() const { return in_->state.viewportExt; }
Point DeviceContext::GetWindowOrg() const { return in_->state.windowOrg; }
Point DeviceContext::GetViewportOrg() const { return in_->state.viewportOrg; }

Point DeviceContext::LogicalToDevice(Point p) const {
  double x, y;
  in_->LogicalToDevice().Apply(p.x, p.y, x, y);
  return {RoundToInt(x), RoundToInt(y)};
}

int DeviceContext::SaveDC() {
  // A saved state holds its objects: one deleted meanwhile lives until the state is gone.
  HandleTable& t = HandleTable::Get();
  // These holds cover the three object handles of the state copied on the next line. The number
  // returned is the new depth of the stack, which is what RestoreDC takes as a positive argument.
  for (GdiObject h : {in_->state.font, in_->state.brush, in_->state.pen}) t.Hold(h);
  in_->saved.push_back(in_->state);
  in_->sink->SaveDC();
  return static_cast<int>(in_->saved.size());
}

bool DeviceContext::RestoreDC(int saved) {
  const int n = static_cast<int>(in_->saved.size());
  // A positive number names a saved state counted from 1, a negative one counts back from the
  // newest. With three saved, -1 gives target 3 and 1 gives target 1; 0 stays 0 and is refused
  // below.
  const int target = saved < 0 ? n + saved + 1 : saved;  // the state number to go back to
  if (target < 1 || target > n) return Fail(kErrInvalidArgument, "no such saved state");
  // The state must be adopted before it is dropped, as the argument refers to an element of the
  // stack. The state gone back to and those saved after it are then removed, so each can be
  // restored once.
  in_->Adopt(in_->saved[static_cast<std::size_t>(target - 1)]);
  in_->DropSavedFrom(static_cast<std::size_t>(target - 1));
  // The sink gets the step in relative form: with three saved, target 3 becomes -1 and target 1
  // becomes -3.
  in_->sink->RestoreDC(target - n - 1);
  return true;
}

int DeviceContext::SetGraphicsMode(int mode) {
  if (mode != kGraphicsCompatible && mode != kGraphicsAdvanced) return Fail(kErrInvalidArgument, "graphics mode"), 0;
  const int old = in_->state.graphicsMode;
  in_->state.graphicsMode = mode;
  return old;
}

bool DeviceContext::SetWorldTransform(const XForm& xf) {
  if (in_->state.graphicsMode != kGraphicsAdvanced) return Fail(kErrBadState, "world transform outside advanced mode");
  // A determinant of 0 would flatten the drawing to a line or a point, and can leave an axis with
  // a scale of 0 for the text calls to divide by.
  if (xf.m11 * xf.m22 - xf.m12 * xf.m21 == 0) return Fail(kErrInvalidArgument, "singular world transform");
  in_->state.world = xf;
  in_->sink->SetWorldTransform(xf);
  return true;
}

bool DeviceContext::ModifyWorldTransform(const XForm& xf, int mode) {
  if (in_->state.graphicsMode != kGraphicsAdvanced) return Fail(kErrBadState, "world transform outside advanced mode");
  Affine r;
  // Left multiplication applies xf before the present transform, right multiplication after it.
  // For kWorldIdentity r keeps its default value and xf is not used.
  if (mode == kWorldLeftMultiply) r = Affine::Of(xf).Then(Affine::Of(in_->state.world));
  else if (mode == kWorldRightMultiply) r = Affine::Of(in_->state.world).Then(Affine::Of(xf));
  else if (mode != kWorldIdentity) return Fail(kErrInvalidArgument, "world transform mode");
  const XForm n{static_cast<float>(r.a), static_cast<float>(r.b), static_cast<float>(r.c),
                static_cast<float>(r.d), static_cast<float>(r.e), static_cast<float>(r.f)};
  // The test is made on the narrowed floats, since those are what the state keeps: a very small
  // scale can be nonzero as a double and 0 as a float.
  if (n.m11 * n.m22 - n.m12 * n.m21 == 0) return Fail(kErrInvalidArgument, "singular world transform");
  in_->state.world = n;
  // The sink receives the factor and the mode, not the product, so it has to combine them with its
  // own transform.
  in_->sink->ModifyWorldTransform(xf, mode);
  return true;
}
XForm DeviceContext::GetWorldTransform() const { return in_->state.world; }

ColorRef DeviceContext::SetTextColor(ColorRef c) {
  const ColorRef old = in_->state.textColor;
  // Only the low 24 bits, the three colour components, are kept, so the value a later call returns
  // may differ from the one passed in.
  in_->state.textColor = c & 0xFFFFFF;
  in_->sink->SetTextColor(c & 0xFFFFFF);
  return old;
}
ColorRef DeviceContext::SetBkColor(ColorRef c) {
  const ColorRef old = in_->state.bkColor;
  in_->state.bkColor = c & 0xFFFFFF;
  in_->sink->SetBkColor(c & 0xFFFFFF);
  return old;
}
int DeviceContext::SetBkMode(int mode) {
  if (mode != kBkTransparent && mode != kBkOpaque) return Fail(kErrInvalidArgument, "background mode"), 0;
  const int old = in_->state.bkMode;
  in_->state.bkMode = mode;
  in_->sink->SetBkMode(mode);
  return old;
}
uint32_t DeviceContext::SetTextAlign(uint32_t align) {
  const uint32_t old = in_->state.textAlign;
  in_->state.textAlign = align;
  in_->sink->SetTextAlign(align);
  return old;
}
uint32_t DeviceContext::GetTextAlign() const { return in_->state.textAlign; }
int DeviceContext::SetStretchBltMode(int mode) {
  if (mode < kStretchBlackOnWhite || mode > kStretchHalftone) return Fail(kErrInvalidArgument, "stretch mode"), 0;
  const int old = in_->state.stretchMode;
  in_->state.stretchMode = mode;
  in_->sink->SetStretchBltMode(mode);
  return old;
}
int DeviceContext::SetPolyFillMode(int mode) {
  if (mode != kFillAlternate && mode != kFillWinding) return Fail(kErrInvalidArgument, "fill mode"), 0;
  const int old = in_->state.polyFillMode;
  in_->state.polyFillMode = mode;
  in_->sink->SetPolyFillMode(mode);
  return old;
}

bool DeviceContext::MoveToEx(int32_t x, int32_t y, Point* previous) {
  if (previous != nullptr) *previous = in_->state.position;
  in_->state.position = {x, y};
  in_->sink->MoveTo({x, y});
  return true;
}
Point DeviceContext::GetCurrentPosition() const { return in_->state.position; }

bool DeviceContext::LineTo(int32_t x, int32_t y) {
  const Point from = in_->state.position;
  // The two ends are enough for the bounds, since an affine transform keeps a straight line
  // straight.
  const Rect b = BoundsOf(in_->LogicalToDevice(), {{from.x, from.y}, {x, y}});
  // The position moves before the sink is called, so it is at the new point even when the line
  // fails. The sink therefore gets the start separately in from.
  in_->state.position = {x, y};
  if (!in_->sink->LineTo({in_->state, *in_, b}, from, {x, y})) return Fail(kErrBadState, "line not drawn");
  return true;
}


bool DeviceContext::FillRect(const Rect& r, GdiObject brush) {
  const std::shared_ptr<const GdiObjectEntry> e = in_->Object(brush);
  // A handle to a font or pen is refused here as well as one that names nothing.
  if (e == nullptr || e->kind != GdiObjectEntry::kBrush) return Fail(kErrInvalidArgument, "no such brush");
  if (!SidesFit(r)) return Fail(kErrInvalidArgument, "rectangle out of range");
  const Rect b = BoundsOf(in_->LogicalToDevice(), {{r.left, r.top}, {r.right, r.bottom}, {r.left, r.bottom}, {r.right, r.top}});
  if (!in_->sink->FillRect({in_->state, *in_, b}, r, brush)) return Fail(kErrBadState, "rectangle not filled");
  return true;
}

namespace {
// All four corners are needed because a rotation can make each of them the outermost. Turned by 45
// degrees, a 10 x 10 square has two opposite corners on one vertical line, and those alone would
// give a box of almost no width.
Rect ShapeBounds(const Affine& m, const Rect& r) {
  return BoundsOf(m, {{r.left, r.top}, {r.right, r.bottom}, {r.left, r.bottom}, {r.right, r.top}});
}
}  // namespace

bool DeviceContext::Rectangle(int32_t left, int32_t top, int32_t right, int32_t bottom) {
  const Rect r{left, top, right, bottom};
  if (!SidesFit(r)) return Fail(kErrInvalidArgument, "rectangle out of range");
  // The three shapes share one sink call and differ in the number after the bounds: 0 is a
  // rectangle, 1 an ellipse, 2 a rounded rectangle. The last argument is the corner size, left
  // empty except by RoundRect. Fail runs only when the sink returns false.
  return in_->sink->Shape({in_->state, *in_, ShapeBounds(in_->LogicalToDevice(), r)}, 0, r, {}) ||
         Fail(kErrBadState, "rectangle not drawn");
}
bool DeviceContext::Ellipse(int32_t left, int32_t top, int32_t right, int32_t bottom) {
  const Rect r{left, top, right, bottom};
  if (!SidesFit(r)) return Fail(kErrInvalidArgument, "rectangle out of range");
  return in_->sink->Shape({in_->state, *in_, ShapeBounds(in_->LogicalToDevice(), r)}, 1, r, {}) ||
         Fail(kErrBadState, "ellipse not drawn");
}
bool DeviceContext::RoundRect(int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t w, int32_t h) {
  const Rect r{left, top, right, bottom};
  if (!SidesFit(r)) return Fail(kErrInvalidArgument, "rectangle out of range");
  return in_->sink->Shape({in_->state, *in_, ShapeBounds(in_->LogicalToDevice(), r)}, 2, r, {w, h}) ||
         Fail(kErrBadState, "rectangle not drawn");
}

namespace {
Rect PointsBounds(const Affine& m, std::span<const Point> points) {
  // The box starts inside out, so the first point sets all four sides. Its limits are those
  // RoundToInt clamps to, so no converted point lies beyond them.
  Rect b{2147483647, 2147483647, -2147483647, -2147483647};
  for (const Point& p : points) {
    const Rect one = BoundsOf(m, {{p.x, p.y}});
    b = {std::min(b.left, one.left), std::min(b.top, one.top), std::max(b.right, one.right), std::max(b.bottom, one.bottom)};
  }
  return b;
}
}  // namespace

bool DeviceContext::Polygon(std::span<const Point> points) {
  if (points.size() < 2) return Fail(kErrInvalidArgument, "polygon of fewer than 2 points");
  const int32_t count = static_cast<int32_t>(points.size());
  // A single polygon is passed as a list of one count. The span points at a local variable, so the
  // sink may use it only during this call.
  return in_->sink->Poly({in_->state, *in_, PointsBounds(in_->LogicalToDevice(), points)}, points, {&count, 1}, true) ||
         Fail(kErrBadState, "polygon not drawn");
}
bool DeviceContext::Polyline(std::span<const Point> points) {
  if (points.size() < 2) return Fail(kErrInvalidArgument, "polyline of fewer than 2 points");
  const int32_t count = static_cast<int32_t>(points.size());
  return in_->sink->Poly({in_->state, *in_, PointsBounds(in_->LogicalToDevice(), points)}, points, {&count, 1}, false) ||
         Fail(kErrBadState, "polyline not drawn");
}
bool DeviceContext::PolyPolygon(std::span<const Point> points, std::span<const int32_t> counts) {
  std::size_t total = 0;
  for (int32_t c : counts) {
    // Testing each count before it is converted also keeps out negative ones, which would turn
    // into huge sizes. The sum must then match the points exactly: counts 3 and 4 need 7 points,
    // so the sink can walk the list without running past its end.
    if (c < 2) return Fail(kErrInvalidArgument, "polygon of fewer than 2 points");
    total += static_cast<std::size_t>(c);
  }
  if (counts.empty() || total != points.size()) return Fail(kErrInvalidArgument, "polygon counts");
  return in_->sink->Poly({in_->state, *in_, PointsBounds(in_->LogicalToDevice(), points)}, points, counts, true) ||
         Fail(kErrBadState, "polygon not drawn");
}

namespace {
// 8-bit text in the code page of the font's character set; a symbol font's bytes reach
// its private-use characters when it has them.
std::u16string FontText(const FontInstance& font, std::string_view text) {
  // Decoding comes first, and the symbol step then replaces characters one for one, leaving the
  // length as it was. In a symbol font, 0x41 becomes 0xF041 if there is a glyph there, and
  // otherwise stays as decoded.
  std::u16string wide = DecodeText(text, CodePageOfCharset(font.metrics().charSet));
  if (font.metrics().charSet == kSymbolCharset)
    for (char16_t& c : wide)
      if (c < 0x100 && font.GlyphIndex(0xF000 + c) != 0) c = static_cast<char16_t>(0xF000 + c);
  return wide;
}
}  // namespace

bool DeviceContext::TextOutA(int32_t x, int32_t y, std::string_view text) {
  std::shared_ptr<FontInstance> font = in_->Font(error_);
  if (!font) return false;
  return TextOutW(x, y, FontText(*font, text));
}

bool DeviceContext::ExtTextOutA(int32_t x, int32_t y, uint32_t options, const Rect* rect, std::string_view text,
                                const int32_t* dx) {
  std::shared_ptr<FontInstance> font = in_->Font(error_);
  if (!font) return false;
  const std::u16string wide = FontText(*font, text);
  // Advances are a byte's; a double-byte character takes the sum of its two.
  std::vector<int32_t> advances;
  // The lengths differ only when pairs were joined; otherwise dx already fits the characters. When
  // given, dx must have an entry for each byte of text.
  if (dx != nullptr && wide.size() != text.size()) {
    const int cp = CodePageOfCharset(font->metrics().charSet);
    for (std::size_t i = 0; i < text.size(); ++i) {
      const bool lead = IsLeadByte(cp, static_cast<unsigned char>(text[i])) && i + 1 < text.size();
      // The same lead-byte test as in DecodeText keeps advances and characters in step. A pair
      // followed by a single byte with dx 6, 6, 7 gives the advances 12 and 7.
      advances.push_back(lead ? dx[i] + dx[i + 1] : dx[i]);
      if (lead) ++i;
    }
    // TextOutW reads one advance per character, so the list is brought to exactly that length.
    advances.resize(wide.size());
    dx = advances.data();
  }
  const bool clipped = rect != nullptr && (options & kEtoClipped) != 0;
  // The background goes first, as it would otherwise cover the text. It is filled before the clip
  // is narrowed, and its temporary brush is deleted whether or not the fill worked.
  if (rect != nullptr && (options & kEtoOpaque) != 0) {
    const GdiObject bk = CreateSolidBrush(in_->state.bkColor);
    const bool filled = bk != kNoObject && FillRect(*rect, bk);
    if (bk != kNoObject) DeleteObject(bk);
    if (!filled) return false;
  }
  if (!clipped) return TextOutW(x, y, wide, dx);
  // Saving and restoring the whole state is how the narrowed clip is undone. RestoreDC runs even
  // if the clip or the text failed, so the stack of saved states is balanced again.
  const int saved = SaveDC();
  const bool ok = IntersectClipRect(rect->left, rect->top, rect->right, rect->bottom) != kRegionError &&
                  TextOutW(x, y, wide, dx);
  // The position a TA_UPDATECP text moved to outlives the clip.
  const Point moved = in_->state.position;
  RestoreDC(saved);
  in_->state.position = moved;
  return ok;
}

bool DeviceContext::TextOutW(int32_t x, int32_t y, std::u16string_view text, const int32_t* dx) {
  std::shared_ptr<FontInstance> font = in_->Font(error_);
  if (!font) return false;
  const double sx = in_->ScaleX();
  std::vector<int32_t> advances(text.size());
  int64_t total = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // The font's advances are device pixels, so they are divided by the scale to get logical
    // units. Each is rounded on its own, as in GetTextExtentPointW, so drawn and measured lengths
    // agree: two advances of 11 pixels at scale 2 are 5.5 each, hence 6 + 6 = 12, not 11.
    advances[i] = dx != nullptr ? dx[i] : RoundToInt(font->Advance(text[i]) / sx);
    total += advances[i];
  }
  DcState& s = in_->state;
  const bool updateCp = (s.textAlign & kTaUpdateCp) != 0;
  // With kTaUpdateCp set, the text starts at the current position and the x and y passed in are
  // ignored.
  Point ref = updateCp ? s.position : Point{x, y};
  // The box the text covers, for the bounds: along the baseline, a cell high.
  const double angle = font->logFont().escapement / 10.0 * M_PI / 180.0;
  // Escapement is in tenths of a degree, and the sine is subtracted from y because y is taken to
  // run down. At 900 the cosine is about 0 and the sine 1, so text of length 50 ends 50 units
  // above its start.
  const double cosA = std::cos(angle), sinA = std::sin(angle);
  const double len = static_cast<double>(total);
  const double cell = font->metrics().height / in_->ScaleY();
  // The box reaches one cell to either side of the baseline, so it does not depend on whether the
  // text is aligned by its top, baseline or bottom.
  Rect b = BoundsOf(in_->LogicalToDevice(), {{ref.x - cell * sinA, ref.y - cell * cosA},
                                             {ref.x + cell * sinA, ref.y + cell * cosA},
                                             {ref.x + len * cosA - cell * sinA, ref.y - len * sinA - cell * cosA},
                                             {ref.x + len * cosA + cell * sinA, ref.y - len * sinA + cell * cosA}});
  // Empty text gets a box whose right and bottom lie before its left and top, which marks it as
  // covering nothing. The sink is still called.
  if (text.empty()) b = {0, 0, -1, -1};
  // The last argument tells the sink whether the advances came from the font or from the caller.
  if (!in_->sink->Text({s, *in_, b}, ref, text, advances, dx == nullptr)) return Fail(kErrBadState, "text not drawn");
  if (updateCp) {
    // The position moves along the baseline: past the text when it is left-aligned, to
    // its start when it is right-aligned; centred text leaves it.
    const uint32_t h = s.textAlign & kTaCenter;
    // The mask keeps the horizontal bits, and whole values are compared because the bits of
    // kTaRight are part of kTaCenter. For level text starting at x 100 with length 30, the new x
    // is 130 when left-aligned, 70 when right-aligned and 100 when centred.
    const double d = h == kTaLeft ? len : h == kTaRight ? -len : 0;
    s.position = {RoundToInt(ref.x + d * cosA), RoundToInt(ref.y - d * sinA)};
  }
  return true;
}

bool DeviceContext::GetCharWidth(uint32_t first, uint32_t last, int32_t* widths) {
  std::shared_ptr<FontInstance> font = in_->Font(error_);
  if (!font) return false;
  // The codes are single bytes, so 0xFF is the highest allowed. The caller's array must hold last
  // - first + 1 entries: 95 for the range 32 to 126.
  if (first > last || last > 0xFF) return Fail(kErrInvalidArgument, "character range");
  std::string bytes;
  for (uint32_t c = first; c <= last; ++c) bytes.push_back(static_cast<char>(c));
  const int cp = CodePageOfCharset(font->metrics().charSet);
  const ByteTable& t = ByteTableOf(cp == 0 ? 1252 : cp);
  const double sx = in_->ScaleX();
  for (uint32_t c = first; c <= last; ++c) {
    // Each code is a byte of the font's code page and is measured as the character it stands for;
    // on page 1252, code 0x80 gives the width of the euro sign.
    char16_t u = t.chars[c];
    if (font->metrics().charSet == kSymbolCharset && font->GlyphIndex(0xF000 + c) != 0) u = static_cast<char16_t>(0xF000 + c);
    widths[c - first] = RoundToInt(font->Advance(u) / sx);
  }
  return true;
}

bool DeviceContext::GetCharWidthW(uint32_t first, uint32_t last, int32_t* widths) {
  std::shared_ptr<FontInstance> font = in_->Font(error_);
  if (!font) return false;
  // Here the codes are UTF-16 units, taken without a code page, hence the higher limit. The widths
  // array again needs last - first + 1 entries.
  if (first > last || last > 0xFFFF) return Fail(kErrInvalidArgument, "character range");
  const double sx = in_->ScaleX();
  for (uint32_t c = first; c <= last; ++c) widths[c - first] = RoundToInt(font->Advance(c) / sx);
  return true;
}

bool DeviceContext::GetTextExtentPointW(std::u16string_view text, Size& size) {
  std::shared_ptr<FontInstance> font = in_->Font(error_);
  if (!font) return false;
  const double sx = in_->ScaleX();
  int64_t total = 0;
  for (char16_t c : text) total += RoundToInt(font->Advance(c) / sx);
  // The sum is kept in 64 bits and cut to the largest 32-bit value, so very long text reports that
  // limit rather than a wrapped, possibly negative width.
  size = {static_cast<int32_t>(std::min<int64_t>(total, 2147483647)), RoundToInt(font->metrics().height / in_->ScaleY())};
  return true;
}

bool DeviceContext::GetTextExtentPointA(std::string_view text, Size& size) {
  std::shared_ptr<FontInstance> font = in_->Font(error_);
  if (!font) return false;
  return GetTextExtentPointW(DecodeText(text, CodePageOfCharset(font->metrics().charSet)), size);
}

bool DeviceContext::GetTextMetrics(TextMetrics& tm) {
  std::shared_ptr<FontInstance> font = in_->Font(error_);
  if (!font) return false;
  // The metrics arrive in device pixels. The lengths are converted below, vertical ones by the y
  // scale and widths by the x scale, while the fields not listed there keep the font's values. A
  // height of 40 pixels at scale 2 is reported as 20.
  tm = font->metrics();
  const double sx = in_->ScaleX(), sy = in_->ScaleY();
  for (int32_t* v : {&tm.height, &tm.ascent, &tm.descent, &tm.internalLeading, &tm.externalLeading})
    *v = RoundToInt(*v / sy);
  for (int32_t* v : {&tm.aveCharWidth, &tm.maxCharWidth}) *v = RoundToInt(*v / sx);
  return true;
}

std::string DeviceContext::GetTextFace() const {
  // This call is const, so failures go to a local error and show to the caller only as an empty
  // name.
  GdiError e;
  std::shared_ptr<FontInstance> font = in_->Font(e);
  FontCatalog* catalog = FontCatalog::Get(e);
  if (!font || catalog == nullptr) return {};
  // The name the font was asked for when it is one of the face's names (Arial for the
  // face that our configuration also calls Arial), else the face's own.
  const auto& names = catalog->faces()[static_cast<std::size_t>(font->face())].families;
  // The match ignores case but returns the catalogue's spelling, so a font asked for as ARIAL can
  // be reported as Arial.
  for (const std::string& n : names)
    if (SameNameNoCase(n, font->logFont().faceName)) return n;
  return names.front();
}

std::vector<EnumeratedFont> DeviceContext::EnumFontFamilies(std::string_view family) {
  std::vector<EnumeratedFont> out;
  FontCatalog* catalog = FontCatalog::Get(error_);
  if (catalog == nullptr) return out;
  const auto& faces = catalog->faces();
  // Every name of a face is a family it belongs to: the free font's own and the Windows
  // names our configuration gives it.
  std::vector<std::string> seen;
  for (std::size_t i = 0; i < faces.size(); ++i) {
    const FontFaceInfo& f = faces[i];
    for (const std::string& name : f.families) {
      // Without a family, each name is listed once. With one, each face that bears the name is
      // listed, so regular and bold both appear, and the face is reported under that name even if
      // it has others.
      if (family.empty()) {
        // One font a family: the first, which the catalogue's order makes the regular one.
        if (std::find(seen.begin(), seen.end(), name) != seen.end()) continue;
        seen.push_back(name);
      } else if (!SameNameNoCase(name, family)) {
        continue;
      }
      // A scalable face is reported at the size whose em is its design grid in device
      // pixels, where its advances are whole pixels.
      GdiError e;
      LogFont lf;
      lf.faceName = name;
      lf.weight = f.weight;
      lf.italic = f.italic ? 1 : 0;
      lf.charSet = f.charsets.empty() ? static_cast<uint8_t>(kAnsiCharset) : f.charsets.front();
      lf.outPrecision = 3;  // stroke precision: an outline font
      lf.clipPrecision = 2;
      lf.quality = 1;
      lf.pitchAndFamily = static_cast<uint8_t>((f.fixedPitch ? kFixedPitch : kVariablePitch) | f.family);
      const int upem = catalog->UnitsPerEm(static_cast<int>(i), e);
      // The negative height asks for an em of that many pixels, not a cell height. A face that has
      // no design grid or cannot be opened is left out without stopping the list or touching
      // error_.
      auto inst = upem > 0 ? catalog->Instance(static_cast<int>(i), lf, -upem, 0, in_->dpiY(), e) : nullptr;
      if (!inst) continue;
      // The font reported carries the positive cell height of the instance in place of the
      // negative em size it was made with.
      lf.height = inst->metrics().height;
      EnumeratedFont ef;
      ef.logFont = lf;
      ef.metrics = inst->metrics();
      ef.fontType = kTrueTypeFontType;
      ef.style = f.style;
      ef.charsets = f.charsets;
      out.push_back(std::move(ef));
    }
  }
  return out;
}

int DeviceContext::StretchDIBits(int32_t xDest, int32_t yDest, int32_t wDest, int32_t hDest, int32_t xSrc, int32_t ySrc,
                                 int32_t wSrc, int32_t hSrc, const void* bits, const BitmapInfo& info, uint32_t rop) {
  // A negative height is allowed and means that the rows are stored from the top down; 0 is not.
  if (info.width <= 0 || info.height == 0 || info.compression != kBiRgb || info.planes != 1 ||
      (info.bitCount != 1 && info.bitCount != 4 && info.bitCount != 8 && info.bitCount != 16 && info.bitCount != 24 &&
       info.bitCount != 32))
    return Fail(kErrInvalidArgument, "bitmap header"), 0;
  if (bits == nullptr) return Fail(kErrInvalidArgument, "no bitmap bits"), 0;
  if (info.bitCount <= 8 && info.palette.empty()) return Fail(kErrInvalidArgument, "bitmap without colour table"), 0;
  // Widened before std::abs, because the most negative 32-bit height has no positive 32-bit
  // counterpart.
  const int64_t rows = std::abs(static_cast<int64_t>(info.height));
  const std::size_t size = static_cast<std::size_t>(DibRowBytes(info.width, info.bitCount)) * static_cast<std::size_t>(rows);
  // An empty rectangle on either side draws nothing and returns 0 without recording an error, so a
  // result of 0 alone does not prove a failure.
  if (wSrc == 0 || hSrc == 0 || wDest == 0 || hDest == 0) return 0;
  if (!SumFits(xDest, wDest) || !SumFits(yDest, hDest) || !SumFits(xSrc, wSrc) || !SumFits(ySrc, hSrc))
    return Fail(kErrInvalidArgument, "bitmap rectangle out of range"), 0;
  // Negative sizes are allowed, and then right lies before left or bottom before top. The sums
  // cannot overflow, as they were tested just above.
  const Rect dest{xDest, yDest, xDest + wDest, yDest + hDest};
  const Rect src{xSrc, ySrc, xSrc + wSrc, ySrc + hSrc};
  if (rop == kRopMaskBrush && info.bitCount == 1) {
    // The brush where the picture is black: a mask of the source rectangle's pixels.
    if (wSrc < 0 || hSrc < 0 || xSrc < 0 || ySrc < 0 || xSrc + wSrc > info.width || ySrc + hSrc > rows)
      return Fail(kErrInvalidArgument, "source rectangle outside the bitmap"), 0;
    const uint32_t rowBytes = DibRowBytes(info.width, 1);
    std::vector<uint8_t> mask(static_cast<std::size_t>(wSrc) * static_cast<std::size_t>(hSrc));
    const auto* b = static_cast<const uint8_t*>(bits);
    for (int32_t y = 0; y < hSrc; ++y) {
      // The source row counts from the top of the picture, while a positive height means the
      // bottom row is stored first. With 10 rows and ySrc 2, the first row read is 10 - 1 - 2 = 7.
      const int64_t stored = info.height > 0 ? rows - 1 - (ySrc + y) : ySrc + y;
      const uint8_t* row = b + static_cast<std::size_t>(stored) * rowBytes;
      for (int32_t x = 0; x < wSrc; ++x) {
        // Pixels are packed with the leftmost in the highest bit: pixel 10 is in byte 1, shifted
        // right by 7 - 2 = 5.
        const uint32_t index = (row[(xSrc + x) / 8] >> (7 - (xSrc + x) % 8)) & 1;
        // The colour decides, not the index, so a palette with black in second place works too. An
        // index beyond a short palette counts as black. In the mask, 0 marks black and 1 any other
        // colour.
        const uint32_t rgb = index < info.palette.size() ? info.palette[index] & 0xFFFFFF : 0;
        mask[static_cast<std::size_t>(y) * static_cast<std::size_t>(wSrc) + static_cast<std::size_t>(x)] = rgb == 0 ? 0 : 1;
      }
    }
    return MaskBrushBlt(xDest, yDest, wDest, hDest, mask, wSrc, hSrc) ? hSrc : 0;
  }
  const Rect b = ShapeBounds(in_->LogicalToDevice(), dest);
  if (!in_->sink->StretchDib({in_->state, *in_, b}, dest, src, static_cast<const uint8_t*>(bits), size, info, rop))
    return Fail(kErrBadState, "bitmap not drawn"), 0;
  return std::abs(hSrc);
}

bool DeviceContext::PatBlt(int32_t x, int32_t y, int32_t w, int32_t h, uint32_t rop) {
  // Width and height may be negative; it is enough that the far corner is a 32-bit number.
  if (!SumFits(x, w) || !SumFits(y, h)) return Fail(kErrInvalidArgument, "rectangle out of range");
  const Rect r{x, y, x + w, y + h};
  return in_->sink->PatBlt({in_->state, *in_, ShapeBounds(in_->LogicalToDevice(), r)}, r, rop) ||
         Fail(kErrBadState, "rectangle not filled");
}

bool DeviceContext::Arc(int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t xStart, int32_t yStart,
                        int32_t xEnd, int32_t yEnd) {
  const Rect r{left, top, right, bottom};
  if (!SidesFit(r)) return Fail(kErrInvalidArgument, "rectangle out of range");
  // The bounds are those of the whole rectangle, not just of the part between the two end points,
  // so they can be larger than the arc itself.
  return in_->sink->Arc({in_->state, *in_, ShapeBounds(in_->LogicalToDevice(), r)}, r, {xStart, yStart}, {xEnd, yEnd}) ||
         Fail(kErrBadState, "arc not drawn");
}

bool DeviceContext::MaskBrushBlt(int32_t x, int32_t y, int32_t w, int32_t h, const std::vector<uint8_t>& mask,
                                 int32_t maskWidth, int32_t maskHeight) {
  if (!SumFits(x, w) || !SumFits(y, h)) return Fail(kErrInvalidArgument, "rectangle out of range");
  // The mask holds one byte per pixel, row after row. A longer vector is accepted and a shorter
  // one refused, so maskWidth x maskHeight bytes can be read from it.
  if (maskWidth <= 0 || maskHeight <= 0 ||
      mask.size() < static_cast<std::size_t>(maskWidth) * static_cast<std::size_t>(maskHeight))
    return Fail(kErrInvalidArgument, "mask size");
  // An empty destination counts as success and does not reach the sink, but the mask has been
  // checked by then, so a wrong mask size is reported even so.
  if (w == 0 || h == 0) return true;
  const Rect r{x, y, x + w, y + h};
  return in_->sink->MaskBlt({in_->state, *in_, ShapeBounds(in_->LogicalToDevice(), r)}, r, mask, maskWidth, maskHeight) ||
         Fail(kErrBadState, "mask not drawn");
}

bool DeviceContext::SetBrushOrgEx(int32_t x, int32_t y, Point* previous) {
  if (previous != nullptr) *previous = in_->state.brushOrg;
  in_->state.brushOrg = {x, y};
  in_->sink->SetBrushOrg({x, y});
  return true;
}
Point DeviceContext::GetBrushOrg() const { return in_->state.brushOrg; }
ColorRef DeviceContext::GetTextColor() const { return in_->state.textColor; }
ColorRef DeviceContext::GetBkColor() const { return in_->state.bkColor; }
int DeviceContext::GetBkMode() const { return in_->state.bkMode; }
ColorRef DeviceContext::GetNearestColor(ColorRef c) const {
  c &= 0xFFFFFF;
  // Only a device with one bit per pixel has its colours reduced, to pure black or white. Others
  // get the colour back with its top byte cleared.
  if (GetDeviceCaps(DeviceCap::kBitsPixel) != 1) return c;
  return NearestMono(RgbOf(c)) != 0 ? MakeRgb(255, 255, 255) : MakeRgb(0, 0, 0);
}

bool DeviceContext::GdiComment(std::span<const uint8_t> data) {
  if (data.size() > 0x7FFF0000u) return Fail(kErrInvalidArgument, "comment too long");
  return in_->sink->Comment(data) || Fail(kErrBadState, "comment not written");
}

int DeviceContext::StartDoc(const DocInfo& doc) {
  if (in_->inDoc) return Fail(kErrBadState, "a document is open"), -1;
  const int r = in_->sink->StartDoc(doc, error_);
  // The flag is set only on a positive result, so after a failed start the caller can call
  // StartDoc again. The sink's result is passed on unchanged.
  if (r > 0) in_->inDoc = true;
  return r;
}

int DeviceContext::StartPage() {
  if (!in_->inDoc || in_->inPage) return Fail(kErrBadState, "page outside a document"), -1;
  // The sink gets the device mode as it stands now, so changes made with ResetDC between two pages
  // apply from this page on.
  const int r = in_->sink->StartPage(in_->devMode, error_);
  if (r > 0) in_->inPage = true;
  return r;
}

int DeviceContext::EndPage() {
  if (!in_->inPage) return Fail(kErrBadState, "no page started"), -1;
  // Cleared before the sink is asked, so a page that fails to end does not stay open and block the
  // next StartPage or a ResetDC.
  in_->inPage = false;
  return in_->sink->EndPage(error_);
}

int DeviceContext::EndDoc() {
  if (!in_->inDoc) return Fail(kErrBadState, "no document open"), -1;
  int r = 1;
  // A page still open is ended first. The document is closed even if that fails, and the page's
  // failure is then the one returned: -1 from the page and 1 from the document give -1.
  if (in_->inPage) r = EndPage();
  in_->inDoc = false;
  const int e = in_->sink->EndDoc(error_);
  return r > 0 ? e : r;
}

void DeviceContext::AbortDoc() {
  // With no document open this does nothing and records no error, so it can be called without
  // checking first.
  if (!in_->inDoc) return;
  in_->inDoc = in_->inPage = false;
  in_->sink->AbortDoc();
}

bool DeviceContext::ResetDC(const DevMode& dm) {
  // Allowed before and between pages, but not while one is being drawn, since its paper was
  // already fixed by StartPage.
  if (in_->inPage) return Fail(kErrBadState, "device reset inside a page");
  DevMode& m = in_->devMode;
  // Only fields flagged in dm.fields are taken over; the rest keep their present values. A copy
  // count of 0 or less is passed over without an error, unlike a wrong orientation or duplex
  // value.
  if ((dm.fields & kDmCopies) != 0 && dm.copies > 0) m.copies = dm.copies;
  if ((dm.fields & kDmOrientation) != 0) {
    if (dm.orientation != kPortrait && dm.orientation != kLandscape) return Fail(kErrInvalidArgument, "orientation");
    m.orientation = dm.orientation;
  }
  if ((dm.fields & kDmPaperSize) != 0) m.paperSize = dm.paperSize;
  if ((dm.fields & kDmPaperLength) != 0) m.paperLength = dm.paperLength;
  if ((dm.fields & kDmPaperWidth) != 0) m.paperWidth = dm.paperWidth;
  if ((dm.fields & kDmDefaultSource) != 0) m.defaultSource = dm.defaultSource;
  if ((dm.fields & kDmDuplex) != 0) {
    if (dm.duplex < kDuplexSimplex || dm.duplex > kDuplexHorizontal) return Fail(kErrInvalidArgument, "duplex");
    m.duplex = dm.duplex;
  }
  // The flags accumulate, so fields set by an earlier reset stay marked. The sink therefore gets
  // the merged mode, not just the latest changes.
  m.fields |= dm.fields;
  in_->sink->ResetDC(m);
  in_->fontCache.clear();
  return true;
}

const DevMode& DeviceContext::devMode() const { return in_->devMode; }

}  // namespace port::gdi
