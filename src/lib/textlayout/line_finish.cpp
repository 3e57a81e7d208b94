// Finishing a display line (vertical metrics, paragraph space, justification, object
// offsets), placing it, taking a typed character in place and comparing it with its old
// version after a reformat.
#include "lib/richtext/attr.h"
#include "lib/textlayout/disp_line.h"
#include "lib/textlayout/traverse.h"

// Brings a line to its final form and, after edits, patches it or measures how far it changed.
// Finish settles pending text first, because an unresolved tab has replaced rightLimit_ and
// content_ until ResolveTab restores them; metrics, justification, origin and offsets then build
// on those values. Place later replaces only the origin's y. AbsorbChange inserts one typed
// character without a new format, and CompareWith narrows a reformatted line to the part that
// differs.
void qvTextDispLine::Finish(qvTextDispStack&, int last) {
  if (last) paraEnd_ = EndsText;
  if (pendingRun_) CommitRun();
  ResolveTab();
  if (!hasContent_) StartLine();
  // A left tab's filler can still be open. Making it lastFiller_ lets Spread start behind it, so
  // text before the stop keeps its place.
  if (openFiller_) lastFiller_ = openFiller_, openFiller_ = 0;

  const qvTextAttr& a = *lineAttr_;
  if (a.Font()) metrics_.RaiseFont(*a.Font(), env_);
  if (!firstLine_ && a.SpacingEnable()) qvTextLineMetrics::Raise(metrics_.spacing, Rounded(a.Spacing()));
  const qvUnitSpan none(qvUnitSpan::UnitInch, 0);
  const int atParaStart = startState_.Top() && startState_.Top()->paraStart;
  metrics_.spaceBefore = atParaStart && a.SpaceBeforeEnable() ? Rounded(a.SpaceBefore()) : none;
  metrics_.spaceAfter = paraEnd_ != NoParaEnd && a.SpaceAfter().Value() > 0 ? Rounded(a.SpaceAfter()) : none;
  metrics_.Finish();

  int j = a.JustifyH();
  // Justify falls back to left on a line closed by a hard break or paragraph end, while JustifyAll
  // stretches even those. Without a width limit there is no edge to stretch to.
  if (maxWidth_.Value() > 0) {
    if (j == qvTextAttr::JustHJustify && (hardBreak_ || paraEnd_ != NoParaEnd)) j = qvTextAttr::JustHLeft;
  } else if (j == qvTextAttr::JustHJustify || j == qvTextAttr::JustHJustifyAll) {
    j = qvTextAttr::JustHLeft;
  }
  if (j == qvTextAttr::JustHJustifyAll) j = qvTextAttr::JustHJustify;
  justification_ = j;

  qvUnitSpan originX(qvUnitSpan::UnitInch, 0);
  endX_ = content_;
  const int limited = maxWidth_.Value() > 0;
  if (j == qvTextAttr::JustHCenter) {
    // With a limit of 1000 and content of 600 the line starts at 200; without a limit it starts at
    // -300, centred on x 0.
    originX = limited ? (rightLimit_ - content_) / 2 : -(content_ / 2);
  } else if (j == qvTextAttr::JustHRight) {
    originX = limited ? rightLimit_ - content_ : -content_;
  } else if (j == qvTextAttr::JustHJustify && Spread()) {
    endX_ = rightLimit_;
  }
  connection_.Origin(qvCoordPair(originX, connection_.Origin().Y()));
  connection_.BaselineOffset(metrics_.BaselineOffset());
  connection_.LineHeight(metrics_.Height());
  SetOffsets();
}

void qvTextDispLine::SetOffsets() { qvTextTrvSetOffset(this, lineAttr_, startX_).WalkModify(); }

// Spreads the spaces after the last tab filler that come before the last visible item.
int qvTextDispLine::Spread() {
  const uint32_t count = items_.Count();
  uint32_t lastVisible = 0;
  for (uint32_t i = lastFiller_ + 1; i < count; ++i) {
    if (items_[i].BreakClass() == qvTextDispItem::BreakVisible) lastVisible = i;
  }
  uint32_t n = 0;
  // Spaces after the last visible item are left out: with the filler at 2, visible items at 3 and
  // 6 and spaces at 4, 5 and 7, n is 2.
  for (uint32_t i = lastFiller_ + 1; i < lastVisible; ++i) n += items_[i].BreakClass() == qvTextDispItem::BreakSpace;
  const qvUnitSpan extra = rightLimit_ - content_;
  if (n == 0 || extra.Value() <= 0) return 0;
  qvTextTrvSpread(this, lineAttr_, startX_, lastFiller_, n, extra).WalkModify();
  return 1;
}

void qvTextDispLine::Place(const qvUnitSpan& y) {
  if (!placed_) {
    prevTop_ = y;
    placed_ = 1;
  } else {
    prevTop_ = Top();
  }
  connection_.Origin(qvCoordPair(X(), y));
}

void qvTextDispLine::AdjustObjects(qvGfxEnv* env, const qvCoordPair& offset) {
  for (uint32_t i = 0; i < items_.Count(); ++i) items_[i].AdjustPosition(env, offset);
}

int qvTextDispLine::AbsorbChange(qvTextDispHint& hint, qvRect& rect, int& flag) {
  const int first = firstWordEnd_ >= hint.index;
  const int fallback = first ? 2 : 1;
  if (!hint.change || hint.change->Type() != qvTextDispChange::ChangeInsert || hint.change->Count() > 1 ||
      justification_ != qvTextAttr::JustHLeft || hasFiller_) {
    return fallback;
  }
  qvTextPosnBase at(hint.position);
  if (at.Next(1) != ItemText) return fallback;
  const qvTextDispItem item(static_cast<unsigned short>(at.NextChar(1)));
  const int cls = item.BreakClass();
  // A space inside the first word is refused because it would split the word, and the shorter
  // front part might then fit on the line before.
  if (!(cls == qvTextDispItem::BreakVisible || (cls == qvTextDispItem::BreakSpace && !first))) return fallback;

  const qvTextAttr* a = lineAttr_;
  if (curAttr_ != lineAttr_) {
    for (uint32_t i = hint.index; i-- > 0;) {
      if (items_[i].ItemKind() == qvTextDispItem::DispAttr) {
        a = items_[i].Attr();
        break;
      }
    }
  }
  // Measured before the loop below, which moves a on to later attributes.
  const qvUnitSpan w = item.Width(a);
  qvUnitSpan tail(qvUnitSpan::UnitInch, 0);
  int following = 0;
  if (!justifySpaces_) {
    for (uint32_t i = hint.index; i < items_.Count(); ++i) {
      const qvTextDispItem& it = items_[i];
      const int c = it.BreakClass();
      if (c == qvTextDispItem::BreakVisible) {
        following = 1;
        break;
      }
      if (c == qvTextDispItem::BreakLineFeed || c == qvTextDispItem::BreakParaEnd) break;
      if (it.ItemKind() == qvTextDispItem::DispAttr) a = it.Attr();
      tail += it.Width(a);
    }
  }
  // x_ includes trailing spaces, content_ does not. With x_ 500, content_ 400 and 40 of spaces
  // behind the insertion point, a visible character 60 wide gives 500 - 40 + 60 = 520; with
  // visible text behind it, 460.
  const qvUnitSpan width = following ? content_ + w : cls == qvTextDispItem::BreakSpace ? content_ : x_ - tail + w;
  if (maxWidth_.Value() > 0 && width > rightLimit_) return 1;

  InsertItem(hint.index, item);
  content_ = width;
  x_ += w;
  endX_ = content_;
  SetOffsets();  // objects after the character moved with it
  rect = qvRect(hint.x + X(), Top(), RightEdge(), Bottom());
  flag = 0;
  // Items behind the insertion move up one index, so a cached place beyond it no longer fits.
  if (cacheValid_ && hint.index < cache_->Index()) cacheValid_ = 0;
  return 0;
}

int qvTextDispLine::CompareWith(const qvTextDispLine& old, qvRect& rect, int& flag) const {
  if (maxWidth_ != old.maxWidth_ || metrics_ != old.metrics_ || X() != old.X() || startX_ != old.startX_ ||
      shown_ != old.shown_ || *lineAttr_ != *old.lineAttr_) {
    return 2;
  }
  if (!shown_) return 0;
  qvTextTrvCompare walk(const_cast<qvTextDispLine*>(this), lineAttr_, startX_, &old);
  if (walk.Walk() && items_.Count() == old.items_.Count()) return 0;
  if (!walk.MatchedVisible()) return 2;
  qvUnitSpan right = RightEdge();
  flag = 0;
  // The old text reached further right, so the rectangle must cover its leftover end too.
  if (old.RightEdge() > right) right = old.RightEdge(), flag = 1;
  rect = qvRect(walk.X() + X(), Top(), right, Bottom());
  return 1;
}
