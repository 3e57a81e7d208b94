// Drawing a display line: two walks over its items in line coordinates (0, 0 at the line
// box's left and top). The background walk fills each attribute run's background colour
// over the full line height; at its first drawn item it hands its state to the foreground
// walk, which resumes there and draws every character at its own x, the embedded objects
// and the underline and strike-out lines. Selected text, and the text of a stream that
// overrides its colours, is drawn with the highlight's colours. A wrapped line's spaces
// past its right limit end the drawing. The run walk reports the line's text as runs of
// one attribute instead (qvTextDispLine::EnumTextRuns).
#pragma once

#include <cstdint>
#include <memory>

#include "lib/core/qvgeometry.h"
#include "lib/core/qvunitspan.h"
#include "lib/graphics/attr.h"
#include "lib/textlayout/line_metrics.h"
#include "lib/textlayout/text_selection.h"
#include "lib/textlayout/traverse.h"

class qvGfxDriver;
class qvGfxEnv;
class qvGfxFont;
class qvGraphicHandler;

// What the walks of one line share.
struct qvTextDrawContext {
  qvGfxEnv* env = nullptr;
  qvGfxDriver* driver = nullptr;
  qvRect clip;  // relative to the line origin
  qvUnitSpan limit{qvUnitSpan::UnitInch, 0};  // right limit from the origin; zero: none
  qvTextLineMetrics metrics;
  qvUnitSpan baseline{qvUnitSpan::UnitInch, 0};  // from the line top
  qvUnitSpan height{qvUnitSpan::UnitInch, 0};
  const qvTextSelection* sel1 = nullptr;
  const qvTextSelection* sel2 = nullptr;
  int32_t mode = 1;
  qvGraphicHandler* handler = nullptr;  // set while decoration lines are reported
};

// The underline and strike-out being collected along a line: where each started, how far
// the visible and the other items reach, and the metrics of the decorated items.
class qvTextDecoration {
 public:
  void Update(const qvTextDrawContext& ctx, const qvUnitSpan& x, const qvUnitSpan& x2, const qvTextAttr* attr,
              const qvTextDispItem& item);
  // The text attribute changes to g: what is open is drawn; lines take g's colours.
  void AttrChange(const qvTextDrawContext& ctx, const qvGfxTextAttr& g);
  // Draws what is open; toOther: up to the other items too (the run was cut, not ended).
  void Flush(const qvTextDrawContext& ctx, int toOther);
  const qvGfxLineAttr& LineAttr() const { return lineAttr_; }

 private:
  void Line(const qvTextDrawContext& ctx, double v, double u, const qvUnitSpan& ref, const qvUnitSpan& from,
            const qvUnitSpan& to);

  uint32_t under_ = 1;
  uint32_t strike_ = 1;
  qvUnitSpan underStart_{qvUnitSpan::UnitInch, 0}, visibleEnd_{qvUnitSpan::UnitInch, 0};
  qvUnitSpan otherEnd_{qvUnitSpan::UnitInch, 0}, strikeStart_{qvUnitSpan::UnitInch, 0};
  qvTextLineMetrics metrics_;
  qvGfxLineAttr lineAttr_;
};

// What both drawing walks share: clipping, the right limit, the highlight and the changes
// of text attribute and font handed to the kind.
class qvTextTrvDraw : public qvTextTraverse {
 public:
  qvTextTrvDraw(qvTextDispLine* line, const qvTextAttr* attr, const qvUnitSpan& startX, const qvTextDrawContext& ctx)
      : qvTextTraverse(line, attr, startX), ctx_(ctx) {}
  // The driver keeps pointers to what it is given: none may outlive the walk.
  ~qvTextTrvDraw() override { ReleaseDriverState(); }

  int Visit(const qvTextDispItem& item) override;
  virtual void EnumItem(const qvTextDispItem&, const qvUnitSpan&, const qvUnitSpan&) {}
  virtual void DrawItem(const qvTextDispItem& item, const qvUnitSpan& x, const qvUnitSpan& x2) = 0;
  virtual void SetFont(const qvGfxFont*) {}
  virtual void SetTextAttr(const qvGfxTextAttr& g, int transparent) = 0;
  virtual int AtClipEnd(const qvTextDispItem&) { return 0; }

  // Takes o's walk and drawing state; the next walk resumes at o's item and sends the
  // text attribute and font again.
  void TakeDrawState(const qvTextTrvDraw& o);

 protected:
  const qvTextDrawContext& Context() const { return ctx_; }
  // Leaves the driver's current text attribute and font pointing at nothing of this walk.
  void ReleaseDriverState() const;

 private:
  const qvTextSelection* HighlightFor() const;
  void StreamHighlight(qvTextStream* s);
  void SendAttr(const qvGfxTextAttr* g, int transparent);

  qvTextDrawContext ctx_;
  const qvGfxFont* lastFont_ = nullptr;
  const qvGfxTextAttr* lastAttr_ = nullptr;
  qvGfxTextAttr working_;
  int32_t lastTransparent_ = 0;
  const qvTextSelection* highlight_ = nullptr;
  qvTextSelection streamHighlight_;
  int32_t streamHighlightActive_ = 0;
  int32_t first_ = 1;
};

class qvTextTrvDrawFg : public qvTextTrvDraw {
 public:
  // Without a line it does nothing until the background walk primes it.
  qvTextTrvDrawFg(qvTextDispLine* line, const qvTextAttr* attr, const qvUnitSpan& startX, const qvTextDrawContext& ctx,
                  int enumerate = 0)
      : qvTextTrvDraw(line, attr, startX, ctx), enumerate_(enumerate) {}
  ~qvTextTrvDrawFg() override;

  int Visit(const qvTextDispItem& item) override;
  int Done(int completed) override;
  void EnumItem(const qvTextDispItem& item, const qvUnitSpan& x, const qvUnitSpan& x2) override;
  void DrawItem(const qvTextDispItem& item, const qvUnitSpan& x, const qvUnitSpan& x2) override;
  void SetFont(const qvGfxFont* font) override;
  void SetTextAttr(const qvGfxTextAttr& g, int transparent) override;
  int AtClipEnd(const qvTextDispItem& item) override;
  // Called by the background walk at its first drawn item.
  void Prime(const qvTextTrvDraw& from);

 private:
  qvTextDecoration decoration_;
  int32_t enumerate_;
  int32_t firstDraw_ = 1;
  int32_t stopped_ = 0;
};

class qvTextTrvDrawBg : public qvTextTrvDraw {
 public:
  qvTextTrvDrawBg(qvTextDispLine* line, const qvTextAttr* attr, const qvUnitSpan& startX, const qvTextDrawContext& ctx,
                  qvTextTrvDrawFg* fg)
      : qvTextTrvDraw(line, attr, startX, ctx), fg_(fg) {}
  ~qvTextTrvDrawBg() override { ReleaseFill(); }

  int Done(int completed) override;
  void DrawItem(const qvTextDispItem& item, const qvUnitSpan& x, const qvUnitSpan& x2) override;
  void SetTextAttr(const qvGfxTextAttr& g, int transparent) override;

 private:
  void Flush();
  void ReleaseFill();

  qvTextTrvDrawFg* fg_;
  qvUnitSpan runStart_{qvUnitSpan::UnitInch, 0}, otherEnd_{qvUnitSpan::UnitInch, 0};
  qvUnitSpan visibleEnd_{qvUnitSpan::UnitInch, 0};
  std::unique_ptr<qvGfxFillAttr> fill_;
  int32_t newRun_ = 1;
  int32_t primePending_ = 1;
};

// Collects the line's text into runs of one attribute for a handler.
class qvTextTrvRuns : public qvTextTraverse {
 public:
  qvTextTrvRuns(qvTextDispLine* line, const qvTextAttr* attr, const qvUnitSpan& startX, const qvTextDrawContext& ctx,
                qvTextAttr& runAttr, qvGraphicHandler& handler, int first)
      : qvTextTraverse(line, attr, startX), ctx_(ctx), runAttr_(runAttr), handler_(handler), first_(first) {}

  int Visit(const qvTextDispItem& item) override;
  int Done(int completed) override;

 private:
  void RunStart();
  void Report();

  const qvTextDrawContext& ctx_;
  qvTextAttr& runAttr_;
  qvGraphicHandler& handler_;
  int32_t first_;
  std::u16string text_;
  qvCoordPair at_;
};

// For the length of one line's drawing: the driver attached and the line origin pushed as
// the drawing offset; both undone however the drawing ends.
class qvTextLineDrawScope {
 public:
  qvTextLineDrawScope(qvGfxEnv& env, const qvCoordPair& origin);
  qvTextLineDrawScope(const qvTextLineDrawScope&) = delete;
  qvTextLineDrawScope& operator=(const qvTextLineDrawScope&) = delete;
  ~qvTextLineDrawScope();
  qvGfxDriver* Driver() const { return driver_; }

 private:
  qvGfxEnv& env_;
  qvGfxDriver* driver_;
};
