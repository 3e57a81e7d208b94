// The element drawers' bars and spaces (the texts are in bc_drawers_text.cpp).
#include "lib/textlayout/bc_drawers.h"

#include "lib/core/qvgeometry.h"
#include "lib/graphics/attr.h"
#include "lib/graphics/driver.h"
#include "lib/graphics/env.h"
#include "lib/textlayout/bc_base.h"

namespace {

// Layout arithmetic runs on whole inch units; these two convert spans into and out of it.
qvUnitSpan InchSpan(int32_t units) { return qvUnitSpan(qvUnitSpan::UnitInch, units); }
int32_t InchValue(const qvUnitSpan& s) { return s.ValueAsUnit(qvUnitSpan::UnitInch); }

}  // namespace

// Nothing is attached yet, so a drawer that only measures leaves the environment alone.
qvBcDraw1D::qvBcDraw1D(qvBarcode* barcode, qvGfxEnv* env) : barcode_(barcode), env_(env) {}

qvBcDraw1D::~qvBcDraw1D() {
  if (!driver_) return;
  try {
    // The driver goes back to the fill it had: the one selected here may be deleted
    // with this drawer or with the barcode.
    driver_->FillAttr(previousFill_);
    env_->DriverDetach();
  } catch (...) {
    // Detaching what was attached does not fail; a destructor raises nothing.
  }
}

// Attaches at most once and then returns the same driver, which the destructor pairs with one
// detach. Without an environment the result is null, and callers must test for it.
qvGfxDriver* qvBcDraw1D::Driver() {
  if (driver_ || !env_) return driver_;
  driver_ = env_->DriverAttach();
  // Read before the bar fill is selected, because the destructor puts this one back.
  previousFill_ = driver_->FillAttr();
  const qvGfxFillAttr* fill = barcode_ ? barcode_->FillAttr() : nullptr;
  if (!fill) {
    // The driver keeps a pointer to the selected fill, so the drawer owns the substitute; the
    // destructor's body deselects it before the member is destroyed.
    ownFill_ = std::make_unique<qvGfxFillAttr>();
    ownFill_->Colour(qvGfxColour(0, 0, 0, 100));
    ownFill_->ColourBg(qvGfxColour(0, 0, 0, 100));
    fill = ownFill_.get();
  }
  barFill_ = fill;
  driver_->FillAttr(fill);
  return driver_;
}

void qvBcDraw1D::DrawElement(const qvUnitSpan& w, const qvUnitSpan& top, const qvUnitSpan& bottom) {
  if (qvGfxDriver* d = Driver()) {
    // A text drawn in between selects fills of its own.
    if (d->FillAttr() != barFill_) d->FillAttr(barFill_);
    d->RelFillRect(qvRect(advance_, top, advance_ + w, bottom), qvGfxDriver::DrawNormal);
  }
  // Outside the driver test on purpose: a measuring pass must collect the same bottom and advance
  // as a drawing pass.
  if (bottom > lowest_) lowest_ = bottom;
  advance_ += w;
}

// Bars and spaces of varying width under a text code.

qvBcDrawWidth::qvBcDrawWidth(qvBcVarWidth* barcode, qvGfxEnv* env, const qvUnitSpan& width)
    : qvBcDraw1D(barcode, env), barcode_(barcode), width_(width) {
  // The layout is fixed here, so the barcode's text code, bar height and text size must be set
  // before the drawer is built; later changes to them do not reach it.
  layout_ = qvbc::LayoutBars(static_cast<int>(barcode->Text()), InchValue(barcode->BarHeight()),
                             InchValue(barcode->TextWidth()), InchValue(barcode->TextHeight()), InchValue(width),
                             InchValue(barcode->BarSpace(0)));
}

// The test uses the advance before this bar is added, which is the bar's left edge. Bars that meet
// the text take the text limits, the others the ordinary ones.
void qvBcDrawWidth::DrawBar(unsigned i) {
  const qvUnitSpan& w = barcode_->BarWidth(i);
  if (layout_.MeetsText(InchValue(Advanced()), InchValue(w)))
    DrawElement(w, InchSpan(layout_.textBarTop), InchSpan(layout_.textBarBottom));
  else
    DrawElement(w, InchSpan(layout_.top), InchSpan(layout_.bottom));
}

void qvBcDrawWidth::DrawSpace(unsigned i) { Advance(barcode_->BarSpace(i)); }

// The index selects a width. Marks have no width and are skipped.
void qvBcDrawWidth::Draw(const qvbc::Elements& elements) {
  for (const qvbc::Element& e : elements) {
    if (e.kind == qvbc::Element::kSpace)
      DrawSpace(e.index);
    else if (e.kind != qvbc::Element::kMark)
      DrawBar(e.index);
  }
}

// Postal bars of varying height.

qvBcDrawHeight::qvBcDrawHeight(qvBcVarHeight* barcode, qvGfxEnv* env)
    : qvBcDraw1D(barcode, env),
      barcode_(barcode),
      tallest_(barcode->MaxHeight()),
      reported_(barcode->BarHeight(1)),
      barWidth_(barcode->BarWidth()) {}

// Bars share a foot at the tallest height and differ at the top: with a tallest bar of 125 units,
// one of 50 runs from 75 to 125.
void qvBcDrawHeight::DrawBar(unsigned i) {
  DrawElement(barWidth_, InchSpan(qvbc::PostalBarTop(InchValue(tallest_), InchValue(barcode_->BarHeight(i)))), tallest_);
}

void qvBcDrawHeight::DrawSpace() { Advance(barcode_->BarSpace()); }

// Here a bar's index selects its height, as the bars share one width; a space's index is ignored.
void qvBcDrawHeight::Draw(const qvbc::Elements& elements) {
  for (const qvbc::Element& e : elements) {
    if (e.kind == qvbc::Element::kSpace)
      DrawSpace();
    else if (e.kind != qvbc::Element::kMark)
      DrawBar(e.index);
  }
}

// EAN and UPC: bars to a bottom, guard marks.

qvBcDrawWidthEan::qvBcDrawWidthEan(qvBcVarWidth* barcode, qvGfxEnv* env, const qvUnitSpan& width,
                                   const qvUnitSpan& guardHeight)
    : qvBcDraw1D(barcode, env), barcode_(barcode), width_(width), guard_(guardHeight) {
  // A mark that the elements do not set reads as zero.
  for (qvUnitSpan& m : marks_) m = InchSpan(0);
}

// Marks count from 1, so mark 1 is stored at index 0. The advance is taken as it stands, so a
// mark's place in the element sequence decides its position.
void qvBcDrawWidthEan::Mark(unsigned n) {
  if (n >= 1 && n <= 4) marks_[n - 1] = Advanced();
}

void qvBcDrawWidthEan::DrawBarTo(unsigned i, const qvUnitSpan& bottom) {
  DrawElement(barcode_->BarWidth(i), InchSpan(0), bottom);
  // Height() adds the digit room to this value, not to the base's lowest bottom: with guard bars
  // down to 100 units it gives 150 for EAN-13 and 110 for EAN-8 and UPC.
  if (bottom > lowestBar_) lowestBar_ = bottom;
}

void qvBcDrawWidthEan::DrawSpace(unsigned i) { Advance(barcode_->BarSpace(i)); }

// Sets the marks as it goes, so it has to run before anything that places digits by MarkAt.
void qvBcDrawWidthEan::Draw(const qvbc::Elements& elements, const qvUnitSpan& barHeight) {
  for (const qvbc::Element& e : elements) {
    switch (e.kind) {
      case qvbc::Element::kBar: DrawBarTo(e.index, barHeight); break;
      case qvbc::Element::kGuardBar: DrawBarTo(e.index, guard_); break;
      case qvbc::Element::kSpace: DrawSpace(e.index); break;
      case qvbc::Element::kMark: Mark(e.index); break;
    }
  }
}
