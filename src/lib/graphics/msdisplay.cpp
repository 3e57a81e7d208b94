// The display driver and its display context.
#include "lib/graphics/msdisplay.h"

#include "lib/core/qvexception.h"

// Draws into a window for the graphics library and keeps its caret, scrolling and palette in step
// with the driver's scale. A display context holds one shared window record; the driver borrows
// that context by pointer, takes the window's device context from it in Attach(0) and hands it
// back in Detach(0). Resolution and offsets are read from the same context at construction, so
// units can be turned into pixels before anything is attached. Caret size and position are stored
// in units and converted again when the caret is remade.
struct qvGfxMsDisplayContext::Record {
  explicit Record(HWND w) : window(w) {}
  // A second record for the same context would release it twice, so copies of the display context
  // share this one through the pointer instead.
  Record(const Record&) = delete;
  Record& operator=(const Record&) = delete;
  ~Record() {
    if (dc != 0) ::ReleaseDC(window, dc);
  }
  HWND window;
  HDC dc = 0;
};

qvGfxMsDisplayContext::qvGfxMsDisplayContext() : record_(std::make_shared<Record>(0)) {}
qvGfxMsDisplayContext::qvGfxMsDisplayContext(HWND window) : record_(std::make_shared<Record>(window)) {}

HDC qvGfxMsDisplayContext::GetDeviceContext() {
  if (record_->dc == 0) {
    record_->dc = ::GetDC(record_->window);
    if (record_->dc == 0) QvExThrow(qvGfxMsg::kNoWindowDc);
  }
  return record_->dc;
}

HWND qvGfxMsDisplayContext::WindowHandle() const { return record_->window; }

qvGfxMsDisplayDriver::qvGfxMsDisplayDriver(qvGfxMsDisplayContext& context) : context_(&context) {
  if (context.WindowHandle() == 0) QvExThrow(qvGfxMsg::kDisplayNoWindow);
  ReInit();
}

// The base part is built fresh rather than copied, so attached contexts and cached objects are not
// shared; ReInit then reads the resolution from the window again.
qvGfxMsDisplayDriver::qvGfxMsDisplayDriver(const qvGfxMsDisplayDriver& other)
    : qvGfxMsDriver(),
      context_(other.context_),
      caretVisible_(other.caretVisible_),
      caretCreated_(other.caretCreated_),
      caretPosition_(other.caretPosition_),
      caretWidth_(other.caretWidth_),
      caretHeight_(other.caretHeight_),
      paletteInBackground_(other.paletteInBackground_) {
  ReInit();
}

void qvGfxMsDisplayDriver::ReInit() {
  const HDC dc = context_->GetDeviceContext();
  InitUsing(dc);
  context_->ReleaseDeviceContext(dc);
}

void qvGfxMsDisplayDriver::Attach(int infoOnly) {
  if (infoOnly != 0) {
    if (AttrDC() != 0) QvExThrow(qvGfxMsg::kDisplayAttached);
    const HDC ic = ::CreateICA("DISPLAY", nullptr, nullptr, nullptr);
    if (ic == 0) QvExThrow(qvGfxMsg::kDisplayInfoDc);
    AttrDC(ic);
    // With the drawing context at 0, ValidDC raises if drawing is tried while only information was
    // asked for.
    DC(0);
  } else {
    if (DC() != 0) QvExThrow(qvGfxMsg::kDisplayAttached);
    const HDC dc = context_->GetDeviceContext();
    // Both contexts are set before the base Attach, whose InitDC goes through ValidDC and would
    // raise without one.
    DC(dc);
    AttrDC(dc);
    if (const HPALETTE palette = GetBitmapPalette(); palette != 0) {
      paletteInBackground_ = 0;
      if (const HPALETTE previous = ::SelectPalette(dc, palette, 0); previous != 0) ::UnrealizeObject(previous);
    }
  }
  qvGfxMsDriver::Attach(infoOnly);
}

void qvGfxMsDisplayDriver::Detach(int infoOnly) {
  if (infoOnly != 0) {
    if (AttrDC() == 0) QvExThrow(qvGfxMsg::kDisplayNotAttached);
    qvGfxMsDriver::Detach(1);
    const HDC ic = AttrDC();
    AttrDC(0);
    DC(0);
    if (!::DeleteDC(ic)) QvExThrow(qvGfxMsg::kDisplayInfoDelete);
    return;
  }
  if (DC() == 0) QvExThrow(qvGfxMsg::kDisplayNotAttached);
  // The base goes first because it selects the default objects back into the drawing context,
  // which it cannot do once DC is 0.
  qvGfxMsDriver::Detach(0);
  const HDC dc = DC();
  DC(0);
  AttrDC(0);
  context_->ReleaseDeviceContext(dc);
}

void qvGfxMsDisplayDriver::BeginPaint(qvRect& area) {
  PAINTSTRUCT paint{};
  const HWND window = context_->WindowHandle();
  if (::BeginPaint(window, &paint) == 0) QvExThrow(qvGfxMsg::kBeginPaintFailed);
  // The rectangle is all that is kept of this bracket: the context from BeginPaint ends with
  // EndPaint, and drawing uses the one Attach(0) takes afterwards.
  area = UnitRect(paint.rcPaint.left, paint.rcPaint.top, paint.rcPaint.right, paint.rcPaint.bottom);
  ::EndPaint(window, &paint);
  Attach(0);
}

long qvGfxMsDisplayDriver::Height() const {
  RECT r{};
  ::GetClientRect(context_->WindowHandle(), &r);
  // A client rectangle starts at 0, 0, so its bottom is the height in pixels.
  return r.bottom;
}

long qvGfxMsDisplayDriver::Width() const {
  RECT r{};
  ::GetClientRect(context_->WindowHandle(), &r);
  return r.right;
}

int qvGfxMsDisplayDriver::AbsScroll(const qvUnitSpan& dx, const qvUnitSpan& dy, const qvRect& area) {
  long left, top, right, bottom;
  DevRect(area, &left, &top, &right, &bottom);
  const RECT r{static_cast<LONG>(left), static_cast<LONG>(top), static_cast<LONG>(right), static_cast<LONG>(bottom)};
  // ScrollWindowEx writes the uncovered part into an existing region, so an empty one is made for
  // it.
  const HRGN region = ::CreateRectRgn(0, 0, 0, 0);
  // The area serves as both scroll and clip rectangle, so pixels moved past its edge are dropped.
  const int result = ::ScrollWindowEx(context_->WindowHandle(), static_cast<int>(DevW(dx)), static_cast<int>(DevH(dy)),
                                      &r, &r, region, nullptr, SW_SCROLLCHILDREN | SW_INVALIDATE);
  ::DeleteObject(region);
  // NULLREGION, where nothing was uncovered, still counts as a scroll.
  return result != RGN_ERROR ? 1 : 0;
}

// --- caret -------------------------------------------------------------------------------

void qvGfxMsDisplayDriver::CreateCaret(long width, long height) {
  if (!::CreateCaret(context_->WindowHandle(), 0, static_cast<int>(width), static_cast<int>(height)))
    QvExThrow(qvGfxMsg::kCreateCaretFailed);
  // A caret of no height is never seen.
  if (height == 0) ::HideCaret(context_->WindowHandle());
  caretCreated_ = 1;
}

void qvGfxMsDisplayDriver::DestroyCaret() {
  if (caretCreated_) ::DestroyCaret();
  caretCreated_ = 0;
}

void qvGfxMsDisplayDriver::SetCaretPos(long x, long y) {
  if (!::SetCaretPos(static_cast<int>(x), static_cast<int>(y))) QvExThrow(qvGfxMsg::kSetCaretPosFailed);
}

void qvGfxMsDisplayDriver::CaretShow() {
  // Windows counts hides, and one ShowCaret undoes one HideCaret; the flag keeps the calls paired,
  // so a repeated CaretShow does nothing.
  if (!caretVisible_) caretVisible_ = ::ShowCaret(context_->WindowHandle()) != 0;
}

void qvGfxMsDisplayDriver::CaretHide() {
  // A failed HideCaret leaves the flag set, so a later call tries again.
  if (caretVisible_) caretVisible_ = ::HideCaret(context_->WindowHandle()) == 0;
}

void qvGfxMsDisplayDriver::CaretMove(const qvCoordPair& p) {
  // Kept in units, so Focus and ScaleChanged can work out the pixel again.
  caretPosition_ = p;
  long x, y;
  DevPoint(p, &x, &y);
  SetCaretPos(x, y);
}

void qvGfxMsDisplayDriver::CaretSize(const qvUnitSpan& width, const qvUnitSpan& height) {
  caretWidth_ = width;
  caretHeight_ = height;
  DestroyCaret();
  CreateCaret(DevW(width), DevH(height));
  // A newly made caret starts hidden, so one that was visible has to be shown again.
  if (caretVisible_) caretVisible_ = ::ShowCaret(context_->WindowHandle()) != 0;
}

void qvGfxMsDisplayDriver::Focus(int on) {
  if (on) {
    CreateCaret(DevW(caretWidth_), DevH(caretHeight_));
    CaretMove(caretPosition_);
    // The new caret is hidden; a flag left set would keep the next CaretShow from reaching
    // Windows.
    caretVisible_ = 0;
    return;
  }
  // A hidden caret stays made when the focus goes.
  if (caretVisible_) {
    ::HideCaret(context_->WindowHandle());
    DestroyCaret();
  }
  caretVisible_ = 0;
}

void qvGfxMsDisplayDriver::ScaleChanged() {
  qvGfxMsDriver::ScaleChanged();
  DestroyCaret();
  CreateCaret(DevW(caretWidth_), DevH(caretHeight_));
  long x, y;
  DevPoint(caretPosition_, &x, &y);
  SetCaretPos(x, y);
  if (caretVisible_) caretVisible_ = ::ShowCaret(context_->WindowHandle()) != 0;
}

// --- palettes ------------------------------------------------------------------------------

int qvGfxMsDisplayDriver::QueryNewPalette() {
  const HPALETTE palette = GetBitmapPalette();
  if (palette == 0) return 0;
  paletteInBackground_ = 0;
  const HWND window = context_->WindowHandle();
  const HDC dc = ::GetDC(window);
  if (dc == 0) return 1;
  int result = 0;
  if (const HPALETTE previous = ::SelectPalette(dc, palette, 0); previous != 0) {
    ::UnrealizeObject(previous);
    // RealizePalette returns how many entries changed; at 0 the pixels already match and no
    // repaint is asked for.
    if (const UINT changed = ::RealizePalette(dc); changed != 0 && changed != static_cast<UINT>(GDI_ERROR))
      result = ::InvalidateRect(window, nullptr, 1);
  }
  ::ReleaseDC(window, dc);
  return result;
}

void qvGfxMsDisplayDriver::PaletteChanged(uintptr_t window) {
  const HPALETTE palette = GetBitmapPalette();
  if (palette == 0) return;
  paletteInBackground_ = 1;
  const HDC dc = ::GetDC(window);
  if (dc == 0) return;
  // The 1 selects the palette as a background one, so it maps onto the colours present instead of
  // taking entries from the active window.
  if (const HPALETTE previous = ::SelectPalette(dc, palette, 1); previous != 0) {
    ::UnrealizeObject(previous);
    if (const UINT changed = ::RealizePalette(dc); changed != 0 && changed != static_cast<UINT>(GDI_ERROR))
      ::UpdateColors(dc);
  }
  ::ReleaseDC(window, dc);
}
