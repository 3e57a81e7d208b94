/*
 * Turns the data of a Code 128 barcode into bars and spaces and draws them with their text.
 * Drawing fetches the cleaned data through TextField, converts it to symbol values and those to
 * elements, and passes them to a shared drawing routine with a text step. That step is the
 * drawer's own, none for the machine-read kinds, or a separate centred label for the shipping
 * code. Elements are module counts that index the bar and space tables, so the tables must be
 * filled, by InitializeBars or from a record, before anything is drawn.
 */
#include "lib/textlayout/bc_code128.h"

#include <string>

#include "lib/richtext/attr.h"
#include "lib/richtext/text_range.h"
#include "lib/textlayout/bc_code128_symbols.h"
#include "lib/textlayout/bc_drawers.h"
#include "lib/textlayout/bc_symbol_steps.h"
#include "lib/textlayout/disp_str.h"
#include "symbology/code128.h"

namespace {

// A value outside the three sets falls through to set B.
qvbc::Code128Set SetOf(qvBc128::BC128CharSet set) {
  switch (set) {
    case qvBc128::CharSetA: return qvbc::Code128Set::A;
    case qvBc128::CharSetC: return qvbc::Code128Set::C;
    case qvBc128::CharSetB: break;
  }
  return qvbc::Code128Set::B;
}

}  // namespace

// Inches, with modules[k - 1] the width of k modules. The widths are listed, not multiplied: two
// modules are 0.0267 here, while twice 0.0133 would be 0.0266.
const qvBc128::Size qvBc128::kLarge = {0.8, {0.0133, 0.0267, 0.04, 0.0533}};
const qvBc128::Size qvBc128::kNormal = {0.4, {0.01, 0.02, 0.03, 0.04}};
const qvBc128::Size qvBc128::kMachine = {0.5, {0.0133, 0.0267, 0.04, 0.0533}};
const qvBc128::Size qvBc128::kShipping = {1.25, {0.02, 0.04, 0.06, 0.08}};

qvBc128::qvBc128(int checksum, TextCode text, const Size& size, BC128CharSet set)
    : qvBcWidthFrame(checksum, text, qvbc::InchSpan(size.barHeight)), set_(set) {
  InitializeBars(size);
}

void qvBc128::InitializeBars(const Size& size) {
  // Counts from 1 because the table index is the module count: for kNormal, entry 3 takes
  // modules[2], 0.03, for bars and spaces alike.
  for (unsigned k = 1; k <= 4; ++k) {
    BarWidth(k, qvbc::InchSpan(size.modules[k - 1]));
    BarSpace(k, qvbc::InchSpan(size.modules[k - 1]));
  }
}

int qvBc128::ValidField(qvBcField* field) const {
  qvBarcode::ValidField(field);
  // The base's 0 is replaced on purpose: non-zero makes CreateValidText skip DoChecksum even when
  // the checksum flag is set.
  return 1;
}

int qvBc128::ValidChar(char16_t c) const { return qvbc::Code128ValidChar(SetOf(set_), c) ? 1 : 0; }

unsigned qvBc128::WidthIndex(unsigned value, unsigned element) const {
  // An unknown value or element gives index 0, the table entry InitializeBars leaves at zero
  // width.
  if (value >= std::size(symbology::kCode128Patterns) || element > 5) return 0;
  const std::string_view pattern = symbology::kCode128Patterns[value];
  // The pattern is a string of digits, so '2' becomes 2, the index of the two-module width.
  return element < pattern.size() ? static_cast<unsigned>(pattern[element] - '0') : 0;
}

void qvBc128::DrawChar(unsigned value, qvBcDrawWidth& drawer) const {
  // Bars are the even elements and spaces the odd ones: pairs 0 and 1, 2 and 3, 4 and 5.
  for (unsigned e = 0; e < 3; ++e) {
    drawer.DrawBar(WidthIndex(value, 2 * e));
    drawer.DrawSpace(WidthIndex(value, 2 * e + 1));
  }
}

qvUnitSpan qvBc128::SetBarAttr(double inches) const { return qvbc::InchSpan(inches); }

// 'A' (65) gives 33 and a tab (9) gives 73. Characters from 96 up come back unchanged, so the
// result alone does not tell a refused character from a code.
unsigned qvBc128::CharToCodeA(unsigned short c) const { return c < 32 ? c + 64u : c < 96 ? c - 32u : c; }
unsigned qvBc128::CharToCodeB(unsigned short c) const { return c >= 32 && c <= 126 ? c - 32u : c; }
// Converts one digit, not a pair: '7' (55) gives 7.
unsigned qvBc128::CharToCodeC(unsigned short c) const { return c >= u'0' && c <= u'9' ? c - 48u : c; }

void qvBc128::Draw(qvGfxEnv* env, const qvUnitSpan& width, qvCoordPair* extent) {
  DrawSymbol(env, width, extent, false);
}

void qvBc128::DrawSymbol(qvGfxEnv* env, const qvUnitSpan& width, qvCoordPair* extent, bool shipping) {
  // Builds the valid text if an edit has dropped it, so the bars encode the cleaned characters
  // and, for the shipping code with its flag on, the check digit.
  const std::u16string valid = qvbc::StreamText(*TextField());
  const qvbc::Elements elements = qvbc::Code128Elements(qvbc::Code128Values(SetOf(set_), valid, shipping));
  qvbc::DrawTextStep text;  // the drawer's own
  if (shipping)
    text = [this](qvGfxEnv& e, qvBcDrawWidth& drawer) {
      if (Text() != TextNone) DrawShippingText(e, drawer);
    };
  else if (Type() == qvBc128CM::kTypeId || Type() == qvBc128CMNoCheck::kTypeId)
    text = qvbc::NoText;  // the machine-read kinds never show a text, whatever their text code
  qvbc::DrawWidthSymbol(*this, env, width, extent, elements, text);
}

// "(00) " and the grouped digits in a label of their own, centred on the symbol: the whole
// text label's attribute with centred lines. Text code 19 puts it under the bars.
void qvBc128::DrawShippingText(qvGfxEnv& env, const qvBcDrawWidth& drawer) {
  // TextField also ensures that the valid label exists; without it TextHeight below would be zero.
  const std::u16string shown = qvbc::Ucc128Shown(qvbc::StreamText(*TextField()));
  qvTextLabel label(qvString(shown.data(), static_cast<uint32_t>(shown.size())));
  SetTextGfxSource(label, GfxSource());
  qvTextAttr attr = qvTextRange(TextLabel()).Attribute();
  attr.JustifyH(qvTextAttr::JustHCenter);
  qvTextRange(&label).Attribute(attr, 0);
  // With bars 1.25 inches long and text 0.2 high, the label starts at 1.3, a quarter of the text
  // height below the bars. Any other text code puts it at the top.
  const qvUnitSpan y = Text() == TextBelowGap ? drawer.BarLength() + TextHeight() / 4 : qvUnitSpan::Zero();
  // A drawer of its own places the label (the pushed offset is popped, the driver
  // detached, also when drawing raises).
  struct LabelPlacer : qvBcDraw1D {
    using qvBcDraw1D::DrawDisplayAt;
    using qvBcDraw1D::qvBcDraw1D;
  } placer(this, &env);
  placer.DrawDisplayAt(label.CreateDisplay(static_cast<qvGfxEnv*>(nullptr)), drawer.Width() / 2, y);
}

// Bypasses the qvBc128 override and returns the base's 0, so that CreateValidText goes on to
// DoChecksum.
int qvBcUc128C::ValidField(qvBcField* field) const { return qvBarcode::ValidField(field); }

// The text arrives already cleaned by ValidField. An empty result appends nothing.
void qvBcUc128C::DoChecksum(const qvString& text, qvString& check) const {
  const std::u16string digit = qvbc::Ucc128Check(std::u16string_view(text, text.Length()));
  check = qvString(digit.data(), static_cast<uint32_t>(digit.size()));
}

void qvBcUc128C::Draw(qvGfxEnv* env, const qvUnitSpan& width, qvCoordPair* extent) { DrawSymbol(env, width, extent, true); }
