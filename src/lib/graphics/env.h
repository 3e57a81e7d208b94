// qvGfxEnv: the device-independent side of one output surface (a window, a printer, a
// metafile). It attaches its driver around every piece of work (nested attaches attach
// once), collects the areas to repaint without overlaps and repaints them through the
// host's handler, wraps the caret, focus and resolution notifications of interactive
// surfaces, converts through its driver, fits the drawing to the device and keeps a table
// of substitute face names. A subclass supplies the driver.
//
// Painting (WindowPaint, WindowUpdate): the driver is attached once; the caret, when
// shown, is hidden and restored; each listed area is taken off the list, clipped to,
// cleared with the background when asked and handed to the handler grown by one device
// pixel. A qvExFull from the handler is kept (PaintExceptions) and painting goes on; any
// other exception drops the remaining areas and passes on. DevInfo() and VisibleArea()
// answer statics shared by every environment: an environment belongs to one thread.
#pragma once

#include <cstdint>
#include <memory>

#include "lib/core/ptr_array.h"
#include "lib/core/qvexception.h"
#include "lib/core/qvgeometry.h"
#include "lib/core/qvobj.h"
#include "lib/core/unique_id.h"
#include "lib/graphics/attr.h"
#include "lib/graphics/connect.h"
#include "lib/graphics/devinfo.h"

class qvGfxDrawInfo;
class qvGfxDriver;
class qvGfxLogoLoader;
class qvGfxScroller;

// One area waiting to be painted, in the environment's absolute drawing coordinates.
class qvGfxInvalidArea {
 public:
  qvGfxInvalidArea(const qvRect& area, int erase) : area_(area), erase_(erase) {}
  const qvRect& Area() const { return area_; }
  void Area(const qvRect& a) { area_ = a; }
  int Erase() const { return erase_; }
  void Erase(int e) { erase_ = e; }

 private:
  qvRect area_;
  int erase_;
};

class qvGfxEnv : public qvObj {
 public:
  explicit qvGfxEnv(int infoEnv);
  qvGfxEnv(const qvGfxEnv&) = delete;
  qvGfxEnv& operator=(const qvGfxEnv&) = delete;
  ~qvGfxEnv() override;

  qvObj* NewInstance() const override { return nullptr; }

  // The driver, attached on the outermost call; 17508 without a driver.
  virtual qvGfxDriver* DriverAttach();
  // 17510 when nothing is attached.
  virtual void DriverDetach();
  // Records an area to repaint; touching or overlapping areas merge into one.
  virtual void InvalidateArea(const qvRect& area, int erase);
  virtual void Refresh();
  virtual void WindowCaretHide();
  virtual int WindowCaretIsVisible();
  virtual void WindowCaretMove(const qvCoordPair& p);
  virtual void WindowCaretRestore();
  virtual void WindowCaretSet(const qvCoordPair& p, const qvUnitSpan& width, const qvUnitSpan& height);
  virtual void WindowCaretShow();
  virtual void WindowCaretSize(const qvUnitSpan& width, const qvUnitSpan& height);
  virtual const qvCoordPair& WindowCaretPosition() const;
  virtual const qvUnitSpan& WindowCaretWidth() const;
  virtual const qvUnitSpan& WindowCaretHeight() const;
  virtual void WindowFocus(int on);
  virtual void WindowPaint(const qvRect& area);
  virtual void WindowPaint();
  virtual void WindowResolutionChanged();
  virtual void WindowUpdate() { PaintInvalidAreas(); }
  virtual void WindowTimer() {}
  virtual void GetMetaFileData(unsigned char** bytes, unsigned* size, const qvRect& frame) = 0;
  virtual qvGfxDriver* Driver() const = 0;

  qvGfxHandler* EventHandler() const { return handler_; }
  void EventHandler(qvGfxHandler* h) { handler_ = h; }
  qvGfxScroller* PrimaryHorzScroller() const { return horz_; }
  void PrimaryHorzScroller(qvGfxScroller* s) { horz_ = s; }
  qvGfxScroller* PrimaryVertScroller() const { return vert_; }
  void PrimaryVertScroller(qvGfxScroller* s) { vert_ = s; }
  const qvGfxFillAttr& Background() const { return *background_; }
  void Background(const qvGfxFillAttr& f) { *background_ = f; }
  int EraseBg() const { return eraseBg_; }
  int DefaultColours() const { return defaultColours_; }
  void DefaultColours(int v) { defaultColours_ = v; }
  int LookupPreferences() const { return lookupPreferences_; }
  void LookupPreferences(int v) { lookupPreferences_ = v; }
  int DisplayAsPages() const { return displayAsPages_; }
  void DisplayAsPages(int v) { displayAsPages_ = v; }
  qvGfxDrawInfo* DrawInfo() const { return drawInfo_; }
  void DrawInfo(qvGfxDrawInfo* d) { drawInfo_ = d; }
  const qvUniqueValue& Id() const { return id_; }
  int InfoEnv() const { return infoEnv_; }
  int AttachCount() const { return attachCount_; }
  void AttachCount(int n) { attachCount_ = n; }
  static qvGfxLogoLoader* DefaultLogoLoader() { return smpoLogoLoader; }
  static void DefaultLogoLoader(qvGfxLogoLoader* l) { smpoLogoLoader = l; }

  // Asked of the driver once, then remembered.
  int Interactive();
  void Interactive(int on) { interactive_ = on ? 1 : 2; }
  // The driver's flag directly; 17508 without a driver.
  int Draw3dEffects() const;
  void Draw3dEffects(int on);
  const qvGfxDevInfo& DevInfo();
  void DevInfoOverrideKludge(const qvGfxDevInfo& d) { override_ = d, overrideSet_ = 1; }
  const qvGfxDevInfo& DevInfoOverrideKludge() { return overrideSet_ ? override_ : DevInfo(); }

  double Scale() const;
  long DevH(const qvUnitSpan& s) const;
  long DevW(const qvUnitSpan& s) const;
  long DevX(const qvUnitSpan& s) const;
  long DevY(const qvUnitSpan& s) const;
  void DevPoint(const qvCoordPair& p, long* x, long* y) const;
  void DevRect(const qvRect& r, long* l, long* t, long* rr, long* b) const;
  qvUnitSpan UnitH(long d) const;
  qvUnitSpan UnitW(long d) const;
  qvUnitSpan UnitX(long d) const;
  qvUnitSpan UnitY(long d) const;
  qvCoordPair UnitPoint(long x, long y) const;
  qvRect UnitRect(long l, long t, long r, long b) const;
  long Height();
  long Width();
  const qvRect& VisibleArea();
  qvUnitSpan HeightInAbsUnits();
  qvUnitSpan WidthInAbsUnits();

  void Fit(double scale, const qvCoordPair& origin, int alignment, int invalidate);
  // 17509 for an empty rectangle.
  void FitPage(const qvRect& r);
  void FitSides(const qvUnitSpan& left, const qvUnitSpan& right, const qvUnitSpan& top, int alignment);

  int PaintExceptions(qvExFull& out) const;
  void PaintExceptionsClear();
  const qvString* SubstituteFont(const qvString& face) const;

  // The areas waiting to be painted, in list order (for hosts and tests).
  uint32_t InvalidAreaCount() const;
  const qvGfxInvalidArea* InvalidAreaAt(uint32_t i) const;

 protected:
  virtual void LoadSubstituteFonts() { ClearSubstituteFonts(); }
  void SetSubstituteFont(const qvString& face, const qvString& substitute);
  void ClearSubstituteFonts() const;

 private:
  struct Private;

  qvGfxDriver* ValidDriver() const;
  void PaintInvalidAreas();
  void PaintOneArea(qvGfxDriver* driver, qvGfxInvalidArea* area, int attachCount);

  std::unique_ptr<Private> private_;
  qvGfxHandler* handler_ = nullptr;
  qvGfxScroller* horz_ = nullptr;
  qvGfxScroller* vert_ = nullptr;
  int eraseBg_ = 1;
  std::unique_ptr<qvGfxFillAttr> background_;
  int defaultColours_ = 1, lookupPreferences_ = 1, displayAsPages_ = 1;
  qvGfxDrawInfo* drawInfo_ = nullptr;
  qvRect lastVisible_;
  int infoEnv_;
  int attachCount_ = 0;
  int interactive_ = 0;
  qvUniqueValue id_;
  int caretShown_ = 0;
  qvGfxDevInfo override_;
  int overrideSet_ = 0;

  static qvGfxLogoLoader* smpoLogoLoader;
};
