// qvGfxMsDriver: the driver over device contexts of the handle API. Attributes and fonts
// become pens, brushes and fonts, made once per attribute object (and per font and angle)
// and kept in the driver's object cache; the absolute primitives draw with them on the
// drawing context; measuring and device questions go to the attribute context.
//
// 8-bit text is the selected font's code page (cp1252 for the ANSI character set): drawn
// text, its extents and the reconciled character widths are all converted with it, so
// what is measured is what is drawn; a character outside the page is the page's default
// character ('?') in both.
#pragma once

#include <cstdint>

#include "lib/graphics/cache.h"
#include "lib/graphics/driver.h"
#include "port/gdi/api/gdi_handles.h"

// A cached device object: a pen, brush, font or bitmap handle, or a picture (metafile).
class qvGfxMsCacheObj : public qvGfxCacheObj {
 public:
  qvGfxMsCacheObj(uint32_t handle, int isMetafile) : handle_(handle), isMetafile_(isMetafile) {}
  qvGfxMsCacheObj(const qvGfxMsCacheObj&) = delete;
  qvGfxMsCacheObj& operator=(const qvGfxMsCacheObj&) = delete;
  // DeleteMetaFile for a picture, DeleteObject otherwise.
  ~qvGfxMsCacheObj() override;
  uint32_t Handle() const { return handle_; }
  int IsMetafile() const { return isMetafile_; }

 private:
  uint32_t handle_;
  int isMetafile_;
};

// The key of a cached font: the font object and the escapement it was made for.
class qvGfxMsFontCacheItem : public qvGfxCacheItem {
 public:
  static constexpr uint16_t kTypeId = 17514;
  qvGfxMsFontCacheItem(const qvGfxDevObj* font, const qvAngle& angle) : qvGfxCacheItem(font), angle_(angle) {}
  int IsDerivedFrom(uint16_t id) const override { return id == kTypeId || qvGfxCacheItem::IsDerivedFrom(id); }
  uint16_t Type() const override { return kTypeId; }
  const qvAngle& Angle() const { return angle_; }

 protected:
  // Against another font key, equal angles and the same font; against a plain key, the
  // same object.
  int Compare(const qvGfxCacheItem& other) const override;

 private:
  qvAngle angle_;
};

// A bit-block transfer of a picture's bitmap: destination and source contexts, the source's
// height and width, the destination's x and y (device pixels), filled by the driver.
struct qvGfxMsBlt {
  HDC destination = 0;
  HDC source = 0;
  long sourceHeight = 0;
  long sourceWidth = 0;
  long x = 0;
  long y = 0;
  virtual ~qvGfxMsBlt() = default;
  // The transfer moved offset pixels right and down, with the raster operation; GDI's result.
  virtual BOOL Blt(int offset, DWORD rop) = 0;
};
// At the source's size.
struct qvGfxMsBitBlt : qvGfxMsBlt {
  BOOL Blt(int offset, DWORD rop) override;
};
// Stretched to the destination's width and height (pixels).
struct qvGfxMsStretchBlt : qvGfxMsBlt {
  qvGfxMsStretchBlt(long w, long h) : width(w), height(h) {}
  long width;
  long height;
  BOOL Blt(int offset, DWORD rop) override;
};

// Raises 17573 (a pen, brush, font, region, bitmap or context could not be made) with the
// device layer's reason.
[[noreturn]] void ThrowGdiCreateFailed();

class qvGfxMsDriver : public qvGfxDriver {
 public:
  // The contexts are set later by a subclass.
  qvGfxMsDriver();
  // The attribute context defaults to the drawing context; no drawing context raises
  // 17568.
  qvGfxMsDriver(HDC drawing, HDC attribute);
  ~qvGfxMsDriver() override;

  // The Windows driver's own device type is the abstract driver's.
  qvObj* NewInstance() const override { return nullptr; }

  void Mode(ModeCode mode) override;
  ModeCode Mode() const override;
  void LineAttr(const qvGfxLineAttr* a) override;
  const qvGfxLineAttr* LineAttr() const override { return qvGfxDriver::LineAttr(); }
  void FillAttr(const qvGfxFillAttr* a) override;
  const qvGfxFillAttr* FillAttr() const override { return qvGfxDriver::FillAttr(); }
  void TextAttr(const qvGfxTextAttr* a) override;
  const qvGfxTextAttr* TextAttr() const override { return qvGfxDriver::TextAttr(); }
  void Font(const qvGfxFont* f) override;
  const qvGfxFont* Font() const override { return qvGfxDriver::Font(); }

  void AbsPosition(const qvCoordPair& p) override { position_ = p; }
  const qvCoordPair& AbsPosition() const override { return position_; }
  using qvGfxDriver::AbsLine;
  void AbsLine(const qvCoordPair& to, DrawMode mode) override;
  void AbsLine(const qvCoordPair& from, const qvCoordPair& to, DrawMode mode) override;
  void AbsFillRect(const qvRect& r, DrawMode mode) override;
  void AbsRect(const qvRect& r, const qvGfxRectDrawOptions& o, DrawMode mode) override;
  void AbsRect(const qvRect& r, DrawMode mode) override;
  void AbsCheck(const qvRect& r, DrawMode mode) override;
  void AbsArc(const qvCoordPair& p1, const qvCoordPair& p2, const qvAngle& sweep, DrawMode mode) override;
  void AbsCircle(const qvCoordPair& centre, const qvUnitSpan& radius, DrawMode mode) override;
  void AbsEllipse(const qvRect& r, DrawMode mode) override;
  void AbsText(const qvString& text, DrawMode mode) override;
  void AbsLogo(const qvGfxLogo& logo, const qvUnitSpan& w, const qvUnitSpan& h, DrawMode mode) override;
  void AbsLogo(const qvGfxLogo& logo, DrawMode mode) override;
  // A new qvGfxMsLogo (the caller owns it), loaded into the cache at once so that a load
  // error is raised now.
  qvGfxLogo* LoadLogo(const qvFileId& file, const qvUnitSpan& resolution, const qvString* type) override;
  qvGfxLogo* LoadLogo(const qvFileId& file, const qvUnitSpan* width, const qvUnitSpan* height, const qvString* type) override;
  // Installs, on its first call, the process's one qvGfxMsLogoLoader as the environments'
  // picture loader; the argument is not used.
  static void Instance(uintptr_t instance);
  void AbsButton(const qvRect& r, ButtonState state) override;
  qvRect QueryButton(const qvRect& r, ButtonState state) override;

  qvGfxDevInfo DevInfo() override;
  long Height() const override;
  long Width() const override;
  int Interactive() const override;
  int DevCap(const qvGfxDevCmd*) const override { return 0; }
  void DevCap(CapCode, CapCode*) const override {}
  void DevCap(CapCode, qvUnitSpan*) const override {}
  void DevCap(CapCode, long*) const override {}
  int DevCap(CapCode) const override { return 0; }
  void EnumAttr(qvCollection<qvGfxColour*>*) override {}
  void EnumAttr(qvCollection<qvGfxFillAttr*>*) override {}
  void EnumAttr(qvCollection<qvGfxLineAttr*>*) override {}
  void EnumAttr(qvCollection<qvGfxTextAttr*>*) override {}
  void EnumAttr(qvCollection<qvGfxTypeface*>*) override {}
  qvGfxFont* Reconcile(const qvGfxFont* f) override;
  qvGfxTextAttr* Reconcile(const qvGfxTextAttr* a) override;
  qvGfxFillAttr* Reconcile(const qvGfxFillAttr* a) override;
  qvGfxLineAttr* Reconcile(const qvGfxLineAttr* a) override;
  using qvGfxDriver::Reconcile;
  void Attach(int infoOnly) override;
  void Detach(int infoOnly) override;
  void ScaleChanged() override;
  void SetClipRect(const qvRect& r) override;

  virtual uintptr_t WindowHandle() const { return 0; }
  virtual const qvString& DriverName() const { return qvString::EmptyString(); }
  virtual const qvString& DeviceName() const { return qvString::EmptyString(); }
  virtual const qvString& OutputLoc() const { return qvString::EmptyString(); }
  // No window here: 17570 and 17571.
  virtual void BeginPaint(qvRect& area);
  virtual void EndPaint();
  virtual int QueryNewPalette() { return 0; }
  virtual void PaletteChanged(uintptr_t) {}

  HDC DC() const { return dc_; }
  HDC AttrDC() const { return attrDc_; }
  static void SetBitmapPalette(HPALETTE palette);

 protected:
  void DC(HDC dc) { dc_ = dc; }
  void AttrDC(HDC dc) { attrDc_ = dc; }
  // The context, or 17568 (drawing) and 17569 (attribute).
  HDC ValidDC() const;
  HDC ValidAttrDC() const;
  // The resolution and the offsets of the printable area from a context.
  void InitUsing(HDC dc);
  void InitDC();
  // The text at the position by ExtTextOutA with the options and clip rectangle (device
  // pixels); the position moves on by its extent.
  void TextAtPosition(const qvString& text, UINT options, const RECT* clip);
  // Hatch cells start at (x, y), device pixels.
  void SetBrushOrg(long x, long y);
  static HPALETTE GetBitmapPalette();

 private:
  COLORREF MapColour(const qvGfxColour& c) const;
  int IsSolidColour(COLORREF c) const;
  // The mapped shade colour when the device shows it, else the plain colour.
  COLORREF LineColour(const qvGfxAttr& a) const;
  void ReconcileShadeAndColour(qvGfxAttr& a) const;
  HPEN CreatePen(const qvGfxLineAttr& a) const;
  HBRUSH CreateBrush(const qvGfxFillAttr& a) const;
  HFONT CreateFontA(const qvGfxFont& f, const qvAngle& angle) const;
  static qvGfxTypeface::FamilyCode MapToGfxFamily(uint8_t pitchAndFamily);
  HGDIOBJ SelectObject(HDC dc, HGDIOBJ object) const;
  void DeleteObject(HGDIOBJ object) const;
  void RestoreDefaultObjects();
  // Selects a cached object into the drawing context, remembering the first it replaced.
  void SelectCached(HGDIOBJ object, HGDIOBJ& saved);
  void GradientFill(const qvRect& r, const qvGfxColour& c1, const qvGfxColour& c2,
                    qvGfxRectDrawOptions::GraduatedFillCode code);
  void RoundedRect(const qvRect& r, const qvGfxRectDrawOptions& o, DrawMode mode);
  void DevicePoint(const qvCoordPair& p, long& x, long& y) const;
  void ShadowClipAndFill(const qvRect& shadow, HRGN inside, HRGN moved);
  // Pictures (msdriver_pictures.cpp): the cached bitmap or metafile of a picture, made on
  // first use; a raster picture's two-colour bitmap; drawing either at the position.
  void MapLogo(const qvGfxLogo& logo, HBITMAP* bitmap, HMETAFILE* metafile);
  HBITMAP CreateBitmap(const qvGfxLogo& logo);
  void DoLogo(qvGfxMsBlt& blt, const qvGfxLogo& logo, long width, long height, DrawMode mode);

  HDC dc_ = 0;
  HDC attrDc_ = 0;
  qvCoordPair position_{qvUnitSpan(qvUnitSpan::UnitInch, 0), qvUnitSpan(qvUnitSpan::UnitInch, 0)};
  HGDIOBJ savedPen_ = 0;
  HGDIOBJ savedBrush_ = 0;
  HGDIOBJ savedFont_ = 0;
  int metafilePictures_ = 1;
};
