// qvTextDispLine: one formatted line of a display. The display hands it the items of its
// stream one by one; the line lays them out left to right, keeps its break opportunities
// and the word being built, and when an item no longer fits answers the stack state the
// next line starts from. Finishing a line computes its vertical metrics, paragraph space,
// justification and the offsets of its embedded objects. All x values are relative to the
// line box, whose origin (X, top) is held by the line's connection.
//
// While a line is built there are three regions: the committed part (up to the content
// width, metrics merged into the line's), the pending word (from the run start x, its
// metrics pending) and, while a centre, right or decimal tab is pending, a sub-line
// measured from 0 whose outer state is kept in the saved fields.
#pragma once

#include <cstdint>
#include <memory>

#include "lib/core/collection.h"
#include "lib/core/qvgeometry.h"
#include "lib/core/qvunitspan.h"
#include "lib/richtext/tab.h"
#include "lib/textlayout/disp_change.h"
#include "lib/textlayout/disp_item.h"
#include "lib/textlayout/disp_stack.h"
#include "lib/textlayout/line_metrics.h"
#include "lib/textlayout/text_connect.h"

class qvGfxDriver;
class qvGfxEnv;
class qvGraphicHandler;
class qvTextAttr;
class qvTextSelection;
struct qvTextDrawContext;
class qvTextEmbed;
class qvTextTrvFindIndex;

class qvTextDispLine {
 public:
  enum ParaEndCode : int32_t { NoParaEnd = 0, EndsParagraph = 1, EndsText = 2 };

  // wrap: the line has a width limit; firstLine: the display's first line; env rounds the
  // metrics to device units (may be null). Every line begins with its start position.
  qvTextDispLine(qvTextGfxConnect* displayConnection, const qvUnitSpan& maxWidth, int wrap, int justifySpaces,
                 qvTextDispStack& stack, int firstLine, qvGfxEnv* env);
  qvTextDispLine(const qvTextDispLine&) = delete;
  qvTextDispLine& operator=(const qvTextDispLine&) = delete;
  ~qvTextDispLine();

  // Each adds one item; null means go on, else the state the next line starts from.
  qvTextDispStack* AddItem(const qvTextDispItem& item, qvTextDispStack& stack);
  qvTextDispStack* AddAttr(const qvTextAttr* attr, qvTextDispStack& stack);
  qvTextDispStack* AddEmbed(qvTextEmbed* object, qvTextDispStack& stack);
  qvTextDispStack* AddPosn(const qvTextPosn& posn, qvTextDispStack& stack);
  qvTextDispStack* AddIndent(unsigned level, qvTextDispStack& stack);
  qvTextDispStack* AddParaEnd(qvTextDispStack& stack);
  // Takes up what it can of the top level's reserved field space; what is left stays in
  // top for the next line, or is dropped when this line can take none of it.
  void FillReserved(qvTextDispState* top);
  void Finish(qvTextDispStack& stack, int last);
  void Place(const qvUnitSpan& y);

  qvUnitSpan Height() const { return metrics_.Height(); }
  const qvUnitSpan& Top() const { return connection_.Origin().Y(); }
  qvUnitSpan Bottom() const { return Top() + Height(); }
  const qvUnitSpan& X() const { return connection_.Origin().X(); }
  qvUnitSpan LeftEdge() const { return startX_ + X(); }
  qvUnitSpan RightEdge() const { return endX_ + X(); }
  const qvUnitSpan& PrevTop() const { return prevTop_; }

  // A single typed character taken in place: 0 absorbed (rect and flag say what to
  // repaint), 1 re-break from this line, 2 restart from the previous line.
  int AbsorbChange(qvTextDispHint& hint, qvRect& rect, int& flag);
  // Against this line's old version: 0 same, 1 differs from rect on (flag 1 when the old
  // line reached further right), 2 wholly different.
  int CompareWith(const qvTextDispLine& old, qvRect& rect, int& flag) const;
  void AdjustObjects(qvGfxEnv* env, const qvCoordPair& offset);

  // Caret, index and picking queries over the line's items.
  int FindCaret(const qvTextPosnBase& posn, int atEnd, qvRect* rect, qvTextDispHint* hint);
  int IndexAtX(qvTextStream* s, const qvUnitSpan& x, int endAllowed, unsigned& index);
  int StartIndex(qvTextStream* s, unsigned& index);
  int EndIndex(qvTextStream* s, unsigned& index);
  int IsAtStart(const qvTextPosnBase& posn);
  int PickAt(qvTextStream* s, const qvCoordPair& point, qvTextDispItem*& item, int endAllowed,
             qvCoordPair& relative, qvTextPosnBase& posn);

  // Drawing (clip in display coordinates): the line with its selections, or its text runs
  // and decoration lines to a handler; runAttr is the caller's running attribute.
  void GfxDraw(qvGfxEnv& env, const qvRect& clip, const qvTextSelection* sel1, const qvTextSelection* sel2,
               int mode);
  void EnumTextRuns(qvGfxEnv& env, const qvRect& clip, int mode, qvTextAttr& runAttr, qvGraphicHandler& handler,
                    int first);

  qvArray<qvTextDispItem>& Items() { return items_; }
  const qvArray<qvTextDispItem>& Items() const { return items_; }
  void InsertItem(uint32_t index, const qvTextDispItem& item) { items_.InsertBefore(index, item); }
  const qvTextLineMetrics& Metrics() const { return metrics_; }
  const qvUnitSpan& StartX() const { return startX_; }
  const qvUnitSpan& EndX() const { return endX_; }
  const qvUnitSpan& ContentWidth() const { return content_; }
  const qvUnitSpan& RightLimit() const { return rightLimit_; }
  const qvUnitSpan& MaxWidth() const { return maxWidth_; }
  int Justification() const { return justification_; }
  int ParaEnd() const { return paraEnd_; }
  int HardBreak() const { return hardBreak_; }
  int Shown() const { return shown_; }
  void Shown(int s) { shown_ = s; }
  const qvTextDispStack& StartState() const { return startState_; }
  const qvTextAttr* LineAttr() const { return lineAttr_; }
  qvTextDispLineConnect& Connection() { return connection_; }
  const qvTextDispLineConnect& Connection() const { return connection_; }
  qvGfxEnv* Env() const { return env_; }

 private:
  void Append(const qvTextDispItem& item) { items_.Append(item); }
  void RemoveItem(uint32_t index);
  void StartLine();
  void CloseWord();
  void CommitRun();
  void DropRun();
  void MarkBreak(const qvTextDispItem& item);
  void AddMetricsTo(const qvTextDispItem& item, qvTextLineMetrics& m) const;
  qvTextDispStack* AddVisible(const qvTextDispItem& item, const qvUnitSpan& w, qvTextDispStack& stack);
  void AddInvisible(const qvTextDispItem& item, qvTextDispStack& stack);
  qvTextDispStack* AddTab(const qvTextDispItem& item, qvTextDispStack& stack);
  qvTextDispStack* AddIndentItem(const qvTextDispItem& item, qvTextDispStack& stack);
  qvTextDispStack* OverflowBreak(qvTextDispStack& stack);
  qvTextDispStack* ForcedBreak(const qvTextDispItem& item, qvTextDispStack& stack, int drop, int paraStart);
  int TabPending() const { return pendingTab_.TabType() != qvTextTab::Left; }
  void AddTabFiller(const qvUnitSpan& target);
  void ResizeOpenFiller(const qvUnitSpan& target);
  void RemoveOpenFiller();
  void StartTab();
  void ResolveTab();
  void CancelTab();
  void FillBy(qvUnitSpan& r);
  int Spread();
  void SetOffsets();
  int VisibleIn(const qvRect& clip) const;
  qvTextDrawContext DrawContext(qvGfxEnv& env, qvGfxDriver* driver, const qvRect& clip, int mode) const;
  qvUnitSpan Rounded(const qvUnitSpan& v) const { return DeviceRounded(v, env_); }
  static void SetRef(const qvTextAttr*& field, const qvTextAttr* attr);

  qvArray<qvTextDispItem> items_;
  int32_t wrap_;
  qvUnitSpan maxWidth_;
  qvUnitSpan rightLimit_;
  int32_t justifySpaces_;
  qvTextDispStack startState_;
  const qvTextAttr* lineAttr_ = nullptr;
  const qvTextAttr* curAttr_ = nullptr;
  int32_t justification_ = 0;
  qvTextDispLineConnect connection_;
  qvTextLineMetrics metrics_;
  qvUnitSpan startX_{qvUnitSpan::UnitInch, 0};
  qvUnitSpan endX_{qvUnitSpan::UnitInch, 0};
  qvUnitSpan prevTop_{qvUnitSpan::UnitInch, 0};
  int32_t placed_ = 0;
  int32_t shown_ = 1;
  qvGfxEnv* env_;
  int32_t paraEnd_ = NoParaEnd;
  qvUnitSpan x_{qvUnitSpan::UnitInch, 0};
  qvUnitSpan content_{qvUnitSpan::UnitInch, 0};
  qvTextDispStack breakState_;
  int32_t hasContent_ = 0;
  int32_t canBreak_ = 0;
  uint32_t indentLevel_ = 0;
  int32_t hardBreak_ = 0;
  int32_t firstLine_;
  uint32_t runCount_ = 0;
  int32_t pendingRun_ = 0;
  qvTextLineMetrics pending_;
  qvUnitSpan runStartX_{qvUnitSpan::UnitInch, 0};
  uint32_t firstWordEnd_ = 0;
  qvTextTab pendingTab_;
  qvUnitSpan savedRight_{qvUnitSpan::UnitInch, 0};
  qvUnitSpan savedX_{qvUnitSpan::UnitInch, 0};
  qvUnitSpan savedContent_{qvUnitSpan::UnitInch, 0};
  int32_t savedWrap_ = 0;
  int32_t centreLimited_ = 0;
  int32_t hasFiller_ = 0;
  qvUnitSpan fillerStartX_{qvUnitSpan::UnitInch, 0};
  uint32_t openFiller_ = 0;
  uint32_t lastFiller_ = 0;
  std::unique_ptr<qvTextTrvFindIndex> cache_;
  int32_t cacheValid_ = 0;
};
