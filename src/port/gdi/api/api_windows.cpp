// Headless windows: the client surface and its context, the update region, the paint
// callback, scrolling, the caret and palettes on 8-bit windows.
#include <algorithm>
#include <map>
#include <mutex>
#include <optional>
#include <vector>

#include "port/gdi/api/api_internal.h"
#include "port/gdi/api/gdi_windows.h"
#include "port/gdi/dc_state.h"

namespace port::gdi::api {
namespace {

// A window owns its context and its surface; qvDestroyWindow deletes both. The surface is made
// compatible with the screen whatever bitsPixel says: the depth only decides whether
// RealizeWindowPalette counts entries.
struct HeadlessWindow {
  int width = 0;
  int height = 0;
  int bitsPixel = 32;
  QVPAINTPROC paint = nullptr;
  void* data = nullptr;
  HDC dc = 0;
  HBITMAP surface = 0;
  // Client area still to be painted, in client pixels; an empty list means nothing is due. A
  // missing value is read as empty too.
  std::optional<std::vector<Rect>> update = std::vector<Rect>{};
  HPALETTE selected = 0;  // the palette selected into its context
  HPALETTE realized = 0;  // the palette its entries show
  // Value of WindowList::epoch at this window's last realisation; a difference means its entries
  // must be shown again.
  unsigned realizedEpoch = 0;
  bool background = true;  // the palette was selected for the background
  int colourUpdates = 0;
};

// The one caret all windows share; window 0 means there is none. Only its state is kept: the calls
// below change these fields and draw nothing.
struct Caret {
  HWND window = 0;
  bool visible = false;
  LONG x = 0, y = 0, width = 0, height = 0;
};

struct WindowList {
  // Guards everything in this struct. It is recursive so that a thread already holding it can
  // enter another call that locks it.
  std::recursive_mutex mutex;
  std::map<HWND, std::shared_ptr<HeadlessWindow>> byHandle;
  // Handles count up and a destroyed window's handle is not put back, so a stale one finds
  // nothing.
  HWND next = 0x10000;
  Caret caret;
  // Each foreground realisation that changes entries changes the system palette: windows
  // realised before it show their palette again on their next realisation.
  unsigned epoch = 0;
};

WindowList& WindowTable() {
  static WindowList w;
  return w;
}

// The caller must hold the table's mutex. The shared pointer keeps the record alive even after it
// is erased from the map; unknown handles, 0 among them, give null.
std::shared_ptr<HeadlessWindow> FindWindow(HWND h) {
  auto it = WindowTable().byHandle.find(h);
  return it == WindowTable().byHandle.end() ? nullptr : it->second;
}

// Answers 0 for a context that belongs to no window, and FindWindow turns that 0 into null, so the
// two calls can be chained without a check between them.
HWND WindowOfDc(HDC dc) {
  if (dc == 0) return 0;
  for (const auto& [h, w] : WindowTable().byHandle)
    if (w->dc == dc) return h;
  return 0;
}

Rect ClientRect(const HeadlessWindow& w) { return {0, 0, w.width, w.height}; }

// Rectangles that only touch do not overlap, since right and bottom lie outside: 0 to 10 and 10 to
// 20 share nothing. No overlap gives all zeros rather than an inverted rectangle.
Rect RectAnd(const Rect& a, const Rect& b) {
  Rect r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
  if (r.right <= r.left || r.bottom <= r.top) return {0, 0, 0, 0};
  return r;
}

bool RectEmpty(const Rect& r) { return r.right <= r.left || r.bottom <= r.top; }

// Empty rectangles are skipped and the first real one seeds the result, so the zero start value
// cannot pull the bounds to the origin. {10,10,20,20} with {30,5,40,15} gives {10,5,40,20}.
Rect RegionBounds(const std::vector<Rect>& rects) {
  Rect b{0, 0, 0, 0};
  bool first = true;
  for (const Rect& r : rects) {
    if (RectEmpty(r)) continue;
    if (first) b = r;
    else b = {std::min(b.left, r.left), std::min(b.top, r.top), std::max(b.right, r.right), std::max(b.bottom, r.bottom)};
    first = false;
  }
  return b;
}

// Keeps the update region inside the client area. Returning early on an empty rectangle is right
// for the OR and DIFF its callers pass, which would change nothing; an AND would have to empty the
// region.
void CombineUpdate(HeadlessWindow& w, const Rect& r, int mode) {
  const Rect clipped = RectAnd(r, ClientRect(w));
  if (RectEmpty(clipped)) return;
  CombineRegion(w.update, std::span<const Rect>(&clipped, 1), mode);
}

// Moves the pixels of src (inside the surface) by dx, dy, keeping to clip; the region the
// move uncovers inside clip.
std::vector<Rect> MovePixels(HeadlessWindow& w, int dx, int dy, const Rect& scroll, const Rect& clip) {
  std::shared_ptr<Bitmap> b = HandleTable::Get().Find<Bitmap>(w.surface, HandleKind::kBitmap);
  const Rect area = RectAnd(scroll, ClientRect(w));
  const Rect limit = RectAnd(clip, ClientRect(w));
  std::optional<std::vector<Rect>> uncovered = std::vector<Rect>{};
  if (!b || RectEmpty(area) || RectEmpty(limit)) return {};
  // Where the pixels land. In a 100 x 100 window scrolled whole by dy -10, this is {0,0,100,90},
  // which leaves {0,90,100,100} uncovered. Each target pixel's source lies in area, so the reads
  // below stay inside the surface.
  const Rect moved = RectAnd({area.left + dx, area.top + dy, area.right + dx, area.bottom + dy}, limit);
  if (!RectEmpty(moved)) {
    // Source and target usually overlap. Without this copy, a move downwards would read rows it
    // had already overwritten.
    const std::vector<uint32_t> before = b->pixels;
    for (int32_t y = moved.top; y < moved.bottom; ++y)
      for (int32_t x = moved.left; x < moved.right; ++x)
        b->pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(b->width) + static_cast<std::size_t>(x)] =
            before[static_cast<std::size_t>(y - dy) * static_cast<std::size_t>(b->width) +
                   static_cast<std::size_t>(x - dx)];
  }
  // What the scroll rectangle keeps inside the clip, less where pixels arrived.
  const Rect kept = RectAnd(area, limit);
  if (!RectEmpty(kept)) CombineRegion(uncovered, std::span<const Rect>(&kept, 1), kRgnOr);
  // When the scroll goes further than the area reaches, nothing arrives and the whole of kept
  // stays uncovered.
  if (!RectEmpty(moved)) CombineRegion(uncovered, std::span<const Rect>(&moved, 1), kRgnDiff);
  return uncovered ? *uncovered : std::vector<Rect>{};
}

// Does the work of ScrollWindowEx and ScrollDC under the caller's lock: it shifts the pending
// update region, moves the pixels, then reports what was uncovered through update, rect and the
// returned region kind. A null scroll or clip means the whole client area.
int ScrollWindowPixels(HeadlessWindow& w, int dx, int dy, const RECT* scroll, const RECT* clip, HRGN update, RECT* rect, bool invalidate) {
  const Rect s = scroll != nullptr ? RectOf(*scroll) : ClientRect(w);
  const Rect c = clip != nullptr ? RectOf(*clip) : ClientRect(w);
  // The update region inside the scroll rectangle moves with its pixels.
  if (w.update && !w.update->empty()) {
    std::vector<Rect> moved;
    std::optional<std::vector<Rect>> rest = *w.update;
    const Rect area = RectAnd(s, ClientRect(w));
    if (!RectEmpty(area)) {
      // The region is split in two: inside moves with the pixels, rest stays where it is. An
      // update of {0,0,50,50} in a whole-window scroll by dy 10 becomes {0,10,50,60}.
      std::optional<std::vector<Rect>> inside = *w.update;
      CombineRegion(inside, std::span<const Rect>(&area, 1), kRgnAnd);
      CombineRegion(rest, std::span<const Rect>(&area, 1), kRgnDiff);
      for (const Rect& r : inside ? *inside : std::vector<Rect>{})
        moved.push_back(RectAnd({r.left + dx, r.top + dy, r.right + dx, r.bottom + dy}, RectAnd(c, ClientRect(w))));
      for (const Rect& r : moved)
        if (!RectEmpty(r)) CombineRegion(rest, std::span<const Rect>(&r, 1), kRgnOr);
      w.update = rest ? *rest : std::vector<Rect>{};
    }
  }
  // This runs after the update region was shifted, so the newly uncovered area is added at its
  // final place and not moved a second time.
  const std::vector<Rect> uncovered = MovePixels(w, dx, dy, s, c);
  if (invalidate)
    for (const Rect& r : uncovered) CombineUpdate(w, r, kRgnOr);
  if (update != 0) {
    std::shared_ptr<Region> region = HandleTable::Get().Find<Region>(update, HandleKind::kRegion);
    if (!region) return RGN_ERROR;
    region->rects = uncovered;
  }
  if (rect != nullptr) *rect = RectOf(RegionBounds(uncovered));
  // The kind follows from the number of rectangles. A scroll in both directions at once uncovers
  // an L shape, which needs more than one, and so answers COMPLEXREGION.
  return uncovered.empty() ? NULLREGION : uncovered.size() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

// Shows or hides the caret of the window (0: whichever window has it).
BOOL ShowCaretOf(HWND window, bool shown) {
  std::lock_guard lock(WindowTable().mutex);
  Caret& c = WindowTable().caret;
  if (c.window == 0 || (window != 0 && window != c.window)) return 0;
  // A flag, not a count: one show undoes any number of hides.
  c.visible = shown;
  return 1;
}

}  // namespace

// The window of a context, for GetDC and ReleaseDC of api_contexts.cpp.
HDC WindowDc(HWND window) {
  std::lock_guard lock(WindowTable().mutex);
  std::shared_ptr<HeadlessWindow> w = FindWindow(window);
  return w ? w->dc : 0;
}

bool IsWindowDc(HWND window, HDC dc) {
  std::lock_guard lock(WindowTable().mutex);
  std::shared_ptr<HeadlessWindow> w = FindWindow(window);
  return w && w->dc == dc;
}

// Only records the selection; entries change when RealizeWindowPalette runs. A context that
// belongs to no window is ignored.
void NoteWindowPalette(HDC dc, HPALETTE palette, bool background) {
  std::lock_guard lock(WindowTable().mutex);
  if (std::shared_ptr<HeadlessWindow> w = FindWindow(WindowOfDc(dc))) {
    w->selected = palette;
    w->background = background;
  }
}

// The entries a realisation changes: a window's 8-bit surface shows a new palette's
// entries once, and again after another window's foreground realisation; other contexts
// show every colour and change none.
UINT RealizeWindowPalette(HDC dc) {
  std::lock_guard lock(WindowTable().mutex);
  std::shared_ptr<HeadlessWindow> w = FindWindow(WindowOfDc(dc));
  if (!w || w->bitsPixel != 8 || w->selected == 0) return 0;
  if (w->selected == w->realized && w->realizedEpoch == WindowTable().epoch) return 0;
  // The epoch must be raised before it is stored below, so that this window counts as current and
  // the others fall behind. If A realises in the foreground (epoch 1) and then B does (epoch 2),
  // A's stored 1 no longer matches and its next call counts its entries again. A background
  // realisation leaves the other windows current.
  if (!w->background) ++WindowTable().epoch;
  w->realized = w->selected;
  w->realizedEpoch = WindowTable().epoch;
  std::shared_ptr<Palette> p = HandleTable::Get().Find<Palette>(w->selected, HandleKind::kPalette);
  // A selected handle that the table does not find as a palette counts as 256 entries.
  return p ? static_cast<UINT>(p->entries.size()) : 256;
}

}  // namespace port::gdi::api

using namespace port::gdi;
using namespace port::gdi::api;

extern "C" {

HWND qvCreateWindow(int width, int height, int bitsPixel, QVPAINTPROC paint, void* data) {
  return Guard<HWND>(0, [&]() -> HWND {
    // The largest window, 16384 x 16384, is exactly the 2^28 pixels that gdi_handles.h gives as
    // the limit of a bitmap.
    if (width < 1 || height < 1 || width > 16384 || height > 16384 || (bitsPixel != 32 && bitsPixel != 8)) return 0;
    auto w = std::make_shared<HeadlessWindow>();
    w->width = width;
    w->height = height;
    w->bitsPixel = bitsPixel;
    w->paint = paint;
    w->data = data;
    w->dc = CreateCompatibleDC(0);
    w->surface = CreateCompatibleBitmap(ScreenHandle(), width, height);
    if (w->dc == 0 || w->surface == 0 || SelectObject(w->dc, w->surface) == 0) {
      // The context goes first because DeleteObject refuses a bitmap that is still selected.
      DeleteDC(w->dc);
      DeleteObject(w->surface);
      return 0;
    }
    // The surface starts white, yet the update region starts empty: UpdateWindow does not call
    // paint until something is invalidated.
    PatBlt(w->dc, 0, 0, width, height, WHITENESS);
    // The lock is needed only from here, as no other call can find the window before it is in the
    // table.
    std::lock_guard lock(WindowTable().mutex);
    const HWND h = WindowTable().next++;
    WindowTable().byHandle[h] = w;
    return h;
  });
}

// Gives the window a new surface while its handle and context stay the same. The old picture is
// kept at the top left, new area is white, and every failure path leaves the window as it was.
BOOL qvSetWindowSize(HWND window, int width, int height) {
  return Guard<BOOL>(0, [&]() -> BOOL {
    if (width < 1 || height < 1 || width > 16384 || height > 16384) return 0;
    std::lock_guard lock(WindowTable().mutex);
    std::shared_ptr<HeadlessWindow> w = FindWindow(window);
    if (!w) return 0;
    const HBITMAP surface = CreateCompatibleBitmap(ScreenHandle(), width, height);
    std::shared_ptr<Bitmap> to = HandleTable::Get().Find<Bitmap>(surface, HandleKind::kBitmap);
    std::shared_ptr<Bitmap> from = HandleTable::Get().Find<Bitmap>(w->surface, HandleKind::kBitmap);
    if (!to || !from) {
      DeleteObject(surface);
      return 0;
    }
    std::fill(to->pixels.begin(), to->pixels.end(), 0xFFFFFFu);
    // Copies the part both sizes share, each side with its own row length. From 100 x 80 to 120 x
    // 60 that is 100 x 60 pixels, with 20 white columns at the right.
    for (int32_t y = 0; y < std::min(height, from->height); ++y)
      for (int32_t x = 0; x < std::min(width, from->width); ++x)
        to->pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)] =
            from->pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(from->width) + static_cast<std::size_t>(x)];
    // The new surface has to replace the old one in the context before the old one is deleted,
    // since a selected bitmap is not deleted.
    if (SelectObject(w->dc, surface) == 0) {
      DeleteObject(surface);
      return 0;
    }
    DeleteObject(w->surface);
    w->surface = surface;
    w->width = width;
    w->height = height;
    // The whole client area becomes due for painting, even when the size did not change.
    w->update = std::vector<Rect>{ClientRect(*w)};
    return 1;
  });
}

BOOL qvDestroyWindow(HWND window) {
  return Guard<BOOL>(0, [&]() -> BOOL {
    std::lock_guard lock(WindowTable().mutex);
    std::shared_ptr<HeadlessWindow> w = FindWindow(window);
    if (!w) return 0;
    // The caret goes with its window; otherwise the caret calls would go on working for a handle
    // that no longer exists.
    if (WindowTable().caret.window == window) WindowTable().caret = Caret{};
    WindowTable().byHandle.erase(window);
    // w still holds the record after the erase, so its handles can be read here. Deleting the
    // context first releases the surface for DeleteObject.
    DeleteDC(w->dc);
    DeleteObject(w->surface);
    return 1;
  });
}

// The window keeps ownership of the bitmap. The handle is good until qvSetWindowSize replaces the
// surface or the window is destroyed.
HBITMAP qvWindowSurface(HWND window) {
  std::lock_guard lock(WindowTable().mutex);
  std::shared_ptr<HeadlessWindow> w = FindWindow(window);
  return w ? w->surface : 0;
}

int qvWindowColourUpdates(HWND window) {
  std::lock_guard lock(WindowTable().mutex);
  std::shared_ptr<HeadlessWindow> w = FindWindow(window);
  return w ? w->colourUpdates : 0;
}

HWND WindowFromDC(HDC dc) {
  std::lock_guard lock(WindowTable().mutex);
  return WindowOfDc(dc);
}

HDC BeginPaint(HWND window, PAINTSTRUCT* paint) {
  return Guard<HDC>(0, [&]() -> HDC {
    std::lock_guard lock(WindowTable().mutex);
    std::shared_ptr<HeadlessWindow> w = FindWindow(window);
    if (!w || paint == nullptr) return 0;
    *paint = PAINTSTRUCT{};
    paint->hdc = w->dc;
    paint->fErase = 1;
    // The bounds must be read before the next line empties the region. Emptying it here, not in
    // EndPaint, means an area invalidated during painting stays due for the next UpdateWindow.
    paint->rcPaint = RectOf(RegionBounds(w->update ? *w->update : std::vector<Rect>{}));
    w->update = std::vector<Rect>{};
    return w->dc;
  });
}

// Only checks its arguments: the region was emptied in BeginPaint, and the context belongs to the
// window, so there is nothing to release.
BOOL EndPaint(HWND window, const PAINTSTRUCT* paint) {
  std::lock_guard lock(WindowTable().mutex);
  return FindWindow(window) && paint != nullptr ? 1 : 0;
}

BOOL GetClientRect(HWND window, RECT* rect) {
  std::lock_guard lock(WindowTable().mutex);
  std::shared_ptr<HeadlessWindow> w = FindWindow(window);
  if (!w || rect == nullptr) return 0;
  *rect = {0, 0, w->width, w->height};
  return 1;
}

// Asks without validating: the region stays as it is. With nothing due, the rectangle is all zeros
// and the answer 0; rect may be null when only the answer matters.
BOOL GetUpdateRect(HWND window, RECT* rect, BOOL) {
  std::lock_guard lock(WindowTable().mutex);
  std::shared_ptr<HeadlessWindow> w = FindWindow(window);
  if (!w) return 0;
  const Rect b = RegionBounds(w->update ? *w->update : std::vector<Rect>{});
  if (rect != nullptr) *rect = RectOf(b);
  return RectEmpty(b) ? 0 : 1;
}

BOOL ValidateRect(HWND window, const RECT* rect) {
  return Guard<BOOL>(0, [&]() -> BOOL {
    std::lock_guard lock(WindowTable().mutex);
    std::shared_ptr<HeadlessWindow> w = FindWindow(window);
    if (!w) return 0;
    // A null rectangle validates the whole window.
    if (rect == nullptr) w->update = std::vector<Rect>{};
    else CombineUpdate(*w, RectOf(*rect), kRgnDiff);
    return 1;
  });
}

BOOL InvalidateRect(HWND window, const RECT* rect, BOOL) {
  return Guard<BOOL>(0, [&]() -> BOOL {
    std::lock_guard lock(WindowTable().mutex);
    std::shared_ptr<HeadlessWindow> w = FindWindow(window);
    if (!w) return 0;
    // Only adds to the region; the paint callback waits for UpdateWindow.
    CombineUpdate(*w, rect == nullptr ? ClientRect(*w) : RectOf(*rect), kRgnOr);
    return 1;
  });
}

BOOL UpdateWindow(HWND window) {
  QVPAINTPROC paint = nullptr;
  void* data = nullptr;
  {
    std::lock_guard lock(WindowTable().mutex);
    std::shared_ptr<HeadlessWindow> w = FindWindow(window);
    if (!w) return 0;
    // Nothing due counts as success, without a call to the window's callback.
    if (RectEmpty(RegionBounds(w->update ? *w->update : std::vector<Rect>{}))) return 1;
    // Copied under the lock, so the call below does not need the window record, which another
    // thread may have removed by then.
    paint = w->paint;
    data = w->data;
  }
  // The window procedure runs outside the lock: it calls back into these calls.
  if (paint != nullptr) paint(window, data);
  return 1;
}

int ScrollWindowEx(HWND window, int dx, int dy, const RECT* scroll, const RECT* clip, HRGN update, RECT* rect,
                   UINT flags) {
  return Guard<int>(RGN_ERROR, [&]() -> int {
    std::lock_guard lock(WindowTable().mutex);
    std::shared_ptr<HeadlessWindow> w = FindWindow(window);
    if (!w) return RGN_ERROR;
    return ScrollWindowPixels(*w, dx, dy, scroll, clip, update, rect, (flags & SW_INVALIDATE) != 0);
  });
}

BOOL ScrollDC(HDC dc, int dx, int dy, const RECT* scroll, const RECT* clip, HRGN update, RECT* rect) {
  return Guard<BOOL>(0, [&]() -> BOOL {
    std::lock_guard lock(WindowTable().mutex);
    std::shared_ptr<HeadlessWindow> w = FindWindow(WindowOfDc(dc));
    if (!w) return 0;
    // With invalidate false, the uncovered area is only reported to the caller and not added to
    // the update region, though an area already due still moves. NULLREGION is not an error: a
    // scroll that uncovers nothing succeeds.
    return ScrollWindowPixels(*w, dx, dy, scroll, clip, update, rect, false) != RGN_ERROR ? 1 : 0;
  });
}

BOOL CreateCaret(HWND window, HBITMAP, int width, int height) {
  std::lock_guard lock(WindowTable().mutex);
  if (!FindWindow(window) || width < 0 || height < 0) return 0;
  // Replaces the caret of whichever window had it. The new one starts hidden at 0, 0, and the
  // bitmap argument is not used.
  WindowTable().caret = Caret{window, false, 0, 0, width, height};
  return 1;
}

BOOL DestroyCaret(void) {
  std::lock_guard lock(WindowTable().mutex);
  if (WindowTable().caret.window == 0) return 0;
  WindowTable().caret = Caret{};
  return 1;
}

BOOL ShowCaret(HWND window) { return ShowCaretOf(window, true); }
BOOL HideCaret(HWND window) { return ShowCaretOf(window, false); }

BOOL SetCaretPos(int x, int y) {
  std::lock_guard lock(WindowTable().mutex);
  Caret& c = WindowTable().caret;
  if (c.window == 0) return 0;
  c.x = x;
  c.y = y;
  return 1;
}

// Succeeds without a caret too: window is then 0 and the other fields are zero.
BOOL qvGetCaretInfo(QVCARETINFO* info) {
  std::lock_guard lock(WindowTable().mutex);
  if (info == nullptr) return 0;
  const Caret& c = WindowTable().caret;
  *info = {c.window, c.visible ? 1 : 0, c.x, c.y, c.width, c.height};
  return 1;
}

BOOL UnrealizeObject(HGDIOBJ object) {
  return Guard<BOOL>(0, [&]() -> BOOL {
    const HandleKind k = HandleTable::Get().KindOf(object);
    if ((object & 0x80000000u) == 0 && k != HandleKind::kPalette && k != HandleKind::kBrush) return 0;
    std::lock_guard lock(WindowTable().mutex);
    for (auto& [h, w] : WindowTable().byHandle)
      if (w->realized == object) w->realized = 0;
    return 1;
  });
}

BOOL UpdateColors(HDC dc) {
  std::lock_guard lock(WindowTable().mutex);
  std::shared_ptr<HeadlessWindow> w = FindWindow(WindowOfDc(dc));
  // A valid context without a window has nothing to update and still succeeds; an unknown one
  // fails.
  if (!w) return ContextOf(dc) != nullptr ? 1 : 0;
  ++w->colourUpdates;
  return 1;
}

}  // extern "C"
