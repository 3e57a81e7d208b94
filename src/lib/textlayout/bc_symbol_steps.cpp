/*
 * Moves a barcode's data between its text stream and plain strings, and runs the drawing pass of
 * varying-width symbols. ConformText builds on StreamText to find the differing stretch and edits
 * only that.
 */
#include "lib/textlayout/bc_symbol_steps.h"

#include "lib/core/qvstring.h"
#include "lib/richtext/text_posn.h"
#include "lib/richtext/text_range.h"
#include "lib/richtext/text_stream.h"
#include "lib/textlayout/bc_drawers.h"

namespace qvbc {

std::u16string StreamText(const qvTextStream& stream) {
  qvString text;
  stream.Text(text, 1);
  return std::u16string(static_cast<const char16_t*>(text), text.Length());
}

void ConformText(qvTextStream& stream, std::u16string_view want) {
  const std::u16string have = StreamText(stream);
  if (have == want) return;
  std::size_t head = 0;
  while (head < have.size() && head < want.size() && have[head] == want[head]) ++head;
  std::size_t tail = 0;
  // The tail may not overlap the head: for have 11 and want 1 the head is 1 and the tail stays 0,
  // so one character is removed.
  while (tail < have.size() - head && tail < want.size() - head && have[have.size() - 1 - tail] == want[want.size() - 1 - tail])
    ++tail;
  // Walk past the shared start character by character (attribute items are not characters),
  // then remove what differs, one character at a time as validation removes them.
  qvTextPosnBase p(&stream, qvTextPosnBase::PosnAdvance);
  p.First();
  for (std::size_t i = 0; i < head; ++i) p.NextChar();
  // For 12a34 and want 1234, head and tail are both 2, so only the a is passed and deleted.
  for (std::size_t i = head; i < have.size() - tail; ++i) {
    p.NextChar();
    p.DeleteBack(1, 0);
  }
  const std::u16string_view insert = want.substr(head, want.size() - head - tail);
  // After the deletions p stands just behind the shared start, where the new characters belong.
  if (!insert.empty()) p.Insert(qvString(insert.data(), static_cast<uint32_t>(insert.size())));
}

void ReplaceText(qvTextStream& stream, const qvString& text) { qvTextRange(&stream).Replace(text, 0); }

void AssignText(qvTextStream& stream, const qvTextStream& text) { stream = text; }

qvUnitSpan InchSpan(double inches) { return qvUnitSpan(qvUnitSpan::UnitInch, InchUnits(inches)); }

void DrawWidthSymbol(qvBcVarWidth& barcode, qvGfxEnv* env, const qvUnitSpan& width, qvCoordPair* extent,
                     const Elements& elements, const DrawTextStep& text) {
  // Called for its effect: the display must exist before the drawer is constructed.
  barcode.TextDisplay();
  qvBcDrawWidth drawer(&barcode, env, width);
  drawer.Draw(elements);
  if (env) {
    // An empty function means the drawer's own text, so a caller wanting none must pass NoText.
    if (text)
      text(*env, drawer);
    else
      drawer.DrawText();
  }
  if (extent) *extent = qvCoordPair(drawer.Width(), drawer.Height());
}

void NoText(qvGfxEnv&, qvBcDrawWidth&) {}

}  // namespace qvbc
