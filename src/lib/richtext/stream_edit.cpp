// Inserting and deleting: single items, another stream, spans of positions, replacing.
#include <vector>

#include "lib/core/qvexception.h"
#include "lib/richtext/attr.h"
#include "lib/richtext/stream_display.h"
#include "lib/richtext/text_field.h"
#include "lib/richtext/text_range.h"
#include "lib/richtext/text_stream.h"
#include "lib/richtext/text_undo.h"

// Edits the stream's item array in place and keeps the undo record and the display in step with
// it. Single items go through InsertItem to PlaceItem, the items of another stream through
// CloneItems to PlaceClones, and deletions through DeleteRaw; ReplaceSpan runs a deletion and an
// insertion under one undo object. The three workers share an order: find the item at the index,
// call Changed, alter and record the items, then CompleteUpdate, the display and the notification.
// A result of 0 comes from the display, and callers that check it raise kDoesNotFit.
int qvTextStream::PlaceItem(qvTextUndo& undo, unsigned index, qvTextStrItem* item, int code) {
  qvPtrArray<qvTextStrItem*>& items = arrays_->items;
  qvTextPosnBase at;
  at.SetStream(this);
  PosnUpdateStreamLoc(at, index);
  Changed();
  const uint32_t i = at.ItemIndex();
  // Length and kind are read up front: the text branch below releases the item before they are
  // used again.
  const unsigned n = item->Length();
  const qvTextItemCode kind = item->ItemCode();
  if (kind == ItemText && at.Offset() != 0 && !(code & UpdateNoMerge)) {
    // Text inside text: the merging pass would make the three parts one item again.
    static_cast<qvTextStrText*>(items[i])->InsertText(at.Offset(), *static_cast<qvTextStrText*>(item));
    qvExDeleter release(qvExDeleterMethod0<qvTextStrItem>(item, &qvTextStrItem::Release));
    undo.RecordInsert(index, item);
    release.Delete();
  } else if (at.Offset() == 0) {
    items.InsertBefore(i, item);
  } else {
    qvTextStrItem* whole = items[i];
    qvTextStrItem *left = nullptr, *right = nullptr;
    // Only a text item is longer than one position, so a nonzero offset means whole is text. Both
    // insertions behind slot i use the same slot, so the later one lands in front: an attribute
    // item put at offset 2 of "abcdef" gives "ab", the attribute item, "cdef".
    whole->Split(at.Offset(), left, right);
    items[i] = left;
    items.InsertAfter(i, right);
    items.InsertAfter(i, item);
    whole->Release();
  }
  // True for exactly the cases the first branch did not take, so each insertion is recorded once.
  if (kind != ItemText || at.Offset() == 0 || (code & UpdateNoMerge)) undo.RecordInsert(index, item);
  CompleteUpdate(undo, code, 1, index, n);
  int result = 1;
  if (display_) {
    result = kind == ItemText || kind == ItemEmbed ? display_->UpdateInsert(this, index, n)
                                                   : display_->UpdateOther(this, index);
  }
  UpdateNotification();
  return result;
}

// Takes over the caller's reference to item, also when it raises. An index past the end means the
// end. With fitCheck 0 the item stays in even when the display reports that it does not fit.
void qvTextStream::InsertItem(qvTextPosnBase& p, qvTextStrItem* item, int fitCheck) {
  qvExDeleter guard(qvExDeleterMethod0<qvTextStrItem>(item, &qvTextStrItem::Release));
  const unsigned n = item->Length();
  InsertTest(n);
  const unsigned index = p.Index() > total_ ? total_ : p.Index();
  int result = 1;
  {
    // The undo object ends with this block, before NoLongerFits opens one of its own through
    // PosnDelete.
    qvTextUndo undo(*this);
    guard.Release();  // PlaceItem stores the item before anything in it can raise
    result = PlaceItem(undo, index, item, UpdateAll);
  }
  if (fitCheck && !result) NoLongerFits(index, n);
}

void qvTextStream::NoLongerFits(unsigned index, unsigned n) {
  qvTextPosnBase at(this, index, qvTextPosnBase::PosnAdvance);
  PosnDelete(at, n, 0);
  QvExThrow(qvTextMsg::kDoesNotFit);
}

void qvTextStream::PosnInsert(qvTextPosnBase& p, char16_t ch) {
  const char16_t text[2] = {ch, 0};
  PosnInsert(p, qvString(text, 1));
}

void qvTextStream::PosnInsert(qvTextPosnBase& p, const qvString& text) {
  if (text.IsEmpty()) return;
  if (!allowNewLines_ && text.CharInString(u'\n')) QvExThrow(qvTextMsg::kNewLineBanned);
  auto* item = new qvTextStrText(text);
  if (item->Length() == 0) {
    item->Release();
    return;
  }
  InsertItem(p, item, 1);
}

// The stream gets a clone; field stays the caller's. The insertion moves what stands behind it, so
// the positions are set afresh afterwards.
void qvTextStream::PosnInsert(qvTextPosnBase& p, const qvTextField* field) {
  if (!field) return;
  InsertItem(p, new qvTextStrField(*field, source_), 0);
  SetEmbedPositions();
}

void qvTextStream::PosnInsert(qvTextPosnBase& p, const qvTextEmbed* object) {
  if (!object) return;
  InsertTest(1);
  InsertItem(p, new qvTextStrEmbed(*object, nullptr), 1);
  SetEmbedPositions();
}

void qvTextStream::PosnInsertPara(qvTextPosnBase& p) { InsertItem(p, new qvTextStrPara(), 1); }

void qvTextStream::PosnIndent(qvTextPosnBase& p) { InsertItem(p, new qvTextStrIndent(1), 0); }

void qvTextStream::PosnOutdent(qvTextPosnBase& p) { InsertItem(p, new qvTextStrIndent(-1), 0); }

void qvTextStream::PosnInsert(qvTextPosnBase& p, const qvTextStream& other) {
  if (&other == this) {
    // The items to insert would move under the insertion: insert a copy.
    const qvTextStream copy(other);
    PosnInsert(p, copy);
    return;
  }
  // Both tests come before any clone is made or the array is touched, so a refusal leaves this
  // stream as it was.
  InsertTest(other.CurrentSize());
  if (!allowNewLines_ && other.AnyNewLines()) QvExThrow(qvTextMsg::kNewLineBanned);
  const unsigned index = p.Index() > total_ ? total_ : p.Index();
  const std::vector<qvTextStrItem*> clones = CloneItems(other);
  int result = 1;
  {
    qvTextUndo undo(*this);
    result = PlaceClones(undo, index, clones);
  }
  if (!result) QvExThrow(qvTextMsg::kDoesNotFit);
}

std::vector<qvTextStrItem*> qvTextStream::CloneItems(const qvTextStream& other) const {
  std::vector<qvTextStrItem*> clones;
  try {
    const qvPtrArray<qvTextStrItem*>& from = other.arrays_->items;
    // The bound leaves out the last item, the end, since this stream has its own. Cloning with
    // source_ binds the copies to this stream's source instead of the other's.
    for (uint32_t i = 0; i + 1 < from.Count(); ++i) clones.push_back(from[i]->Clone(source_));
  } catch (...) {
    for (qvTextStrItem* c : clones) c->Release();
    throw;
  }
  return clones;
}

// Stores the clones in order as one run at index. Their references pass to the array, or are
// released if storing or recording them raises.
int qvTextStream::PlaceClones(qvTextUndo& undo, unsigned index, const std::vector<qvTextStrItem*>& clones) {
  qvPtrArray<qvTextStrItem*>& items = arrays_->items;
  qvTextPosnBase at;
  at.SetStream(this);
  PosnUpdateStreamLoc(at, index);
  Changed();
  uint32_t k = at.ItemIndex();
  if (at.Offset() != 0) {
    qvTextStrItem* whole = items[k];
    qvTextStrItem *left = nullptr, *right = nullptr;
    whole->Split(at.Offset(), left, right);
    items[k] = left;
    items.InsertAfter(k, right);
    whole->Release();
    ++k;
  }
  // Counted after the split, so the rollback removes just the clones and leaves the two parts of
  // the split item.
  const uint32_t count = items.Count();
  unsigned n = 0;
  try {
    for (size_t j = 0; j < clones.size(); ++j) items.InsertBefore(k + static_cast<uint32_t>(j), clones[j]);
    for (qvTextStrItem* c : clones) {
      // Each clone is recorded where it begins: lengths 4, 1 and 3 at index 10 give 10, 14 and 15,
      // and n ends at 8.
      undo.RecordInsert(index + n, c);
      n += c->Length();
    }
  } catch (...) {
    // The array gets its old items back; the clones go.
    while (items.Count() > count) items.RemoveAt(k);
    for (qvTextStrItem* c : clones) c->Release();
    throw;
  }
  CompleteUpdate(undo, UpdateAll, 1, index, n);
  int result = 1;
  if (display_) result = display_->UpdateOther(this, index);
  UpdateNotification();
  SetEmbedPositions();
  return result;
}

// Deletes exactly the span, attribute items included. Index 3 and count 4 over "abcde", an
// attribute item and "xyz" take "de", the attribute item and "x"; "abc" and "yz" are left for the
// merging pass.
void qvTextStream::DeleteRaw(qvTextUndo& undo, unsigned index, unsigned count, int code) {
  if (index > total_) index = total_;
  // index is clamped first, so the subtraction cannot wrap, and the loop uses up count before it
  // reaches the end item.
  if (count > total_ - index) count = total_ - index;
  if (count == 0) return;
  qvPtrArray<qvTextStrItem*>& items = arrays_->items;
  qvTextPosnBase at;
  at.SetStream(this);
  PosnUpdateStreamLoc(at, index);
  Changed();
  uint32_t i = at.ItemIndex();
  unsigned offset = at.Offset(), left = count;
  while (left != 0) {
    qvTextStrItem* item = items[i];
    const unsigned length = item->Length();
    if (offset != 0 || left < length - offset) {
      const unsigned take = left < length - offset ? left : length - offset;
      if (undo.Recording()) {
        qvTextStrItem* part = item->ClonePart(source_, offset, take);
        qvExDeleter release(qvExDeleterMethod0<qvTextStrItem>(part, &qvTextStrItem::Release));
        // Recorded at index each time: whatever stood earlier in the span is already gone.
        undo.RecordDelete(index, part);
        release.Delete();
      }
      item->RemoveChars(offset, take);
      left -= take;
      // A shortened item stays in its slot, so the loop steps past it; after RemoveAt the next
      // item has slid into slot i.
      ++i, offset = 0;
    } else {
      items.RemoveAt(i);
      qvExDeleter release(qvExDeleterMethod0<qvTextStrItem>(item, &qvTextStrItem::Release));
      undo.RecordDelete(index, item);
      release.Delete();
      left -= length;
    }
  }
  CompleteUpdate(undo, code, 0, index, count);
  if (display_) display_->UpdateDelete(this, index, count);
  UpdateNotification();
}

// With raw 0 the last attribute item in the span survives, because the text behind the span
// depends on it. Count 6 at index 10 with that item at 13 gives before 3 and after 2: positions 14
// and 15 go, then 10 to 12, and the item ends up at 10.
void qvTextStream::PosnDelete(qvTextPosnBase& p, unsigned count, int raw) {
  if (count == 0 || !arrays_) return;
  const unsigned index = p.Index() > total_ ? total_ : p.Index();
  if (count > total_ - index) count = total_ - index;
  unsigned k = 0;
  int found = 0;
  if (!raw) {
    // The last attribute item inside the span.
    qvTextPosnBase walk(this, index + count, qvTextPosnBase::PosnAdvance);
    while (!found && walk.Index() > index) {
      if (PosnPrev(walk, 0) == ItemAttr) k = walk.Index(), found = 1;
    }
  }
  if (!found) {
    qvTextUndo undo(*this);
    DeleteRaw(undo, index, count, UpdateAll);
    return;
  }
  const unsigned before = k - index;
  unsigned after = count - before - 1;
  if (before == 0 && after == 0) after = 1;  // just the attribute item: the unit behind it goes
  qvTextRange range(this, index, index + count);
  range.GrabPara();
  SuppressFormat(1);
  qvExDeleter unsuppress(qvExDeleterMethod1<qvTextStream, int>(this, &qvTextStream::SuppressFormat, 0));
  {
    // One change, merged once at its end: a merging pass between the two deletions could
    // fold the surviving attribute item into its neighbours (or drop it as equal to the
    // attribute in force) and leave the text behind the span under the items in front.
    qvTextUndo undo(*this);
    // The part behind goes first, so index and before still fit the part in front.
    DeleteRaw(undo, k + 1, after, UpdateNoMerge);
    // DeleteRaw returns early on a count of 0 and would skip the closing merge, hence the direct
    // CompleteUpdate in the other case.
    if (before != 0) DeleteRaw(undo, index, before, UpdateAll);
    else CompleteUpdate(undo, UpdateAll, 0, index, 0);
  }
  range.Tighten();
  if (range.Start().Index() < index) {
    // A paragraph joined to its predecessor takes the predecessor's paragraph attributes,
    // also those the predecessor leaves unset and the joined one sets.
    qvTextAttr para(PosnAttr(range.Start()));
    qvTextRange joined(range);
    joined.GrabPara();
    para.AddDisabled(UnsetFields(PosnAttr(joined.End()), para));
    para.IsolatePara(1);
    range.Attribute(para, 0);
  }
  unsuppress.Delete();
}

// insert has to close the update with UpdateAll itself, through PlaceItem, PlaceClones or
// CompleteUpdate, because the deletion runs with UpdateRaw. If it raises, the handler closes the
// update in its place.
int qvTextStream::ReplaceSpan(unsigned index, unsigned count, const std::function<int(qvTextUndo&)>& insert) {
  qvTextUndo undo(*this);
  DeleteRaw(undo, index, count, UpdateRaw);
  try {
    return insert(undo);
  } catch (...) {
    CompleteUpdate(undo, UpdateAll, 0, index, 0);
    throw;
  }
}

void qvTextStream::RangeReplace(qvTextPosnBase& at, unsigned count, const qvString& text, int) {
  if (!arrays_) return;
  const unsigned index = at.Index() > total_ ? total_ : at.Index();
  unsigned n = 0;
  const int result = ReplaceSpan(index, count, [&](qvTextUndo& undo) {
    if (!text.IsEmpty() && !allowNewLines_ && text.CharInString(u'\n')) QvExThrow(qvTextMsg::kNewLineBanned);
    auto* item = text.IsEmpty() ? nullptr : new qvTextStrText(text);
    if (!item || item->Length() == 0) {
      // No text means a plain deletion: it only closes the update, and the result 1 skips
      // NoLongerFits.
      if (item) item->Release();
      CompleteUpdate(undo, UpdateAll, 0, index, 0);
      return 1;
    }
    qvExDeleter guard(qvExDeleterMethod0<qvTextStrItem>(item, &qvTextStrItem::Release));
    // Kept outside the lambda for NoLongerFits, which runs once ReplaceSpan's undo object is gone.
    n = item->Length();
    InsertTest(n);
    guard.Release();  // PlaceItem stores the item before anything in it can raise
    return PlaceItem(undo, index, item, UpdateAll);
  });
  if (!result) NoLongerFits(index, n);
}

void qvTextStream::RangeReplace(qvTextPosnBase& at, unsigned count, const qvTextStream& other, int raw) {
  if (!arrays_) return;
  if (&other == this) {
    const qvTextStream copy(other);
    RangeReplace(at, count, copy, raw);
    return;
  }
  const unsigned index = at.Index() > total_ ? total_ : at.Index();
  const int result = ReplaceSpan(index, count, [&](qvTextUndo& undo) {
    if (other.Total() == 0) {
      CompleteUpdate(undo, UpdateAll, 0, index, 0);
      return 1;
    }
    InsertTest(other.CurrentSize());
    if (!allowNewLines_ && other.AnyNewLines()) QvExThrow(qvTextMsg::kNewLineBanned);
    return PlaceClones(undo, index, CloneItems(other));
  });
  if (!result) QvExThrow(qvTextMsg::kDoesNotFit);
}

// Tells each field and object its index, the sum of the lengths in front: items of length 5, 1, 3
// and 1 begin at 0, 5, 6 and 9.
void qvTextStream::SetEmbedPositions() {
  const qvPtrArray<qvTextStrItem*>& items = arrays_->items;
  unsigned index = 0;
  for (uint32_t i = 0; i < items.Count(); ++i) {
    qvTextStrItem* item = items[i];
    if (qvTextField* f = item->FieldPtr(0)) f->PositionSet(this, index);
    if (qvTextEmbed* e = item->EmbedPtr(0)) e->Position(qvTextPosnBase(this, index, qvTextPosnBase::PosnAdvance));
    index += item->Length();
  }
}
