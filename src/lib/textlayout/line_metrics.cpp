// The vertical metrics of a display line: merging, finishing and the baseline and advance
// they give.
#include "lib/textlayout/line_metrics.h"

#include "lib/graphics/env.h"
#include "lib/graphics/font.h"

namespace {
// Gathers a line's vertical measures as running maxima and turns them into a baseline and an
// advance. RaiseFont and Merge feed the maxima and Finish derives the text height from them, so it
// has to run after the last raise and before BaselineOffset or Height is read.
const qvUnitSpan kNoSpan(qvUnitSpan::UnitInch, 0);
}

qvTextLineMetrics::qvTextLineMetrics()
    : ascent(kNoSpan), descent(kNoSpan), textHeight(kNoSpan), fontSpacing(kNoSpan), spacing(kNoSpan), baseline(kNoSpan),
      spaceBefore(kNoSpan), spaceAfter(kNoSpan) {}

void qvTextLineMetrics::Merge(const qvTextLineMetrics& o) {
  Raise(ascent, o.ascent);
  Raise(descent, o.descent);
  Raise(fontSpacing, o.fontSpacing);
  Raise(baseline, o.baseline);
  Raise(spacing, o.spacing);
  if (o.objectFlag_) objectFlag_ = 1;
}

void qvTextLineMetrics::Clear() {
  for (qvUnitSpan* s : {&ascent, &descent, &textHeight, &fontSpacing, &spacing, &baseline}) s->Value(0);
}

void qvTextLineMetrics::Finish() {
  textHeight = ascent + descent;
  Raise(fontSpacing, textHeight);
  if (objectFlag_) spacing.Value(0), baseline.Value(0);
}

qvUnitSpan qvTextLineMetrics::BaselineOffset() const {
  // With ascent 800, descent 200 and font spacing 1200, the baseline lies at 1000 without explicit
  // spacing, at 1300 with spacing 1500, and at 800 with spacing 900 and no fixed baseline.
  if (spacing.Value() == 0) return spaceBefore + fontSpacing - descent;
  if (spacing > textHeight) return spaceBefore + spacing - descent;
  if (baseline.Value() > 0) return spaceBefore + baseline;
  return spaceBefore + textHeight - descent;
}

qvUnitSpan qvTextLineMetrics::Height() const {
  return spaceBefore + (spacing.Value() > 0 ? spacing : fontSpacing) + spaceAfter;
}

qvUnitSpan DeviceRounded(const qvUnitSpan& v, qvGfxEnv* env) { return env ? env->UnitH(env->DevH(v)) : v; }

void qvTextLineMetrics::RaiseFont(const qvGfxFont& font, qvGfxEnv* env) {
  Raise(ascent, DeviceRounded(font.Ascent(), env));
  Raise(descent, DeviceRounded(font.Descent(), env));
  Raise(fontSpacing, DeviceRounded(qvUnitSpan(font.Spacing()), env));
}
