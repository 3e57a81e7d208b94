// The text display's formatting: where a reformat restarts, the walk over the stream's
// items into lines, resynchronisation with the old lines, vertical placement by the
// stream's size rules, the extent and the repaint of what changed.
#include "lib/textlayout/display.h"

#include <algorithm>
#include <optional>

#include "lib/core/collection.h"
#include "lib/core/qvexception.h"
#include "lib/richtext/attr.h"
#include "lib/richtext/text_field.h"
#include "lib/richtext/text_ids.h"
#include "lib/richtext/text_range.h"
#include "lib/textlayout/disp_str.h"

// No stream is shown yet: stream_ stays null until ConnectStream, and Format returns 1 at once
// until then.
qvTextDisplay::qvTextDisplay(qvGfxConnect* connect, qvGfxEnv* env) : connection_(connect), env_(env) {}

// The stream and the scroller both point back here, so both links are cut before the members go.
qvTextDisplay::~qvTextDisplay() {
  DetachStream(stream_);
  DetachScroller();
}

void qvTextDisplay::ConnectStream(qvTextDispStr* s) {
  stream_ = s;
  connection_.Display(this);
  stream_->TextDisplaySet(this);
  change_.Full();
  // Format(0) keeps no old lines and skips Invalidate, which otherwise reports to the connection,
  // so UpdateConnect is called here.
  Format(0);
  UpdateConnect();
}

// The edit is recorded before Format runs, so while formatting is suppressed it stays collected in
// change_; the 1 returned then says nothing about the fit.
int qvTextDisplay::UpdateInsert(qvTextStream* s, unsigned index, unsigned n) {
  change_.Insert(s, index, n);
  return Format(1);
}

int qvTextDisplay::UpdateOther(qvTextStream* s, unsigned index) {
  change_.Other(s, index);
  return Format(1);
}

void qvTextDisplay::UpdateDelete(qvTextStream* s, unsigned index, unsigned n) {
  change_.Delete(s, index, n);
  Format(1);
}

int qvTextDisplay::Update() {
  change_.Full();
  return Format(1);
}

// A stream other than the shown one, such as a field, only leaves the display. Its pointer is
// cleared after Update because Format sets this display on the fields it walks. When the shown
// stream itself goes, the object deletes itself, so the caller must not touch it afterwards.
void qvTextDisplay::Detach(qvTextStream* s) {
  if (s != stream_) {
    Update();
    s->TextDisplaySet(nullptr);
    return;
  }
  delete this;
}

// Nested pushes format once: with suppress_ at 2 the first pop only counts down to 1, and the
// second formats.
void qvTextDisplay::PopSuppressFormat() {
  if (suppress_ == 0) return;
  if (suppress_ == 1) return ClearSuppressFormat();
  --suppress_;
}

void qvTextDisplay::ClearSuppressFormat() {
  if (suppress_ == 0) return;
  // Must be zero before the call, as Format does nothing while suppress_ is set.
  suppress_ = 0;
  Format(1);
}

const qvRect* qvTextDisplay::Extent() const { return stream_ ? &stream_->Extent() : nullptr; }

// Accepts null, since a display may be destroyed before a stream was connected, and descends into
// fields because each holds its own pointer to the display.
void qvTextDisplay::DetachStream(qvTextStream* s) {
  if (!s) return;
  s->TextDisplaySet(nullptr);
  qvPtrArray<qvTextField*> fields;
  s->EnumField(fields);
  for (uint32_t i = 0; i < fields.Count(); ++i) DetachStream(fields[i]);
}

// Finds the line to restart from, or starts from scratch, then walks the items with a stack of one
// state per open stream. Lines are built until the stream ends or NewLine meets an old line that
// can stay; then all are placed and the differences repainted.
int qvTextDisplay::Format(int invalidate) {
  if (suppress_ || change_.Type() == qvTextDispChange::ChangeNone || !stream_) return 1;
  std::optional<qvExFull> error;
  stream_->TextDisplaySet(this);
  qvTextDispStack stack;
  int scratch = change_.Type() == qvTextDispChange::ChangeFull;
  unsigned next = 0, firstChanged = 0;
  const unsigned changeIndex = change_.Index();
  int insertion = 0;
  if (!scratch) {
    qvTextDispHint hint;
    hint.change = &change_;
    hint.position = qvTextPosnBase(const_cast<qvTextStream*>(change_.Stream()), change_.Index(),
                                   qvTextPosnBase::PosnAdvance);
    unsigned at = 0;
    // With no line holding the changed position there is nowhere to resume, so everything is
    // formatted again.
    if (!FindCaretLine(hint.position, nullptr, &at, &hint, 0) || at >= lines_.size()) {
      scratch = 1;
    } else {
      firstChanged = at;
      insertion = change_.Type() == qvTextDispChange::ChangeInsert;
      int moved = 0;
      // A change other than an insertion, at the very start of a line, may affect how the line
      // before it ends, so the restart moves back past the lines starting at that index.
      if (!insertion) {
        while (at > 0 && lines_[at]->StartState().Top()->position.Index() == changeIndex) --at, moved = 1;
      }
      if (!moved) {
        qvRect rect;
        int flag = 0;
        // 0 means the line took in the change itself, so only placement and one area's repaint
        // remain; 2 moves the restart one line back; other answers restart at this line.
        const int answer = lines_[at]->AbsorbChange(hint, rect, flag);
        if (answer == 0) {
          Justify();
          connection_.InvalidateArea(rect, flag);
          change_.Reset();
          return 1;
        }
        if (answer == 2 && at > 0) --at;
      }
      stack.Restore(lines_[at]->StartState());
      next = at;
    }
  }
  Lines old;
  // Replaced lines move into old at their own index, so a null entry later tells Invalidate that
  // the line at that index was kept.
  if (invalidate) old.resize(lines_.size());
  Lines* oldp = invalidate ? &old : nullptr;
  if (scratch) next = 0, stack.Push(stream_);

  try {
    unsigned emptyLines = 0;
    qvTextDispLine* line = NewLine(stack, 1, changeIndex, insertion, next, oldp);
    // Closes the current line and opens the next, returning false when the old lines from there on
    // can stay. Lines up to firstChanged are always rebuilt: with a restart at 2 and firstChanged
    // 3, index 4 is the first that can match.
    auto startLine = [&] {
      line->Finish(stack, 0);
      line = NewLine(stack, scratch || next <= firstChanged, changeIndex, insertion, next, oldp);
      return line != nullptr;
    };
    for (;;) {
      qvTextDispState* top = stack.Top();
      qvTextDispStack* restart = nullptr;
      int advance = 1;
      const qvTextItemCode code = top->position.Next(1);
      if (code == ItemEnd) {
        // Depth 1 is the shown stream itself. Old lines beyond the last new one are surplus; they
        // are saved for the repaint before the array is cut.
        if (stack.Depth() == 1) {
          line->Finish(stack, 1);
          if (oldp) {
            for (unsigned i = next; i < lines_.size(); ++i) old[i] = std::move(lines_[i]);
          }
          lines_.resize(next);
          break;
        }
        int ended = 0;
        // An ending field first uses up its reserved space, which may take several lines.
        while (stack.Top()->reserved.Value() > 0) {
          line->FillReserved(stack.Top());
          if (stack.Top()->reserved.Value() > 0 && !startLine()) {
            ended = 1;
            break;
          }
        }
        if (ended) break;
        // Back in the enclosing stream, the position still stands on the field item, so it is
        // stepped over here and the outer attribute is put back on the line.
        stack.Pop();
        stack.Top()->position.Next(0);
        line->AddAttr(stack.Top()->Attr(), stack);
        line->AddPosn(stack.Top()->position, stack);
        continue;
      }
      switch (code) {
        case ItemAttr: {
          const qvTextAttr* a = top->position.NextAttr(1);
          // An incomplete attribute gets its unset parts from the one in force, so the state
          // carries a completed one onwards.
          if (a && !a->IsComplete()) {
            auto* full = new qvTextAttr(*a, stream_->GfxSource());
            full->AddDisabled(*top->Attr());
            top->SetAttr(full);
            restart = line->AddAttr(full, stack);
            full->RemoveRef();
          } else if (a) {
            top->SetAttr(a);
            restart = line->AddAttr(a, stack);
          }
          break;
        }
        case ItemText: restart = line->AddItem(qvTextDispItem(top->position.NextChar(1)), stack); break;
        case ItemField: {
          qvTextField* field = top->position.NextField(1);
          stack.Push(field);
          stack.Top()->reserved = field->ReserveSpace();
          // The reserve is for a field with nothing to show; text or an embedded object cancels
          // it.
          if (stack.Top()->reserved.Value() > 0) {
            qvPtrArray<qvTextEmbed*> embeds;
            field->EnumEmbed(embeds);
            if (qvTextRange(field, 0, 0xFFFFFFFF).CountText() > 0 || embeds.Count() > 0) stack.Top()->reserved.Value(0);
          }
          restart = line->AddPosn(stack.Top()->position, stack);
          field->TextDisplaySet(this);
          // The top state is now the field's, at its start, so stepping would skip its first item.
          advance = 0;
          break;
        }
        case ItemEmbed:
          try {
            restart = line->AddEmbed(top->position.NextEmbed(1), stack);
          } catch (const qvExFull& e) {
            error = e;
          }
          break;
        case ItemIndent:
          // The running sum may go negative while the line gets at least 0: from 2, a step of -5
          // gives -3 and passes 0, and a later +4 gives 1.
          top->indent += static_cast<int32_t>(top->position.NextIndent(1));
          restart = line->AddIndent(static_cast<unsigned>(top->indent > 0 ? top->indent : 0), stack);
          break;
        case ItemPara: restart = line->AddParaEnd(stack); break;
        default: break;
      }
      if (restart) {
        // A line that ends where it began places nothing; the next may, once (the first
        // line's margins are its own), but two in a row would be followed by such lines
        // without end.
        const qvTextDispStack& began = line->StartState();
        const bool nothing = restart->Depth() == began.Depth() && *restart->Top() == *began.Top();
        emptyLines = nothing ? emptyLines + 1 : 0;
        if (emptyLines > 1) QvExThrow(qvTextMsg::kLineHoldsNothing);
        // The walk goes back to where the line broke, so items after the break are read again for
        // the next line.
        stack.Restore(*restart);
        if (!startLine()) break;
      } else if (advance) {
        stack.Top()->position.Next(0);
      }
    }
  } catch (...) {
    // The lines moved out are gone with the old array: keep the rest whole and format all
    // of it next time.
    lines_.erase(std::remove(lines_.begin(), lines_.end(), nullptr), lines_.end());
    change_.Full();
    throw;
  }
  change_.Reset();
  // Placement comes before Invalidate, which compares the new tops with the old ones.
  const int fit = Justify();
  if (oldp) Invalidate(old);
  if (error) throw *error;
  return fit;
}

// Returns null when the old line at next starts in the same state, so it and those after it can
// stay. Unless the change is an insertion, that line must also start past the changed index. After
// a new line, next is the index following it.
qvTextDispLine* qvTextDisplay::NewLine(qvTextDispStack& stack, int force, unsigned changeIndex, int insertion,
                                       unsigned& next, Lines* old) {
  if (next < lines_.size() && old) {
    const qvTextDispLine* existing = lines_[next].get();
    if (!force && existing && existing->StartState().Depth() == stack.Depth() &&
        *existing->StartState().Top() == *stack.Top() &&
        (insertion || existing->StartState().Top()->position.Index() > changeIndex)) {
      return nullptr;
    }
    (*old)[next] = std::move(lines_[next]);
  } else if (next >= lines_.size()) {
    lines_.resize(next + 1);
  }
  const qvUnitSpan& maxWidth = stream_->MaxWidth();
  // Lines wrap only when a width is set and overflow is not allowed.
  const int wrap = maxWidth.Value() > 0 && !stream_->AllowOverflow();
  lines_[next] = std::make_unique<qvTextDispLine>(&connection_, maxWidth, wrap, stream_->JustifySpaces(), stack,
                                                  next == 0, env_);
  return lines_[next++].get();
}

int qvTextDisplay::Justify() {
  qvUnitSpan total(qvUnitSpan::UnitInch, 0);
  for (const auto& l : lines_) total += l->Height();
  const qvUnitSpan& maxHeight = stream_->MaxHeight();
  const qvUnitSpan& maxWidth = stream_->MaxWidth();
  if (maxHeight.Value() > 0) JustifyBlock(total);
  else JustifyPoint(total);
  qvRect extent = ExtentOf(lines_, 0, LineCount());
  const qvUnitSpan zero(qvUnitSpan::UnitInch, 0);
  // Text narrower than the box takes the box's width; wider text keeps its own edges.
  if (maxWidth.Value() > 0 && maxWidth > extent.Width()) extent.LeftRight(zero, maxWidth);
  int fit = 1;
  if (maxHeight.Value() > 0) {
    if (total <= maxHeight) {
      extent.TopBottom(zero, maxHeight);
    } else {
      // A single line counts as fitting even when it is higher than the box.
      if (stream_->TestFitSize() && lines_.size() >= 2) fit = 0;
      if (stream_->EnforceDisplayExtent()) extent.TopBottom(zero, maxHeight);
    }
  }
  stream_->DisplayExtentSet(extent);
  return fit;
}

void qvTextDisplay::JustifyBlock(const qvUnitSpan& total) {
  const qvUnitSpan& maxHeight = stream_->MaxHeight();
  const qvUnitSpan none(qvUnitSpan::UnitInch, 0);
  const unsigned n = LineCount();
  // Text too high for the box starts at the top whatever its justification.
  if (total > maxHeight) {
    PlaceLines(0, n, none, stream_->EnforceDisplayExtent() ? maxHeight : none);
    return;
  }
  // Groups are leading runs: a top-justified line after a middle one falls into the last group.
  unsigned t = 0;
  while (t < n && lines_[t]->LineAttr()->JustifyV() == qvTextAttr::JustVTop) ++t;
  unsigned m = t;
  while (m < n && lines_[m]->LineAttr()->JustifyV() == qvTextAttr::JustVMiddle) ++m;
  qvUnitSpan top(qvUnitSpan::UnitInch, 0), middle(qvUnitSpan::UnitInch, 0);
  for (unsigned i = 0; i < t; ++i) top += lines_[i]->Height();
  for (unsigned i = t; i < m; ++i) middle += lines_[i]->Height();
  // With groups of height 1, 2 and 1 in a box of 10, free is 3: they start at 0, 4 and 9, and the
  // last ends at 10.
  const qvUnitSpan free = (maxHeight - total) / 2;
  PlaceLines(0, t, none, none);
  PlaceLines(t, m, top + free, none);
  PlaceLines(m, n, top + middle + free * 2, none);
}

// Without a box height the text hangs on y = 0 by its first line's justification: a total of 3
// starts at -1.5 for middle and -3 for bottom.
void qvTextDisplay::JustifyPoint(const qvUnitSpan& total) {
  qvUnitSpan start(qvUnitSpan::UnitInch, 0);
  if (!lines_.empty()) {
    const int v = lines_[0]->LineAttr()->JustifyV();
    if (v == qvTextAttr::JustVMiddle) start = -(total / 2);
    if (v == qvTextAttr::JustVBottom) start = -total;
  }
  PlaceLines(0, LineCount(), start, qvUnitSpan(qvUnitSpan::UnitInch, 0));
}

void qvTextDisplay::PlaceLines(unsigned first, unsigned end, const qvUnitSpan& start, const qvUnitSpan& limit) {
  qvUnitSpan y = start;
  for (unsigned i = first; i < end; ++i) {
    qvTextDispLine& line = *lines_[i];
    line.Place(y);
    // A limit of 0 means none. A line is hidden only if it starts at or past the limit, so one
    // crossing it is still shown.
    line.Shown(!(limit.Value() > 0 && y >= limit));
    y += line.Height();
  }
}

// Null entries are skipped. Top comes from the first line and bottom from the last, so lines must
// be in vertical order.
qvRect qvTextDisplay::ExtentOf(const Lines& lines, unsigned first, unsigned end) {
  qvRect r;
  int any = 0;
  qvUnitSpan left, right, top, bottom;
  for (unsigned i = first; i < end && i < lines.size(); ++i) {
    const qvTextDispLine* l = lines[i].get();
    if (!l) continue;
    if (!any || l->LeftEdge() < left) left = l->LeftEdge();
    if (!any || l->RightEdge() > right) right = l->RightEdge();
    if (!any) top = l->Top();
    bottom = l->Bottom();
    any = 1;
  }
  if (any) r.Rect(left, top, right, bottom);
  return r;
}

void qvTextDisplay::Invalidate(Lines& old) {
  if (connection_.CanInvalidate()) {
    size_t newCount = lines_.size(), oldCount = old.size();
    size_t n = std::min(newCount, oldCount);
    qvRect rect;
    int flag = 0;
    if (newCount == oldCount) {
      for (; n > 0; --n) {
        const qvTextDispLine& line = *lines_[n - 1];
        const qvTextDispLine* o = old[n - 1].get();
        const int same = o ? o->Top() == line.Top() && line.CompareWith(*o, rect, flag) == 0 : line.Top() == line.PrevTop();
        if (!same) break;
      }
      newCount = oldCount = n;
    }
    size_t i = 0;
    for (; i < n; ++i) {
      const qvTextDispLine& line = *lines_[i];
      const qvTextDispLine* o = old[i].get();
      if (!o) {
        if (line.Top() != line.PrevTop()) break;
        continue;
      }
      if (o->Top() != line.Top()) break;
      const int c = line.CompareWith(*o, rect, flag);
      // 1 repaints just the differing area and goes on; 2, like a moved top, repaints everything
      // from this line to the trimmed end.
      if (c == 2) break;
      if (c == 1) connection_.InvalidateArea(rect, flag);
    }
    if (i < newCount || i < oldCount) {
      const unsigned from = static_cast<unsigned>(i);
      qvRect area = ExtentOf(old, from, static_cast<unsigned>(oldCount));
      if (i < newCount) {
        const qvRect now = ExtentOf(lines_, from, static_cast<unsigned>(newCount));
        int oldAny = 0;
        for (size_t k = i; k < oldCount; ++k) oldAny |= old[k] != nullptr;
        // If all the old entries left are null, their extent holds no real area and must not be
        // joined in.
        area = oldAny ? now | area : now;
      }
      connection_.InvalidateArea(area, 1);
    }
  }
  old.clear();
  UpdateConnect();
}

// With lines at 0 to 1 and 1 to 2, y = 1.5 gives 1, while y = 1 falls between lines and stays.
qvUnitSpan qvTextDisplay::Split(const qvUnitSpan& y) const {
  for (const auto& l : lines_) {
    if (l->Bottom() > y) return l->Top() < y ? l->Top() : y;
  }
  return y;
}

qvUnitSpan qvTextDisplay::SubHeight(unsigned first, unsigned end) const {
  const unsigned n = LineCount();
  if (n == 0) return qvUnitSpan(qvUnitSpan::UnitInch, 0);
  // Only first is held to the last line, so a range wholly past the end, such as 7 to 9 of three
  // lines, gives the last line's height.
  first = std::min(first, n - 1);
  end = std::min(end, n);
  if (first >= end) return qvUnitSpan(qvUnitSpan::UnitInch, 0);
  return lines_[end - 1]->Bottom() - lines_[first]->Top();
}

const qvUnitSpan& qvTextDisplay::LineMinY(unsigned i) const {
  return i < lines_.size() ? lines_[i]->Top() : qvUnitSpan::Zero();
}

void qvTextDisplay::AdjustObjects(qvGfxEnv* env, const qvCoordPair& offset) {
  for (auto& l : lines_) l->AdjustObjects(env, offset);
}

namespace {
// Goes through the stream rather than the lines, so objects that no line holds are hidden too.
void HideAll(const qvTextStream* s) {
  qvPtrArray<qvTextEmbed*> embeds;
  s->EnumEmbed(embeds);
  for (uint32_t i = 0; i < embeds.Count(); ++i) embeds[i]->Hide();
  qvPtrArray<qvTextField*> fields;
  s->EnumField(fields);
  for (uint32_t i = 0; i < fields.Count(); ++i) HideAll(fields[i]);
}
}  // namespace

void qvTextDisplay::HideEmbed() const {
  if (stream_) HideAll(stream_);
}
