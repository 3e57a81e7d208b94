// The caret, index and picking questions a display asks its lines, answered by walking
// their items.
#include "lib/textlayout/disp_line.h"
#include "lib/textlayout/traverse.h"

// Translates between stream positions, item indices and x coordinates by walking a line's items
// from startX_. The walks work in the line's own coordinates, so X() is added to results and
// subtracted from incoming points. FindCaret also keeps a cached place for its next search, marked
// valid only after a successful walk; AbsorbChange drops it when an insertion makes it stale.
int qvTextDispLine::FindCaret(const qvTextPosnBase& posn, int atEnd, qvRect* rect, qvTextDispHint* hint) {
  // A position right after a line's last item belongs to it only on the text's last line.
  const int mode = atEnd ? 2 : paraEnd_ == EndsText ? 1 : 0;
  qvTextTrvFindIndex find(this, lineAttr_, startX_, posn, mode, cacheValid_, cache_.get());
  if (!find.Walk()) return 0;
  if (rect) {
    const qvUnitSpan left = find.ResultX() + X();
    const qvUnitSpan top = Top() + metrics_.spaceBefore;
    // The caret spans the text without the paragraph space above: with space 100, baseline offset
    // 1100 and descent 200 it is 1200 high.
    const qvUnitSpan height = metrics_.BaselineOffset() + metrics_.descent - metrics_.spaceBefore;
    *rect = qvRect(left, top, left, top + height);
  }
  if (hint) hint->index = find.ResultIndex(), hint->x = find.ResultX();
  cacheValid_ = 1;
  return 1;
}

int qvTextDispLine::IsAtStart(const qvTextPosnBase& posn) {
  qvTextTrvFindIndex find(this, lineAttr_, startX_, posn, 3, 0, nullptr);
  find.Walk();
  return find.AtStart();
}

int qvTextDispLine::StartIndex(qvTextStream* s, unsigned& index) {
  qvTextTrvFindLimit find(this, lineAttr_, startX_, s, 0);
  // A completed walk means that no index was found; success is a walk that stopped early.
  if (find.Walk()) return 0;
  index = find.Result();
  return 1;
}

int qvTextDispLine::EndIndex(qvTextStream* s, unsigned& index) {
  qvTextTrvFindLimit find(this, lineAttr_, startX_, s, paraEnd_ == EndsText ? 2 : 1);
  find.Walk();
  if (!find.Found()) return 0;
  index = find.Result();
  return 1;
}

int qvTextDispLine::IndexAtX(qvTextStream* s, const qvUnitSpan& x, int endAllowed, unsigned& index) {
  qvTextTrvFindOffset find(this, lineAttr_, startX_, s, x - X(), 0, endAllowed);
  if (!find.Walk()) return 0;
  index = find.BestIndex();
  return 1;
}

int qvTextDispLine::PickAt(qvTextStream* s, const qvCoordPair& point, qvTextDispItem*& item, int endAllowed,
                           qvCoordPair& relative, qvTextPosnBase& posn) {
  if (point.Y() < Top() || point.Y() > Bottom()) return 0;
  qvTextTrvFindOffset find(this, lineAttr_, startX_, s, point.X() - X(), 1, endAllowed);
  if (!find.Walk()) return 0;
  item = const_cast<qvTextDispItem*>(find.LastRealItem());
  // Relative to the picked place: point x 1500 on a line at 200 with BestX 1000 gives 300.
  relative = qvCoordPair(point.X() - find.BestX() - X(), point.Y() - Top());
  posn.Associate(find.BestStream(), find.BestIndex(), qvTextPosnBase::PosnAdvance);
  return 1;
}
