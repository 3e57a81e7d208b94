// qvGfxRectDrawOptions: how a rectangle is drawn: corner radii, which sides show, a
// shadow and a graduated fill between two colours.
//
// Record (version 2, no type id of its own):
//   version 2 (u) | radius TL, TR, BL, BR | show top, left, right, bottom (s each) |
//   shadow x | shadow y | option flag (s) | graduated fill (s) |
//   [start colour, end colour when the graduated fill is not 0]
// The flags given pass on to the nested span and colour records. A record below version 2
// ends after shadow x: shadow y is shadow x, the option flag 1, no graduated fill.
#pragma once

#include <cstdint>

#include "lib/core/qvobj.h"
#include "lib/core/qvunitspan.h"
#include "lib/graphics/colour.h"

class qvGfxRectDrawOptions : public qvArchObj {
 public:
  enum GraduatedFillCode : uint32_t { GradNone = 0, GradLeftToRight, GradRightToLeft, GradTopToBottom, GradBottomToTop };

  qvGfxRectDrawOptions() = default;
  qvGfxRectDrawOptions(const qvGfxRectDrawOptions&) = default;
  qvGfxRectDrawOptions& operator=(const qvGfxRectDrawOptions&) = default;

  qvObj* NewInstance() const override { return new (std::nothrow) qvGfxRectDrawOptions(); }
  uint16_t Type() const override { return qvGfxType::kRectDrawOptions; }
  void Serialize(qvStreamFile* f, unsigned long flags) const override;
  void Deserialize(qvStreamFile* f) override;

  bool operator==(const qvGfxRectDrawOptions& o) const;
  bool operator!=(const qvGfxRectDrawOptions& o) const { return !(*this == o); }

  const qvUnitSpan& RadiusTL() const { return radius_[0]; }
  const qvUnitSpan& RadiusTR() const { return radius_[1]; }
  const qvUnitSpan& RadiusBL() const { return radius_[2]; }
  const qvUnitSpan& RadiusBR() const { return radius_[3]; }
  void RadiusTL(const qvUnitSpan& r) { radius_[0] = r; }
  void RadiusTR(const qvUnitSpan& r) { radius_[1] = r; }
  void RadiusBL(const qvUnitSpan& r) { radius_[2] = r; }
  void RadiusBR(const qvUnitSpan& r) { radius_[3] = r; }
  void SetAllRadii(const qvUnitSpan& r) { radius_[0] = radius_[1] = radius_[2] = radius_[3] = r; }
  int ShowTop() const { return show_[0]; }
  int ShowLeft() const { return show_[1]; }
  int ShowRight() const { return show_[2]; }
  int ShowBottom() const { return show_[3]; }
  void ShowTop(int v) { show_[0] = v; }
  void ShowLeft(int v) { show_[1] = v; }
  void ShowRight(int v) { show_[2] = v; }
  void ShowBottom(int v) { show_[3] = v; }
  const qvUnitSpan& ShadowX() const { return shadowX_; }
  const qvUnitSpan& ShadowY() const { return shadowY_; }
  void ShadowX(const qvUnitSpan& s) { shadowX_ = s; }
  void ShadowY(const qvUnitSpan& s) { shadowY_ = s; }
  void Shadow(const qvUnitSpan& x, const qvUnitSpan& y) { shadowX_ = x, shadowY_ = y; }
  GraduatedFillCode GraduatedFill() const { return gradFill_; }
  void GraduatedFill(GraduatedFillCode g) { gradFill_ = g; }
  const qvGfxColour& GradColourStart() const { return gradStart_; }
  const qvGfxColour& GradColourEnd() const { return gradEnd_; }
  void GradColourStart(const qvGfxColour& c) { gradStart_ = c; }
  void GradColourEnd(const qvGfxColour& c) { gradEnd_ = c; }
  int OptionFlag() const { return optionFlag_; }
  void OptionFlag(int v) { optionFlag_ = v; }

 private:
  qvUnitSpan radius_[4] = {{qvUnitSpan::UnitInch, 0}, {qvUnitSpan::UnitInch, 0}, {qvUnitSpan::UnitInch, 0},
                           {qvUnitSpan::UnitInch, 0}};
  int32_t show_[4] = {1, 1, 1, 1};
  qvUnitSpan shadowX_{qvUnitSpan::UnitInch, 0}, shadowY_{qvUnitSpan::UnitInch, 0};
  GraduatedFillCode gradFill_ = GradNone;
  qvGfxColour gradStart_, gradEnd_;
  int32_t optionFlag_ = 1;
};
