/*
 * Validates, measures and draws the postal symbols. The field is first brought to its digits plus
 * check digit; Draw then reads that text, turns it into elements and passes them to a height
 * drawer. Width, Height and GfxDraw all go through Draw, so measured and drawn sizes come from the
 * same steps.
 */
#include "lib/textlayout/bc_postal.h"

#include <string>
#include <vector>

#include "lib/textlayout/bc_drawers.h"
#include "lib/textlayout/bc_symbol_steps.h"
#include "symbology/postnet.h"

qvBcPostal::qvBcPostal(int checksum)
    : qvBcVarHeight(checksum, TextNone, qvbc::InchSpan(0.02), qvbc::InchSpan(0.027)) {
  BarHeight(0, qvbc::InchSpan(0.05));
  BarHeight(1, qvbc::InchSpan(0.123333));
}

// Appends a check digit on every call, so the field must hold data without one.
int qvBcPostal::ValidField(qvBcField* field) const {
  qvbc::ConformText(*field, qvbc::PostalValid(Kind(), qvbc::StreamText(*field)));
  return 1;
}

int qvBcPostal::ValidChar(char16_t c) const { return qvbc::PostalValidChar(c) ? 1 : 0; }

// Characters other than digits are skipped: 12345 sums to 15, so check becomes 5.
void qvBcPostal::DoChecksum(const qvString& text, qvString& check) const {
  std::vector<int> digits;
  for (char16_t c : std::u16string_view(text, text.Length()))
    if (qvbc::IsDigit16(c)) digits.push_back(static_cast<int>(qvbc::DigitValue(c)));
  check = static_cast<char16_t>(u'0' + symbology::PostnetCheck(digits));
}

// Element 0 is the pattern's bit 4; a digit or element out of range counts as short.
unsigned qvBcPostal::HeightIndex(unsigned digit, unsigned element) const {
  if (digit > 9 || element > 4) return 0;
  return (symbology::kPostnetPatterns[digit] >> (4 - element)) & 1u;
}

qvUnitSpan qvBcPostal::Width() {
  qvCoordPair extent;
  Draw(nullptr, &extent);
  return extent.X();
}

qvUnitSpan qvBcPostal::Height() {
  qvCoordPair extent;
  Draw(nullptr, &extent);
  return extent.Y();
}

void qvBcPostal::GfxDraw(qvGfxEnv& env) { Draw(&env, nullptr); }

void qvBcPostal::Draw(qvGfxEnv* env, qvCoordPair* extent) {
  const std::u16string valid = qvbc::StreamText(*TextField());
  TextDisplay();
  qvBcDrawHeight drawer(this, env);
  drawer.Draw(qvbc::PostalElements(valid));
  if (extent) *extent = qvCoordPair(drawer.Width(), drawer.Height());
}
