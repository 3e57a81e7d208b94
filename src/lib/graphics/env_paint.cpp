// qvGfxEnv: the list of areas to repaint, kept free of overlaps, and the repaint loop.
#include <memory>

#include "lib/graphics/driver.h"
#include "lib/graphics/env.h"
#include "lib/graphics/env_private.h"
#include "lib/graphics/scroll.h"

// Keeps the waiting areas free of overlaps and repaints them through the handler. InvalidateArea
// walks the list, absorbs the entries it covers or overlaps and appends the merged area;
// PaintInvalidAreas takes areas from the front and gives each to PaintOneArea. The loop attaches
// the driver and hides a visible caret once, and undoes both whether painting ends normally or by
// an exception.
void qvGfxEnv::InvalidateArea(const qvRect& r, int erase) {
  if (r.Width().Value() == 0 || r.Height().Value() == 0) return;
  qvPtrArray<qvGfxInvalidArea*>& list = private_->areas;
  qvRect area = r;
  int e = erase;
  uint32_t i = 0;
  while (i < list.Count()) {
    qvGfxInvalidArea* el = list[i];
    if (el->Area().Contains(area)) {
      if (e && !el->Erase()) el->Erase(1);
      return;
    }
    if (area.Contains(el->Area())) {
      if (!e && el->Erase()) e = 1;
      list.RemoveAt(i);
      delete el;
      continue;
    }
    if (area.Overlaps(el->Area())) {
      area |= el->Area();
      if ((e != 0) != (el->Erase() != 0)) e = 1;
      list.RemoveAt(i);
      delete el;
      // The area has grown and may now reach entries already passed, so the walk starts over; each
      // restart has removed an entry, so it ends.
      i = 0;
      continue;
    }
    ++i;
  }
  list.Append(new qvGfxInvalidArea(area, e));
}

void qvGfxEnv::PaintOneArea(qvGfxDriver* driver, qvGfxInvalidArea* area, int attachCount) {
  driver->PushClipRect(0, area->Area());
  eraseBg_ = area->Erase();
  // Grown by a device pixel on every side and snapped to whole pixels.
  const qvUnitSpan w = driver->UnitW(1), h = driver->UnitH(1);
  qvUnitSpan l = area->Area().Left() - w, t = area->Area().Top() - h;
  qvUnitSpan r = area->Area().Right() + w, b = area->Area().Bottom() + h;
  l.Round(w), t.Round(h), r.Round(w), b.Round(h);
  const qvRect paint(l, t, r, b);
  if (eraseBg_) {
    driver->FillAttr(background_.get());
    driver->AbsFillRect(paint, driver->Draw3dEffects() ? qvGfxDriver::DrawAlternate : qvGfxDriver::DrawNormal);
  }
  try {
    handler_->Paint(this, paint);
  } catch (const qvExFull& e) {
    private_->paintExceptions.Insert(e, 1);
    // The handler may have thrown between its own attach and detach; if it left the count at 2,
    // going back to 1 keeps the final detach matched.
    attachCount_ = attachCount;
  }
  driver->PopClipRect();
}

void qvGfxEnv::PaintInvalidAreas() {
  const qvRect va = VisibleArea();
  if (!lastVisible_.Contains(va) && vert_ && vert_->ScrollingEnv())
    vert_->ScrollingEnv()->ScrollingObj()->AdjustObjects(this, lastVisible_, va);
  lastVisible_ = va;
  qvPtrArray<qvGfxInvalidArea*>& list = private_->areas;
  if (list.Count() == 0 || !handler_) return;

  qvGfxDriver* driver = DriverAttach();
  const int attachCount = attachCount_;
  const int caretHidden = driver->CaretIsVisible() && Interactive();
  if (caretHidden) driver->CaretHide();
  auto finish = [&] {
    if (caretHidden) driver->CaretShow();
    if (attachCount_ > 0) DriverDetach();
  };
  try {
    // The count is read afresh each turn, so areas the handler invalidates while painting are
    // painted in the same run.
    while (list.Count()) {
      std::unique_ptr<qvGfxInvalidArea> area(list[0]);
      list.RemoveAt(0u);
      PaintOneArea(driver, area.get(), attachCount);
    }
  } catch (...) {
    for (uint32_t i = 0; i < list.Count(); ++i) delete list[i];
    // The list holds bare pointers; emptying it keeps the private record's destructor from
    // deleting them again.
    list.SetCount(0);
    finish();
    throw;
  }
  finish();
}
