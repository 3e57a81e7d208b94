// The shared lines, fills and the default text attribute: made on first request, never
// changed, gone when the library unloads.
#include "lib/graphics/attr.h"

namespace {

// Hands out line, fill and text attributes that the whole program shares. Each accessor keeps a
// function-local static that owns one object; the first call builds it, with SharedLine or
// SharedFill for lines and fills, and later calls return the same address. The language makes that
// first construction thread-safe. Callers only borrow the pointer and must not delete it. The
// shared lines differ in colour alone: 720 in UnitInch is a hundredth of an inch, since
// devinfo.cpp counts 72,000 to the inch.
const qvGfxLineAttr* SharedLine(const qvGfxColour& colour) {
  return new qvGfxLineAttr(qvUnitSpan(qvUnitSpan::UnitInch, 720), qvGfxAttr::StyleSolid, 100, colour,
                           qvGfxColour::White());
}

// Passes the one colour for both colour arguments, where SharedLine pairs its colour with white.
// The result is a bare new object, so it must go straight into a SharedAttr.
const qvGfxFillAttr* SharedFill(const qvGfxColour& colour, qvGfxAttr::StyleCode style = qvGfxAttr::StyleSolid) {
  return new qvGfxFillAttr(style, 100, colour, colour);
}

// A line or fill static finishes construction after the standard colours it reads, so it is
// destroyed before them.
template <class T>
using SharedAttr = std::unique_ptr<const T>;

}  // namespace

const qvGfxLineAttr* qvGfxLineAttr::BlackLine() {
  static const SharedAttr<qvGfxLineAttr> line(SharedLine(qvGfxColour::Black()));
  return line.get();
}
const qvGfxLineAttr* qvGfxLineAttr::WhiteLine() {
  static const SharedAttr<qvGfxLineAttr> line(SharedLine(qvGfxColour::White()));
  return line.get();
}
const qvGfxLineAttr* qvGfxLineAttr::LightGrayLine() {
  static const SharedAttr<qvGfxLineAttr> line(SharedLine(qvGfxColour::LightGray()));
  return line.get();
}
const qvGfxLineAttr* qvGfxLineAttr::GrayLine() {
  static const SharedAttr<qvGfxLineAttr> line(SharedLine(qvGfxColour::Gray()));
  return line.get();
}
const qvGfxLineAttr* qvGfxLineAttr::DarkGrayLine() {
  static const SharedAttr<qvGfxLineAttr> line(SharedLine(qvGfxColour::DarkGray()));
  return line.get();
}

const qvGfxFillAttr* qvGfxFillAttr::BlackFill() {
  static const SharedAttr<qvGfxFillAttr> fill(SharedFill(qvGfxColour::Black()));
  return fill.get();
}
const qvGfxFillAttr* qvGfxFillAttr::WhiteFill() {
  static const SharedAttr<qvGfxFillAttr> fill(SharedFill(qvGfxColour::White()));
  return fill.get();
}
const qvGfxFillAttr* qvGfxFillAttr::LightGrayFill() {
  static const SharedAttr<qvGfxFillAttr> fill(SharedFill(qvGfxColour::LightGray()));
  return fill.get();
}
const qvGfxFillAttr* qvGfxFillAttr::GrayFill() {
  static const SharedAttr<qvGfxFillAttr> fill(SharedFill(qvGfxColour::Gray()));
  return fill.get();
}
const qvGfxFillAttr* qvGfxFillAttr::DarkGrayFill() {
  static const SharedAttr<qvGfxFillAttr> fill(SharedFill(qvGfxColour::DarkGray()));
  return fill.get();
}
// A real object, not null: it differs from BlackFill in its style, not in its colours.
const qvGfxFillAttr* qvGfxFillAttr::NoFill() {
  static const SharedAttr<qvGfxFillAttr> fill(SharedFill(qvGfxColour::Black(), qvGfxAttr::StyleNone));
  return fill.get();
}

const qvGfxTextAttr* qvGfxTextAttr::DefaultText() {
  static const SharedAttr<qvGfxTextAttr> text(new qvGfxTextAttr());
  return text.get();
}
