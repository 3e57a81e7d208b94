// qvTextDisplay: the formatted lines of one display stream. It lays the stream out into
// lines (the line engine of disp_line.h), places them by the stream's size rules,
// computes the stream's display extent, keeps the lines up to date as the stream reports
// its edits (reformatting from the changed line and stopping where the new lines meet
// the old ones again), tells its connection what to repaint, and answers line, caret and
// split questions. The stream makes it (qvTextDispStr::CreateDisplay); it deletes itself
// when its stream goes.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "lib/core/qvgeometry.h"
#include "lib/core/qvunitspan.h"
#include "lib/richtext/stream_display.h"
#include "lib/textlayout/disp_change.h"
#include "lib/textlayout/disp_line.h"
#include "lib/textlayout/text_connect.h"

class qvGfxEnv;
class qvGraphicHandler;
class qvTextDispStr;
class qvTextRange;
class qvTextScanner;
class qvTextScroller;
class qvTextSelection;

class qvTextDisplay : public qvTextStreamDisplay {
 public:
  using Lines = std::vector<std::unique_ptr<qvTextDispLine>>;

  // Invalidations go to connect (may be null); env rounds the line metrics (may be null).
  explicit qvTextDisplay(qvGfxConnect* connect, qvGfxEnv* env = nullptr);
  // Shown in a scrolling view (may be null), which gets the invalidations, the paint
  // bracket, the line count and bounds after each format and the scroll requests.
  qvTextDisplay(qvTextScroller* scroller, qvGfxEnv* env);
  qvTextDisplay(const qvTextDisplay&) = delete;
  qvTextDisplay& operator=(const qvTextDisplay&) = delete;
  ~qvTextDisplay() override;

  // Shows s and formats it.
  void ConnectStream(qvTextDispStr* s);
  void GfxConnect(qvGfxConnect* c) { connection_.GfxConnect(c); }
  qvGfxConnect* GfxConnect() const { return connection_.GfxConnect(); }
  qvTextGfxConnect& Connection() { return connection_; }

  // What the stream reports; each formats (held back while suppressed): 1 when the text
  // fits its box, 0 when not.
  int UpdateInsert(qvTextStream* s, unsigned index, unsigned n) override;
  int UpdateOther(qvTextStream* s, unsigned index) override;
  void UpdateDelete(qvTextStream* s, unsigned index, unsigned n) override;
  int Update() override;
  void Detach(qvTextStream* s) override;
  void PushSuppressFormat() override { ++suppress_; }
  // At 1 formats what was collected; at 0 nothing.
  void PopSuppressFormat() override;
  void ClearSuppressFormat();
  int SuppressFormat() const { return suppress_ != 0; }
  const qvTextDispChange& PendingChange() const { return change_; }

  const qvRect* Extent() const override;
  void OnChange(int code) override { connection_.OnChange(code); }

  unsigned LineCount() const { return static_cast<unsigned>(lines_.size()); }
  const qvTextDispLine* Line(unsigned i) const { return i < lines_.size() ? lines_[i].get() : nullptr; }
  // Where the text may be cut at or above y without cutting a line.
  qvUnitSpan Split(const qvUnitSpan& y) const;
  qvUnitSpan SubHeight(unsigned first, unsigned end) const;
  const qvUnitSpan& LineMinY(unsigned i) const;
  int AtYLimit(unsigned i) const { return i >= lines_.size(); }
  void AdjustObjects(qvGfxEnv* env, const qvCoordPair& offset);
  void HideEmbed() const;

  // Caret questions (display_caret.cpp).
  int CaretUp(qvTextPosnBase& at, unsigned& index) override;
  int CaretDown(qvTextPosnBase& at, unsigned& index) override;
  int CaretStart(qvTextPosnBase& at, unsigned& index) override;
  int CaretEnd(qvTextPosnBase& at, unsigned& index) override;
  int IsAtStart(const qvTextPosnBase& at) override;
  int CaretPos(const qvCoordPair& point, qvTextStream*& stream, unsigned& index) override;
  int CaretRect(const qvTextPosnBase& at, qvRect& out) override;
  void UpdateSelected(qvGfxEnv* env, const qvTextRange& range, const qvTextRange* other, int flag) override;
  // Forwarded to the connection: the scroller brings the position into view.
  void ScrollTo(qvGfxEnv& env, const qvTextPosnBase& at) override;
  // The line holding a position, its caret rectangle and hint; 0 when no line has it.
  int FindCaretLine(const qvTextPosnBase& at, qvRect* caret, unsigned* line, qvTextDispHint* hint, int atEnd) const;

  // Drawing (display_draw.cpp): within the stream's extent or an area, with a range drawn
  // in the default selection colours or with up to two selections; a line showing less
  // than half its height inside the extent ends the drawing (the first line is always
  // drawn). EnumTextRuns hands the same lines' text runs to a handler instead.
  void GfxDraw(qvGfxEnv& env, const qvTextRange* sel) const;
  void GfxDraw(qvGfxEnv& env, const qvRect& area, const qvTextRange* sel) const;
  void GfxDraw(qvGfxEnv& env, const qvRect& area, const qvTextSelection* sel1, const qvTextSelection* sel2) const;
  void EnumTextRuns(qvGfxEnv& env, qvGraphicHandler& handler) const;

  // Caret placement and picking (display_caret.cpp, display_scan.cpp). Every answer is 0
  // when the position lies on no line. A vertical move keeps the column in x: null on the
  // first move, which allocates it for the caller to own and pass again.
  int CaretPos(const qvTextPosnBase& at, qvRect& caret) const;
  int CaretPos(const qvTextStream* s, const qvCoordPair& point, unsigned& index) const override;
  // The innermost stream whose text lies under the point (a field's), else the stream.
  qvTextStream* StreamAt(const qvCoordPair& point) const;
  int CaretUp(const qvTextPosnBase& at, qvUnitSpan*& x, unsigned& index) const;
  int CaretDown(const qvTextPosnBase& at, qvUnitSpan*& x, unsigned& index) const;
  int CaretStart(const qvTextPosnBase& at, unsigned& index) const;
  int CaretEnd(const qvTextPosnBase& at, unsigned& index) const;
  int IsAtStart(const qvTextPosnBase& at) const;
  // The embedded object under the point takes the pick, else the stream under it.
  int PickEmbed(const qvCoordPair& point, qvGfxEnv* env) const;
  // Repaints what differs between the old and the new selection.
  void UpdateSelected(const qvTextRange* old, const qvTextRange* now, qvGfxEnv* env, int flag);
  void UpdateSelected(qvGfxEnv& env, const qvTextRange& old, const qvTextRange& now, int flag);

 private:
  int Format(int invalidate);
  qvTextDispLine* NewLine(qvTextDispStack& stack, int force, unsigned changeIndex, int insertion, unsigned& next,
                          Lines* old);
  int Justify();
  void JustifyBlock(const qvUnitSpan& total);
  void JustifyPoint(const qvUnitSpan& total);
  void PlaceLines(unsigned first, unsigned end, const qvUnitSpan& start, const qvUnitSpan& limit);
  static qvRect ExtentOf(const Lines& lines, unsigned first, unsigned end);
  void Invalidate(Lines& old);
  // Tells the connection the line count and the extent's left and right.
  void UpdateConnect();
  // A scroller that outlives the display no longer reaches it.
  void DetachScroller();
  static void DetachStream(qvTextStream* s);
  void InvalidateSel(const qvTextRange& range, qvGfxEnv* env, int flag);
  int VertMoveInit(const qvTextPosnBase& at, qvUnitSpan*& x, unsigned& line) const;
  // The vertical moves of a position that keeps its own caret column.
  int ColumnMove(qvTextPosnBase& at, unsigned& index, int down) const;
  int Scan(const qvCoordPair& point, qvTextScanner& up, qvTextScanner& down) const;
  int LookupOpt(int interactive) const;
  // Whether line i (i > 0) shows less than half its height inside the extent.
  int CutByExtent(unsigned i, const qvRect& extent) const;

  Lines lines_;
  qvTextDispStr* stream_ = nullptr;
  qvTextGfxConnect connection_;
  qvTextDispChange change_;
  uint32_t suppress_ = 0;
  mutable uint32_t caretHint_ = 0;
  mutable int32_t optInteractive_ = 0, optOther_ = 0;
  qvGfxEnv* env_;
};
