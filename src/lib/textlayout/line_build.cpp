// Line building: the items a line takes, the word being built, break opportunities and
// the breaks that end a line (overflow and forced).
#include "lib/richtext/attr.h"
#include "lib/textlayout/disp_line.h"
#include "lib/textlayout/traverse.h"

namespace {
// A disabled margin (a negative value) counts as none.
qvUnitSpan Margin(const qvUnitSpan& m) { return m.Value() < 0 ? qvUnitSpan(m.Units(), 0) : m; }
}  // namespace

// An empty stack is allowed: the line then takes the default attribute and indent level 0, and
// gets no position item. Otherwise the top state's position becomes the first item. That goes
// through AddItem, which measures with curAttr_, so both attribute references must be set first.
qvTextDispLine::qvTextDispLine(qvTextGfxConnect* displayConnection, const qvUnitSpan& maxWidth, int wrap,
                               int justifySpaces, qvTextDispStack& stack, int firstLine, qvGfxEnv* env)
    : items_(qvTextDispItem()), wrap_(wrap), maxWidth_(maxWidth), rightLimit_(maxWidth),
      justifySpaces_(justifySpaces), startState_(stack), connection_(displayConnection), env_(env),
      firstLine_(firstLine) {
  items_.SetGrowBy(32);
  const qvTextDispState* top = stack.Top();
  const qvTextAttr* attr = top && top->Attr() ? top->Attr() : &qvTextAttr::DefaultAttr(1, 0);
  // A negative indent counts as level 0, as the level later indexes the tab table in StartLine.
  indentLevel_ = top && top->indent > 0 ? static_cast<uint32_t>(top->indent) : 0;
  SetRef(lineAttr_, attr);
  SetRef(curAttr_, attr);
  cache_ = std::make_unique<qvTextTrvFindIndex>(this, attr, startX_, qvTextPosnBase(), 0, 0, nullptr);
  if (top) AddPosn(top->position, stack);
}

qvTextDispLine::~qvTextDispLine() {
  SetRef(lineAttr_, nullptr);
  SetRef(curAttr_, nullptr);
}

// The new reference is taken before the old one is given up, so assigning the attribute already
// held cannot release it in between. Null just clears the field.
void qvTextDispLine::SetRef(const qvTextAttr*& field, const qvTextAttr* attr) {
  if (attr) attr->AddRef();
  if (field) field->RemoveRef();
  field = attr;
}

// The index must be that of an existing item; callers pass Count() - 1 on a list that is not
// empty.
void qvTextDispLine::RemoveItem(uint32_t index) {
  items_.RemoveAt(index);
  // The slot left past the end still holds a copy of the last item: release it.
  const uint32_t n = items_.Count();
  items_.SetCount(n + 1);
  items_.SetCount(n);
}

void qvTextDispLine::AddMetricsTo(const qvTextDispItem& item, qvTextLineMetrics& m) const {
  item.AddMetrics(curAttr_, m, firstLine_, env_);
}

// The attribute becomes current before its item is added, so the item is already measured with it.
// Null adds nothing and returns null, which callers read as the line going on.
qvTextDispStack* qvTextDispLine::AddAttr(const qvTextAttr* attr, qvTextDispStack& stack) {
  if (!attr) return nullptr;
  SetRef(curAttr_, attr);
  return AddItem(qvTextDispItem(attr), stack);
}

qvTextDispStack* qvTextDispLine::AddEmbed(qvTextEmbed* object, qvTextDispStack& stack) {
  return AddItem(qvTextDispItem(object, &connection_), stack);
}

qvTextDispStack* qvTextDispLine::AddPosn(const qvTextPosn& posn, qvTextDispStack& stack) {
  return AddItem(qvTextDispItem(posn), stack);
}

qvTextDispStack* qvTextDispLine::AddIndent(unsigned level, qvTextDispStack& stack) {
  return AddItem(qvTextDispItem::Indent(static_cast<int32_t>(level)), stack);
}

qvTextDispStack* qvTextDispLine::AddParaEnd(qvTextDispStack& stack) { return AddItem(qvTextDispItem(), stack); }

// Runs when the first item that counts as content arrives, so attribute changes ahead of it still
// decide the margins and tabs. It sets x_ afresh, whatever the earlier items added.
void qvTextDispLine::StartLine() {
  SetRef(lineAttr_, curAttr_);
  const qvTextAttr& a = *lineAttr_;
  startX_ = Margin(a.MarginL());
  if (a.SpecialEnable()) {
    const qvUnitSpan& s = a.Special();
    const int atParaStart = startState_.Top() && startState_.Top()->paraStart;
    if (s.Value() > 0 && atParaStart) startX_ += s;
    // A negative special indent hangs: with a left margin of 1 and a special of -0.5, a
    // paragraph's first line starts at 1 and its other lines at 1.5.
    if (s.Value() < 0 && !atParaStart) startX_ -= s;
  }
  x_ = startX_;
  if (wrap_) {
    rightLimit_ = maxWidth_ - Margin(a.MarginR());
    if (x_ > rightLimit_) x_ = rightLimit_;
  }
  // The tab stop of the indent level moves the start only forwards, and in a wrapped line no
  // further than the right limit.
  qvUnitSpan t = a.Tabs()[indentLevel_].TabStop();
  if (wrap_ && t > rightLimit_) t = rightLimit_;
  if (t > x_) {
    AddTabFiller(t);
    x_ = t;
  }
}

void qvTextDispLine::CloseWord() {
  if (pendingRun_) CommitRun();
  if (!hasContent_) StartLine();
}

// The word now belongs to the line: its end becomes the content's end and its metrics count.
// AddItem commits before it appends the breaking item, so firstWordEnd_, set only once, does not
// include that item.
void qvTextDispLine::CommitRun() {
  content_ = x_;
  metrics_.Merge(pending_);
  pending_.Clear();
  pendingRun_ = 0;
  if (firstWordEnd_ == 0) firstWordEnd_ = items_.Count();
}

// Takes back the word's width and metrics but leaves its items, which OverflowBreak removes. The
// metrics are cleared even without a visible run, since invisible items add to them too.
void qvTextDispLine::DropRun() {
  pending_.Clear();
  if (!pendingRun_) return;
  x_ = runStartX_;
  pendingRun_ = 0;
}

// Clearing runCount_ makes the next item save its stack in breakState_, the point to which an
// overflow returns.
void qvTextDispLine::MarkBreak(const qvTextDispItem& item) {
  canBreak_ = 1;
  hasContent_ = 1;
  runCount_ = 0;
  AddMetricsTo(item, metrics_);
}

// Returns null while the line goes on. Otherwise the line has ended and the result is the state
// from which the next one starts: breakState_, or the caller's own stack when a word had to be
// split.
qvTextDispStack* qvTextDispLine::AddItem(const qvTextDispItem& item, qvTextDispStack& stack) {
  const qvUnitSpan w = item.Width(curAttr_);
  qvTextDispStack* restart = nullptr;
  switch (item.BreakClass()) {
    case qvTextDispItem::BreakVisible: restart = AddVisible(item, w, stack); break;
    case qvTextDispItem::BreakSpace:
      CloseWord();
      Append(item);
      x_ += w;
      // Trailing spaces count as content only when spaces are justified; otherwise content_ stays
      // at the end of the last word.
      if (justifySpaces_) content_ = x_;
      MarkBreak(item);
      break;
    case qvTextDispItem::BreakLineFeed: {
      CloseWord();
      // Tested before the feed's own width is added. Spaces are taken without a check against the
      // limit, so the line can already be too long here.
      const int over = wrap_ && x_ > rightLimit_;
      Append(item);
      x_ += w;
      restart = ForcedBreak(item, stack, over && curAttr_->WierdWrap(), 0);
      break;
    }
    case qvTextDispItem::BreakInvisible:
      Append(item);
      x_ += w;
      AddInvisible(item, stack);
      break;
    case qvTextDispItem::BreakTab: restart = AddTab(item, stack); break;
    case qvTextDispItem::BreakIndent: restart = AddIndentItem(item, stack); break;
    default:
      CloseWord();
      Append(item);
      x_ += w;
      paraEnd_ = EndsParagraph;
      restart = ForcedBreak(item, stack, 0, 1);
      break;
  }
  if (restart) {
    // Attribute items may have been removed along with the word, so the current attribute goes
    // back to the one at the restart point.
    SetRef(curAttr_, restart->Top()->Attr());
  } else if (qvTextDispState* top = stack.Top(); top && top->reserved.Value() > 0) {
    // Only a field's reserved space shrinks; the displayed stream's stays zero, so that
    // equal positions give equal states however much text lies before them.
    top->reserved -= w;
    if (top->reserved.Value() < 0) top->reserved.Value(0);
  }
  return restart;
}

// The invisible rule after the item was added: an item right after a break opportunity
// begins the next word (so an attribute change moves with the word that follows it).
void qvTextDispLine::AddInvisible(const qvTextDispItem& item, qvTextDispStack& stack) {
  if (runCount_ == 0 && hasContent_) breakState_ = stack;
  ++runCount_;
  if (hasContent_) AddMetricsTo(item, pending_);
}

// The first visible item is taken however wide it is, because hasContent_ is still 0; so each line
// makes progress. An item that ends exactly at the right limit still fits.
qvTextDispStack* qvTextDispLine::AddVisible(const qvTextDispItem& item, const qvUnitSpan& w, qvTextDispStack& stack) {
  if (!hasContent_) StartLine();
  if (runCount_ == 0) breakState_ = stack;
  if (pendingTab_.TabType() == qvTextTab::Decimal && item.ItemKind() == qvTextDispItem::DispChar && item.Char() == 46) {
    ResolveTab();
  }
  if (wrap_ && hasContent_ && x_ + w > rightLimit_) {
    if (!TabPending()) {
      qvTextDispStack* r = OverflowBreak(stack);
      hasContent_ = 1;
      return r;
    }
    // With the tab cancelled the position is measured again, and the line breaks only if the item
    // still does not fit.
    CancelTab();
    if (wrap_ && x_ + w > rightLimit_) {
      qvTextDispStack* r = OverflowBreak(stack);
      hasContent_ = 1;
      return r;
    }
  }
  if (!pendingRun_) runStartX_ = x_, pendingRun_ = 1;
  Append(item);
  x_ += w;
  AddMetricsTo(item, pending_);
  ++runCount_;
  hasContent_ = 1;
  return nullptr;
}

// The item that overflowed has not been appended yet. In "ab cde" with room for four equal
// characters, d overflows: c is removed, x_ returns to 3 and the next line starts at c. With no
// break opportunity the word is split, and the next line starts at the overflowing item.
qvTextDispStack* qvTextDispLine::OverflowBreak(qvTextDispStack& stack) {
  if (canBreak_) {
    DropRun();
    for (uint32_t i = 0; i < runCount_ && items_.Count() > 0; ++i) RemoveItem(items_.Count() - 1);
    runCount_ = 0;
    breakState_.Top()->paraStart = 0;
    return &breakState_;
  }
  if (pendingRun_) CommitRun();
  stack.Top()->paraStart = 0;
  return &stack;
}

// The item has already been appended, and the stack still stands before it. If dropped, it is
// removed and the position stays, so the next line begins with it; otherwise the position steps
// past it. Its metrics count in this line either way.
qvTextDispStack* qvTextDispLine::ForcedBreak(const qvTextDispItem& item, qvTextDispStack& stack, int drop,
                                             int paraStart) {
  breakState_ = stack;
  if (drop) {
    RemoveItem(items_.Count() - 1);
  } else {
    breakState_.Top()->position.Next(0);
  }
  breakState_.Top()->paraStart = paraStart;
  hardBreak_ = 1;
  AddMetricsTo(item, metrics_);
  return &breakState_;
}
