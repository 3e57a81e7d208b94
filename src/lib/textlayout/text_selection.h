// qvTextSelection: a range of a stream with the colours the display draws its text in: the
// text in the selection's colour on its background colour (white on black unless set).
#pragma once

#include "lib/graphics/colour.h"
#include "lib/richtext/text_range.h"

class qvTextSelection : public qvTextRange {
 public:
  qvTextSelection() = default;
  explicit qvTextSelection(const qvTextRange& range) : qvTextRange(range) {}
  qvTextSelection(const qvTextSelection&) = default;
  qvTextSelection& operator=(const qvTextSelection&) = default;

  int IsDerivedFrom(uint16_t id) const override { return id == qvTextRange::Type() || qvTextRange::IsDerivedFrom(id); }

  const qvGfxColour& Colour() const { return colour_; }
  void Colour(const qvGfxColour& c) { colour_ = c; }
  const qvGfxColour& ColourBg() const { return colourBg_; }
  void ColourBg(const qvGfxColour& c) { colourBg_ = c; }

 private:
  qvGfxColour colour_{255, 255, 255, 255};
  qvGfxColour colourBg_{0, 0, 0, 255};
};
