// The element drawers' human-readable texts: the valid label placed by the text code, and
// the EAN/UPC digit groups between the guard marks.
#include "lib/graphics/driver.h"
#include "lib/graphics/env.h"
#include "lib/richtext/attr.h"
#include "lib/richtext/text_posn.h"
#include "lib/richtext/text_range.h"
#include "lib/textlayout/bc_base.h"
#include "lib/textlayout/bc_drawers.h"
#include "lib/textlayout/disp_str.h"
#include "lib/textlayout/display.h"

namespace {

// Pops the driver's offset when it leaves scope.
class OffsetPushed {
 public:
  // The driver is kept as a bare pointer and must outlive this object, which undoes exactly one
  // push.
  OffsetPushed(qvGfxDriver* driver, const qvCoordPair& offset) : driver_(driver) { driver_->PushOffset(1, offset); }
  OffsetPushed(const OffsetPushed&) = delete;
  OffsetPushed& operator=(const OffsetPushed&) = delete;
  // A destructor is noexcept by default, so an exception from PopOffset that escaped here would
  // terminate the program.
  ~OffsetPushed() {
    try {
      driver_->PopOffset();
    } catch (...) {
      // The offset pushed above is there to pop.
    }
  }

 private:
  qvGfxDriver* driver_;
};

qvUnitSpan Half(const qvUnitSpan& a, const qvUnitSpan& b) { return (a + b) / 2; }

}  // namespace

void qvBcDraw1D::DrawDisplayAt(qvTextDisplay* display, const qvUnitSpan& x, const qvUnitSpan& y) {
  qvGfxDriver* driver = Driver();
  if (!driver || !display) return;
  // A named local lives until GfxDraw has returned or thrown; an unnamed temporary would pop the
  // offset before the display is drawn.
  const OffsetPushed pushed(driver, qvCoordPair(x, y));
  display->GfxDraw(*Env(), static_cast<const qvTextRange*>(nullptr));
}

void qvBcDrawWidth::DrawText() {
  // Without an environment the pass only measures, so there is nothing to draw on.
  if (!Env() || barcode_->Text() == qvBarcode::TextNone) return;
  qvTextDisplay* display = barcode_->TextDisplay();
  DrawDisplayAt(display, qvUnitSpan(qvUnitSpan::UnitInch, layout_.textLeft),
                qvUnitSpan(qvUnitSpan::UnitInch, layout_.textTop));
}

// first and last count characters, last exclusive: 1 and 7 select the six characters after the
// first. y lifts the text from nine tenths of the guard height: with guard_ at 72,000 units, a y
// of 0 draws at 64,800 and a y of guard_ / 2 at 28,800.
void qvBcDrawWidthEan::DrawTextPart(qvTextStream& text, qvGfxFontMapper*, unsigned first, unsigned last,
                                    const qvUnitSpan& x, const qvUnitSpan& y, int justification) {
  qvTextPosnBase start(&text, 0, qvTextPosnBase::PosnAdvance), end(&text, 0, qvTextPosnBase::PosnAdvance);
  // Both ends are reached character by character, because attribute items in the stream are not
  // characters and a digit's number need not be its index.
  start.First();
  for (unsigned i = 0; i < first; ++i) start.NextChar();
  end.First();
  for (unsigned i = 0; i < last; ++i) end.NextChar();
  qvTextRange range(&text, start.Index(), end.Index());
  qvTextAttr justified;
  justified.JustifyH(static_cast<qvTextAttr::JustHCode>(justification));
  // The range covers the caller's stream, so the attribute is set there, before the range is
  // passed to the label.
  range.Attribute(justified, 0);

  qvTextLabel label;
  qvBarcode::SetTextGfxSource(label, text.GfxSource());
  range.Text(label);
  DrawDisplayAt(label.CreateDisplay(static_cast<qvGfxConnect*>(nullptr)), x, guard_ - guard_ / 10 - y);
}

// Thirteen digits split 1 + 6 + 6. The marks must already be set, so the elements are drawn before
// this runs.
void qvBcDrawWidthEan::DrawDigits(qvTextStream& text, qvGfxFontMapper* mapper) {
  const qvUnitSpan zero(qvUnitSpan::UnitInch, 0);
  DrawTextPart(text, mapper, 0, 1, zero, guard_ / 2, 1);
  DrawTextPart(text, mapper, 1, 7, Half(MarkAt(1), MarkAt(2)), zero, 2);
  DrawTextPart(text, mapper, 7, 13, Half(MarkAt(3), MarkAt(4)), zero, 2);
}

void qvBcDrawWidthEan8::DrawDigits(qvTextStream& text, qvGfxFontMapper* mapper) {
  const qvUnitSpan zero(qvUnitSpan::UnitInch, 0);
  DrawTextPart(text, mapper, 0, 4, Half(MarkAt(1), MarkAt(2)), zero, 2);
  DrawTextPart(text, mapper, 4, 8, Half(MarkAt(3), MarkAt(4)), zero, 2);
}

// Twelve digits split 1 + 5 + 5 + 1, the outer two at the symbol's left end and at its full width.
void qvBcDrawWidthUpc::DrawDigits(qvTextStream& text, qvGfxFontMapper* mapper) {
  const qvUnitSpan zero(qvUnitSpan::UnitInch, 0);
  DrawTextPart(text, mapper, 0, 1, zero, zero, 1);
  DrawTextPart(text, mapper, 1, 6, Half(MarkAt(1), MarkAt(2)), zero, 2);
  DrawTextPart(text, mapper, 6, 11, Half(MarkAt(3), MarkAt(4)), zero, 2);
  DrawTextPart(text, mapper, 11, 12, SymbolWidth(), zero, 3);
}
