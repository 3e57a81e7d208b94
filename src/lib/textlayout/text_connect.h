// The graphic connections that carry repaint requests from a display's lines and embedded
// objects up to the host: qvTextGfxConnect links a display to its host connection,
// qvTextDispLineConnect (one per line) moves a rectangle from line to display coordinates,
// and qvTextEmbedConnect (one per embedded-object item) moves an object's rectangle onto
// its line, or makes the display reformat when the object changed size.
#pragma once

#include <cstdint>

#include "lib/core/qvgeometry.h"
#include "lib/core/qvunitspan.h"
#include "lib/graphics/connect.h"
#include "lib/richtext/stream_display.h"

class qvGfxEnv;
class qvGfxScrollingObj;
class qvTextEmbed;
struct qvTextDrawContext;

// A display's connection to the host, either a scrolling view that shows the display or
// any host connection; none of its pointers is owned. With a scrolling view, repaints go
// to every environment the view is shown in and a paint is bracketed by the view (which
// clips and offsets it there).
class qvTextGfxConnect : public qvGfxConnect {
 public:
  qvTextGfxConnect() = default;
  explicit qvTextGfxConnect(qvGfxConnect* outer) : outer_(outer) {}
  qvTextGfxConnect(const qvTextGfxConnect&) = default;
  qvTextGfxConnect& operator=(const qvTextGfxConnect&) = default;

  void Display(qvTextStreamDisplay* d) { display_ = d; }
  qvTextStreamDisplay* Display() const { return display_; }
  void GfxConnect(qvGfxConnect* c) { outer_ = c; }
  qvGfxConnect* GfxConnect() const { return outer_; }
  // The scrolling view (the text scroller) the display is shown in, or null.
  void ScrollingView(qvGfxScrollingObj* v) { view_ = v; }
  qvGfxScrollingObj* ScrollingView() const { return view_; }

  int CanInvalidate() const { return outer_ != nullptr || view_ != nullptr; }
  void UpdateDisplay() const {
    if (display_) display_->Update();
  }
  const qvRect* Extent() const { return display_ ? display_->Extent() : nullptr; }

  // The view's paint bracket; nothing without a view.
  void BeginPaint(qvGfxEnv& env) const;
  void BeginPaint(qvGfxEnv& env, qvRect& area) const;
  void EndPaint(qvGfxEnv& env) const;

  void InvalidateArea(qvGfxEnv* env, const qvRect& r, int flag) override;
  void InvalidateArea(const qvRect& r, int flag) override;
  void OnChange(int code) override;

 private:
  qvTextStreamDisplay* display_ = nullptr;
  qvGfxScrollingObj* view_ = nullptr;
  qvGfxConnect* outer_ = nullptr;
};

// A display line's connection; its parent is the display's connection (not owned).
class qvTextDispLineConnect : public qvGfxConnect {
 public:
  explicit qvTextDispLineConnect(qvTextGfxConnect* parent = nullptr) : parent_(parent) {}

  void InvalidateArea(qvGfxEnv*, const qvRect& r, int code) override { InvalidateArea(r, code); }
  void InvalidateArea(const qvRect& r, int code) override {
    if (parent_) parent_->InvalidateArea(r + origin_, code);
  }
  void UpdateDisplay() const {
    if (parent_) parent_->UpdateDisplay();
  }
  const qvRect* Extent() const { return parent_ ? parent_->Extent() : nullptr; }

  qvTextGfxConnect* Parent() const { return parent_; }
  void Parent(qvTextGfxConnect* p) { parent_ = p; }
  // The line's X and top Y in display coordinates.
  const qvCoordPair& Origin() const { return origin_; }
  void Origin(const qvCoordPair& o) { origin_ = o; }
  // From the line top to its baseline, and the line's whole height (set when it is finished).
  const qvUnitSpan& BaselineOffset() const { return baseline_; }
  void BaselineOffset(const qvUnitSpan& b) { baseline_ = b; }
  const qvUnitSpan& LineHeight() const { return height_; }
  void LineHeight(const qvUnitSpan& h) { height_ = h; }

 private:
  qvTextGfxConnect* parent_;
  qvCoordPair origin_;
  qvUnitSpan baseline_{qvUnitSpan::UnitInch, 0};
  qvUnitSpan height_{qvUnitSpan::UnitInch, 0};
};

// The connection of one embedded-object item to the object it shows; registered with the
// object for as long as it lives.
class qvTextEmbedConnect : public qvTextEmbedConnectBase {
 public:
  qvTextEmbedConnect(qvTextEmbed* object, qvTextDispLineConnect* line);
  // Same object, line and size; its own registration, x zero, not resized.
  qvTextEmbedConnect(const qvTextEmbedConnect& o);
  qvTextEmbedConnect& operator=(const qvTextEmbedConnect&) = delete;
  ~qvTextEmbedConnect() override;

  void InvalidateArea(const qvRect& r, int code) override;
  const qvRect* DispExtent() const override { return line_ ? line_->Extent() : nullptr; }

  // Neither resized, same object, same size.
  bool operator==(const qvTextEmbedConnect& o) const;

  // The object's top relative to the line top, by where it stands: on the baseline, on
  // the line's bottom, or hanging from the top. Drawing and repainting both place it so.
  qvUnitSpan EmbedY() const;
  // Draws the object with its left edge at x on the line (line coordinates).
  void Draw(const qvTextDrawContext& ctx, const qvUnitSpan& x);
  void AdjustPosition(qvGfxEnv* env, const qvCoordPair& offset) const;
  int Pick(const qvCoordPair& point, qvGfxEnv* env) const;

  qvTextEmbed* Object() const { return object_; }
  qvTextDispLineConnect* Line() const { return line_; }
  void Line(qvTextDispLineConnect* l) { line_ = l; }
  const qvUnitSpan& Width() const { return width_; }
  const qvUnitSpan& Height() const { return height_; }
  const qvUnitSpan& X() const { return x_; }
  void X(const qvUnitSpan& x) { x_ = x; }
  int Resized() const { return resized_; }
  void Resized(int r) { resized_ = r; }

 private:
  qvUnitSpan PlaceY(const qvUnitSpan& baseline, const qvUnitSpan& lineHeight) const;

  qvTextEmbed* object_;
  qvTextDispLineConnect* line_;
  qvUnitSpan width_{qvUnitSpan::UnitInch, 0};
  qvUnitSpan height_{qvUnitSpan::UnitInch, 0};
  qvUnitSpan x_{qvUnitSpan::UnitInch, 0};
  int32_t resized_ = 0;
};
