// The walker protocol and the walkers that find, compare and adjust the items of a line.
#include "lib/textlayout/traverse.h"

#include "lib/textlayout/disp_line.h"

qvTextTraverse::qvTextTraverse(qvTextDispLine* line, const qvTextAttr* attr, const qvUnitSpan& startX)
    : line_(line), target_(line), attr_(attr), startX_(startX), x_(startX) {}

// Setting resume_ makes the next Begin continue at the copied item instead of starting over. Only
// the base walker's state is copied; a subclass's own fields are not.
void qvTextTraverse::CopyState(const qvTextTraverse& o) {
  line_ = o.line_, target_ = o.target_, index_ = o.index_, attr_ = o.attr_, startX_ = o.startX_, x_ = o.x_;
  beforeStream_ = o.beforeStream_, afterStream_ = o.afterStream_;
  beforeIndex_ = o.beforeIndex_, afterIndex_ = o.afterIndex_;
  resume_ = 1;
}

// A resumed walk uses up its flag and keeps index, x and positions; it fails if the line no longer
// has an item at that index.
int qvTextTraverse::Begin(qvTextDispLine* line) {
  if (resume_) {
    resume_ = 0;
    return index_ < line->Items().Count();
  }
  index_ = 0;
  x_ = startX_;
  if (line->Items().Count() == 0) return 0;
  line->Items()[0].TrackPosition(afterStream_, afterIndex_);
  return 1;
}

// An attribute item takes effect before its own width is measured. After the last item, index
// equals the item count and x is the line's right edge, which the Done methods use for a position
// at the line's end.
int qvTextTraverse::Advance(qvTextDispLine* line) {
  const qvTextDispItem& item = line->Items()[index_];
  if (item.ItemKind() == qvTextDispItem::DispAttr) attr_ = item.Attr();
  x_ += item.Width(attr_);
  if (++index_ >= line->Items().Count()) return 0;
  qvTextStream* s = afterStream_;
  unsigned i = afterIndex_;
  // The before position takes the old after position only when TrackPosition returns nonzero, so
  // several successive items can share one before position.
  if (line->Items()[index_].TrackPosition(afterStream_, afterIndex_)) beforeStream_ = s, beforeIndex_ = static_cast<int32_t>(i);
  return 1;
}

// A visitor returning 0 stops the walk with x and index still on that item. Done turns the outcome
// into the result, except without a line, where it is not called.
int qvTextTraverse::Walk() {
  if (!line_) return 1;
  if (!Begin(line_)) return Done(1);
  do {
    if (!Visit(line_->Items()[index_])) return Done(0);
  } while (Advance(line_));
  return Done(1);
}

int qvTextTraverse::WalkModify() {
  if (!target_) return 1;
  if (!Begin(target_)) return Done(1);
  do {
    if (!Modify(&target_->Items()[index_])) return Done(0);
  } while (Advance(target_));
  return Done(1);
}

// Only this line's items are checked, so items that other_ has beyond them go unnoticed here.
int qvTextTrvCompare::Visit(const qvTextDispItem& item) {
  if (Index() >= other_->Items().Count() || item != other_->Items()[Index()]) return 0;
  if (item.BreakClass() == qvTextDispItem::BreakVisible) matchedVisible_ = 1;
  return 1;
}

qvTextTrvFindIndex::qvTextTrvFindIndex(qvTextDispLine* line, const qvTextAttr* attr, const qvUnitSpan& startX,
                                       const qvTextPosnBase& posn, int mode, int useCache, qvTextTrvFindIndex* cache)
    : qvTextTraverse(line, attr, startX), cache_(cache), targetStream_(posn.Stream()), targetIndex_(posn.Index()),
      mode_(mode) {
  // Walks only go forward, so a cache for index 12 can serve 15 but not 9. CopyState also replaces
  // the line, attribute and start x passed in, so the cache must come from a walk of the same
  // line.
  if (useCache && cache && cache->targetStream_ == targetStream_ && targetIndex_ >= cache->targetIndex_ &&
      cache->mode_ == mode_) {
    CopyState(*cache);
  }
}

// Mode 2 keeps going through the items that share the target position and ends with the last;
// modes 0 and 1 stop at the first. Mode 3 only asks whether nothing but invisible items precede
// the target, and gives up at the first other item.
int qvTextTrvFindIndex::Visit(const qvTextDispItem& item) {
  if (BeforeStream() == targetStream_ && BeforeIndex() == static_cast<int32_t>(targetIndex_)) {
    if (mode_ == 3) return atStart_ = 1, 0;
    if (!found_ && cache_) {
      cache_->CopyState(*this);
      cache_->targetStream_ = targetStream_, cache_->targetIndex_ = targetIndex_, cache_->mode_ = mode_;
    }
    found_ = 1;
    foundX_ = X();
    foundIndex_ = Index();
    return mode_ == 2;
  }
  return (!found_ || mode_ != 2) && (mode_ != 3 || item.BreakClass() == qvTextDispItem::BreakInvisible);
}

int qvTextTrvFindIndex::Done(int) {
  // A target behind the last item never shows up as a before position, so it is recognised by the
  // after position, except in mode 0.
  const int atEnd = !found_ && mode_ != 0 && AfterIsTarget();
  resultX_ = atEnd ? X() : foundX_;
  resultIndex_ = atEnd ? Index() : foundIndex_;
  return found_ || atEnd;
}

// Mode 2 yields the last after index in the stream, mode 0 the first before index, and other modes
// the last before index.
int qvTextTrvFindLimit::Visit(const qvTextDispItem&) {
  if (mode_ == 2) {
    if (AfterStream() == stream_) result_ = AfterIndex(), found_ = 1;
    return 1;
  }
  if (BeforeStream() == stream_) {
    result_ = static_cast<unsigned>(BeforeIndex());
    found_ = 1;
    return mode_ != 0;
  }
  return 1;
}

int qvTextTrvFindOffset::Visit(const qvTextDispItem& item) {
  const int counts = mode_ == 0 ? BeforeStream() == stream_
                                : (BeforeStream() && BeforeStream() != stream_) ||
                                      item.ItemKind() == qvTextDispItem::DispEmbed;
  if (!counts) return 1;
  if (!found_) {
    found_ = 1;
    bestStream_ = BeforeStream(), bestIndex_ = static_cast<unsigned>(BeforeIndex()), bestX_ = X();
  } else if (static_cast<unsigned>(BeforeIndex()) != bestIndex_) {
    // The candidate is the last position starting at or left of the target. With starts at 10, 18
    // and 25 and a target of 20, the walk stops at 25 and keeps 18.
    if (X() > targetX_) return 0;
    bestStream_ = BeforeStream(), bestIndex_ = static_cast<unsigned>(BeforeIndex()), bestX_ = X();
  }
  lastEndX_ = X() + item.Width(Attr());
  lastIndex_ = Index();
  if (item.ItemKind() != qvTextDispItem::DispPosn && item.ItemKind() != qvTextDispItem::DispFiller) lastReal_ = &item;
  return 1;
}

int qvTextTrvFindOffset::Done(int) {
  if (found_) {
    const qvUnitSpan d1 = targetX_ - bestX_, d2 = lastEndX_ - targetX_;
    if (mode_ == 1 && (d1.Value() < 0 || d2.Value() < 0)) return 0;
    // When the end is not allowed, the line's last item keeps its own index, even if the target is
    // nearer its right edge.
    if (!endAllowed_ && lastIndex_ + 1 >= line_->Items().Count()) return 1;
    qvUnitSpan a1(d1), a2(d2);
    // For an item from 18 to 25, target 20 is 2 from the left and 5 from the right and keeps the
    // index; target 23 moves to the next.
    if (a2.Abs() < a1.Abs()) ++bestIndex_;  // nearer the item's right edge; ties stay left
    return 1;
  }
  if (mode_ == 0 && endAllowed_ && AfterStream() == stream_) {
    bestStream_ = AfterStream(), bestIndex_ = AfterIndex(), bestX_ = X();
    return 1;
  }
  return 0;
}

int qvTextTrvSetOffset::Modify(qvTextDispItem* item) {
  item->SetOffset(X());
  return 1;
}

// Each filler gets an equal share: extra 900 over 3 gives 300. A zero n is never divided by, and
// nothing_ then ends the walk at once.
qvTextTrvSpread::qvTextTrvSpread(qvTextDispLine* line, const qvTextAttr* attr, const qvUnitSpan& startX,
                                 uint32_t startIndex, uint32_t n, const qvUnitSpan& extra)
    : qvTextTraverse(line, attr, startX), startIndex_(startIndex), n_(n),
      filler_(n ? extra / static_cast<int32_t>(n) : extra, 0), skipping_(1), nothing_(extra.Value() <= 0 || n == 0) {}

int qvTextTrvSpread::Modify(qvTextDispItem* item) {
  if (nothing_) return 0;
  // The item at startIndex_ is itself passed over, so with startIndex_ 2 the first space that can
  // be widened is item 3.
  if (skipping_) {
    if (Index() >= startIndex_) skipping_ = 0;
    return 1;
  }
  if (item->BreakClass() != qvTextDispItem::BreakSpace) return 1;
  // The filler goes right behind the space and is the next item walked, so x includes its width.
  // The walk ends once n fillers are in; with fewer spaces, part of extra stays unused.
  target_->InsertItem(Index() + 1, filler_);
  return --n_ != 0;
}
