// Pens, brushes, fonts and palettes of the handle API: made into the process's table,
// selected into any context, described by GetObjectA, deleted when no context holds them.
#include <algorithm>
#include <cstring>
#include <string>

#include "port/gdi/api/api_devices.h"
#include "port/gdi/api/api_internal.h"
#include "port/gdi/dc_state.h"
#include "port/gdi/emf_format.h"
#include "port/gdi/font_catalog.h"

namespace port::gdi::api {
namespace {

// Creates pens, brushes, fonts and palettes as entries of the handle table, and lets contexts
// select them and callers describe or delete them. Creation checks the request first, then stores
// it through AddEntry, or directly for a palette. Stock objects have no table entry: their handle
// is the top bit plus the stock number. DeleteObject and GetObjectType therefore test that bit
// before they look in the table, and GetObjectA turns to StockObjectEntry when the table has no
// match.
uint32_t AddEntry(const GdiObjectEntry& e) {
  const HandleKind k = e.kind == GdiObjectEntry::kFont  ? HandleKind::kFont
                       : e.kind == GdiObjectEntry::kPen ? HandleKind::kPen
                                                        : HandleKind::kBrush;
  return HandleTable::Get().Add(k, std::make_shared<GdiObjectEntry>(e));
}

HPEN NewPen(uint32_t style, int32_t width, COLORREF color) {
  // Only the low four bits choose the line style; higher bits are dropped, so 0x10002 is kept as
  // style 2.
  if ((style & 0xF) > kPenInsideFrame) return 0;
  // A negative width becomes 0, and the colour loses its top byte, so 0x02FF0000 is stored as
  // 0xFF0000.
  return AddEntry(GdiObjectEntry{.kind = GdiObjectEntry::kPen, .pen = {style & 0xF, std::max(0, width), color & 0xFFFFFF}});
}

HBRUSH NewBrush(uint32_t style, COLORREF color, uintptr_t hatch) {
  // The hatch is checked only for a hatched brush; for other styles its value is ignored and
  // stored as 0. Styles beyond hatched, such as pattern brushes, get no handle.
  if (style > kBrushHatched || (style == kBrushHatched && hatch > HS_DIAGCROSS)) return 0;
  return AddEntry(GdiObjectEntry{.kind = GdiObjectEntry::kBrush,
                                 .brush = {style, color & 0xFFFFFF, static_cast<uint32_t>(style == kBrushHatched ? hatch : 0)}});
}

// The logical font of GDI's structure: the face's bytes in the character set's code page.
LogFont LogFontOf(const LOGFONTA& a) {
  LogFont lf;
  lf.height = a.lfHeight;
  lf.width = a.lfWidth;
  lf.escapement = a.lfEscapement;
  lf.orientation = a.lfOrientation;
  lf.weight = a.lfWeight;
  lf.italic = a.lfItalic;
  lf.underline = a.lfUnderline;
  lf.strikeOut = a.lfStrikeOut;
  lf.charSet = a.lfCharSet;
  lf.outPrecision = a.lfOutPrecision;
  lf.clipPrecision = a.lfClipPrecision;
  lf.quality = a.lfQuality;
  lf.pitchAndFamily = a.lfPitchAndFamily;
  // The face may fill its array without a terminating zero, so the search stops after LF_FACESIZE
  // - 1 bytes.
  const std::size_t n = strnlen(a.lfFaceName, LF_FACESIZE - 1);
  lf.faceName = Utf16ToUtf8(DecodeText({a.lfFaceName, n}, CodePageOfCharset(a.lfCharSet)));
  return lf;
}

}  // namespace

void LogFontToA(const LogFont& lf, LOGFONTA& a) {
  // Clearing comes first because GetObjectA passes in an uninitialised structure and copies all of
  // it to the caller. It also supplies the zero that ends the face name.
  a = LOGFONTA{};
  a.lfHeight = lf.height;
  a.lfWidth = lf.width;
  a.lfEscapement = lf.escapement;
  a.lfOrientation = lf.orientation;
  a.lfWeight = lf.weight;
  a.lfItalic = lf.italic;
  a.lfUnderline = lf.underline;
  a.lfStrikeOut = lf.strikeOut;
  a.lfCharSet = lf.charSet;
  a.lfOutPrecision = lf.outPrecision;
  a.lfClipPrecision = lf.clipPrecision;
  a.lfQuality = lf.quality;
  a.lfPitchAndFamily = lf.pitchAndFamily;
  const std::string face = EncodeText(lf.faceName, CodePageOfCharset(lf.charSet));
  // A longer name is cut to LF_FACESIZE - 1 bytes, so the last byte stays zero.
  std::memcpy(a.lfFaceName, face.data(), std::min<std::size_t>(face.size(), LF_FACESIZE - 1));
}

}  // namespace port::gdi::api

using namespace port::gdi;
using namespace port::gdi::api;

extern "C" {

HGDIOBJ GetStockObject(int which) {
  // Number 9 lies between NULL_PEN and OEM_FIXED_FONT and names no stock object.
  if (which < WHITE_BRUSH || which > DEFAULT_GUI_FONT || which == 9) return 0;
  // The top bit marks a stock handle: BLACK_BRUSH, number 4, becomes 0x80000004. GetObjectType
  // takes the number back out by masking that bit.
  return 0x80000000u | static_cast<uint32_t>(which);
}

HPEN CreatePen(int style, int width, COLORREF color) {
  return Guard<HPEN>(0, [&] { return NewPen(static_cast<uint32_t>(style), width, color); });
}
HPEN CreatePenIndirect(const LOGPEN* pen) {
  // The width of a LOGPEN is a point, of which only x counts.
  return Guard<HPEN>(0, [&]() -> HPEN { return pen ? NewPen(pen->lopnStyle, pen->lopnWidth.x, pen->lopnColor) : 0; });
}
HBRUSH CreateSolidBrush(COLORREF color) {
  return Guard<HBRUSH>(0, [&] { return NewBrush(BS_SOLID, color, 0); });
}
HBRUSH CreateHatchBrush(int hatch, COLORREF color) {
  return Guard<HBRUSH>(0, [&]() -> HBRUSH { return hatch < 0 ? 0 : NewBrush(BS_HATCHED, color, static_cast<uintptr_t>(hatch)); });
}
HBRUSH CreateBrushIndirect(const LOGBRUSH* brush) {
  return Guard<HBRUSH>(0, [&]() -> HBRUSH { return brush ? NewBrush(brush->lbStyle, brush->lbColor, brush->lbHatch) : 0; });
}

HFONT CreateFontIndirectA(const LOGFONTA* font) {
  return Guard<HFONT>(0, [&]() -> HFONT {
    if (font == nullptr) return 0;
    GdiError e;
    FontCatalog* catalog = FontCatalog::Get(e);
    if (catalog == nullptr) {
      // The handle 0 does not say why the font failed, so the catalogue's reason is left for
      // qvGetFailureText.
      SetFailureText(e.text);
      return 0;
    }
    LogFont lf = LogFontOf(*font);
    // The first attempt includes the face name. A negative index means no match and leads to the
    // second attempt without it.
    int face = catalog->Match(lf);
    if (face < 0) {
      // GDI gives some font for any request: the closest of any face in the set asked.
      LogFont any = lf;
      any.faceName.clear();
      face = catalog->Match(any);
    }
    if (face < 0) {
      SetFailureText("no font in the catalogue for " + lf.faceName);
      return 0;
    }
    // Stores the request with its original face name beside the face actually found, so GetObjectA
    // describes the font asked for even when another one stands in.
    return AddEntry(GdiObjectEntry{.kind = GdiObjectEntry::kFont, .font = lf, .face = face});
  });
}

HGDIOBJ SelectObject(HDC dc, HGDIOBJ object) {
  return Guard<HGDIOBJ>(0, [&]() -> HGDIOBJ {
    DeviceContext* c = ContextOf(dc);
    if (c == nullptr) return 0;
    // A region is not held as a selected object: it becomes the clip, and the value returned is
    // the region's kind, not a previous object's handle.
    if (HandleTable::Get().KindOf(object) == HandleKind::kRegion)
      return static_cast<HGDIOBJ>(SelectClipRgn(dc, object));
    return c->SelectObject(object);
  });
}

BOOL DeleteObject(HGDIOBJ object) {
  return Guard<BOOL>(0, [&]() -> BOOL {
    // Nothing is removed for a stock object. The call reports success for a valid stock number and
    // 0 for the others, such as 9.
    if ((object & 0x80000000u) != 0) return GetObjectType(object) != 0 ? 1 : 0;
    HandleTable& t = HandleTable::Get();
    const HandleKind k = t.KindOf(object);
    // Contexts and metafiles are refused here; a metafile is removed by DeleteMetaFile.
    if (k == HandleKind::kNone || k == HandleKind::kDc || k == HandleKind::kMetafile) return 0;
    // The removal must succeed before any context hears of it; otherwise a recording would note
    // the deletion of an object that still exists.
    if (!t.Remove(object, k)) return 0;
    // As GDI does, each recording that used the object records its deletion.
    for (const uint32_t h : t.Handles(HandleKind::kDc))
      if (std::shared_ptr<DcEntry> e = DcOf(h); e && e->dc) e->dc->ObjectDeleted(object);
    return 1;
  });
}

DWORD GetObjectType(HGDIOBJ object) {
  return Guard<DWORD>(0, [&]() -> DWORD {
    if ((object & 0x80000000u) != 0) {
      const uint32_t n = object & 0x7FFFFFFF;
      if (n <= BLACK_BRUSH || n == NULL_BRUSH) return OBJ_BRUSH;
      if (n >= WHITE_PEN && n <= NULL_PEN) return OBJ_PEN;
      // Tested ahead of the fonts because the palette's number, 15, lies inside their range of 10
      // to 17.
      if (n == DEFAULT_PALETTE) return OBJ_PAL;
      return n >= OEM_FIXED_FONT && n <= DEFAULT_GUI_FONT ? OBJ_FONT : 0;
    }
    switch (HandleTable::Get().KindOf(object)) {
      case HandleKind::kFont: return OBJ_FONT;
      case HandleKind::kBrush: return OBJ_BRUSH;
      case HandleKind::kPen: return OBJ_PEN;
      case HandleKind::kBitmap: return OBJ_BITMAP;
      case HandleKind::kRegion: return OBJ_REGION;
      case HandleKind::kPalette: return OBJ_PAL;
      case HandleKind::kMetafile: return OBJ_METAFILE;
      case HandleKind::kDc: {
        std::shared_ptr<DcEntry> e = DcOf(object);
        // Screen, printer, raster and information contexts all answer OBJ_DC.
        return e->kind == DcEntry::kMemory ? OBJ_MEMDC : e->kind == DcEntry::kRecording ? OBJ_ENHMETADC : OBJ_DC;
      }
      case HandleKind::kNone: return 0;
    }
    return 0;
  });
}

int GetObjectA(HGDIOBJ object, int size, void* out) {
  return Guard<int>(0, [&]() -> int {
    HandleTable& t = HandleTable::Get();
    // Shared ending for each kind of object: a null buffer asks for the size needed, a buffer too
    // small gets nothing written and 0, and otherwise the structure is copied and its size
    // returned.
    auto give = [&](const auto& value) -> int {
      const int n = static_cast<int>(sizeof value);
      if (out == nullptr) return n;
      if (size < n) return 0;
      std::memcpy(out, &value, sizeof value);
      return n;
    };
    if (std::shared_ptr<Bitmap> b = t.Find<Bitmap>(object, HandleKind::kBitmap)) {
      // The pixel address is given as null, so a caller learns the dimensions and format but
      // cannot reach the pixels this way.
      BITMAP bm{0, b->width, b->height, b->WidthBytes(), 1, b->bitsPixel, nullptr};
      return give(bm);
    }
    if (std::shared_ptr<Palette> p = t.Find<Palette>(object, HandleKind::kPalette)) {
      // A palette is described by its number of entries alone, as one WORD.
      const WORD n = static_cast<WORD>(p->entries.size());
      return give(n);
    }
    std::shared_ptr<const GdiObjectEntry> e;
    // Find wants the kind as well as the handle, so the three kinds that share GdiObjectEntry are
    // tried in turn.
    for (HandleKind k : {HandleKind::kFont, HandleKind::kBrush, HandleKind::kPen})
      if (!e) e = t.Find<const GdiObjectEntry>(object, k);
    if (!e) e = StockObjectEntry(object);
    if (!e) return 0;
    switch (e->kind) {
      case GdiObjectEntry::kPen: {
        LOGPEN p{e->pen.style, {e->pen.width, 0}, e->pen.color};
        return give(p);
      }
      case GdiObjectEntry::kBrush: {
        LOGBRUSH b{e->brush.style, e->brush.color, e->brush.hatch};
        return give(b);
      }
      case GdiObjectEntry::kFont: {
        LOGFONTA f;
        LogFontToA(e->font, f);
        return give(f);
      }
    }
    return 0;
  });
}

HPALETTE CreatePalette(const LOGPALETTE* palette) {
  return Guard<HPALETTE>(0, [&]() -> HPALETTE {
    // 0x300 is the version GDI defines for LOGPALETTE; another version or an empty palette gets no
    // handle.
    if (palette == nullptr || palette->palVersion != 0x300 || palette->palNumEntries == 0) return 0;
    auto p = std::make_shared<Palette>();
    for (WORD i = 0; i < palette->palNumEntries; ++i) {
      const PALETTEENTRY& pe = palette->palPalEntry[i];
      // Only the three colour bytes are kept; the entry's flags are dropped.
      p->entries.push_back(MakeRgb(pe.peRed, pe.peGreen, pe.peBlue));
    }
    return HandleTable::Get().Add(HandleKind::kPalette, p);
  });
}

HPALETTE SelectPalette(HDC dc, HPALETTE palette, BOOL background) {
  // Every device here shows every colour: a palette is kept, not realised.
  return Guard<HPALETTE>(0, [&]() -> HPALETTE {
    if (ContextOf(dc) == nullptr) return 0;
    // The default palette is a stock handle without a table entry, so it is let through by value;
    // any other handle must be a palette in the table.
    if (palette != (0x80000000u | DEFAULT_PALETTE) && HandleTable::Get().KindOf(palette) != HandleKind::kPalette) return 0;
    NoteWindowPalette(dc, palette, background != 0);
    // The answer is the default palette whichever one was noted before, so selecting it again puts
    // the default back.
    return 0x80000000u | DEFAULT_PALETTE;
  });
}

UINT RealizePalette(HDC dc) {
  // Failure is GDI_ERROR because 0 is a valid answer, meaning that no entry changed.
  return Guard<UINT>(static_cast<UINT>(GDI_ERROR), [&] {
    return ContextOf(dc) != nullptr ? RealizeWindowPalette(dc) : static_cast<UINT>(GDI_ERROR);
  });
}

}  // extern "C"
