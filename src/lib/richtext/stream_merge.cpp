// Completing an edit: the total, the attached positions, the pending range and the merging
// pass that keeps the items canonical (neighbouring text items one item, indents added up
// and gone when they cancel, neighbouring attribute items folded, attribute items equal to
// the attribute in force or behind the last content dropped).
//
// Undo records of the merging pass: folding two text items changes no position and is not
// recorded; folding any other pair records both as deleted and the folded item as
// inserted, and dropping an item records it as deleted, so that a replay walks the same
// positions back.
#include "lib/richtext/attr.h"
#include "lib/richtext/text_posn.h"
#include "lib/richtext/text_range.h"
#include "lib/richtext/text_stream.h"
#include "lib/richtext/text_undo.h"

void qvTextStream::CompleteUpdate(qvTextUndo& undo, int code, int insertion, unsigned index, unsigned n) {
  Changed();
  if (insertion) total_ += n;
  else total_ -= n;
  MovePosns(insertion, index, n);
  ResolvePosns();
  if (!(code & UpdateKeepPending)) EndPending(undo);
  if (!(code & UpdateNoMerge)) MergePass(undo);
}

void qvTextStream::MovePosns(int insertion, unsigned index, unsigned n) {
  if (n == 0) return;
  qvPtrArray<qvTextPosn*>& posns = arrays_->posns;
  for (uint32_t i = 0; i < posns.Count(); ++i) {
    qvTextPosn* p = posns[i];
    unsigned at = p->Index();
    if (insertion) {
      if (at > index || (at == index && p->Code() == qvTextPosnBase::PosnAdvance)) at += n;
    } else if (at > index) {
      at -= at - index < n ? at - index : n;
    }
    p->MoveIndex(at);
  }
}

void qvTextStream::ResolvePosns() {
  qvPtrArray<qvTextPosn*>& posns = arrays_->posns;
  for (uint32_t i = 0; i < posns.Count(); ++i) {
    qvTextPosn* p = posns[i];
    PosnUpdateStreamLoc(*p, p->Index());
  }
}

void qvTextStream::RemoveAt(uint32_t at, unsigned index) {
  qvTextStrItem* item = arrays_->items[at];
  arrays_->items.RemoveAt(at);
  Changed();
  const unsigned n = item->Length();
  total_ -= n;
  MovePosns(0, index, n);
  item->Release();
}

void qvTextStream::MergePass(qvTextUndo& undo) {
  qvPtrArray<qvTextStrItem*>& items = arrays_->items;
  uint32_t d = 1;
  unsigned sum = 0;
  const qvTextAttr* current = nullptr;
  int runOpen = 0;
  uint32_t runItem = 0;
  unsigned runIndex = 0;
  // After the left item went: the pair in front is examined again.
  auto stepBack = [&] {
    if (d > 1) {
      --d;
      sum -= items[d - 1]->Length();
    }
    if (d == 1) current = nullptr;
    runOpen = runOpen && runItem < d - 1;
  };
  while (d < items.Count()) {
    qvTextStrItem* left = items[d - 1];
    qvTextStrItem* right = items[d];
    if (left->Type() == right->Type() && left->CanMerge(*right)) {
      if (left->ItemCode() == ItemText) {
        left->Merge(*right, &undo, sum);
        items.RemoveAt(d);  // its positions are now the left item's
        Changed();
        right->Release();
        continue;
      }
      const unsigned leftLength = left->Length();
      undo.RecordDelete(sum, left);
      undo.RecordDelete(sum, right);
      if (left->Merge(*right, &undo, sum)) {
        RemoveAt(d, sum + leftLength);
        RemoveAt(d - 1, sum);
        stepBack();
      } else {
        undo.RecordInsert(sum, left);
        RemoveAt(d, sum + leftLength);
      }
      continue;
    }
    const qvTextAttr* attr = left->AttrPtr(0);
    if (left->ItemCode() == ItemAttr && attr) {
      if (current && current != attr && *current == *attr) {
        undo.RecordDelete(sum, left);
        RemoveAt(d - 1, sum);
        stepBack();
        continue;
      }
      current = attr;
      if (!runOpen) runOpen = 1, runItem = d - 1, runIndex = sum;
      sum += left->Length();
      ++d;
      continue;
    }
    if (left->ItemCode() != ItemEnd) runOpen = 0;
    sum += left->Length();
    ++d;
  }
  if (runOpen) {
    uint32_t i = runItem;
    unsigned index = runIndex;
    while (i + 1 < items.Count()) {
      qvTextStrItem* item = items[i];
      if (item->ItemCode() == ItemAttr && item->AttrState() != AttrStatePending) {
        undo.RecordDelete(index, item);
        RemoveAt(i, index);
      } else {
        index += item->Length();
        ++i;
      }
    }
  }
  ResolvePosns();
}
