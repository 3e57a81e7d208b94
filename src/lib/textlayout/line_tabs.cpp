// Tabs, indents and reserved field space on a display line: the fillers that move the pen
// to a stop, the sub-line of a centre, right or decimal tab and its resolution or
// cancellation, indent steps, and the filling of reserved space.
#include "lib/richtext/attr.h"
#include "lib/textlayout/disp_line.h"

void qvTextDispLine::AddTabFiller(const qvUnitSpan& target) {
  if (openFiller_) lastFiller_ = openFiller_;
  fillerStartX_ = x_;
  openFiller_ = items_.Count();
  Append(qvTextDispItem(target - x_, 0));
  hasFiller_ = 1;
}

void qvTextDispLine::ResizeOpenFiller(const qvUnitSpan& target) {
  if (!openFiller_) return;
  items_[openFiller_].SetFillerWidth(target - fillerStartX_);
  lastFiller_ = openFiller_;
  openFiller_ = 0;
}

void qvTextDispLine::RemoveOpenFiller() {
  if (!openFiller_) return;
  RemoveItem(openFiller_);
  openFiller_ = 0;
}

qvTextDispStack* qvTextDispLine::AddTab(const qvTextDispItem& item, qvTextDispStack& stack) {
  ResolveTab();
  CloseWord();
  Append(item);
  StartTab();
  if (pendingTab_.TabStop().Value() == 0 && pendingTab_.TabType() == qvTextTab::Left) {
    return ForcedBreak(item, stack, curAttr_->Tabs().NoUniform(), 0);
  }
  MarkBreak(item);
  return nullptr;
}

void qvTextDispLine::StartTab() {
  pendingTab_ = curAttr_->Tabs().Next(x_);
  const qvUnitSpan p = pendingTab_.TabStop();
  if (p.Value() == 0 || (wrap_ && p > rightLimit_)) {
    pendingTab_ = qvTextTab(qvUnitSpan(qvUnitSpan::UnitInch, 0), qvTextTab::Left);
    return;
  }
  centreLimited_ = 0;
  AddTabFiller(p);
  if (pendingTab_.TabType() == qvTextTab::Left) {
    x_ = p;
    return;
  }
  savedRight_ = rightLimit_, savedX_ = x_, savedContent_ = content_, savedWrap_ = wrap_;
  rightLimit_ = p - x_;
  if (pendingTab_.TabType() == qvTextTab::Center) {
    if (savedWrap_ && savedRight_ - p < rightLimit_) rightLimit_ = savedRight_ - p, centreLimited_ = 1;
    rightLimit_ *= 2;
  }
  x_.Value(0), content_.Value(0), wrap_ = 1;
}

void qvTextDispLine::ResolveTab() {
  if (!TabPending()) return;
  if (pendingRun_) CommitRun();
  rightLimit_ = savedRight_, wrap_ = savedWrap_;
  const qvUnitSpan tail = x_ - content_, p = pendingTab_.TabStop();
  qvUnitSpan target;
  if (pendingTab_.TabType() == qvTextTab::Center) {
    const qvUnitSpan half = content_ / 2;
    target = p - half;
    content_ = p + half;
  } else {
    target = p - content_;
    content_ = p;
  }
  x_ = content_ + tail;
  ResizeOpenFiller(target);
  pendingTab_.TabType(qvTextTab::Left);
}

void qvTextDispLine::CancelTab() {
  rightLimit_ = savedRight_, wrap_ = savedWrap_;
  const qvUnitSpan p = pendingTab_.TabStop();
  if (centreLimited_) {
    if (content_.Value() > 0) {
      const qvUnitSpan tail = x_ - content_, half = content_ / 2;
      ResizeOpenFiller(p - half);
      content_ = p + half;
      x_ = content_ + tail;
    } else {
      content_ = savedContent_;
      x_ += p * 2 - rightLimit_;
      RemoveOpenFiller();
    }
  } else {
    // The text follows the tab's x: pen, word start and content all move by it.
    x_ += savedX_;
    runStartX_ += savedX_;
    content_ += savedX_;
    RemoveOpenFiller();
  }
  pendingTab_.TabType(qvTextTab::Left);
}

qvTextDispStack* qvTextDispLine::AddIndentItem(const qvTextDispItem& item, qvTextDispStack& stack) {
  // On a line without content the paragraph's margins apply first.
  if (!hasContent_) StartLine();
  Append(item);
  const int32_t topLevel = stack.Top() ? stack.Top()->indent : 0;
  uint32_t level = topLevel > 0 ? static_cast<uint32_t>(topLevel) : 0;
  if (level == indentLevel_) {
    AddInvisible(item, stack);
    return nullptr;
  }
  ResolveTab();
  const qvTextTabList& tabs = curAttr_->Tabs();
  const int increased = level > indentLevel_;
  indentLevel_ = level;
  qvUnitSpan t = tabs[level].TabStop();
  if (wrap_ && t > rightLimit_) {
    // The highest level whose stop is within the limit, else 0. The stops do not fall
    // from one level to the next, so a search finds it: a level taken from the input may
    // be far past the tab list.
    uint32_t low = 0, high = level;  // stop(high) is past the limit
    while (high - low > 1) {
      const uint32_t mid = low + (high - low) / 2;
      if (tabs[mid].TabStop() > rightLimit_) high = mid;
      else low = mid;
    }
    level = low;
    t = tabs[level].TabStop();
  }
  if (increased ? t > x_ : t >= x_) {
    AddTabFiller(t);
    x_ = t;
    MarkBreak(item);
    return nullptr;
  }
  return ForcedBreak(item, stack, 0, 0);
}

void qvTextDispLine::FillReserved(qvTextDispState* top) {
  if (!hasContent_) StartLine();
  qvUnitSpan r = top->reserved;
  if (r.Value() <= 0) return;
  if (TabPending()) {
    FillBy(r);
    if (r.Value() > 0) ResolveTab();
  }
  if (r.Value() > 0) FillBy(r);
  top->reserved = r;
}

void qvTextDispLine::FillBy(qvUnitSpan& r) {
  qvUnitSpan w = r;
  if (wrap_ && rightLimit_ - x_ < w) w = rightLimit_ - x_;
  if (!hasContent_) StartLine();
  if (w.Value() <= 0) {
    // No room: a line with content leaves the rest to the next line; an empty one would
    // be followed by more empty ones, so the rest is dropped.
    if (!hasContent_) r.Value(0);
    return;
  }
  Append(qvTextDispItem(w, 1));
  x_ += w;
  content_ = x_;
  hasFiller_ = 1;
  MarkBreak(items_.Last());
  r -= w;
}
