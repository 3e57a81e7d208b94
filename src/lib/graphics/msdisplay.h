// The Windows display driver: the GDI driver drawing into a window through a display
// context, with the window's caret, scrolling, paint bracket and palette handling.
//
// qvGfxMsDisplayContext hands out the window's device context: GetDC on the first call,
// the same context afterwards, ReleaseDC when the last copy of the context ends (copies
// share one window record). A host may derive from it to hand out another context.
#pragma once

#include <memory>

#include "lib/graphics/msdevice_ids.h"
#include "lib/graphics/msdriver.h"
#include "port/gdi/api/gdi_windows.h"

class qvGfxMsDisplayContext {
 public:
  qvGfxMsDisplayContext();
  explicit qvGfxMsDisplayContext(HWND window);
  qvGfxMsDisplayContext(const qvGfxMsDisplayContext& other) = default;
  qvGfxMsDisplayContext& operator=(const qvGfxMsDisplayContext& other) = default;
  virtual ~qvGfxMsDisplayContext() = default;
  // The window's context, taken on the first call (17588 when the window gives none).
  virtual HDC GetDeviceContext();
  // Nothing: the context stays in use until the display context ends.
  virtual void ReleaseDeviceContext(HDC) {}
  HWND WindowHandle() const;

 private:
  struct Record;
  std::shared_ptr<Record> record_;
};

class qvGfxMsDisplayDriver : public qvGfxMsDriver {
 public:
  // The context must have a window (17594) and outlive the driver.
  explicit qvGfxMsDisplayDriver(qvGfxMsDisplayContext& context);
  qvGfxMsDisplayDriver(const qvGfxMsDisplayDriver& other);
  qvGfxMsDisplayDriver& operator=(const qvGfxMsDisplayDriver&) = delete;

  uint16_t Type() const override { return qvGfxType::kMsDisplayDriver; }
  int IsDerivedFrom(uint16_t id) const override { return id == Type() || qvGfxMsDriver::IsDerivedFrom(id); }
  // The window's client area moved by dx, dy inside area; what it uncovers becomes
  // invalid. 1 when the window scrolled.
  int AbsScroll(const qvUnitSpan& dx, const qvUnitSpan& dy, const qvRect& area) override;
  long Height() const override;
  long Width() const override;
  // 1: the display's information context; 0: the window's context for drawing.
  void Attach(int infoOnly) override;
  void Detach(int infoOnly) override;
  void CaretShow() override;
  void CaretHide() override;
  int CaretIsVisible() const override { return caretVisible_; }
  void CaretMove(const qvCoordPair& p) override;
  void CaretSize(const qvUnitSpan& width, const qvUnitSpan& height) override;
  const qvCoordPair& CaretPosition() const override { return caretPosition_; }
  const qvUnitSpan& CaretWidth() const override { return caretWidth_; }
  const qvUnitSpan& CaretHeight() const override { return caretHeight_; }
  // 1 makes a hidden caret at the position; 0 hides and destroys a shown one.
  void Focus(int on) override;
  void ResolutionChanged() override { ReInit(); }
  void ScaleChanged() override;
  uintptr_t WindowHandle() const override { return context_->WindowHandle(); }
  // The paint rectangle (the window becomes valid), then attached for drawing.
  void BeginPaint(qvRect& area) override;
  void EndPaint() override { Detach(0); }
  int QueryNewPalette() override;
  void PaletteChanged(uintptr_t window) override;

  int CaretCreated() const { return caretCreated_; }
  int PaletteInBackground() const { return paletteInBackground_; }

 private:
  void CreateCaret(long width, long height);
  void DestroyCaret();
  void SetCaretPos(long x, long y);
  void ReInit();

  qvGfxMsDisplayContext* context_;
  int caretVisible_ = 0;
  int caretCreated_ = 0;
  qvCoordPair caretPosition_{qvUnitSpan(qvUnitSpan::UnitInch, 0), qvUnitSpan(qvUnitSpan::UnitInch, 0)};
  qvUnitSpan caretWidth_{qvUnitSpan::UnitInch, 1080};
  qvUnitSpan caretHeight_{qvUnitSpan::UnitInch, 10000};
  int paletteInBackground_ = 1;
};
