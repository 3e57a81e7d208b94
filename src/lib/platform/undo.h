// Undo journals. Objects that can undo their changes derive from qvUndoObj and attach to a
// qvUndoContext; before a change they open a change record in the journal, write what
// they need to undo and redo it, and close the record. Changes are grouped under named
// marks; undoing walks a group's records back calling Undo, redoing walks them forward
// calling Redo, and a journal left behind can be replayed to recover the edited state.
//
// States: 0 no journal -> FileId -> 1 journal open -> Record -> 2 recording, which Undo (3)
// and Redo (4) leave and return to -> Stop -> 1. The layout of the journal is in
// undo_journal.cpp.
#pragma once

#include <cstdint>

#include "lib/core/collection.h"
#include "lib/core/lookup_map.h"
#include "lib/core/qvobj.h"
#include "lib/core/qvstring.h"
#include "lib/platform/fileid.h"
#include "lib/platform/stream_file.h"

class qvUndoObj;

class qvUndoContext : public qvObj {
 public:
  static constexpr uint16_t kTypeId = 16505;
  enum RecordMode : int32_t { kFresh = 0, kRecover = 1 };
  enum State : int32_t { kNoJournal = 0, kOpen = 1, kRecording = 2, kUndoing = 3, kRedoing = 4 };

  qvUndoContext();
  explicit qvUndoContext(const qvFileId& journal);
  qvUndoContext(const qvUndoContext&) = delete;
  qvUndoContext& operator=(const qvUndoContext&) = delete;
  // Detaches every object, closes the journal and deletes its file.
  ~qvUndoContext() override;

  qvObj* NewInstance() const override { return new qvUndoContext(); }
  uint16_t Type() const override { return kTypeId; }

  // Ignored while recording; otherwise the old journal goes and a new one opens at id.
  void FileId(const qvFileId& id);
  const qvFileId& FileId() const;
  qvStreamFile* File();
  State CurrentState() const { return state_; }

  void Record(RecordMode mode);
  void Stop();
  void Mark(const qvString& text);
  void Remark(const qvString& text);
  void Undo(unsigned count, int discard);
  void Redo(unsigned count);
  unsigned UndoCount() const;
  unsigned RedoCount() const;
  void UndoText(unsigned n, qvCollection<qvString>& texts);
  void RedoText(unsigned n, qvCollection<qvString>& texts) const;
  void Flush();
  // No function beyond the journal check.
  void Commit() const;
  void TempMark() const;

  unsigned long AllocateId() { return nextId_++; }
  int Changing() const { return changing_; }
  void AddUndoObj(unsigned long id, qvUndoObj* obj);
  void RemoveUndoObj(unsigned long id);
  qvStreamFile* ChangeStart(unsigned long id, unsigned short code);
  void ChangeEnd();

 private:
  void NeedJournal() const;
  void WriteTail();
  void ReadLink(qvFilePosition& link, qvString& text);
  // Replays one group's change records with Redo, from just after its link to the 0 that
  // ends it; the position is then after that 0.
  void ReplayGroup();
  void UndoGroup();
  qvUndoObj& Registered(uint32_t id);
  int32_t JournalSize();
  void Cut();

  qvLookupMap<uint32_t, qvUndoObj*> registry_;
  qvArray<qvString> redoTexts_;
  State state_ = kNoJournal;
  qvFileId journalId_;
  qvStreamFile journal_;
  qvFilePosition currentLink_{-1, qvFilePosition::kStart};
  qvFilePosition changeStart_;
  qvString currentText_;
  uint32_t undoCount_ = 0;
  int32_t changing_ = 0;
  uint32_t nextId_ = 1;
};

class qvUndoObj {
 public:
  static constexpr unsigned short kNothingToDo = 16506;

  qvUndoObj() = default;
  // A copy has the id and is detached.
  qvUndoObj(const qvUndoObj& o) : id_(o.id_) {}
  qvUndoObj& operator=(const qvUndoObj& o) {
    id_ = o.id_;
    return *this;
  }
  virtual ~qvUndoObj();

  // Only kNothingToDo reaches the base; any other code raises 17065.
  virtual void Redo(unsigned short code, qvStreamFile* journal);
  virtual void Undo(unsigned short code, qvStreamFile* journal);
  // Attaches to context, or detaches for none; 17064 when attached to another.
  virtual void UndoContext(qvUndoContext* context);

  qvUndoContext* Context() const { return context_; }
  unsigned long Id() const { return id_; }
  // The journal to write the change into, or none when nothing is recorded.
  void ChangeStart(unsigned short code, qvStreamFile** journal);
  void ChangeEnd();

 private:
  int Logging() const;

  qvUndoContext* context_ = nullptr;
  uint32_t id_ = 0;
};
