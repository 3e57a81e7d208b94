// The stream's side of undo: loading as one change, the undo context, and the entry
// points through which a replay of the journal changes the stream. Every index a journal
// names is checked against the stream's total (18462).
#include "lib/core/qvexception.h"
#include "lib/core/qvformat.h"
#include "lib/richtext/text_loader.h"
#include "lib/richtext/text_range.h"
#include "lib/richtext/text_stream.h"
#include "lib/richtext/text_undo.h"

namespace {

[[noreturn]] void PastEnd(unsigned index, unsigned total) {
  QvExThrow(qvFormat(qvTextMsg::kJournalIndex) << static_cast<int32_t>(index) << static_cast<int32_t>(total));
}

}  // namespace

// Null means that there is no undo context and no change was opened. UndoChangeEnd makes the same
// test, so the context has to stay the same between the two calls.
qvStreamFile* qvTextStream::UndoChangeStart() {
  if (!Context()) return nullptr;
  qvStreamFile* journal = nullptr;
  ChangeStart(qvTextType::kStream, &journal);
  return journal;
}

void qvTextStream::UndoChangeEnd() {
  if (Context()) ChangeEnd();
}

void qvTextStream::LoadText(qvTextLoader& loader) {
  qvTextUndo undo(*this);
  pending_.reset();  // its items go now
  Changed();
  qvPtrArray<qvTextStrItem*>& items = arrays_->items;
  // The last item is the end item and stays; the loaded items are inserted in front of it. Each
  // delete is recorded at index 0 because the item behind moves up to the front.
  while (items.Count() > 1) {
    qvTextStrItem* item = items[0];
    items.RemoveAt(0);
    total_ -= item->Length();
    qvExDeleter release(qvExDeleterMethod0<qvTextStrItem>(item, &qvTextStrItem::Release));
    undo.RecordDelete(0, item);
    release.Delete();
  }
  total_ = 0;
  try {
    const unsigned n = loader.Count();
    for (unsigned k = 0; k < n; ++k) {
      qvTextStrItem* item = loader.Next();
      items.InsertBefore(items.Count() - 1, item);
      // The index is taken before the total grows: items of length 3 and 2 are recorded at 0 and
      // 3.
      const unsigned at = total_;
      total_ += item->Length();
      undo.RecordInsert(at, item);
    }
  } catch (...) {
    // What was read stays, merged as after a whole load, with the positions placed on it.
    try {
      // The total was already counted item by item, hence the length 0. Attached positions keep
      // their index but are cut to the new total: one at 40 lands at 10 after a load of 10 units.
      CompleteUpdate(undo, UpdateAll, 1, 0, 0);
      SetEmbedPositions();
    } catch (...) {
      // A second failure ends here, so that the throw below passes on the loader's own exception.
      ResolvePosns();
    }
    throw;
  }
  // Taken over only after a complete load; a failed one keeps the former limits.
  maxSize_ = loader.MaxSize();
  allowNewLines_ = loader.AllowNewLines();
  CompleteUpdate(undo, UpdateAll, 1, 0, 0);
  SetEmbedPositions();
}

void qvTextStream::Replay(qvStreamFile* journal, int undoing) {
  qvTextUndo undo(*this, journal, source_);
  if (undoing) undo.ReplayUndo();
  else undo.ReplayRedo();
  // One completion serves the whole replay. With length 0 it leaves the total alone, and the
  // pending range is kept.
  CompleteUpdate(undo, UpdateKeepPending, 0, 0, 0);
}

void qvTextStream::Undo(unsigned short code, qvStreamFile* journal) {
  if (code == qvTextType::kStream) Replay(journal, 1);
  else qvUndoObj::Undo(code, journal);
}

void qvTextStream::Redo(unsigned short code, qvStreamFile* journal) {
  if (code == qvTextType::kStream) Replay(journal, 0);
  else qvUndoObj::Redo(code, journal);
}

void qvTextStream::UndoContext(qvUndoContext* context) {
  qvUndoObj::UndoContext(context);
  const qvPtrArray<qvTextStrItem*>& items = arrays_->items;
  for (uint32_t i = 0; i < items.Count(); ++i) items[i]->SetUndoContext(context);
}

void qvTextStream::UndoInsertItem(qvTextUndo* undo, unsigned index, qvTextStrItem* item) {
  if (index > total_) {
    // The throw below leaves nobody else to release the item.
    item->Release();
    PastEnd(index, total_);
  }
  PlaceItem(*undo, index, item, UpdateRaw);
  if (item->FieldPtr(0) || item->EmbedPtr(0)) SetEmbedPositions();
}

void qvTextStream::UndoDeleteItem(qvTextUndo* undo, unsigned index, unsigned count) {
  // Comparing with the remainder avoids a wrapped sum: with total 10, index 4 and count
  // 0xFFFFFFFE, index + count would be 2 and pass, while the remainder 6 rejects it.
  if (index > total_ || count > total_ - index) PastEnd(index + count, total_);
  DeleteRaw(*undo, index, count, UpdateRaw);
}

void qvTextStream::UndoAttrState(qvTextUndo* undo, unsigned index, qvTextAttrStateCode state) {
  // The total itself is refused here, unlike for an insertion, because a unit must stand at the
  // index.
  if (index >= total_) PastEnd(index, total_);
  SetItemState(*undo, index, state);
}
