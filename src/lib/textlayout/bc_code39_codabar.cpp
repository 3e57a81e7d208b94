/*
 * Connects the Code 39 and Codabar barcode classes to their symbology functions. The constructors
 * set the widths, ValidField brings a field's text into the encodable form, and Draw turns the
 * text field into elements that DrawWidthSymbol receives. Draw does not validate, so the field
 * must hold a validated text by then.
 */
#include "lib/textlayout/bc_code39_codabar.h"

#include <string>

#include "lib/textlayout/bc_code39_codabar_symbols.h"
#include "lib/textlayout/bc_drawers.h"
#include "lib/textlayout/bc_symbol_steps.h"
#include "symbology/code39.h"

namespace {

// Element sequences carry just index 0 or 1 for bars and spaces alike, so both tables need both
// entries; space 0 is also the gap between characters.
void SetNarrowWide(qvBcVarWidth& barcode, double narrow, double wide) {
  barcode.BarWidth(0, qvbc::InchSpan(narrow));
  barcode.BarSpace(0, qvbc::InchSpan(narrow));
  barcode.BarWidth(1, qvbc::InchSpan(wide));
  barcode.BarSpace(1, qvbc::InchSpan(wide));
}

}  // namespace

qvBc39::qvBc39(int checksum, const Size& size)
    : qvBcWidthFrame(checksum, checksum ? TextBelowFull : TextNone, qvbc::InchSpan(size.barHeight)) {
  SetNarrowWide(*this, size.narrow, size.wide);
}

// Unsuitable characters are dropped, not reported: the result is 1 even when nothing is left of
// the text.
int qvBc39::ValidField(qvBcField* field) const {
  qvbc::ConformText(*field, qvbc::Code39Valid(qvbc::StreamText(*field), Checksum() != 0));
  return 1;
}

int qvBc39::ValidChar(char16_t c) const { return qvbc::Code39ValidChar(c) ? 1 : 0; }

qvUnitSpan qvBc39::SetBarAttr(double inches) const { return qvbc::InchSpan(inches); }

unsigned qvBc39::CharToCode(unsigned short c) const { return qvbc::Code39Code(c); }

// The bound is the pattern table's size, so the alphabet needs a character for each pattern; a
// code beyond it gives 0.
unsigned short qvBc39::CodeToChar(unsigned code) const {
  return code < symbology::kCode39Patterns.size() ? static_cast<unsigned short>(symbology::kCode39Alphabet[code]) : 0;
}

void qvBc39::DrawChar(unsigned short c, qvBcDrawWidth& drawer, int gap) const {
  qvbc::Elements elements;
  // The modulo keeps the index inside the table for a character without a code.
  qvbc::AddWidePattern(elements, symbology::kCode39Patterns[CharToCode(c) % symbology::kCode39Patterns.size()], 9);
  if (gap) elements.push_back({qvbc::Element::kSpace, 0});
  drawer.Draw(elements);
}

void qvBc39::Draw(qvGfxEnv* env, const qvUnitSpan& width, qvCoordPair* extent) {
  const std::u16string valid = qvbc::StreamText(*TextField());
  qvbc::DrawWidthSymbol(*this, env, width, extent, qvbc::Code39Elements(valid));
}

qvBcCodabr::qvBcCodabr() : qvBcKind(0, TextBelowFull, qvbc::InchSpan(0.4)) { SetNarrowWide(*this, 0.01, 0.03); }

// The field does not receive a missing start or stop character; CodabarElements adds those when
// drawing.
int qvBcCodabr::ValidField(qvBcField* field) const {
  qvbc::ConformText(*field, qvbc::CodabarValid(qvbc::StreamText(*field)));
  return 1;
}

int qvBcCodabr::ValidChar(char16_t c) const { return qvbc::CodabarValidChar(c) ? 1 : 0; }

void qvBcCodabr::Draw(qvGfxEnv* env, const qvUnitSpan& width, qvCoordPair* extent) {
  const std::u16string valid = qvbc::StreamText(*TextField());
  qvbc::DrawWidthSymbol(*this, env, width, extent, qvbc::CodabarElements(valid));
}
