// Attribute runs: the attribute common to a range, setting one over a range, and the
// pending range that holds an attribute chosen at a caret until the next edit elsewhere.
//
// Every attribute item holds the whole attribute in force from it on: each field that an
// earlier item sets is set in it too. The archive writes an item as its changes from the
// previous one and reads it back by filling the rest from that one, and the display and
// the markup writers lay each item over the one before; so an item that left such a field
// unset would, for them, keep the earlier item's value where the stream itself resolves
// the field to its default. A run therefore ends in a restore item that also sets, at
// what they resolve to behind the run, the fields the run brings in, and the attribute
// items further on take those values where they leave them unset.
#include <memory>

#include "lib/core/qvexception.h"
#include "lib/richtext/attr.h"
#include "lib/richtext/text_range.h"
#include "lib/richtext/text_stream.h"
#include "lib/richtext/text_undo.h"

void qvTextStream::SetItemState(qvTextUndo& undo, unsigned index, qvTextAttrStateCode state) {
  if (index >= total_) return;
  qvTextStrItem* item = arrays_->items[ItemAt(index, nullptr)];
  if (item->ItemCode() != ItemAttr) return;
  undo.RecordAttrState(index, item->AttrState(), state);
  item->SetAttrState(state);
}

void qvTextStream::EndPending(qvTextUndo& undo) {
  if (!pending_) return;
  std::unique_ptr<qvTextRange> range = std::move(pending_);
  const unsigned start = range->Start().Index(), end = range->End().Index();
  if (start > 0) SetItemState(undo, start - 1, AttrStateNormal);
  if (end < total_) SetItemState(undo, end, AttrStateNormal);
}

void qvTextStream::MakePending(qvTextUndo& undo, unsigned start, unsigned end) {
  EndPending(undo);
  pending_ = std::make_unique<qvTextRange>(this, start, end);
  if (start > 0) SetItemState(undo, start - 1, AttrStatePending);
  if (end < total_) SetItemState(undo, end, AttrStateRestore);
}

void qvTextStream::RangeGetAttr(const qvTextPosn& start, const qvTextPosn& end, qvTextAttr& out) const {
  out = PosnAttr(start);
  const qvPtrArray<qvTextStrItem*>& items = arrays_->items;
  for (uint32_t i = start.ItemIndex(); i < end.ItemIndex() && i < items.Count(); ++i) {
    if (const qvTextAttr* a = items[i]->AttrPtr(0)) out.DropDiff(*a);
  }
}

void qvTextStream::RangeSetAttr(qvTextPosn& start, qvTextPosn& end, const qvTextAttr& attr, int exact) {
  SuppressFormat(1);
  qvExDeleter unsuppress(qvExDeleterMethod1<qvTextStream, int>(this, &qvTextStream::SuppressFormat, 0));
  if (exact || !attr.HasParaAttrs()) {
    RangeAttr(start, end, attr);
  } else {
    qvTextRange wide(this, start.Index(), end.Index());
    wide.GrabPara();
    if (wide.Start().Index() == start.Index() && wide.End().Index() == end.Index()) {
      RangeAttr(start, end, attr);
    } else {
      qvTextAttr para(attr);
      para.IsolatePara(1);
      qvTextPosn wideStart(wide.Start()), wideEnd(wide.End());
      RangeAttr(wideStart, wideEnd, para);
      qvTextAttr chars(attr);
      chars.IsolatePara(0);
      if (!chars.IsEmpty()) RangeAttr(start, end, chars);
    }
  }
  unsuppress.Delete();
}

void qvTextStream::RangeAttr(qvTextPosn& start, qvTextPosn& end, const qvTextAttr& attr) {
  qvTextAttr copy(attr, source_);
  std::unique_ptr<qvTextAttr> restore;
  qvTextAttr added;
  if (const qvTextAttr* inForce = PosnAttrPtr(start)) {
    copy.AddDisabled(*inForce);
    if (end.Index() < total_) {
      restore = std::make_unique<qvTextAttr>(PosnAttr(end));
      added = UnsetFields(copy, *restore);
      restore->AddDisabled(added);
    }
  }
  qvTextUndo undo(*this);
  EndPending(undo);
  const unsigned first = start.Index();
  PlaceItem(undo, first, new qvTextStrAttr(copy, source_, AttrStateNormal), UpdateNoMerge);
  try {
    unsigned restoreAt = 0;
    if (restore) {
      restoreAt = end.Index() < first + 1 ? first + 1 : end.Index();
      PlaceItem(undo, restoreAt, new qvTextStrAttr(*restore, source_, AttrStateNormal), UpdateNoMerge);
    }
    start.Index(first + 1);
    if (restore) end.Index(restoreAt);
    if (end.Index() < start.Index()) end.Index(start.Index());
    // The attribute items inside the range take attr over what they hold.
    qvTextPosnBase walk(start);
    while (walk.Index() < end.Index()) {
      const unsigned at = walk.Index();
      qvTextStrItem* item = arrays_->items[walk.ItemIndex()];
      if (PosnNext(walk, 0) != ItemAttr) continue;
      undo.RecordDelete(at, item);
      item->OverrideAttr(attr);
      undo.RecordInsert(at, item);
    }
    if (restore && !added.IsEmpty()) FillBehind(undo, restoreAt + 1, added);
    if (start.Index() == end.Index()) MakePending(undo, start.Index(), end.Index());
    CompleteUpdate(undo, UpdateKeepPending, 0, 0, 0);
  } catch (...) {
    DeleteRaw(undo, first, 1, UpdateRaw);
    throw;
  }
}

qvTextAttr qvTextStream::UnsetFields(const qvTextAttr& fields, const qvTextAttr& held) const {
  const qvTextPosn* parent = Position();
  const qvTextAttr* outer = parent ? parent->AttributePtr() : nullptr;
  qvTextAttr out(outer ? *outer : qvTextAttr::DefaultAttr(1, 0));
  out.AddDisabled(qvTextAttr::DefaultAttr(1, 0));
  out.KeepFieldsOf(fields);
  // Dropping what is the same and what differs drops everything held sets.
  out.DropSame(held, 0);
  out.DropDiff(held);
  return out;
}

void qvTextStream::FillBehind(qvTextUndo& undo, unsigned index, const qvTextAttr& added) {
  qvTextPosnBase walk(this, index, qvTextPosnBase::PosnHold);
  while (walk.Index() < total_) {
    const unsigned at = walk.Index();
    qvTextStrItem* item = arrays_->items[walk.ItemIndex()];
    if (PosnNext(walk, 0) != ItemAttr || !item->AttrPtr(0)) continue;
    qvTextAttr filled(*item->AttrPtr(0));
    filled.AddDisabled(added);
    if (filled == *item->AttrPtr(0)) continue;
    undo.RecordDelete(at, item);
    item->OverrideAttr(filled);
    undo.RecordInsert(at, item);
  }
}
