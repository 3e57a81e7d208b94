// qvTextLineMetrics: the vertical metrics a display line, or a run pending on it, collects
// from its items: the largest ascent, descent and natural font spacing, the largest
// explicit line spacing and fixed baseline of its attributes, and the paragraph space
// above and below. Spans keep the unit they were given in; comparisons and sums convert.
#pragma once

#include <cstdint>

#include "lib/core/qvunitspan.h"

class qvGfxEnv;
class qvGfxFont;

// v rounded to env's device units (vertically) and back; v itself without an environment.
qvUnitSpan DeviceRounded(const qvUnitSpan& v, qvGfxEnv* env);

class qvTextLineMetrics {
 public:
  qvTextLineMetrics();

  // Raises ascent, descent, font spacing, spacing and baseline to o's where o's are
  // greater and takes o's object flag; text height and paragraph space stay.
  void Merge(const qvTextLineMetrics& o);
  // Zeroes the font and attribute metrics (values only); paragraph space and flag stay.
  void Clear();
  // Text height from ascent and descent; font spacing at least that; an object that
  // enforces its height drops the attributes' spacing and baseline.
  void Finish();
  // The distance from the top of the line box to its baseline.
  qvUnitSpan BaselineOffset() const;
  // The line's advance: paragraph space around its spacing (else its font spacing).
  qvUnitSpan Height() const;
  // Raises ascent, descent and font spacing to the font's, rounded through env.
  void RaiseFont(const qvGfxFont& font, qvGfxEnv* env);
  void SetObjectFlag() { objectFlag_ = 1; }
  int ObjectFlag() const { return objectFlag_; }

  // Each takes v when v is greater than the present value.
  static void Raise(qvUnitSpan& field, const qvUnitSpan& v) {
    if (v > field) field = v;
  }

  bool operator==(const qvTextLineMetrics& o) const {
    return ascent == o.ascent && descent == o.descent && fontSpacing == o.fontSpacing && spacing == o.spacing &&
           baseline == o.baseline;
  }
  bool operator!=(const qvTextLineMetrics& o) const { return !(*this == o); }

  qvUnitSpan ascent, descent, textHeight, fontSpacing, spacing, baseline, spaceBefore, spaceAfter;

 private:
  int32_t objectFlag_ = 0;
};
