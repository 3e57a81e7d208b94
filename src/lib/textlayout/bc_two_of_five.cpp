/*
 * Connects the 2 of 5 barcode classes to the shared symbol functions. Each kind supplies its
 * Kind(), which selects both the validation rule and the element sequence. The elements carry
 * width index 0 or 1, and the spans set in the constructor give those indices their size.
 */
#include "lib/textlayout/bc_two_of_five.h"

#include <string>

#include "lib/textlayout/bc_symbol_steps.h"
#include "symbology/two_of_five.h"

qvBc25::qvBc25(int checksum)
    : qvBcWidthFrame(checksum, checksum ? TextBelowFull : TextBelowHalf, qvbc::InchSpan(0.4)) {
  BarWidth(0, qvbc::InchSpan(0.01));
  BarSpace(0, qvbc::InchSpan(0.01));
  BarWidth(1, qvbc::InchSpan(0.03));
  BarSpace(1, qvbc::InchSpan(0.03));
}

int qvBc25::ValidField(qvBcField* field) const {
  qvbc::ConformText(*field, qvbc::TwoOfFiveValid(Kind(), qvbc::StreamText(*field), Checksum() != 0));
  return 1;
}

int qvBc25::ValidChar(char16_t c) const { return qvbc::TwoOfFiveValidChar(c) ? 1 : 0; }

void qvBc25::DoChecksum(const qvString& text, qvString& check) const {
  const std::u16string digit = qvbc::TwoOfFiveCheck(qvbc::KeepValid(std::u16string_view(text, text.Length()), qvbc::TwoOfFiveValidChar));
  check = qvString(digit.data(), static_cast<uint32_t>(digit.size()));
}

unsigned qvBc25::WidthIndex(unsigned digit, unsigned element) const {
  if (digit > 9 || element > 4) return 0;
  // Element 0 sits in bit 4 of the pattern and element 4 in bit 0. The range check above keeps the
  // shift from going negative and makes out-of-range arguments read as narrow.
  return (symbology::kTwoOfFivePatterns[digit] >> (4 - element)) & 1u;
}

void qvBc25::Draw(qvGfxEnv* env, const qvUnitSpan& width, qvCoordPair* extent) {
  const std::u16string valid = qvbc::StreamText(*TextField());
  qvbc::DrawWidthSymbol(*this, env, width, extent, qvbc::TwoOfFiveElements(Kind(), valid));
}
