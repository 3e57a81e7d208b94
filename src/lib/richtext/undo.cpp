// The undo recorder and the commands read back from a change (layout in text_undo.h).
#include <memory>
#include <vector>

#include "lib/core/qvexception.h"
#include "lib/platform/stream_file.h"
#include "lib/richtext/stream_display.h"
#include "lib/richtext/text_stream.h"
#include "lib/richtext/text_undo.h"

namespace {

constexpr uint32_t kInserted = 1, kDeleted = 2, kAttrState = 3, kEndOfChange = 0;
constexpr uint16_t kJournalDamaged = 16649;

// The number is checked before the cast, so one past AttrStateRestore raises 16649 instead of
// becoming an enum value that has no meaning.
qvTextAttrStateCode ReadState(qvStreamFile* f) {
  uint32_t state = 0;
  f->ReadNum(&state);
  if (state > AttrStateRestore) QvExThrow(kJournalDamaged);
  return static_cast<qvTextAttrStateCode>(state);
}

}  // namespace

// With no journal, recording_ stays 0 and the Record functions write nothing, but objects are
// still held, so Finish sets their undo context in either case.
qvTextUndo::qvTextUndo(qvTextStream& stream) : stream_(&stream) {
  more_.SetGrowBy(4);
  journal_ = stream.UndoChangeStart();
  recording_ = journal_ != nullptr;
}

qvTextUndo::qvTextUndo(qvTextStream& stream, qvStreamFile* journal, const qvTextGfxSource& source)
    : stream_(&stream), journal_(journal), source_(source) {
  more_.SetGrowBy(4);
  if (qvTextStreamDisplay* d = stream.Display()) {
    if (const qvRect* extent = d->Extent()) savedExtent_ = *extent;
  }
}

// Leaving the scope ends the change, so an edit left by an exception gets its end code too.
qvTextUndo::~qvTextUndo() {
  try {
    Finish();
  } catch (const qvException&) {
    // A journal that cannot be written loses this change; the stream itself is whole.
  }
}

// The reference keeps an object alive until Finish has set its undo context, even when the stream
// has dropped the item by then. The first object goes into first_ and later ones into more_, so
// held entry i above 0 is more_[i - 1].
void qvTextUndo::Hold(qvTextStrItem* item, int inserted) {
  if (!item->HoldsObject()) return;
  item->AddRef();
  qvTextUndoOne one{item, inserted};
  if (held_ == 0) first_ = one;
  else more_.Append(one);
  ++held_;
}

void qvTextUndo::Record(unsigned code, unsigned index, qvTextStrItem* item) {
  if (!recording_) return;
  journal_->WriteNum(static_cast<uint32_t>(code));
  journal_->WriteNum(static_cast<uint32_t>(index));
  item->Write(journal_, 1, nullptr);
}

void qvTextUndo::RecordInsert(unsigned index, qvTextStrItem* item) {
  Record(kInserted, index, item);
  Hold(item, 1);
}

void qvTextUndo::RecordDelete(unsigned index, qvTextStrItem* item) {
  Record(kDeleted, index, item);
  Hold(item, 0);
}

void qvTextUndo::RecordAttrState(unsigned index, qvTextAttrStateCode old, qvTextAttrStateCode now) {
  // An unchanged state is left out, since replaying it would do nothing in either direction.
  if (!recording_ || old == now) return;
  journal_->WriteNum(kAttrState);
  journal_->WriteNum(static_cast<uint32_t>(index));
  journal_->WriteNum(static_cast<uint32_t>(old));
  journal_->WriteNum(static_cast<uint32_t>(now));
}

namespace {

using Commands = std::vector<std::unique_ptr<qvTextUndoCommand>>;

// Reads the whole change before any command runs: an undo needs the last record first, and a
// damaged record raises here while the stream is still untouched. The end code is consumed too,
// and a null journal gives no commands.
void ReadCommands(qvTextUndo* undo, qvStreamFile* journal, const qvTextGfxSource& source, Commands& out) {
  out.clear();
  if (!journal) return;
  for (;;) {
    uint32_t code = kEndOfChange;
    journal->ReadNum(&code);
    if (code == kInserted || code == kDeleted)
      out.push_back(std::make_unique<qvTextUndoItem>(undo, code == kInserted, journal, source));
    else if (code == kAttrState)
      out.push_back(std::make_unique<qvTextUndoAttrState>(undo, journal));
    else
      return;
  }
}

}  // namespace

void qvTextUndo::ReplayUndo() {
  Commands commands;
  ReadCommands(this, journal_, source_, commands);
  undoing_ = 1;
  // Each index counts in the text as it stood when its record was written, so the latest goes
  // first. After inserts of 4 units at 0 and 2 at 4, undo removes the 2 at 4, then the 4 at 0; the
  // other way round, index 4 would no longer point at the second insert.
  for (size_t i = commands.size(); i-- > 0;) commands[i]->Undo(*stream_);
}

void qvTextUndo::ReplayRedo() {
  Commands commands;
  ReadCommands(this, journal_, source_, commands);
  undoing_ = 0;
  for (auto& c : commands) c->Redo(*stream_);
}

void qvTextUndo::Finish() {
  // The end code must precede the SetUndoContext calls below, because the ids of objects whose
  // context changes follow it in the journal.
  if (recording_) journal_->WriteNum(kEndOfChange);
  qvUndoContext* context = stream_->Context();
  for (unsigned k = 0; k < held_; ++k) {
    // An undo runs the commands last to first, so its held entries are walked backwards to come
    // back to the order of the records. With three held, i goes 2, 1, 0 for an undo and 0, 1, 2
    // otherwise.
    const unsigned i = undoing_ ? held_ - 1 - k : k;
    const qvTextUndoOne& one = i == 0 ? first_ : more_[i - 1];
    // An object that went into the stream joins the stream's context; one that was taken out is
    // detached from it.
    one.item->SetUndoContext(one.inserted ? context : nullptr);
  }
  for (unsigned i = 0; i < held_; ++i) (i == 0 ? first_ : more_[i - 1]).item->Release();
  held_ = 0;
  if (recording_) {
    stream_->UndoChangeEnd();
    return;
  }
  // Reached when nothing was recorded, as in a replay. The flag is nonzero when the display has an
  // extent that differs from the saved one.
  if (qvTextStreamDisplay* d = stream_->Display()) {
    const qvRect* now = d->Extent();
    d->OnChange(now && !(*now == savedExtent_));
  }
}

qvTextUndoAttrState::qvTextUndoAttrState(qvTextUndo* undo, qvStreamFile* journal) : qvTextUndoCommand(undo) {
  journal->ReadNum(&index_);
  old_ = ReadState(journal);
  new_ = ReadState(journal);
}

void qvTextUndoAttrState::Undo(qvTextStream& stream) { stream.UndoAttrState(undo_, index_, old_); }

void qvTextUndoAttrState::Redo(qvTextStream& stream) { stream.UndoAttrState(undo_, index_, new_); }

qvTextUndoItem::qvTextUndoItem(qvTextUndo* undo, int inserted, qvStreamFile* journal, const qvTextGfxSource& source)
    : qvTextUndoCommand(undo), inserted_(inserted) {
  journal->ReadNum(&index_);
  item_ = qvTextStrItem::Read(journal, source, nullptr);
  // The length is kept apart from the item, because PutBack gives the item away before it needs
  // the length for UndoIndex.
  length_ = item_->Length();
}

qvTextUndoItem::~qvTextUndoItem() {
  // Still set when the command removed units or never ran; then the reference from Read is
  // released here.
  if (item_) item_->Release();
}

void qvTextUndoItem::PutBack(qvTextStream& stream) {
  if (!item_) return;
  qvTextStrItem* item = item_;
  item_ = nullptr;  // the stream takes it, also when it refuses it
  stream.UndoInsertItem(undo_, index_, item);
  // The index reported lies behind the restored item: 3 units put back at 5 give 8, while removing
  // them reports 5.
  stream.UndoIndex(index_ + length_);
}

void qvTextUndoItem::Remove(qvTextStream& stream) {
  stream.UndoDeleteItem(undo_, index_, length_);
  stream.UndoIndex(index_);
}

void qvTextUndoItem::Undo(qvTextStream& stream) {
  if (inserted_) Remove(stream);
  else PutBack(stream);
}

void qvTextUndoItem::Redo(qvTextStream& stream) {
  if (inserted_) PutBack(stream);
  else Remove(stream);
}
