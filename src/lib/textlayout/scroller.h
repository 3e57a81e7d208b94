// qvTextScroller: the scrolling view of one text display. Its vertical scroll positions
// are display lines (position n shows line n at the top of the view), its horizontal ones
// steps of 1/72,000 in across the text's width (position n shows the text's left bound
// plus n steps at the left of the view). After every format the display reports its line
// count and horizontal bounds (OnUpdate), which become the scroll ranges; ScrollTo brings
// a caret position into view. A host derives from it and supplies the two operations the
// scrolling object leaves to the host window (InvalidateEnvArea, EnvRelToAbs).
//
// qvTextScrollTo is the one rule that finds the scroll index bringing a span into view,
// written once for both axes; qvTextScrollVert and qvTextScrollHorz answer its questions
// for their axis (scroll_to.cpp).
#pragma once

#include <cstdint>

#include "lib/core/qvgeometry.h"
#include "lib/core/qvunitspan.h"
#include "lib/graphics/scroll.h"

class qvGfxEnv;
class qvTextDisplay;
class qvTextPosnBase;

class qvTextScroller : public qvGfxScrollingObj {
 public:
  qvTextScroller() = default;
  qvTextScroller(const qvTextScroller&) = delete;
  qvTextScroller& operator=(const qvTextScroller&) = delete;
  ~qvTextScroller() override = default;

  // The horizontal step: 1/72,000 in.
  static const qvUnitSpan& HorzStep();

  // Set by the display's connection; not owned.
  void Display(qvTextDisplay* d) { display_ = d; }
  qvTextDisplay* Display() const { return display_; }
  // When on, ScrollTo keeps the horizontal position at 0.
  void SuppressHorzScroll(int on) { suppressHorz_ = on; }
  int SuppressHorzScroll() const { return suppressHorz_; }

  qvUnitSpan HorzRangeWidth(long a, long b) override;
  // The height of lines a to b-1; zero without a display.
  qvUnitSpan VertRangeHeight(long a, long b) override;
  using qvGfxScrollingObj::AdjustObjects;
  // The embedded objects hear where they went.
  void AdjustObjects(qvGfxEnv* env, const qvCoordPair& offset) override;
  // No clipping while the text fits inside the view.
  int SuppressClipRect() const override;

  // The display's line count and horizontal bounds after a format: the ranges follow, and
  // every environment is repositioned when either changed.
  void OnUpdate(unsigned lines, const qvUnitSpan& left, const qvUnitSpan& right);
  // Scrolls env so that the position's caret is in view.
  void ScrollTo(const qvTextPosnBase& at, qvGfxEnv& env);

  // Where horizontal position n starts: left + n steps.
  qvUnitSpan MinX(long n) const;
  // The top of line n (zero past the last line, or without a display).
  qvUnitSpan MinY(long n) const;
  // Whether line n lies past the last line (always without a display).
  int PastYLimit(long n) const;
  const qvUnitSpan& Left() const { return left_; }
  const qvUnitSpan& Right() const { return right_; }
  // The bottom of the display's extent; zero without one.
  qvUnitSpan Bottom() const;

 private:
  qvTextDisplay* display_ = nullptr;
  int32_t suppressHorz_ = 0;
  qvUnitSpan left_{qvUnitSpan::UnitInch, 0};
  qvUnitSpan right_{qvUnitSpan::UnitInch, 0};
};

// The rule for one axis: the scroll index that brings [low, high] into view of env.
class qvTextScrollTo {
 public:
  qvTextScrollTo(qvTextScroller* scroller, qvGfxEnv* env) : scroller_(scroller), env_(env) {}
  virtual ~qvTextScrollTo() = default;

  virtual int Suppressed(const qvTextScroller& s) const = 0;
  // The current index of the axis in a scrolling state.
  virtual long Position(const qvGfxScrollingEnv& state) const = 0;
  // The axis's two edges of a rectangle.
  virtual void Bounds(const qvRect& r, qvUnitSpan& low, qvUnitSpan& high) const = 0;
  // Where index n starts in the text.
  virtual qvUnitSpan Start(const qvTextScroller& s, long n) const = 0;
  virtual int PastLimit(const qvTextScroller& s, long n) const = 0;
  // Where the text ends on the axis.
  virtual qvUnitSpan End(const qvTextScroller& s) const = 0;

  // From the current index: back past the limit, then back until the span's low edge is
  // not before the index's start, or forward one index at a time while the span's high
  // edge is beyond the view and its low edge stays in it.
  virtual long ScrollIndex(const qvUnitSpan& low, const qvUnitSpan& high) const;

 protected:
  qvGfxScrollingEnv* State() const { return scroller_->ScrollingEnv(env_); }
  // The view's size on the axis.
  qvUnitSpan ViewSize() const;

  qvTextScroller* scroller_;
  qvGfxEnv* env_;
};

class qvTextScrollVert : public qvTextScrollTo {
 public:
  using qvTextScrollTo::qvTextScrollTo;
  int Suppressed(const qvTextScroller&) const override { return 0; }
  long Position(const qvGfxScrollingEnv& state) const override { return state.VertPosition(); }
  void Bounds(const qvRect& r, qvUnitSpan& low, qvUnitSpan& high) const override { low = r.Top(), high = r.Bottom(); }
  qvUnitSpan Start(const qvTextScroller& s, long n) const override { return s.MinY(n); }
  int PastLimit(const qvTextScroller& s, long n) const override { return s.PastYLimit(n); }
  qvUnitSpan End(const qvTextScroller& s) const override { return s.Bottom(); }
};

class qvTextScrollHorz : public qvTextScrollTo {
 public:
  using qvTextScrollTo::qvTextScrollTo;
  int Suppressed(const qvTextScroller& s) const override { return s.SuppressHorzScroll(); }
  long Position(const qvGfxScrollingEnv& state) const override { return state.HorzPosition(); }
  void Bounds(const qvRect& r, qvUnitSpan& low, qvUnitSpan& high) const override { low = r.Left(), high = r.Right(); }
  qvUnitSpan Start(const qvTextScroller& s, long n) const override { return s.MinX(n); }
  int PastLimit(const qvTextScroller& s, long n) const override { return n > s.HorzRangeMax(); }
  qvUnitSpan End(const qvTextScroller& s) const override { return s.Right(); }
  // The same answer as the stepping rule, computed from the steps' fixed width: a text
  // 10 in wide has 720,000 positions.
  long ScrollIndex(const qvUnitSpan& low, const qvUnitSpan& high) const override;
};
