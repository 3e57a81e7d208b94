// qvGfxMsDriver: its contexts, the device's size and resolution, and attributes and
// fonts as cached pens, brushes and fonts.
#include "lib/graphics/msdriver.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>

#include "lib/core/qvexception.h"
#include "lib/graphics/env.h"
#include "lib/graphics/font.h"
#include "lib/graphics/gfx_ids.h"
#include "lib/platform/environment.h"
#include "port/gdi/gdi_types.h"
#include "port/gdi/text_bytes.h"

namespace {

// Turns line, fill and font attributes into GDI pens, brushes and fonts for a drawing context, and
// reads metrics from an attribute context that may be a separate one. Setting such an attribute
// passes it to the base driver, looks the result up in the cache, makes the object on a miss and
// selects it. The object displaced by the first selection is saved, and must be selected back
// before cached handles are deleted or the context goes. The Reconcile methods return new copies
// adjusted to what the device can show. The bitmap palette is one static value shared by every
// driver.
HPALETTE& BitmapPalette() {
  static HPALETTE palette = 0;
  return palette;
}

// The first 31 bytes of a name, in the font's code page.
void FaceInto(const qvString& name, char (&face)[LF_FACESIZE], uint8_t charset) {
  std::u16string wide;
  for (uint32_t i = 0; i < name.Length(); ++i) wide.push_back(name[i]);
  const std::string bytes = port::gdi::EncodeText(port::gdi::Utf16ToUtf8(wide), port::gdi::CodePageOfCharset(charset));
  // Zeroing the whole array keeps the name terminated: a 40-byte name is cut to 31 bytes and the
  // last byte stays 0.
  std::memset(face, 0, sizeof face);
  std::memcpy(face, bytes.data(), std::min<std::size_t>(bytes.size(), LF_FACESIZE - 1));
}

// Compares without regard to case, byte by byte. The loop stops at the shorter name's end, so
// "Arial" and "Arial Bold" differ there: 0 against a space.
bool SameFace(const char* a, const char* b) {
  for (; *a != '\0' && *b != '\0'; ++a, ++b)
    if (std::tolower(static_cast<unsigned char>(*a)) != std::tolower(static_cast<unsigned char>(*b))) return false;
  return *a == *b;
}

// The face the attribute context gives a logical font.
void FaceOf(HDC attr, HFONT font, char (&face)[32]) {
  const HGDIOBJ old = ::SelectObject(attr, font);
  // An empty name is set first, so a failed GetTextFaceA compares unequal to a real face instead
  // of leaving old bytes.
  face[0] = '\0';
  GetTextFaceA(attr, 32, face);
  // The former font goes back so that the caller may delete the one being tried.
  if (old != 0) ::SelectObject(attr, old);
}

// Stamps a freshly made copy with the driver's type and hands back the same pointer, so ownership
// passes straight through to the caller of Reconcile.
template <class T>
T* Marked(T* copy, uint16_t driverType) {
  copy->DriverId(driverType);
  copy->DriverString(qvString());
  return copy;
}

}  // namespace

// The cache object owns its handle. Metafile handles need their own delete call, hence the flag
// given at construction.
qvGfxMsCacheObj::~qvGfxMsCacheObj() {
  if (isMetafile_) ::DeleteMetaFile(handle_);
  else ::DeleteObject(handle_);
}

// The angle counts only when the other item is a font item too; both the angle and the base
// comparison must then agree.
int qvGfxMsFontCacheItem::Compare(const qvGfxCacheItem& other) const {
  if (other.IsDerivedFrom(kTypeId))
    return angle_ == static_cast<const qvGfxMsFontCacheItem&>(other).angle_ && qvGfxCacheItem::Compare(other);
  return qvGfxCacheItem::Compare(other);
}

qvGfxMsDriver::qvGfxMsDriver() { metafilePictures_ = qvEnvironment::DefaultPrefBool(17577, 1); }

qvGfxMsDriver::qvGfxMsDriver(HDC drawing, HDC attribute) {
  if (drawing == 0) QvExThrow(qvGfxMsg::kNoDrawingDc);
  dc_ = drawing;
  // Without a separate attribute context the drawing one serves both purposes, so measuring and
  // drawing see the same device.
  attrDc_ = attribute != 0 ? attribute : drawing;
  InitUsing(attrDc_);
  metafilePictures_ = qvEnvironment::DefaultPrefBool(17577, 1);
}

qvGfxMsDriver::~qvGfxMsDriver() {
  // Emptying the cache selects the default objects again, which raises when they cannot
  // be made (no fonts): a destructor, often run while that very error unwinds, lets
  // nothing out.
  try {
    // A GDI object should not be deleted while selected, so the defaults go back before the cache
    // deletes its handles.
    if (dc_ != 0) RestoreDefaultObjects();
    CacheRemoveAll();
  } catch (...) {
  }
}

HDC qvGfxMsDriver::ValidDC() const {
  if (dc_ == 0) QvExThrow(qvGfxMsg::kNoDrawingDc);
  return dc_;
}

HDC qvGfxMsDriver::ValidAttrDC() const {
  if (attrDc_ == 0) QvExThrow(qvGfxMsg::kNoAttributeDc);
  return attrDc_;
}

void ThrowGdiCreateFailed() {
  const char* reason = qvGetFailureText();
  qvFormat f(qvGfxMsg::kGdiCreateFailed);
  // A missing or empty reason gets a fixed text, so the message is not left with a blank.
  f << (reason != nullptr && *reason != '\0' ? reason : "the device gave no reason");
  QvExThrow(f);
}

// Takes the resolution and the origin from the device. A screen has no unprintable margin, so its
// offsets are 0. A printer's origin lies inside the sheet: at 600 dots per inch, a physical offset
// of 150 means a quarter inch.
void qvGfxMsDriver::InitUsing(HDC dc) {
  InitDeviceUnitsPerInch(GetDeviceCaps(dc, LOGPIXELSX), GetDeviceCaps(dc, LOGPIXELSY));
  if (GetDeviceCaps(dc, TECHNOLOGY) == DT_RASDISPLAY) {
    InitDeviceOffsets(0, 0);
    return;
  }
  OSVERSIONINFOA v{};
  v.dwOSVersionInfoSize = sizeof v;
  // Every platform here has a platform id: the printing offsets are the device's.
  if (GetVersionExA(&v) && v.dwPlatformId != 0)
    InitDeviceOffsets(GetDeviceCaps(dc, PHYSICALOFFSETX), GetDeviceCaps(dc, PHYSICALOFFSETY));
}

// Text is placed by its baseline, so pieces of different heights on one line share the same y. It
// is set at each drawing attach.
void qvGfxMsDriver::InitDC() { SetTextAlign(ValidDC(), TA_BASELINE); }

// A saved brush of 0 means no cached brush has been selected since the last restore, so there is
// nothing to swap out.
void qvGfxMsDriver::SetBrushOrg(long x, long y) {
  const HDC dc = ValidDC();
  // The brush is selected out while its origin moves, as GDI needs it.
  const HGDIOBJ current = savedBrush_ != 0 ? ::SelectObject(dc, savedBrush_) : 0;
  SetBrushOrgEx(dc, static_cast<int>(x), static_cast<int>(y), nullptr);
  if (current != 0) ::SelectObject(dc, current);
}

void qvGfxMsDriver::SetBitmapPalette(HPALETTE palette) { BitmapPalette() = palette; }
HPALETTE qvGfxMsDriver::GetBitmapPalette() { return BitmapPalette(); }

void qvGfxMsDriver::Mode(ModeCode mode) { SetBkMode(ValidDC(), mode != 0 ? TRANSPARENT : OPAQUE); }
qvGfxDriver::ModeCode qvGfxMsDriver::Mode() const { return GetBkMode(ValidDC()) != OPAQUE ? ModeTransparent : ModeOpaque; }

// --- colours -------------------------------------------------------------------------

COLORREF qvGfxMsDriver::MapColour(const qvGfxColour& c) const {
  // Scaling changes the colour in place, so it is done on a copy.
  qvGfxColour s(c);
  s.Scale(255);
  // COLORREF keeps red in the low byte: 255, 128, 0 gives 255 + 128 * 256 = 33023, or 0x0080FF.
  return static_cast<COLORREF>(s.R() + s.G() * 256 + s.B() * 65536);
}

// A colour is solid when the device's nearest colour is that very colour; otherwise the device
// could only approximate it.
int qvGfxMsDriver::IsSolidColour(COLORREF c) const { return GetNearestColor(ValidAttrDC(), c) == c; }

// The shaded colour is used only if the device has it exactly; otherwise the unshaded one is
// taken, even if that is not exact either.
COLORREF qvGfxMsDriver::LineColour(const qvGfxAttr& a) const {
  const COLORREF shade = MapColour(a.ShadeColour());
  return IsSolidColour(shade) ? shade : MapColour(a.Colour());
}

void qvGfxMsDriver::ReconcileShadeAndColour(qvGfxAttr& a) const {
  if (IsSolidColour(MapColour(a.ShadeColour()))) return;
  // First the shade is given up by setting it to its own scale; only if the plain colour is not
  // solid either is it replaced by the nearest one.
  a.Shade(a.ShadeScale());
  const COLORREF plain = MapColour(a.Colour());
  if (IsSolidColour(plain)) return;
  const COLORREF n = GetNearestColor(ValidAttrDC(), plain);
  // Unpacks red, green and blue from the low byte up, the reverse of MapColour, with 255 as the
  // scale: 0x0080FF becomes 255, 128, 0.
  a.Colour(qvGfxColour(static_cast<long>(n & 0xFF), static_cast<long>(n >> 8 & 0xFF), static_cast<long>(n >> 16 & 0xFF), 255));
}

// --- objects -------------------------------------------------------------------------

HPEN qvGfxMsDriver::CreatePen(const qvGfxLineAttr& a) const {
  // Styles a pen has no counterpart for, the hatches among them, are drawn solid.
  int style = PS_SOLID;
  switch (a.Style()) {
    case qvGfxAttr::StyleNone: style = PS_NULL; break;
    case qvGfxAttr::StyleDot: style = PS_DOT; break;
    case qvGfxAttr::StyleDash: style = PS_DASH; break;
    case qvGfxAttr::StyleDashDot: style = PS_DASHDOT; break;
    case qvGfxAttr::StyleDashDotDot: style = PS_DASHDOTDOT; break;
    default: break;
  }
  const HPEN pen = ::CreatePen(style, static_cast<int>(DevW(a.Width())), LineColour(a));
  if (pen == 0) ThrowGdiCreateFailed();
  return pen;
}

HBRUSH qvGfxMsDriver::CreateBrush(const qvGfxFillAttr& a) const {
  // A solid fill keeps the shade as it is, without the solid colour test that lines and hatches go
  // through.
  LOGBRUSH b{BS_SOLID, MapColour(a.ShadeColour()), 0};
  switch (a.Style()) {
    case qvGfxAttr::StyleNone: b.lbStyle = BS_HOLLOW; break;
    case qvGfxAttr::StyleHatchHorizontal: b.lbStyle = BS_HATCHED, b.lbHatch = HS_HORIZONTAL; break;
    case qvGfxAttr::StyleHatchVertical: b.lbStyle = BS_HATCHED, b.lbHatch = HS_VERTICAL; break;
    case qvGfxAttr::StyleHatchCross: b.lbStyle = BS_HATCHED, b.lbHatch = HS_CROSS; break;
    case qvGfxAttr::StyleHatchRising: b.lbStyle = BS_HATCHED, b.lbHatch = HS_BDIAGONAL; break;
    case qvGfxAttr::StyleHatchFalling: b.lbStyle = BS_HATCHED, b.lbHatch = HS_FDIAGONAL; break;
    case qvGfxAttr::StyleHatchDiagCross: b.lbStyle = BS_HATCHED, b.lbHatch = HS_DIAGCROSS; break;
    default: break;
  }
  // A hatch shows one colour: the plain one when the shade is not a colour of the device.
  if (b.lbStyle == BS_HATCHED) b.lbColor = LineColour(a);
  const HBRUSH brush = CreateBrushIndirect(&b);
  if (brush == 0) ThrowGdiCreateFailed();
  return brush;
}

// Makes a GDI font for the given height and angle, then checks which face the device really
// picked. The caller owns the handle returned.
HFONT qvGfxMsDriver::CreateFontA(const qvGfxFont& f, const qvAngle& angle) const {
  const HDC attr = ValidAttrDC();
  LOGFONTA lf{};
  // A negative height asks for the character height without internal leading, the same measure
  // Reconcile takes as tmHeight - tmInternalLeading.
  lf.lfHeight = -static_cast<LONG>(DevH(f.Height()));
  // GDI counts angles in tenths of a degree, so 90 degrees becomes 900.
  lf.lfEscapement = lf.lfOrientation = angle.Degrees() * 10;
  lf.lfWeight = f.Weight();
  lf.lfItalic = static_cast<BYTE>(f.Italic() != 0);
  lf.lfCharSet = ANSI_CHARSET;
  // Raster fonts cannot be turned, so slanted text on a screen is limited to TrueType faces.
  lf.lfOutPrecision = lf.lfEscapement != 0 && GetDeviceCaps(attr, TECHNOLOGY) == DT_RASDISPLAY ? OUT_TT_ONLY_PRECIS
                                                                                                : OUT_DEVICE_PRECIS;
  lf.lfClipPrecision = CLIP_LH_ANGLES;
  lf.lfQuality = DEFAULT_QUALITY;
  const int pitch = f.Pitch() == qvGfxTypeface::PitchFixed ? FIXED_PITCH : f.Pitch() == qvGfxTypeface::PitchVariable ? VARIABLE_PITCH : DEFAULT_PITCH;
  int family = FF_DONTCARE;
  switch (f.Family()) {
    case qvGfxTypeface::FamilyDecorative: family = FF_DECORATIVE; break;
    case qvGfxTypeface::FamilyModern: family = FF_MODERN; break;
    case qvGfxTypeface::FamilyRoman: family = FF_ROMAN; break;
    case qvGfxTypeface::FamilyScript: family = FF_SCRIPT; break;
    case qvGfxTypeface::FamilySwiss: family = FF_SWISS; break;
    default: break;
  }
  // Pitch sits in the low bits and family in the high four, so they combine without overlap:
  // VARIABLE_PITCH 0x02 and FF_SWISS 0x20 give 0x22.
  lf.lfPitchAndFamily = static_cast<BYTE>(pitch | family);
  // A null substitute means the font's own name is used.
  const qvString* substitute = SubstituteFont(f.Name());
  FaceInto(substitute != nullptr ? *substitute : f.Name(), lf.lfFaceName, lf.lfCharSet);
  HFONT font = CreateFontIndirectA(&lf);
  if (font == 0) ThrowGdiCreateFailed();
  // A face the device shows under another name is asked for again in other character
  // sets; the first that gives the face asked for is kept, else the ANSI font.
  char face[32];
  FaceOf(attr, font, face);
  // The comparison is with the name as written into the structure, after substitution and the cut
  // to 31 bytes.
  if (SameFace(face, lf.lfFaceName)) return font;
  const HFONT first = font;
  HFONT matched = 0;
  for (BYTE charset : {static_cast<BYTE>(SYMBOL_CHARSET), static_cast<BYTE>(MAC_CHARSET),
                       static_cast<BYTE>(SHIFTJIS_CHARSET), static_cast<BYTE>(HANGEUL_CHARSET)}) {
    LOGFONTA again = lf;
    again.lfCharSet = charset;
    const HFONT f2 = CreateFontIndirectA(&again);
    if (f2 == 0) continue;
    FaceOf(attr, f2, face);
    if (SameFace(face, lf.lfFaceName)) {
      if (matched != 0) ::DeleteObject(matched);
      matched = f2;
    } else {
      ::DeleteObject(f2);
    }
  }
  // The Chinese set is tried only when none of the others gave the face.
  if (matched == 0) {
    LOGFONTA last = lf;
    last.lfCharSet = CHINESEBIG5_CHARSET;
    const HFONT f2 = CreateFontIndirectA(&last);
    if (f2 != 0) {
      FaceOf(attr, f2, face);
      if (SameFace(face, lf.lfFaceName)) matched = f2;
      else ::DeleteObject(f2);
    }
  }
  // With no match the first font is returned, so an unknown face still draws with the device's
  // choice.
  if (matched == 0) return first;
  ::DeleteObject(first);
  return matched;
}

qvGfxTypeface::FamilyCode qvGfxMsDriver::MapToGfxFamily(uint8_t pitchAndFamily) {
  // The mask drops the pitch bits: 0x22 becomes 0x20, FF_SWISS. FF_DONTCARE and unknown families
  // come out as Swiss too.
  switch (pitchAndFamily & 0xF0) {
    case FF_DECORATIVE: return qvGfxTypeface::FamilyDecorative;
    case FF_MODERN: return qvGfxTypeface::FamilyModern;
    case FF_ROMAN: return qvGfxTypeface::FamilyRoman;
    case FF_SCRIPT: return qvGfxTypeface::FamilyScript;
    default: return qvGfxTypeface::FamilySwiss;
  }
}

HGDIOBJ qvGfxMsDriver::SelectObject(HDC dc, HGDIOBJ object) const {
  const HGDIOBJ old = ::SelectObject(dc, object);
  if (old == 0) QvExThrow(qvGfxMsg::kGdiSelectFailed);
  return old;
}

void qvGfxMsDriver::DeleteObject(HGDIOBJ object) const {
  if (!::DeleteObject(object)) QvExThrow(qvGfxMsg::kGdiDeleteFailed);
}

void qvGfxMsDriver::SelectCached(HGDIOBJ object, HGDIOBJ& saved) {
  const HGDIOBJ old = SelectObject(ValidDC(), object);
  // Only the first object displaced is the context's own. If pen A gives way to B and then B to C,
  // A stays saved, so a restore does not bring back a cached pen.
  if (saved == 0) saved = old;
}

void qvGfxMsDriver::RestoreDefaultObjects() {
  for (HGDIOBJ* saved : {&savedPen_, &savedBrush_, &savedFont_}) {
    // Without a drawing context there is nothing to select into, but the saved handle is still
    // forgotten, as it belongs to a context that is gone.
    if (*saved != 0 && dc_ != 0) ::SelectObject(dc_, *saved);
    *saved = 0;
  }
}

void qvGfxMsDriver::LineAttr(const qvGfxLineAttr* a) {
  qvGfxDriver::LineAttr(a);
  // Read back from the base, so the key and the pen are made from the attribute the driver holds
  // rather than from the argument, which may be null.
  const qvGfxLineAttr& line = *qvGfxDriver::LineAttr();
  const qvGfxCacheItem key(&line);
  auto* cached = static_cast<qvGfxMsCacheObj*>(CacheFind(key));
  if (cached == nullptr) {
    cached = new qvGfxMsCacheObj(CreatePen(line), 0);
    // The lookup key lives on the stack, so the cache gets an item of its own. It is added only
    // after CreatePen succeeded; a failure raises before that.
    CacheAdd(new qvGfxCacheItem(&line), cached);
  }
  SelectCached(cached->Handle(), savedPen_);
}

void qvGfxMsDriver::FillAttr(const qvGfxFillAttr* a) {
  qvGfxDriver::FillAttr(a);
  const qvGfxFillAttr& fill = *qvGfxDriver::FillAttr();
  const qvGfxCacheItem key(&fill);
  auto* cached = static_cast<qvGfxMsCacheObj*>(CacheFind(key));
  if (cached == nullptr) {
    cached = new qvGfxMsCacheObj(CreateBrush(fill), 0);
    CacheAdd(new qvGfxCacheItem(&fill), cached);
  }
  SelectCached(cached->Handle(), savedBrush_);
  // Hatch gaps show the fill's background when the background mode is opaque.
  SetBkColor(ValidDC(), MapColour(fill.ColourBg()));
}

void qvGfxMsDriver::TextAttr(const qvGfxTextAttr* a) {
  qvGfxDriver::TextAttr(a);
  const qvGfxTextAttr& text = *qvGfxDriver::TextAttr();
  // Text colours are plain settings of the context, so nothing is cached or saved for them.
  const HDC dc = ValidDC();
  SetTextColor(dc, LineColour(text));
  SetBkColor(dc, MapColour(text.ColourBg()));
}

void qvGfxMsDriver::Font(const qvGfxFont* f) {
  qvGfxDriver::Font(f);
  const qvGfxFont* font = qvGfxDriver::Font();
  // With no font set, the one already selected stays in the context.
  if (font == nullptr) return;
  const qvAngle angle = Angle(0);
  // The angle is part of the key because GDI fixes it in the font: the same font at 0 and at 90
  // degrees takes two entries.
  const qvGfxMsFontCacheItem key(font, angle);
  auto* cached = static_cast<qvGfxMsCacheObj*>(CacheFind(key));
  if (cached == nullptr) {
    cached = new qvGfxMsCacheObj(CreateFontA(*font, angle), 0);
    CacheAdd(new qvGfxMsFontCacheItem(font, angle), cached);
  }
  SelectCached(cached->Handle(), savedFont_);
}

// --- reconciling -----------------------------------------------------------------------

qvGfxFont* qvGfxMsDriver::Reconcile(const qvGfxFont* f) {
  // Builds a font describing what the device really supplies: it selects a trial font, reads its
  // face and metrics, and fills a new typeface from them. Null gives null; otherwise the caller
  // gets a new object.
  if (f == nullptr) return nullptr;
  const HDC attr = ValidAttrDC();
  // No angle, so the metrics are those of upright text.
  HFONT font = CreateFontA(*f, qvAngle());
  const HGDIOBJ before = SelectObject(attr, font);
  char face[32] = {};
  GetTextFaceA(attr, 32, face);
  TEXTMETRICA tm{};
  GetTextMetricsA(attr, &tm);
  // The height asked for stands when the device gives it to the pixel.
  qvUnitSpan height = UnitH(tm.tmHeight - tm.tmInternalLeading);
  // If DevH gives 13 and the device answers with height 16 and internal leading 3, the two agree
  // and the requested height is kept, free of the rounding that 13 pixels turned back into units
  // would bring.
  if (tm.tmHeight - tm.tmInternalLeading == DevH(f->Height())) height = f->Height();
  struct Family {
    LOGFONTA lf{};
    bool found = false;
    bool scalable = false;
  } family;
  EnumFontFamiliesA(attr, face,
                    [](const LOGFONTA* lf, const TEXTMETRICA*, DWORD type, LPARAM data) {
                      auto* fam = reinterpret_cast<Family*>(data);
                      fam->lf = *lf;
                      fam->found = true;
                      // A face that is not a raster font counts as scalable; if nothing is
                      // enumerated, the flag stays false and the metrics at the real size are
                      // used.
                      fam->scalable = (type & RASTER_FONTTYPE) == 0;
                      // Returning 0 stops the enumeration after its first entry.
                      return 0;
                    },
                    reinterpret_cast<LPARAM>(&family));
  if (family.scalable) {
    // Metrics at the nominal size, where a scalable face's advances are measured.
    LOGFONTA nominal = family.lf;
    nominal.lfHeight = -static_cast<LONG>(DevH(qvGfxTypeface::NominalHeight()));
    nominal.lfWidth = 0;
    // Weight and slant come from the trial font, since the enumerated entry may describe another
    // style of the family.
    nominal.lfWeight = tm.tmWeight;
    nominal.lfItalic = tm.tmItalic;
    nominal.lfUnderline = nominal.lfStrikeOut = 0;
    std::memcpy(nominal.lfFaceName, face, sizeof nominal.lfFaceName);
    nominal.lfFaceName[LF_FACESIZE - 1] = '\0';
    const HFONT measure = CreateFontIndirectA(&nominal);
    if (measure == 0) {
      SelectObject(attr, before);
      ::DeleteObject(font);
      ThrowGdiCreateFailed();
    }
    // The new font is selected before the old one is deleted, as a font in use by the context must
    // not be deleted. From here tm and the widths belong to the nominal size, while height was
    // already fixed from the real one.
    SelectObject(attr, measure);
    ::DeleteObject(font);
    font = measure;
    GetTextMetricsA(attr, &tm);
  }
  auto* t = new qvGfxTypeface();
  t->Name(qvString(face));
  t->Family(MapToGfxFamily(tm.tmPitchAndFamily));
  t->Italic(tm.tmItalic);
  t->Weight(tm.tmWeight);
  // Despite its name, TMPF_FIXED_PITCH is set for variable pitch fonts.
  t->Pitch((tm.tmPitchAndFamily & TMPF_FIXED_PITCH) != 0 ? qvGfxTypeface::PitchVariable : qvGfxTypeface::PitchFixed);
  t->Scaleable(family.scalable ? 1 : 0);
  t->Height(UnitH(tm.tmHeight - tm.tmInternalLeading));
  t->Ascent(UnitH(tm.tmAscent - tm.tmInternalLeading));
  t->Descent(UnitH(tm.tmDescent));
  t->Spacing(UnitH(tm.tmHeight + tm.tmExternalLeading));
  t->Width(UnitW(tm.tmAveCharWidth));
  if (t->Proportional()) {
    // Both ends count: characters 32 to 255 make 224 widths.
    const int count = tm.tmLastChar - tm.tmFirstChar + 1;
    std::vector<INT> widths(static_cast<std::size_t>(std::max(count, 0)));
    if (count <= 0 || !GetCharWidthA(attr, tm.tmFirstChar, tm.tmLastChar, widths.data())) {
      delete t;
      // The former font goes back before the error is raised, so the attribute context is not left
      // with a deleted one.
      SelectObject(attr, before);
      ::DeleteObject(font);
      QvExThrow(qvGfxMsg::kGdiCharWidthFailed);
    }
    // Each byte is the character the font's code page makes of it, as drawn.
    const int cp = port::gdi::CodePageOfCharset(tm.tmCharSet);
    for (int i = 0; i < count; ++i) {
      const char byte = static_cast<char>(tm.tmFirstChar + i);
      const std::u16string ch = port::gdi::DecodeText(std::string_view(&byte, 1), cp);
      // A byte that does not decode to exactly one UTF-16 unit, such as half of a double-byte
      // character, gets no width.
      if (ch.size() == 1) t->CharWidth(ch[0], UnitW(widths[static_cast<std::size_t>(i)]));
    }
  }
  Marked(t, Type());
  SelectObject(attr, before);
  ::DeleteObject(font);
  qvGfxFont* made = new qvGfxFont(Env() != nullptr ? Env()->DevInfoOverrideKludge() : DevInfo(), t, height);
  made->UnpooledTypeface(t);
  return Marked(made, Type());
}

qvGfxLineAttr* qvGfxMsDriver::Reconcile(const qvGfxLineAttr* a) {
  if (a == nullptr) return nullptr;
  auto* c = new qvGfxLineAttr(*a);
  switch (c->Style()) {
    case qvGfxAttr::StyleNone: case qvGfxAttr::StyleSolid: case qvGfxAttr::StyleDot: case qvGfxAttr::StyleDash:
    case qvGfxAttr::StyleDashDot: case qvGfxAttr::StyleDashDotDot: break;
    // A pen cannot show a hatch, so those styles become solid here, in agreement with CreatePen.
    default: c->Style(qvGfxAttr::StyleSolid); break;
  }
  ReconcileShadeAndColour(*c);
  return Marked(c, Type());
}

qvGfxFillAttr* qvGfxMsDriver::Reconcile(const qvGfxFillAttr* a) {
  if (a == nullptr) return nullptr;
  auto* c = new qvGfxFillAttr(*a);
  // The check relies on the order of the style codes: what lies between StyleNone and
  // StyleHatchDiagCross passes, the rest becomes solid. The colour is left alone.
  if (c->Style() < qvGfxAttr::StyleNone || c->Style() > qvGfxAttr::StyleHatchDiagCross) c->Style(qvGfxAttr::StyleSolid);
  return Marked(c, Type());
}

qvGfxTextAttr* qvGfxMsDriver::Reconcile(const qvGfxTextAttr* a) {
  if (a == nullptr) return nullptr;
  auto* c = new qvGfxTextAttr(*a);
  // Text has no line or hatch style, so whatever was set becomes solid.
  c->Style(qvGfxAttr::StyleSolid);
  ReconcileShadeAndColour(*c);
  return Marked(c, Type());
}

// --- the device ----------------------------------------------------------------------

qvGfxDevInfo qvGfxMsDriver::DevInfo() { return qvGfxDevInfo(Type(), DotsPerInch(), qvGfxDevInfo::DotRoundUnlessExempt); }

long qvGfxMsDriver::Height() const {
  const HDC attr = ValidAttrDC();
  if (GetDeviceCaps(attr, TECHNOLOGY) == DT_RASDISPLAY) return GetDeviceCaps(attr, VERTRES);
  return GetDeviceCaps(attr, PHYSICALOFFSETY) + GetDeviceCaps(attr, PHYSICALHEIGHT);
}

long qvGfxMsDriver::Width() const {
  const HDC attr = ValidAttrDC();
  if (GetDeviceCaps(attr, TECHNOLOGY) == DT_RASDISPLAY) return GetDeviceCaps(attr, HORZRES);
  return GetDeviceCaps(attr, PHYSICALOFFSETX) + GetDeviceCaps(attr, PHYSICALWIDTH);
}

int qvGfxMsDriver::Interactive() const { return GetDeviceCaps(ValidAttrDC(), TECHNOLOGY) == DT_RASDISPLAY; }

void qvGfxMsDriver::Attach(int infoOnly) {
  if (infoOnly == 0) {
    position_ = qvCoordPair(qvUnitSpan(qvUnitSpan::UnitInch, 0), qvUnitSpan(qvUnitSpan::UnitInch, 0));
    // The base context must already be in place, because InitDC raises when there is no drawing
    // context. An information attach skips this and leaves the position alone.
    InitDC();
  }
  qvGfxDriver::Attach(infoOnly);
}

void qvGfxMsDriver::Detach(int infoOnly) {
  qvGfxDriver::Detach(infoOnly);
  // Done while dc_ is still set; a derived driver clears its contexts only after this returns.
  if (infoOnly == 0) RestoreDefaultObjects();
}

void qvGfxMsDriver::ScaleChanged() {
  // The defaults go back first, since the next step deletes objects that may still be selected.
  RestoreDefaultObjects();
  // Pens, brushes, fonts and Windows pictures are made again at the new scale; raster
  // pictures keep their bitmaps.
  CacheRemoveAllButType(qvGfxType::kLogo);
}

void qvGfxMsDriver::SetClipRect(const qvRect& r) {
  long left, top, right, bottom;
  DevRect(r, &left, &top, &right, &bottom);
  const HRGN region = CreateRectRgn(static_cast<int>(left), static_cast<int>(top), static_cast<int>(right),
                                    static_cast<int>(bottom));
  if (region == 0) ThrowGdiCreateFailed();
  // SelectClipRgn works on a copy of the region, so the handle can be deleted at once, before the
  // result is checked and an error might be raised.
  const int kind = SelectClipRgn(ValidDC(), region);
  ::DeleteObject(region);
  if (kind == RGN_ERROR) QvExThrow(qvGfxMsg::kGdiSelectFailed);
}

// Painting needs a window, which this driver does not have; a driver with one overrides both
// calls.
void qvGfxMsDriver::BeginPaint(qvRect&) { QvExThrow(qvGfxMsg::kNoWindowPaint); }
void qvGfxMsDriver::EndPaint() { QvExThrow(qvGfxMsg::kNoWindowEndPaint); }
