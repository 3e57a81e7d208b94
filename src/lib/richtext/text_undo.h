// The undo recorder of a stream edit, and the commands a replay reads back.
//
// Journal records of one change (variable-length unsigned numbers; an item is its 16-bit
// type id, then its body written with no pool and no previous attribute, so attributes are
// whole):
//   1 index item   an item inserted at index
//   2 index item   an item deleted at index
//   3 index old new  the state of the attribute item at index changed
//   0              the end of the change; any other code ends the reading too
// The ids of fields and embedded objects whose undo context changed follow the 0.
#pragma once

#include <cstdint>

#include "lib/core/collection.h"
#include "lib/core/ptr_array.h"
#include "lib/core/qvgeometry.h"
#include "lib/richtext/stream_item.h"
#include "lib/textlayout/gfx_source.h"

class qvStreamFile;
class qvTextStream;

struct qvTextUndoOne {
  qvTextStrItem* item = nullptr;
  int inserted = 0;
};

class qvTextUndo {
 public:
  // Recording: opens the stream's change; records only when the stream has a context.
  explicit qvTextUndo(qvTextStream& stream);
  // Replaying the journal's change; items read are bound to source.
  qvTextUndo(qvTextStream& stream, qvStreamFile* journal, const qvTextGfxSource& source);
  qvTextUndo(const qvTextUndo&) = delete;
  qvTextUndo& operator=(const qvTextUndo&) = delete;
  ~qvTextUndo();

  int Recording() const { return recording_; }
  void RecordInsert(unsigned index, qvTextStrItem* item);
  void RecordDelete(unsigned index, qvTextStrItem* item);
  void RecordAttrState(unsigned index, qvTextAttrStateCode old, qvTextAttrStateCode now);
  void ReplayUndo();
  void ReplayRedo();

 private:
  void Hold(qvTextStrItem* item, int inserted);
  void Record(unsigned code, unsigned index, qvTextStrItem* item);
  void Finish();

  qvTextStream* stream_;
  qvStreamFile* journal_ = nullptr;
  int recording_ = 0;
  qvTextGfxSource source_;
  qvTextUndoOne first_;
  qvArray<qvTextUndoOne> more_;
  unsigned held_ = 0;
  int undoing_ = 0;
  qvRect savedExtent_;
};

class qvTextUndoCommand {
 public:
  explicit qvTextUndoCommand(qvTextUndo* undo) : undo_(undo) {}
  qvTextUndoCommand(const qvTextUndoCommand&) = delete;
  qvTextUndoCommand& operator=(const qvTextUndoCommand&) = delete;
  virtual void Undo(qvTextStream& stream) = 0;
  virtual void Redo(qvTextStream& stream) = 0;
  virtual ~qvTextUndoCommand() = default;

 protected:
  qvTextUndo* undo_;
};

class qvTextUndoAttrState final : public qvTextUndoCommand {
 public:
  qvTextUndoAttrState(qvTextUndo* undo, qvStreamFile* journal);
  void Undo(qvTextStream& stream) override;
  void Redo(qvTextStream& stream) override;

 private:
  uint32_t index_ = 0;
  qvTextAttrStateCode old_ = AttrStateNormal, new_ = AttrStateNormal;
};

class qvTextUndoItem final : public qvTextUndoCommand {
 public:
  qvTextUndoItem(qvTextUndo* undo, int inserted, qvStreamFile* journal, const qvTextGfxSource& source);
  ~qvTextUndoItem() override;
  void Undo(qvTextStream& stream) override;
  void Redo(qvTextStream& stream) override;

 private:
  void PutBack(qvTextStream& stream);
  void Remove(qvTextStream& stream);

  int inserted_;
  uint32_t index_ = 0;
  qvTextStrItem* item_ = nullptr;
  unsigned length_ = 0;
};
