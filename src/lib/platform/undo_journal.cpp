// The undo journal. A binary stream file; integers little-endian; a position is a byte
// offset from the start.
//
//   mark record    16-bit 0, then at the record's position: the previous group's link
//                  (a qvFilePosition record) and the previous group's text (a string
//                  record); so a group's text sits in the record that follows its changes
//   change record  16-bit code (never 0), object id (variable-length), the object's data,
//                  32-bit size: the bytes from the code to the end of the data
//   tail           the shape of a mark record holding the current link and text; written
//                  at the end by Flush and by the first Undo after changes
//
//   [0][link -1,""][changes of A...][0][link A,"A"][changes of B...][0][link B,"B"]
//    ^ group A's record              ^ group B's record              ^ the tail
//
// Nothing read is trusted: a link or a record size must lie inside the journal and move
// the walk on (back when undoing, forward when redoing or recovering), else 16649 ends the
// operation; a record naming an object that is not registered raises 17065.
#include <vector>

#include "lib/core/qvexception.h"
#include "lib/core/qvstring.h"
#include "lib/platform/undo.h"

namespace {

constexpr uint16_t kNoJournalOpen = 17024;
constexpr uint16_t kNotRecording = 17025;
constexpr uint16_t kNoGroup = 17026;
constexpr uint16_t kChangeOpen = 17027;
constexpr uint16_t kNoChangeOpen = 17028;
constexpr uint16_t kUnknownUndoObject = 17065;
constexpr uint16_t kJournalDamaged = 16649;

void ReadExact(qvStreamFile& f, void* to, uint32_t n) {
  if (f.Read(to, n) != n) QvExThrow(kJournalDamaged);
}
uint16_t Read16(qvStreamFile& f) {
  unsigned char b[2];
  ReadExact(f, b, 2);
  return static_cast<uint16_t>(b[0] | b[1] << 8);
}
int32_t Read32(qvStreamFile& f) {
  unsigned char b[4];
  ReadExact(f, b, 4);
  return static_cast<int32_t>(b[0] | b[1] << 8 | b[2] << 16 | static_cast<uint32_t>(b[3]) << 24);
}
qvFilePosition At(int32_t offset) { return qvFilePosition(offset, qvFilePosition::kStart); }

}  // namespace

qvUndoContext::qvUndoContext() { redoTexts_.SetGrowBy(4); }

qvUndoContext::qvUndoContext(const qvFileId& journal) : qvUndoContext() { FileId(journal); }

qvUndoContext::~qvUndoContext() {
  state_ = kNoJournal;
  std::vector<qvUndoObj*> attached;
  for (uint32_t i = 0; i < registry_.Count(); ++i) attached.push_back(registry_[i]->value);
  for (qvUndoObj* obj : attached) {
    try {
      if (obj->Context() == this) obj->UndoContext(nullptr);
    } catch (const qvException&) {
    }
  }
  try {
    if (journal_.IsOpen()) journal_.Close();
  } catch (const qvException&) {
  }
  if (!journalId_.IsEmpty()) journalId_.SafeDelete(1);
}

void qvUndoContext::NeedJournal() const {
  if (state_ == kNoJournal) QvExThrow(kNoJournalOpen);
}

void qvUndoContext::FileId(const qvFileId& id) {
  if (state_ == kRecording) return;
  if (journal_.IsOpen()) journal_.Close();
  if (!journalId_.IsEmpty() && journalId_.Exists()) journalId_.Delete(1);
  journalId_ = id;
  state_ = kNoJournal;
  journal_.Open(qvString(journalId_), qvFileMode(qvFileMode::kReadWrite, qvFileMode::kBinary, qvFileMode::kNoRule,
                                                 qvFileMode::kPermanent));
  state_ = kOpen;
}

const qvFileId& qvUndoContext::FileId() const {
  NeedJournal();
  return journalId_;
}

qvStreamFile* qvUndoContext::File() {
  NeedJournal();
  return &journal_;
}

int32_t qvUndoContext::JournalSize() {
  const qvFilePosition here = journal_.Position();
  journal_.Position(qvFilePosition(0, qvFilePosition::kEnd));
  const int32_t size = journal_.Position().GetOffset();
  journal_.Position(here);
  return size;
}

void qvUndoContext::Cut() { journal_.ChangeSize(journal_.Position()); }

void qvUndoContext::Record(RecordMode mode) {
  NeedJournal();
  if (state_ == kRecording) return;
  undoCount_ = 0;
  redoTexts_.SetCount(0);
  currentLink_ = At(-1);
  currentText_ = qvString(u"");
  if (mode == kRecover && JournalSize() > 0) {
    const int32_t end = JournalSize();
    state_ = kRedoing;
    journal_.Position(At(0));
    if (Read16(journal_) != 0) QvExThrow(kJournalDamaged);
    int32_t afterZero = 2;
    for (;;) {
      ReadLink(currentLink_, currentText_);
      if (currentLink_.GetOffset() >= afterZero) QvExThrow(kJournalDamaged);  // links point back
      const int32_t here = journal_.Position().GetOffset();
      if (here == end) break;
      if (here > end) QvExThrow(kJournalDamaged);
      ReplayGroup();
      ++undoCount_;
      afterZero = journal_.Position().GetOffset();
    }
    // The last record read is the tail: it names the current group.
    journal_.Position(At(afterZero - 2));
  }
  state_ = kRecording;
}

void qvUndoContext::Stop() {
  NeedJournal();
  state_ = kOpen;
  if (journal_.IsOpen()) journal_.Close();
  journalId_.SafeDelete(1);
  journal_.Open(qvString(journalId_), qvFileMode(qvFileMode::kReadWrite, qvFileMode::kBinary, qvFileMode::kNoRule,
                                                 qvFileMode::kPermanent));
  registry_.Clear();
  nextId_ = 1;
}

void qvUndoContext::Mark(const qvString& text) {
  NeedJournal();
  if (state_ != kRecording) QvExThrow(kNotRecording);
  if (redoTexts_.Count()) {
    Cut();  // undone groups can no longer be redone
    redoTexts_.SetCount(0);
  }
  journal_ << uint16_t{0};
  const qvFilePosition record = journal_.Position();
  currentLink_.Serialize(&journal_, 0);
  StringFileSave(currentText_, &journal_, 0);
  currentLink_ = record;
  currentText_ = text;
  ++undoCount_;
}

void qvUndoContext::Remark(const qvString& text) {
  NeedJournal();
  if (currentLink_.GetOffset() < 0) QvExThrow(kNoGroup);
  currentText_ = text;
}

void qvUndoContext::WriteTail() {
  const qvFilePosition here = journal_.Position();
  journal_ << uint16_t{0};
  currentLink_.Serialize(&journal_, 0);
  StringFileSave(currentText_, &journal_, 0);
  journal_.Position(here);
}

void qvUndoContext::ReadLink(qvFilePosition& link, qvString& text) {
  link.Deserialize(&journal_);
  StringFileRead(text, &journal_);
  if (link.GetBase() != qvFilePosition::kStart || (link.GetOffset() != -1 && link.GetOffset() < 2))
    QvExThrow(kJournalDamaged);
}

qvUndoObj& qvUndoContext::Registered(uint32_t id) {
  qvLookupMap<uint32_t, qvUndoObj*>::Item* item = registry_.Lookup(id);
  if (!item->value) QvExThrow(kUnknownUndoObject);
  return *item->value;
}

void qvUndoContext::ReplayGroup() {
  const int32_t end = JournalSize();
  for (;;) {
    const int32_t start = journal_.Position().GetOffset();
    const uint16_t code = Read16(journal_);
    if (code == 0) return;
    uint32_t id = 0;
    journal_.ReadNum(&id);
    Registered(id).Redo(code, &journal_);
    const int32_t dataEnd = journal_.Position().GetOffset();
    const int32_t size = Read32(journal_);
    if (size != dataEnd - start || dataEnd + 4 > end) QvExThrow(kJournalDamaged);
  }
}

// From the end of the current group's changes back to their start.
void qvUndoContext::UndoGroup() {
  int32_t end = journal_.Position().GetOffset();
  const qvFilePosition record = currentLink_;
  if (record.GetOffset() < 2 || record.GetOffset() >= end) QvExThrow(kJournalDamaged);
  redoTexts_.Append(currentText_);
  journal_.Position(record);
  qvFilePosition previous;
  qvString previousText;
  ReadLink(previous, previousText);
  if (previous.GetOffset() >= record.GetOffset()) QvExThrow(kJournalDamaged);
  const int32_t start = journal_.Position().GetOffset();
  if (start > end) QvExThrow(kJournalDamaged);
  while (end > start) {
    if (end - 4 < start) QvExThrow(kJournalDamaged);
    journal_.Position(At(end - 4));
    const int32_t size = Read32(journal_);
    const int64_t recordStart = int64_t{end} - 4 - size;
    if (size < 3 || recordStart < start) QvExThrow(kJournalDamaged);
    journal_.Position(At(static_cast<int32_t>(recordStart)));
    const uint16_t code = Read16(journal_);
    uint32_t id = 0;
    journal_.ReadNum(&id);
    if (code == 0 || journal_.Position().GetOffset() > end - 4) QvExThrow(kJournalDamaged);
    Registered(id).Undo(code, &journal_);
    end = static_cast<int32_t>(recordStart);
  }
  currentLink_ = previous;
  currentText_ = previousText;
  journal_.Position(At(record.GetOffset() - 2));
  --undoCount_;
}

void qvUndoContext::Undo(unsigned count, int discard) {
  NeedJournal();
  if (count > undoCount_) count = undoCount_;
  const State was = state_;
  state_ = kUndoing;
  if (redoTexts_.Count() == 0 && !discard) WriteTail();
  for (unsigned i = 0; i < count; ++i) UndoGroup();
  if (discard) {
    redoTexts_.SetCount(0);
    Cut();
  }
  state_ = was == kOpen ? kOpen : kRecording;
}

void qvUndoContext::Redo(unsigned count) {
  NeedJournal();
  if (count > redoTexts_.Count()) count = redoTexts_.Count();
  const State was = state_;
  state_ = kRedoing;
  for (unsigned i = 0; i < count; ++i) {
    const int32_t from = journal_.Position().GetOffset();
    if (Read16(journal_) != 0) QvExThrow(kJournalDamaged);
    qvFilePosition unused;
    qvString unusedText;
    ReadLink(unused, unusedText);
    ReplayGroup();
    const int32_t next = journal_.Position().GetOffset();
    if (next <= from + 2) QvExThrow(kJournalDamaged);
    ReadLink(currentLink_, currentText_);
    journal_.Position(At(next - 2));
    redoTexts_.RemoveLast();
    ++undoCount_;
  }
  state_ = was == kOpen ? kOpen : kRecording;
}

unsigned qvUndoContext::UndoCount() const {
  NeedJournal();
  return undoCount_;
}

unsigned qvUndoContext::RedoCount() const {
  NeedJournal();
  return redoTexts_.Count();
}

void qvUndoContext::UndoText(unsigned n, qvCollection<qvString>& texts) {
  NeedJournal();
  const qvFilePosition here = journal_.Position();
  qvFilePosition link = currentLink_;
  qvString text = currentText_;
  for (unsigned i = 0; i < n && i < undoCount_ && link.GetOffset() >= 2; ++i) {
    texts.Append(text);
    journal_.Position(link);
    qvFilePosition previous;
    ReadLink(previous, text);
    if (previous.GetOffset() >= link.GetOffset()) break;
    link = previous;
  }
  journal_.Position(here);
}

void qvUndoContext::RedoText(unsigned n, qvCollection<qvString>& texts) const {
  NeedJournal();
  for (unsigned i = 0; i < n && i < redoTexts_.Count(); ++i) texts.Append(redoTexts_[redoTexts_.Count() - 1 - i]);
}

void qvUndoContext::Flush() {
  NeedJournal();
  if (!journal_.IsOpen()) return;
  WriteTail();
  journal_.Flush();
}

void qvUndoContext::Commit() const { NeedJournal(); }
void qvUndoContext::TempMark() const { NeedJournal(); }

void qvUndoContext::AddUndoObj(unsigned long id, qvUndoObj* obj) { registry_.Insert(static_cast<uint32_t>(id), obj); }

void qvUndoContext::RemoveUndoObj(unsigned long id) {
  for (uint32_t i = registry_.Count(); i-- > 0;) {
    if (registry_[i]->key == id) {
      delete registry_[i];
      registry_.RemoveAt(i);
    }
  }
}

qvStreamFile* qvUndoContext::ChangeStart(unsigned long id, unsigned short code) {
  if (changing_) QvExThrow(kChangeOpen);
  changing_ = 1;
  changeStart_ = journal_.Position();
  journal_ << uint16_t{code};
  journal_.WriteNum(static_cast<uint32_t>(id));
  return &journal_;
}

void qvUndoContext::ChangeEnd() {
  if (!changing_) QvExThrow(kNoChangeOpen);
  changing_ = 0;
  journal_ << static_cast<int32_t>(journal_.Position().GetOffset() - changeStart_.GetOffset());
}
