// qvGfxDriver: the device-independent interface everything draws through. It owns the
// coordinate pipeline from drawing spans to device pixels (resolution, scale and origin, a
// stack of offsets, a stack of rotation angles with their points, a stack of clip
// rectangles), implements every relative drawing operation over an absolute primitive,
// holds the current attributes and font, and keeps the object cache of device resources.
// A concrete driver supplies the absolute primitives, the device's size and the caret.
//
// All arithmetic is in unit code 3 (72,000 steps to the inch); spans handed out are in the
// process default unit unless said. VisibleArea, NonPrintOffset, RelPosition() and the
// default caret answers are statics shared by every driver: callers copy them at once, and
// a driver with its environment belongs to one thread.
//
// Calling order: InitDeviceUnitsPerInch (and InitDeviceOffsets) before any conversion,
// then Attach, drawing, Detach. A drawing attach resets the attributes to the shared
// defaults; a detach forgets them and empties the stacks. The cache outlives attachments.
#pragma once

#include <cstdint>
#include <memory>

#include "lib/core/assoc.h"
#include "lib/core/collection.h"
#include "lib/core/qvgeometry.h"
#include "lib/core/qvobj.h"
#include "lib/graphics/attr.h"
#include "lib/graphics/cache.h"
#include "lib/graphics/devcmd.h"
#include "lib/graphics/devinfo.h"
#include "lib/graphics/font.h"
#include "lib/graphics/rect_options.h"

class qvFileId;
class qvGfxEnv;
class qvGfxLogo;

class qvGfxDriver : public qvObj {
 public:
  // Passed through to the concrete drivers, which give them their meanings.
  enum DrawMode : uint32_t { DrawNormal = 0, DrawAlternate = 1 };
  enum ButtonState : uint32_t { ButtonUp = 0, ButtonDown = 1 };
  enum ModeCode : uint32_t { ModeOpaque = 0, ModeTransparent = 1 };
  enum CapCode : uint32_t { CapNone = 0 };

  static constexpr unsigned kDefaultCacheSize = 50;

  qvGfxDriver();
  qvGfxDriver(const qvGfxDriver&) = delete;
  qvGfxDriver& operator=(const qvGfxDriver&) = delete;
  ~qvGfxDriver() override;

  qvObj* NewInstance() const override { return nullptr; }
  uint16_t Type() const override { return qvGfxType::kDriver; }

  virtual void Mode(ModeCode mode) = 0;
  virtual ModeCode Mode() const = 0;
  // Null selects the shared default.
  virtual void LineAttr(const qvGfxLineAttr* a);
  virtual const qvGfxLineAttr* LineAttr() const { return lineAttr_; }
  virtual void FillAttr(const qvGfxFillAttr* a);
  virtual const qvGfxFillAttr* FillAttr() const { return fillAttr_; }
  virtual void TextAttr(const qvGfxTextAttr* a);
  virtual const qvGfxTextAttr* TextAttr() const { return textAttr_; }
  virtual void Font(const qvGfxFont* f);
  virtual const qvGfxFont* Font() const { return font_; }
  // The abstract driver loads no pictures: 17891.
  virtual qvGfxLogo* LoadLogo(const qvFileId& file, const qvUnitSpan& resolution, const qvString* type);
  virtual qvGfxLogo* LoadLogo(const qvFileId& file, const qvUnitSpan* width, const qvUnitSpan* height, const qvString* type);

  virtual void PushOffset(int relative, const qvCoordPair& offset);
  virtual void PopOffset();
  virtual qvCoordPair Offset(int relative) const;
  virtual void PushAngle(int relativeAngle, const qvAngle& angle, int relativePoint, const qvCoordPair& point);
  virtual void PopAngle();
  virtual qvAngle Angle(int relative) const;
  virtual qvCoordPair RotationPoint(int relative) const;
  virtual void PushClipRect(int relative, const qvRect& rect);
  virtual void PopClipRect();
  virtual qvRect ClipRect(int relative) const;

  virtual void RelPosition(const qvCoordPair& p) { AbsPosition(p + Offset(0)); }
  virtual const qvCoordPair& RelPosition() const;
  virtual void RelLine(const qvCoordPair& from, const qvCoordPair& to, DrawMode mode) {
    AbsLine(from + Offset(0), to + Offset(0), mode);
  }
  virtual void RelLine(const qvCoordPair& to, DrawMode mode) { AbsLine(to + Offset(0), mode); }
  virtual void RelFillRect(const qvRect& r, DrawMode mode) { AbsFillRect(r + Offset(0), mode); }
  virtual void RelRect(const qvRect& r, const qvGfxRectDrawOptions& o, DrawMode mode) { AbsRect(r + Offset(0), o, mode); }
  virtual void RelRect(const qvRect& r, DrawMode mode) { AbsRect(r + Offset(0), mode); }
  virtual void RelCheck(const qvRect& r, DrawMode mode) { AbsCheck(r + Offset(0), mode); }
  virtual void RelArc(const qvCoordPair& start, const qvCoordPair& end, const qvAngle& sweep, DrawMode mode) {
    AbsArc(start + Offset(0), end + Offset(0), sweep, mode);
  }
  virtual void RelCircle(const qvCoordPair& centre, const qvUnitSpan& radius, DrawMode mode) {
    AbsCircle(centre + Offset(0), radius, mode);
  }
  virtual void RelEllipse(const qvRect& r, DrawMode mode) { AbsEllipse(r + Offset(0), mode); }
  // Text, pictures and buttons go to the absolute position or rectangle, without an offset.
  virtual void RelText(const qvString& text, DrawMode mode) { AbsText(text, mode); }
  virtual void RelLogo(const qvGfxLogo& logo, const qvUnitSpan& w, const qvUnitSpan& h, DrawMode mode) {
    AbsLogo(logo, w, h, mode);
  }
  virtual void RelLogo(const qvGfxLogo& logo, DrawMode mode) { AbsLogo(logo, mode); }
  virtual void RelButton(const qvRect& r, ButtonState state) { AbsButton(r, state); }

  virtual void AbsPosition(const qvCoordPair& p) = 0;
  virtual const qvCoordPair& AbsPosition() const = 0;
  // Through the current position, which is put back afterwards.
  virtual void AbsLine(const qvCoordPair& from, const qvCoordPair& to, DrawMode mode);
  virtual void AbsLine(const qvCoordPair& to, DrawMode mode) = 0;
  virtual void AbsFillRect(const qvRect& r, DrawMode mode) = 0;
  virtual void AbsRect(const qvRect& r, const qvGfxRectDrawOptions& o, DrawMode mode) = 0;
  virtual void AbsRect(const qvRect& r, DrawMode mode) = 0;
  virtual void AbsCheck(const qvRect& r, DrawMode mode) = 0;
  virtual void AbsArc(const qvCoordPair&, const qvCoordPair&, const qvAngle&, DrawMode) {}
  // Polylines of 4 x (points - 1) segments over the first quadrant's points.
  virtual void AbsCircle(const qvCoordPair& centre, const qvUnitSpan& radius, DrawMode mode);
  virtual void AbsEllipse(const qvRect& r, DrawMode mode);
  virtual void AbsText(const qvString& text, DrawMode mode) = 0;
  virtual void AbsLogo(const qvGfxLogo& logo, const qvUnitSpan& w, const qvUnitSpan& h, DrawMode mode) = 0;
  virtual void AbsLogo(const qvGfxLogo& logo, DrawMode mode) = 0;
  virtual void AbsButton(const qvRect& r, ButtonState state) = 0;
  virtual qvRect QueryButton(const qvRect& r, ButtonState state) = 0;
  // 0: the device cannot move pixels; the caller repaints instead.
  virtual int AbsScroll(const qvUnitSpan&, const qvUnitSpan&, const qvRect&) { return 0; }

  virtual qvGfxDevInfo DevInfo() = 0;
  virtual long Height() const = 0;
  virtual long Width() const = 0;
  virtual int Interactive() const = 0;
  virtual int DevCap(const qvGfxDevCmd* cmd) const = 0;
  virtual void DevCap(CapCode cap, CapCode* out) const = 0;
  virtual void DevCap(CapCode cap, qvUnitSpan* out) const = 0;
  virtual void DevCap(CapCode cap, long* out) const = 0;
  virtual int DevCap(CapCode cap) const = 0;
  virtual void EnumAttr(qvCollection<qvGfxColour*>* out) = 0;
  virtual void EnumAttr(qvCollection<qvGfxFillAttr*>* out) = 0;
  virtual void EnumAttr(qvCollection<qvGfxLineAttr*>* out) = 0;
  virtual void EnumAttr(qvCollection<qvGfxTextAttr*>* out) = 0;
  virtual void EnumAttr(qvCollection<qvGfxTypeface*>* out) = 0;
  // A new object (the caller's) stamped with this driver's type and no driver string.
  virtual qvGfxFont* Reconcile(const qvGfxFont* f) { return Stamped(f); }
  virtual qvGfxTextAttr* Reconcile(const qvGfxTextAttr* a) { return Stamped(a); }
  virtual qvGfxFillAttr* Reconcile(const qvGfxFillAttr* a) { return Stamped(a); }
  virtual qvGfxLineAttr* Reconcile(const qvGfxLineAttr* a) { return Stamped(a); }
  virtual qvGfxColour* Reconcile(const qvGfxColour* c) { return Stamped(c); }
  virtual void DeviceCommand(const qvGfxDevCmd&) {}
  virtual void Attach(int infoOnly);
  virtual void Detach(int infoOnly);
  virtual void CaretShow() {}
  virtual void CaretHide() {}
  virtual int CaretIsVisible() const { return 0; }
  virtual void CaretMove(const qvCoordPair&) {}
  virtual void CaretSize(const qvUnitSpan&, const qvUnitSpan&) {}
  virtual const qvCoordPair& CaretPosition() const;
  virtual const qvUnitSpan& CaretWidth() const;
  virtual const qvUnitSpan& CaretHeight() const;
  virtual void Focus(int) {}
  virtual void ResolutionChanged() {}
  virtual void ScaleChanged() = 0;
  virtual void SetClipRect(const qvRect& r) = 0;

  void Env(qvGfxEnv* env) { env_ = env; }
  qvGfxEnv* Env() const { return env_; }
  void Draw3dEffects(int on) { draw3d_ = on; }
  int Draw3dEffects() const { return draw3d_; }
  double Scale() const { return scale_; }

  // Spans and pixels; 17548 until the resolution is set.
  long DevX(const qvUnitSpan& s) const;
  long DevY(const qvUnitSpan& s) const;
  long DevW(const qvUnitSpan& s) const;
  long DevH(const qvUnitSpan& s) const;
  void DevPoint(const qvCoordPair& p, long* x, long* y) const;
  void DevRect(const qvRect& r, long* left, long* top, long* right, long* bottom) const;
  qvUnitSpan UnitX(long d) const;
  qvUnitSpan UnitY(long d) const;
  qvUnitSpan UnitW(long d) const;
  qvUnitSpan UnitH(long d) const;
  qvCoordPair UnitPoint(long x, long y) const { return {UnitX(x), UnitY(y)}; }
  qvRect UnitRect(long left, long top, long right, long bottom) const {
    return {UnitPoint(left, top), UnitPoint(right, bottom)};
  }
  // One device pixel in unit code 3 (not converted).
  qvUnitSpan DevUnitX() const;
  qvUnitSpan DevUnitY() const;
  qvUnitSpan WidthInUnits() const;
  qvUnitSpan HeightInUnits() const;
  long DotsPerInch() const;
  const qvRect& VisibleArea() const;
  const qvCoordPair& NonPrintOffset() const;
  void Fit(double scale, const qvCoordPair& origin, int alignment);

  qvCoordPair OffsetPoint(const qvCoordPair& p) const { return p + Offset(0); }
  // In unit code 3, about the current rotation point; positive angles turn counter-clockwise.
  qvCoordPair RotatePoint(const qvCoordPair& p) const;
  void ClearStacks();
  void ReleaseObject(const qvGfxDevObj* obj, int disconnect);
  void CacheRemoveAll() { CacheRemoveAllButType(0); }
  unsigned CacheSize() const { return cacheSize_; }

 protected:
  void InitDeviceUnitsPerInch(long x, long y) { unitsX_ = x, unitsY_ = y; }
  void InitDeviceOffsets(long x, long y) { devOffsetX_ = x, devOffsetY_ = y; }
  int AngleIsRight() const;
  void GenCurveFirstQuadrantPoints(const qvCoordPair& centre, const qvUnitSpan& radiusX, const qvUnitSpan& radiusY,
                                   qvCollection<qvCoordPair>& points) const;
  const qvString* SubstituteFont(const qvString& face) const;

  // The object cache: entries from least to most recently used, each owning its key and
  // value; the size changes only while it is empty (0: unlimited).
  void CacheSize(unsigned n);
  void CacheAdd(qvGfxCacheItem* key, qvGfxCacheObj* value);
  qvGfxCacheObj* CacheFind(const qvGfxCacheItem& key);
  void CacheRemoveAllButType(uint16_t type);
  uint32_t CacheCount() const;
  const qvGfxCacheItem* CacheKey(uint32_t index) const;

 private:
  struct Stacks;

  void CheckInitialized() const;
  void CacheRemove(uint32_t index, int disconnect);
  template <class T>
  T* Stamped(const T* obj) const {
    if (!obj) return nullptr;
    T* copy = new T(*obj);
    copy->DriverId(Type());
    copy->DriverString(qvString());
    return copy;
  }
  qvUnitSpan Handout(double value) const;

  qvGfxEnv* env_ = nullptr;
  long unitsX_ = 0, unitsY_ = 0;
  long devOffsetX_ = 0, devOffsetY_ = 0;
  long devOriginX_ = 0, devOriginY_ = 0;
  double scale_ = 1.0;
  qvCoordPair origin_{qvUnitSpan(qvUnitSpan::UnitInch, 0), qvUnitSpan(qvUnitSpan::UnitInch, 0)};
  int draw3d_ = 0;
  const qvGfxLineAttr* lineAttr_ = nullptr;
  const qvGfxFillAttr* fillAttr_ = nullptr;
  const qvGfxTextAttr* textAttr_ = nullptr;
  const qvGfxFont* font_ = nullptr;
  std::unique_ptr<Stacks> stacks_;
  unsigned cacheSize_ = kDefaultCacheSize;
};
