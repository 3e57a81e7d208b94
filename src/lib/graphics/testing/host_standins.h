// Host stand-ins: a paint handler, a connection, a scroll bar and a scrolling view that
// record what the library asks of them.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "lib/graphics/connect.h"
#include "lib/graphics/scroll.h"
#include "lib/graphics/testing/recording_driver.h"

// Paints by drawing a line across each area it is given (so the driver's log shows the
// paint), and can throw for chosen calls.
class qvGfxRecordingHandler : public qvGfxHandler {
 public:
  void Paint(qvGfxEnv* env, const qvRect& area) override;
  // Called with the call's number (from 1); what it throws passes out of Paint.
  std::function<void(int)> during;
  std::vector<std::string> painted;
  int calls = 0;
};

class qvGfxRecordingConnect : public qvGfxConnect {
 public:
  void InvalidateArea(const qvRect& area, int erase) override;
  using qvGfxConnect::InvalidateArea;
  std::vector<std::string> invalidated;
};

class qvGfxRecordingScroller : public qvGfxScroller {
 public:
  explicit qvGfxRecordingScroller(OrientationCode o, std::vector<std::string>* log) : qvGfxScroller(o), log_(log) {}
  qvObj* NewInstance() const override { return new qvGfxRecordingScroller(Orientation(), log_); }
  qvGfxScroller* Clone() override { return new qvGfxRecordingScroller(Orientation(), log_); }
  void Position(long p) override { Note("position " + std::to_string(p)); }
  void LineStep(long) override {}
  void PageStep(long) override {}
  void Enable(int) override {}
  void Range(long min, long max) override { Note("range " + std::to_string(min) + ".." + std::to_string(max)); }
  void Show(int on) override { Note("show " + std::to_string(on)); }
  void Place(const qvCoordPair& at, const qvUnitSpan& w, const qvUnitSpan& h) override {
    Note("place " + GfxText(at) + " " + GfxText(w) + "x" + GfxText(h));
  }
  // The class-wide bar sizes in pixels.
  static void BarSizes(long horzHeight, long vertWidth) { HorzDevHeight(horzHeight), VertDevWidth(vertWidth); }

 private:
  void Note(const std::string& s) { log_->push_back(std::string(Orientation() == Horizontal ? "h " : "v ") + s); }
  std::vector<std::string>* log_;
};

// A view whose positions are lines of one height (and columns of one width): the distance
// of positions from to to is (to - from) lines. Its host window's absolute coordinates are
// the view coordinates shifted by an origin the test sets.
class qvGfxTestScrollingView : public qvGfxScrollingObj {
 public:
  qvGfxTestScrollingView(const qvUnitSpan& line, const qvUnitSpan& column) : line_(line), column_(column) {}

  // Whole lines or columns covering the distance; a zero line or column keeps the base
  // arithmetic (one position at a time).
  long CalcHorzPos(long position, const qvUnitSpan& distance) const override;
  long CalcVertPos(long position, const qvUnitSpan& distance) const override;
  qvUnitSpan HorzRangeWidth(long from, long to) override { return column_ * static_cast<int32_t>(to - from); }
  qvUnitSpan VertRangeHeight(long from, long to) override { return line_ * static_cast<int32_t>(to - from); }
  void InvalidateEnvArea(qvGfxEnv* env, const qvRect& area, int erase) override;
  qvRect EnvRelToAbs(qvGfxEnv*, const qvRect& area) override { return area + origin; }
  void AdjustObjects(qvGfxEnv*, const qvCoordPair& delta) override {
    log.push_back("adjust by " + GfxText(delta));
    if (onAdjust) onAdjust();
  }
  using qvGfxScrollingObj::AdjustObjects;
  // Called from inside every distance scroll, after the content moved.
  std::function<void()> onAdjust;

  qvCoordPair origin{qvUnitSpan(qvUnitSpan::UnitInch, 0), qvUnitSpan(qvUnitSpan::UnitInch, 0)};
  std::vector<std::string> log;

 private:
  qvUnitSpan line_, column_;
};
