// The display's caret questions: the line holding a position, moving the caret a line up
// or down in its column, to the start or end of its line, the index nearest a point, and
// repainting a selection.
#include "lib/richtext/text_range.h"
#include "lib/textlayout/disp_str.h"
#include "lib/textlayout/display.h"

int qvTextDisplay::FindCaretLine(const qvTextPosnBase& at, qvRect* caret, unsigned* line, qvTextDispHint* hint,
                                 int atEnd) const {
  const unsigned n = LineCount();
  auto found = [&](unsigned i) {
    if (line) *line = i;
    caretHint_ = i;
    return 1;
  };
  if (caretHint_ < n && lines_[caretHint_]->FindCaret(at, atEnd, caret, hint)) return found(caretHint_);
  for (unsigned i = n; i-- > 0;) {
    const qvTextDispState* start = lines_[i]->StartState().Top();
    if (!start || start->position.Stream() != at.Stream() || start->position.Index() > at.Index()) continue;
    if (lines_[i]->FindCaret(at, atEnd, caret, hint)) return found(i);
  }
  for (unsigned i = n; i-- > 0;) {
    if (lines_[i]->FindCaret(at, atEnd, caret, hint)) return found(i);
  }
  return 0;
}

// The caret column is kept in the position, so repeated moves keep the first one's x.
int qvTextDisplay::VertMove(qvTextPosnBase& at, unsigned& index, int down) {
  qvRect rect;
  unsigned from = 0;
  if (!FindCaretLine(at, &rect, &from, nullptr, 0)) return 0;
  if (!at.CaretColumn()) {
    const qvUnitSpan x = (rect.Left() + rect.Right()) / 2;
    at.CaretColumn(&x);
  }
  const qvUnitSpan x = *at.CaretColumn();
  const unsigned n = LineCount();
  if (down) {
    for (unsigned i = from + 1; i < n; ++i) {
      if (lines_[i]->IndexAtX(at.Stream(), x, i + 1 == n, index)) return 1;
    }
    return 0;
  }
  for (unsigned i = from; i-- > 0;) {
    if (lines_[i]->IndexAtX(at.Stream(), x, 0, index)) return 1;
  }
  return 0;
}

int qvTextDisplay::CaretUp(qvTextPosnBase& at, unsigned& index) { return VertMove(at, index, 0); }
int qvTextDisplay::CaretDown(qvTextPosnBase& at, unsigned& index) { return VertMove(at, index, 1); }

int qvTextDisplay::CaretStart(qvTextPosnBase& at, unsigned& index) {
  unsigned l = 0;
  return FindCaretLine(at, nullptr, &l, nullptr, 0) && lines_[l]->StartIndex(at.Stream(), index);
}

int qvTextDisplay::CaretEnd(qvTextPosnBase& at, unsigned& index) {
  unsigned l = 0;
  return FindCaretLine(at, nullptr, &l, nullptr, 0) && lines_[l]->EndIndex(at.Stream(), index);
}

int qvTextDisplay::IsAtStart(const qvTextPosnBase& at) {
  unsigned l = 0;
  return FindCaretLine(at, nullptr, &l, nullptr, 0) && lines_[l]->IsAtStart(at);
}

// The line under the point (the first above it when it lies between lines, the first or
// last when it lies above or below them) gives the index at its x.
int qvTextDisplay::CaretPos(const qvCoordPair& point, unsigned& index) {
  const unsigned n = LineCount();
  if (n == 0 || !stream_) return 0;
  unsigned i = 0;
  while (i < n && !(lines_[i]->Top() > point.Y())) ++i;
  const unsigned j = i == 0 ? 0 : i - 1;
  for (unsigned k = j; k < n; ++k) {
    if (lines_[k]->IndexAtX(stream_, point.X(), k + 1 == n, index)) return 1;
  }
  for (unsigned k = j; k-- > 0;) {
    if (lines_[k]->IndexAtX(stream_, point.X(), 0, index)) return 1;
  }
  return 0;
}

void qvTextDisplay::CaretRect(const qvTextPosnBase& at, qvRect& out) { FindCaretLine(at, &out, nullptr, nullptr, 0); }

void qvTextDisplay::UpdateSelected(qvGfxEnv* env, const qvTextRange& range, const qvTextRange* other, int flag) {
  if (!other || !other->Stream()) {
    if (range.Stream()) InvalidateSel(range, env, flag);
    return;
  }
  if (!range.Stream()) return InvalidateSel(*other, env, flag);
  if (range.Stream() != other->Stream()) {
    InvalidateSel(range, env, flag);
    InvalidateSel(*other, env, flag);
    return;
  }
  qvTextRange between(range.Stream());
  if (range.Start().Index() == other->Start().Index()) {
    const unsigned a = range.End().Index(), b = other->End().Index();
    between.Associate(range.Stream(), std::min(a, b), std::max(a, b));
    return InvalidateSel(between, env, flag);
  }
  if (range.End().Index() == other->End().Index()) {
    const unsigned a = range.Start().Index(), b = other->Start().Index();
    between.Associate(range.Stream(), std::min(a, b), std::max(a, b));
    return InvalidateSel(between, env, flag);
  }
  if (range.Union(*other, between)) return InvalidateSel(between, env, flag);
  InvalidateSel(range, env, flag);
  InvalidateSel(*other, env, flag);
}

void qvTextDisplay::InvalidateSel(const qvTextRange& range, qvGfxEnv* env, int flag) {
  qvRect first, last;
  unsigned from = 0, to = 0;
  if (!FindCaretLine(range.Start(), &first, &from, nullptr, 0)) return;
  const qvUnitSpan x1 = (first.Left() + first.Right()) / 2;
  if (!FindCaretLine(range.End(), &last, &to, nullptr, 1)) return;
  const qvUnitSpan x2 = (last.Left() + last.Right()) / 2;
  for (unsigned i = from; i <= to && i < LineCount(); ++i) {
    const qvTextDispLine& line = *lines_[i];
    const qvRect r(i == from ? x1 : line.LeftEdge(), line.Top(), i == to ? x2 : line.RightEdge(), line.Bottom());
    connection_.InvalidateArea(env, r, flag);
  }
}
