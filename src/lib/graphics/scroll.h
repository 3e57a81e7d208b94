// Scrolling views. qvGfxScrollingObj is the content side: its extent, the ranges of scroll
// positions and how positions become distances (a subclass supplies the distances; the
// base counts positions only). It can be shown in several environments and keeps one
// qvGfxScrollingEnv per environment: that environment's offset, positions and scroll bars.
// qvGfxScroller is one scroll bar as the library sees it; drawing and operating it belong
// to a host subclass. The reposition classes find a valid position again after the content
// or the view changed.
//
// Coordinates: view = content + offset - base offset, where offset is the negative of the
// distance scrolled. Every scroll moves the offset by whole device pixels, lets the device
// move the pixels when it can (else repaints the view), moves the caret with the content,
// then repaints what is invalid. The caret size remembered across a scroll is shared by
// every state: a view belongs to one thread.
#pragma once

#include <cstdint>

#include "lib/core/ptr_array.h"
#include "lib/core/qvgeometry.h"
#include "lib/core/qvobj.h"
#include "lib/graphics/connect.h"
#include "lib/graphics/gfx_ids.h"

class qvGfxEnv;
class qvGfxScrollingEnv;
class qvGfxScroller;

class qvGfxScrollingObj : public qvGfxMultiViewObj {
 public:
  // Which bars exist: 0 none, 1 horizontal, 2 vertical, 3 both.
  enum ScrollerStyleCode : uint32_t { ScrollNone = 0, ScrollHorz = 1, ScrollVert = 2, ScrollBoth = 3 };
  // 0: the environment's whole visible area with its primary bars; 1: the object's own
  // extent with secondary bars placed along it; other values: own extent and own bars
  // without the secondary placement and border rules.
  enum ScrollerTypeCode : uint32_t { ScrollPrimary = 0, ScrollSecondary = 1 };

  qvGfxScrollingObj() = default;
  ~qvGfxScrollingObj() override;

  void AddEnv(qvGfxEnv* env) override;
  // 17829 when the environment has no state here.
  void RemoveEnv(qvGfxEnv* env) override;
  void Move(qvGfxEnv* env, const qvRect& area, const qvCoordPair& delta) override;
  void Adjust(qvGfxEnv* env, const qvRect& first, const qvRect& second) override;
  void Adjust(qvGfxEnv* env) override;
  void OnChange(int) override {}
  virtual void UpdateExtent() {}
  // One position forward or back by the sign of the distance, within the range.
  virtual long CalcHorzPos(long position, const qvUnitSpan& distance) const;
  virtual long CalcVertPos(long position, const qvUnitSpan& distance) const;
  virtual qvUnitSpan HorzRangeWidth(long, long) { return qvUnitSpan(qvUnitSpan::UnitInch, 0); }
  virtual qvUnitSpan VertRangeHeight(long, long) { return qvUnitSpan(qvUnitSpan::UnitInch, 0); }
  virtual void InvalidateEnvArea(qvGfxEnv* env, const qvRect& area, int erase) = 0;
  virtual qvRect EnvRelToAbs(qvGfxEnv* env, const qvRect& area) = 0;
  virtual void AdjustObjects(qvGfxEnv*, const qvRect&, const qvRect&) {}
  virtual void AdjustObjects(qvGfxEnv*) {}
  virtual void AdjustObjects(qvGfxEnv*, const qvCoordPair&) {}
  // Scrolls so that area (content coordinates) is well inside the view; 1 when it did.
  virtual int ScrollUpdate(qvGfxEnv* env, const qvRect& area, const qvUnitSpan& contentWidth);
  virtual int SuppressClipRect() const { return 0; }

  ScrollerStyleCode ScrollerStyle() const { return style_; }
  void ScrollerStyle(ScrollerStyleCode s) { style_ = s; }
  ScrollerTypeCode ScrollerType() const { return type_; }
  void ScrollerType(ScrollerTypeCode t) { type_ = t; }
  const qvCoordPair& BaseOffset() const { return baseOffset_; }
  void BaseOffset(const qvCoordPair& p) { baseOffset_ = p; }
  int ScrollBorder() const { return scrollBorder_; }
  void ScrollBorder(int b) { scrollBorder_ = b; }
  int AllowNonInteractiveOverflow() const { return allowOverflow_; }
  void AllowNonInteractiveOverflow(int a) { allowOverflow_ = a; }
  long HorzRangeMin() const { return horzMin_; }
  long HorzRangeMax() const { return horzMax_; }
  long VertRangeMin() const { return vertMin_; }
  long VertRangeMax() const { return vertMax_; }
  const qvRect& Extent() const { return extent_; }
  void Extent(const qvRect& r);
  qvRect TotalExtent(qvGfxEnv* env) const;
  void TotalExtent(qvGfxEnv* env, const qvRect& r);
  void HorzRange(long min, long max);
  void VertRange(long min, long max);
  void ShowScroller(qvGfxEnv* env, int horizontal, int vertical);
  qvGfxScrollingEnv* ScrollingEnv(qvGfxEnv* env) const;
  void EnumGfxEnv(qvPtrCollection<qvGfxEnv*>& out) const;
  void BeginPaint(qvGfxEnv* env);
  void BeginPaint(qvGfxEnv* env, qvRect& area);
  void EndPaint(qvGfxEnv* env);
  void InvalidateArea(const qvRect& area, int erase);
  void InvalidateArea(qvGfxEnv* env, const qvRect& area, int erase);
  qvRect RelToAbs(qvGfxEnv* env, const qvRect& area);
  void Reset(qvGfxEnv* env);
  // Null: every environment.
  void Reposition(qvGfxEnv* env);
  void ResetAll();
  int AllowOverflow(qvGfxEnv* env) const;
  int EnforceClipping(qvGfxEnv* env) const;
  uint32_t StateCount() const { return states_.Count(); }

 protected:
  qvGfxScrollingObj(const qvGfxScrollingObj& o);

 private:
  void ClipOnly(qvGfxEnv* env, int push);

  qvPtrArray<qvGfxScrollingEnv*> states_;
  ScrollerStyleCode style_ = ScrollNone;
  ScrollerTypeCode type_ = ScrollSecondary;
  qvRect extent_;
  qvCoordPair baseOffset_{qvUnitSpan(qvUnitSpan::UnitInch, 0), qvUnitSpan(qvUnitSpan::UnitInch, 0)};
  long horzMin_ = 0, horzMax_ = 0, vertMin_ = 0, vertMax_ = 0;
  int scrollBorder_ = 0;
  int allowOverflow_ = 0;
};

class qvGfxScrollingEnv : public qvObj {
 public:
  // 17849 when either is null.
  qvGfxScrollingEnv(qvGfxEnv* env, qvGfxScrollingObj* obj);
  qvGfxScrollingEnv& operator=(const qvGfxScrollingEnv&) = delete;
  ~qvGfxScrollingEnv() override;

  qvObj* NewInstance() const override { return nullptr; }
  uint16_t Type() const override { return qvGfxType::kScrollingEnv; }

  qvGfxEnv* GfxEnv() const { return env_; }
  qvGfxScrollingObj* ScrollingObj() const { return obj_; }
  // 17848 for null.
  void ScrollingObj(qvGfxScrollingObj* obj);
  const qvCoordPair& Offset() const { return offset_; }
  long HorzPosition() const { return horzPos_; }
  long VertPosition() const { return vertPos_; }
  qvGfxScroller* HorzScroller() const { return horz_; }
  qvGfxScroller* VertScroller() const { return vert_; }
  qvRect Extent() const;

  void BeginPaint();
  void BeginPaint(qvRect& area);
  void EndPaint();
  void InvalidateArea(const qvRect& area, int erase);
  qvRect RelToAbs(const qvRect& area);
  int IsVisible(const qvRect& area) const;
  void Reset();
  void ScrollTo(long h, long v);
  void ScrollTo(const qvCoordPair& p);
  void Scroll(long dh, long dv, int updateScrollers);
  void Reposition();
  void AdjustScrollers();
  void AdjustScrollers(const qvRect& first, const qvRect& second);
  void Move(const qvRect& area, const qvCoordPair& delta);

 private:
  qvGfxScrollingEnv(const qvGfxScrollingEnv& o);
  // Moves the content by a distance and repaints.
  void Scroll(const qvUnitSpan& dx, const qvUnitSpan& dy);
  void MoveCaret(const qvRect& area, const qvUnitSpan& dx, const qvUnitSpan& dy);
  qvCoordPair ViewShift() const;

  qvGfxEnv* env_;
  qvGfxScrollingObj* obj_;
  qvCoordPair offset_{qvUnitSpan(qvUnitSpan::UnitInch, 0), qvUnitSpan(qvUnitSpan::UnitInch, 0)};
  long horzPos_ = 0, vertPos_ = 0;
  qvGfxScroller* horz_ = nullptr;
  qvGfxScroller* vert_ = nullptr;
};

class qvGfxScroller : public qvObj {
 public:
  enum OrientationCode : uint32_t { Horizontal = 0, Vertical = 1 };

  qvGfxScroller() = default;
  explicit qvGfxScroller(OrientationCode o) : orientation_(o) {}
  qvGfxScroller(const qvGfxScroller&) = default;
  qvGfxScroller& operator=(const qvGfxScroller&) = default;

  uint16_t Type() const override { return qvGfxType::kScroller; }
  // A new bar of the same kind, owned by the caller.
  virtual qvGfxScroller* Clone() = 0;
  virtual void Position(long position) = 0;
  virtual void LineStep(long step) = 0;
  virtual void PageStep(long step) = 0;
  virtual void Enable(int on) = 0;
  virtual void Range(long min, long max) = 0;
  virtual void Show(int) {}
  virtual void Place(const qvCoordPair& location, const qvUnitSpan& width, const qvUnitSpan& height) = 0;

  // 17868 for null.
  void ScrollingEnv(qvGfxScrollingEnv* state);
  qvGfxScrollingEnv* ScrollingEnv() const { return state_; }
  OrientationCode Orientation() const { return orientation_; }
  const qvCoordPair& Location() const { return location_; }
  const qvUnitSpan& Height() const { return height_; }
  const qvUnitSpan& Width() const { return width_; }

  static long HorzDevHeight() { return mlHorzDevHeight; }
  static long VertDevWidth() { return mlVertDevWidth; }
  static qvUnitSpan HorzHeight(qvGfxEnv* env);
  static qvUnitSpan VertWidth(qvGfxEnv* env);

  void AdjustLocationAndSize();
  void Adjust(const qvRect& first, const qvRect& second);
  void Move(const qvRect& area, const qvCoordPair& delta);
  // Ignored while a scroll is being handled.
  void ScrollEvent(long delta);
  void ScrollToEvent(long position);
  void ScrollStart() { scrolling_ = 1; }
  void ScrollEnd() { scrolling_ = 0; }

 protected:
  static void HorzDevHeight(long n) { mlHorzDevHeight = n; }
  static void VertDevWidth(long n) { mlVertDevWidth = n; }

 private:
  int Secondary() const;
  qvRect BarRect() const { return {location_, location_ + qvCoordPair(width_, height_)}; }

  OrientationCode orientation_ = Vertical;
  qvGfxScrollingEnv* state_ = nullptr;
  qvCoordPair location_;
  qvUnitSpan height_, width_;
  int scrolling_ = 0;

  static long mlHorzDevHeight;
  static long mlVertDevWidth;
};

// The arithmetic of repositioning one axis, answered per axis by the two subclasses.
class qvGfxScrollReposition {
 public:
  qvGfxScrollReposition(qvGfxScrollingEnv* state, qvGfxScrollingObj* obj) : state_(state), obj_(obj) {}
  virtual long RangeMin() = 0;
  virtual long RangeMax() = 0;
  virtual long Position() = 0;
  virtual qvUnitSpan RangeSize(long from, long to) = 0;
  virtual qvUnitSpan Offset() = 0;
  virtual qvUnitSpan ViewSize() = 0;
  virtual qvGfxScroller* Scroller() = 0;

  // Computes the position and the distance to move that make the offset valid again.
  qvUnitSpan Compute();
  long NewPosition() const { return position_; }
  long NewMin() const { return min_; }
  long NewMax() const { return max_; }

 protected:
  ~qvGfxScrollReposition() = default;
  qvGfxScrollingEnv* state_;
  qvGfxScrollingObj* obj_;

 private:
  long position_ = 0, min_ = 0, max_ = 0;
};

class qvGfxScrollRepositionVert : public qvGfxScrollReposition {
 public:
  using qvGfxScrollReposition::qvGfxScrollReposition;
  long RangeMin() override { return obj_->VertRangeMin(); }
  long RangeMax() override { return obj_->VertRangeMax(); }
  long Position() override { return state_->VertPosition(); }
  qvUnitSpan RangeSize(long from, long to) override { return obj_->VertRangeHeight(from, to); }
  qvUnitSpan Offset() override { return state_->Offset().Y(); }
  qvUnitSpan ViewSize() override { return state_->Extent().Height(); }
  qvGfxScroller* Scroller() override { return state_->VertScroller(); }
};

class qvGfxScrollRepositionHorz : public qvGfxScrollReposition {
 public:
  using qvGfxScrollReposition::qvGfxScrollReposition;
  long RangeMin() override { return obj_->HorzRangeMin(); }
  long RangeMax() override { return obj_->HorzRangeMax(); }
  long Position() override { return state_->HorzPosition(); }
  qvUnitSpan RangeSize(long from, long to) override { return obj_->HorzRangeWidth(from, to); }
  qvUnitSpan Offset() override { return state_->Offset().X(); }
  qvUnitSpan ViewSize() override { return state_->Extent().Width(); }
  qvGfxScroller* Scroller() override { return state_->HorzScroller(); }
};
