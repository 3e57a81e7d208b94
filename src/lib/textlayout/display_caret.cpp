// The display's caret questions: the line holding a position and its caret rectangle,
// moving the caret a line up or down in its column, to the start or end of its line, and
// repainting what differs between two selections.
#include <algorithm>
#include <utility>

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

int qvTextDisplay::CaretPos(const qvTextPosnBase& at, qvRect& caret) const {
  return FindCaretLine(at, &caret, nullptr, nullptr, 0);
}

int qvTextDisplay::VertMoveInit(const qvTextPosnBase& at, qvUnitSpan*& x, unsigned& line) const {
  qvRect rect;
  if (!FindCaretLine(at, &rect, &line, nullptr, 0)) return 0;
  if (!x) x = new qvUnitSpan((rect.Left() + rect.Right()) / 2);
  return 1;
}

int qvTextDisplay::CaretUp(const qvTextPosnBase& at, qvUnitSpan*& x, unsigned& index) const {
  unsigned from = 0;
  if (!VertMoveInit(at, x, from)) return 0;
  for (unsigned i = from; i-- > 0;) {
    if (lines_[i]->IndexAtX(at.Stream(), *x, 0, index)) return 1;
  }
  return 0;
}

int qvTextDisplay::CaretDown(const qvTextPosnBase& at, qvUnitSpan*& x, unsigned& index) const {
  unsigned from = 0;
  if (!VertMoveInit(at, x, from)) return 0;
  const unsigned n = LineCount();
  for (unsigned i = from + 1; i < n; ++i) {
    if (lines_[i]->IndexAtX(at.Stream(), *x, i + 1 == n, index)) return 1;
  }
  return 0;
}

// A position keeps its caret column itself (a copy), so repeated moves keep the first
// one's x; a column the move allocated is freed here however the move ends.
int qvTextDisplay::ColumnMove(qvTextPosnBase& at, unsigned& index, int down) const {
  qvUnitSpan kept;
  qvUnitSpan* x = nullptr;
  if (at.CaretColumn()) kept = *at.CaretColumn(), x = &kept;
  struct Allocated {
    qvUnitSpan*& column;
    const qvUnitSpan* kept;
    ~Allocated() {
      if (column != kept) delete column;
    }
  } allocated{x, x};
  const int moved = down ? CaretDown(at, x, index) : CaretUp(at, x, index);
  if (x && !at.CaretColumn()) at.CaretColumn(x);
  return moved;
}

int qvTextDisplay::CaretUp(qvTextPosnBase& at, unsigned& index) { return ColumnMove(at, index, 0); }
int qvTextDisplay::CaretDown(qvTextPosnBase& at, unsigned& index) { return ColumnMove(at, index, 1); }

int qvTextDisplay::CaretStart(const qvTextPosnBase& at, unsigned& index) const {
  unsigned l = 0;
  return FindCaretLine(at, nullptr, &l, nullptr, 0) && lines_[l]->StartIndex(at.Stream(), index);
}

int qvTextDisplay::CaretEnd(const qvTextPosnBase& at, unsigned& index) const {
  unsigned l = 0;
  return FindCaretLine(at, nullptr, &l, nullptr, 0) && lines_[l]->EndIndex(at.Stream(), index);
}

int qvTextDisplay::IsAtStart(const qvTextPosnBase& at) const {
  unsigned l = 0;
  return FindCaretLine(at, nullptr, &l, nullptr, 0) && lines_[l]->IsAtStart(at);
}

int qvTextDisplay::CaretStart(qvTextPosnBase& at, unsigned& index) { return std::as_const(*this).CaretStart(at, index); }
int qvTextDisplay::CaretEnd(qvTextPosnBase& at, unsigned& index) { return std::as_const(*this).CaretEnd(at, index); }
int qvTextDisplay::IsAtStart(const qvTextPosnBase& at) { return std::as_const(*this).IsAtStart(at); }

// A point over a field's text gives a caret in the field; elsewhere, or when the field has
// no caret place near the point, one in the displayed stream.
int qvTextDisplay::CaretPos(const qvCoordPair& point, qvTextStream*& stream, unsigned& index) {
  qvTextStream* const under = StreamAt(point);
  if (under != stream_ && CaretPos(under, point, index)) {
    stream = under;
    return 1;
  }
  if (!CaretPos(stream_, point, index)) return 0;
  stream = stream_;
  return 1;
}

int qvTextDisplay::CaretRect(const qvTextPosnBase& at, qvRect& out) { return CaretPos(at, out); }

void qvTextDisplay::UpdateSelected(qvGfxEnv* env, const qvTextRange& range, const qvTextRange* other, int flag) {
  UpdateSelected(&range, other, env, flag);
}

void qvTextDisplay::UpdateSelected(qvGfxEnv& env, const qvTextRange& old, const qvTextRange& now, int flag) {
  UpdateSelected(&old, &now, &env, flag);
}

// Only what differs is repainted: between the two ends when the starts agree, between the
// two starts when the ends agree, else the union (or both).
void qvTextDisplay::UpdateSelected(const qvTextRange* old, const qvTextRange* now, qvGfxEnv* env, int flag) {
  if (old && !old->Stream()) old = nullptr;
  if (now && !now->Stream()) now = nullptr;
  if (!old || !now) {
    if (old) InvalidateSel(*old, env, flag);
    if (now) InvalidateSel(*now, env, flag);
    return;
  }
  if (old->Stream() != now->Stream()) {
    InvalidateSel(*old, env, flag);
    InvalidateSel(*now, env, flag);
    return;
  }
  qvTextRange between(old->Stream());
  if (old->Start().Index() == now->Start().Index()) {
    const unsigned a = old->End().Index(), b = now->End().Index();
    between.Associate(old->Stream(), std::min(a, b), std::max(a, b));
    return InvalidateSel(between, env, flag);
  }
  if (old->End().Index() == now->End().Index()) {
    const unsigned a = old->Start().Index(), b = now->Start().Index();
    between.Associate(old->Stream(), std::min(a, b), std::max(a, b));
    return InvalidateSel(between, env, flag);
  }
  if (old->Union(*now, between)) return InvalidateSel(between, env, flag);
  InvalidateSel(*old, env, flag);
  InvalidateSel(*now, env, flag);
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
