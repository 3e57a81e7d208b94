// Steps every concrete barcode class shares: its data as plain text, a validated field
// brought to the text the symbology logic (bc_*_symbols) computes, lengths in inches, and one
// drawing pass of a varying-width symbol.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "lib/core/qvgeometry.h"
#include "lib/core/qvunitspan.h"
#include "lib/textlayout/bc_elements.h"

class qvBcDrawWidth;
class qvBcVarWidth;
class qvGfxEnv;
class qvString;
class qvTextStream;

namespace qvbc {

// The characters of a stream, its fields' text included.
std::u16string StreamText(const qvTextStream& stream);

// Edits the stream so that its text reads want: the characters both share at the start and
// at the end stay (with their attributes), the ones between are replaced. A validated
// field only loses characters, gains some in front or at the end, or is cut short.
void ConformText(qvTextStream& stream, std::u16string_view want);

// The stream's content replaced by the text (a barcode's data given as plain text) or by
// a copy of the other stream (data given as rich text).
void ReplaceText(qvTextStream& stream, const qvString& text);
void AssignText(qvTextStream& stream, const qvTextStream& text);

// A length of that many inches (unit code 3, rounded to the nearest unit).
qvUnitSpan InchSpan(double inches);

// The extent a drawing pass without environment gives (x the width, y the height).
template <class Barcode>
qvCoordPair Measure(Barcode& barcode) {
  qvCoordPair extent;
  barcode.Draw(nullptr, qvUnitSpan::Zero(), &extent);
  return extent;
}

// One pass of a varying-width symbol: the text display is built (the drawer lays the bars
// out around the text), the elements are drawn, then with an environment the text (by
// text, or the drawer's own text when none is given); extent, when given, gets the
// drawer's width and height.
using DrawTextStep = std::function<void(qvGfxEnv& env, qvBcDrawWidth& drawer)>;
void DrawWidthSymbol(qvBcVarWidth& barcode, qvGfxEnv* env, const qvUnitSpan& width, qvCoordPair* extent,
                     const Elements& elements, const DrawTextStep& text = nullptr);
// No text at all.
void NoText(qvGfxEnv&, qvBcDrawWidth&);

}  // namespace qvbc
