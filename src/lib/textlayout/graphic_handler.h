// qvGraphicHandler: what a host hands to a display to receive its text as runs instead of
// pixels (qvTextDisplay::EnumTextRuns): each run of text under one attribute at its pen
// position on the baseline, and each underline or strike-out line with its attribute. The
// host decides what becomes of them (an export, a search index, a test's record).
#pragma once

#include "lib/core/qvgeometry.h"
#include "lib/core/qvstring.h"

class qvGfxLineAttr;
class qvTextAttr;

class qvGraphicHandler {
 public:
  virtual ~qvGraphicHandler() = default;
  // A run of characters drawn from at (the pen position of its first character, on its
  // baseline, in the environment's drawing coordinates).
  virtual void TextRun(const qvTextAttr& attr, qvCoordPair& at, const qvString& text) = 0;
  // A decoration line from from to to (drawing coordinates); attr's width is its thickness.
  virtual void DecorationLine(qvGfxLineAttr& attr, qvCoordPair& from, qvCoordPair& to) = 0;
};
