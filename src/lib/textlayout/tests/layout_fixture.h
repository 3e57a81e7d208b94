// Test hosts of the text layout: an embedded object of fixed size that counts its picks
// and draws, and a stream display that records what its lines ask of it.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "lib/core/qvunitspan.h"
#include "lib/richtext/stream_display.h"
#include "lib/richtext/text_field.h"

// Counts are thousandths of a point, so Pt(20) holds 20000. The cast drops any finer fraction,
// rounding toward zero.
inline qvUnitSpan Pt(double v) { return qvUnitSpan(qvUnitSpan::UnitPoint, static_cast<int32_t>(v * 1000)); }
// An inch is 72 points, so this is the same scale as Pt: In(0.25) holds 18000, equal to Pt(18).
inline qvUnitSpan In(double v) { return qvUnitSpan(qvUnitSpan::UnitInch, static_cast<int32_t>(v * 72000)); }

class FixedEmbed : public qvTextEmbed {
 public:
  FixedEmbed(const qvUnitSpan& w, const qvUnitSpan& h) : width_(w), height_(h) {}
  qvObj* NewInstance() const override { return new FixedEmbed(width_, height_); }
  uint16_t Type() const override { return 0x7E02; }
  // Identity, not size: a clone with the same width and height still compares unequal.
  int IsEqual(const qvTextEmbed* o) const override { return o == this; }
  const qvUnitSpan& Width() const override { return width_; }
  const qvUnitSpan& Height() const override { return height_; }
  int EnforceHeight() const override { return enforce; }
  // Copies the size only. The counters, enforce and embedAt start again at 0, so a subclass that
  // needs embedAt to survive cloning must copy it itself.
  qvTextEmbed* Clone() const override { return new FixedEmbed(width_, height_); }
  void GfxDraw(qvGfxEnv&) override { ++draws; }
  // Notes the call and its point first, then returns the base class's answer, so counting does not
  // alter the result.
  int Pick(const qvCoordPair& p, qvGfxEnv* env) override {
    ++picks;
    lastPick = p;
    return qvTextEmbed::Pick(p, env);
  }
  void AdjustPosition(qvGfxEnv*, const qvCoordPair& offset) override { adjusted = offset; }
  // The cast is unchecked. The drawing tests use 0 for the baseline, 1 for the line's top and 2
  // for its bottom.
  EmbedAtCode EmbedAt() override { return static_cast<EmbedAtCode>(embedAt); }
  // Sets the two spans and notifies nobody; a line already formatted has to be formatted again by
  // the caller.
  void Resize(const qvUnitSpan& w, const qvUnitSpan& h) { width_ = w, height_ = h; }

  int enforce = 0, draws = 0, picks = 0, embedAt = 0;
  qvCoordPair lastPick, adjusted;

 private:
  qvUnitSpan width_, height_;
};

// Records the formats its lines ask for; its extent is what the test sets.
class RecordingDisplay : public qvTextStreamDisplay {
 public:
  // Counts the call, then returns 1 whatever the count; UpdateInsert and UpdateOther also return 1
  // but leave updates alone.
  int Update() override { return ++updates, 1; }
  void PushSuppressFormat() override {}
  void PopSuppressFormat() override {}
  int UpdateInsert(qvTextStream*, unsigned, unsigned) override { return 1; }
  int UpdateOther(qvTextStream*, unsigned) override { return 1; }
  void UpdateDelete(qvTextStream*, unsigned, unsigned) override {}
  void Detach(qvTextStream*) override {}
  // Null until a test assigns extent; the display keeps ownership of the rectangle.
  const qvRect* Extent() const override { return extent.get(); }
  void OnChange(int) override {}
  // The caret queries return 0 and leave their reference arguments as the caller set them.
  int CaretUp(qvTextPosnBase&, unsigned&) override { return 0; }
  int CaretDown(qvTextPosnBase&, unsigned&) override { return 0; }
  int CaretStart(qvTextPosnBase&, unsigned&) override { return 0; }
  int CaretEnd(qvTextPosnBase&, unsigned&) override { return 0; }
  int IsAtStart(const qvTextPosnBase&) override { return 0; }
  int CaretPos(const qvCoordPair&, qvTextStream*&, unsigned&) override { return 0; }
  int CaretPos(const qvTextStream*, const qvCoordPair&, unsigned&) const override { return 0; }
  int CaretRect(const qvTextPosnBase&, qvRect&) override { return 0; }
  void UpdateSelected(qvGfxEnv*, const qvTextRange&, const qvTextRange*, int) override {}
  void ScrollTo(qvGfxEnv&, const qvTextPosnBase&) override {}

  int updates = 0;
  std::unique_ptr<qvRect> extent;
};
