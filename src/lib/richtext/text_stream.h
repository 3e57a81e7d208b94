// qvTextStream: the rich text document, a sequence of items (stream_item.h) ending in the
// one end item. Every edit goes through the stream: it keeps the items merged, moves the
// attached positions, records undo changes in its undo context's journal, enforces an
// optional maximum size and ban on line feeds, and tells its display what changed.
//
// Positions count units: a text item occupies one per character, the end item none, every
// other item one. Position i lies in front of unit i; 0 to Total().
//
// Files: text_stream.cpp (construction, whole-stream operations), stream_edit.cpp
// (inserting and deleting), stream_merge.cpp (completing an edit, the merging pass),
// stream_attr.cpp (attribute runs and the pending range), stream_posn.cpp (position
// primitives), stream_walks.cpp (markup, text, Find), stream_archive.cpp (the record),
// stream_undo.cpp (replaying undo records).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "lib/core/collection.h"
#include "lib/core/ptr_array.h"
#include "lib/core/qvgeometry.h"
#include "lib/core/qvobj.h"
#include "lib/core/qvstring.h"
#include "lib/platform/undo.h"
#include "lib/richtext/stream_item.h"
#include "lib/richtext/text_ids.h"
#include "lib/textlayout/gfx_source.h"

class qvGfxAttrPool;
class qvGfxColour;
class qvGfxEnv;
class qvGfxFontMapper;
class qvTextAttr;
class qvTextAttrPool;
class qvTextEmbed;
class qvTextField;
class qvTextLoader;
class qvTextMkIn;
class qvTextMkOut;
class qvTextPosn;
class qvTextPosnBase;
class qvTextRange;
class qvTextStreamDisplay;
class qvTextUndo;

// The items (the stream owns one reference of each) and the attached positions (not owned).
class qvTextArrays {
 public:
  qvTextArrays() { items.SetGrowBy(16), posns.SetGrowBy(4); }
  qvPtrArray<qvTextStrItem*> items;
  qvPtrArray<qvTextPosn*> posns;
  // The stream index just past each item, as the items were at one generation and count:
  // after an edit every attached position is resolved again, by a search in it.
  std::vector<unsigned> ends;
  uint32_t endsGeneration = 0;
};

class qvTextStream : public qvArchObj, public qvUndoObj {
 public:
  // What completing an edit skips: bit 0 the merging pass, bit 1 ending the pending range.
  enum UpdateCode : int32_t { UpdateAll = 0, UpdateNoMerge = 1, UpdateKeepPending = 2, UpdateRaw = 3 };

  qvTextStream();
  explicit qvTextStream(const qvString& text);
  qvTextStream(const qvTextStream& o);
  qvTextStream(const qvTextStream& o, qvTextAttrPool* pool);
  qvTextStream(const qvTextStream& o, qvGfxFontMapper* mapper, qvGfxAttrPool* pool);
  explicit qvTextStream(const qvRegObj&);
  ~qvTextStream() override;
  qvTextStream& operator=(const qvTextStream& o);

  qvObj* NewInstance() const override { return new qvTextStream(); }
  int IsDerivedFrom(uint16_t t) const override { return t == qvTextType::kStream || qvArchObj::IsDerivedFrom(t); }
  uint16_t Type() const override { return qvTextType::kStream; }
  void Deserialize(qvStreamFile* f) override;
  void Serialize(qvStreamFile* f, unsigned long flags) const override;
  // This stream's place in a parent stream; none for a plain stream.
  virtual const qvTextPosn* Position() const { return nullptr; }
  virtual int Pick(const qvTextPosn&, qvGfxEnv*) {
    picked_ = 1;
    return 1;
  }
  virtual void Picked(int on) { picked_ = on; }
  virtual int Picked() const { return picked_; }
  // After every completed insertion or deletion, for subclasses.
  virtual void UpdateNotification() {}
  // Where an undo or redo changed the text, for subclasses.
  virtual void UndoIndex(unsigned) {}
  virtual int OverrideColours(qvGfxEnv&, qvGfxColour&, qvGfxColour&) const { return 0; }
  void Redo(unsigned short code, qvStreamFile* journal) override;
  void Undo(unsigned short code, qvStreamFile* journal) override;
  void UndoContext(qvUndoContext* context) override;

  bool operator==(const qvTextStream& o) const;
  bool operator!=(const qvTextStream& o) const { return !(*this == o); }

  const qvTextArrays& Arrays() const { return *arrays_; }
  unsigned Total() const { return total_; }

  void Text(qvString& out, int expandFields) const;
  void SetText(const qvString& text);
  void Append(const qvString& text);
  void Append(const qvTextAttr& attr);
  void Append(const qvTextField* field);
  void Append(const qvTextEmbed* object);
  void Append(const qvTextStream& other);
  void Markup(qvTextMkOut& out, const qvTextAttr* base, int startFlag, int expandFields) const;
  void Markup(qvTextMkIn& in);
  // The whole stream played on into a writer that has already been written to (no reset):
  // a field expanded inside its parent's markup.
  void MarkupNested(qvTextMkOut& out) const;
  void EnumField(qvPtrArray<qvTextField*>& out) const;
  void EnumEmbed(qvPtrArray<qvTextEmbed*>& out) const;
  void ContiguousText(qvCollection<qvTextRange>& out) const;
  int Find(const qvString& pattern, qvTextPosn* found) const;
  int AnyNewLines() const;
  unsigned CurrentSize() const;
  unsigned SpaceLeft() const;
  unsigned MaxSize() const { return maxSize_; }
  void MaxSize(unsigned n, int force);
  int AllowNewLines() const { return allowNewLines_; }
  void AllowNewLines(int allow);

  void TextAttrPool(qvTextAttrPool* pool);
  void FontMapper(qvGfxFontMapper* mapper);
  void AttrPool(qvGfxAttrPool* pool);
  qvTextAttrPool* TextAttrPool() const { return source_.TextAttrPool(); }
  qvGfxFontMapper* FontMapper() const { return source_.Mapper(); }
  qvGfxAttrPool* AttrPool() const { return source_.Pool(); }
  const qvTextGfxSource& GfxSource() const { return source_; }

  void TextDisplaySet(qvTextStreamDisplay* display) { display_ = display; }
  qvTextStreamDisplay* Display() const { return display_; }
  void Invalidate(qvGfxEnv& env, int flag) const;
  void SuppressFormat(int on);
  const qvRect* ObsoleteExtent() const { return obsoleteExtent_.get(); }

  qvStreamFile* UndoChangeStart();
  void UndoChangeEnd();
  void UndoInsertItem(qvTextUndo* undo, unsigned index, qvTextStrItem* item);
  void UndoDeleteItem(qvTextUndo* undo, unsigned index, unsigned count);
  void UndoAttrState(qvTextUndo* undo, unsigned index, qvTextAttrStateCode state);

  // Replaces the whole content by what the loader delivers, as one recorded change.
  void LoadText(qvTextLoader& loader);

  // Position primitives (stream_posn.cpp).
  void PosnAttach(qvTextPosn* p);
  void PosnDetach(qvTextPosn* p);
  unsigned PosnCount() const { return arrays_ ? arrays_->posns.Count() : 0; }
  void PosnFirst(qvTextPosnBase& p) const;
  qvTextItemCode PosnNext(qvTextPosnBase& p, int peek) const;
  qvTextItemCode PosnPrev(qvTextPosnBase& p, int peek) const;
  char16_t PosnNextChar(qvTextPosnBase& p, int peek) const;
  char16_t PosnPrevChar(qvTextPosnBase& p, int peek) const;
  qvTextField* PosnNextField(qvTextPosnBase& p, int peek) const;
  qvTextField* PosnPrevField(qvTextPosnBase& p, int peek) const;
  qvTextEmbed* PosnNextEmbed(qvTextPosnBase& p, int peek) const;
  qvTextEmbed* PosnPrevEmbed(qvTextPosnBase& p, int peek) const;
  const qvTextAttr* PosnNextAttr(qvTextPosnBase& p, int peek) const;
  const qvTextAttr* PosnPrevAttr(qvTextPosnBase& p, int peek) const;
  long PosnNextIndent(qvTextPosnBase& p, int peek) const;
  long PosnPrevIndent(qvTextPosnBase& p, int peek) const;
  void PosnUpdateStreamLoc(qvTextPosnBase& p, unsigned index) const;
  const qvTextAttr* PosnAttrPtr(const qvTextPosnBase& p) const;
  const qvTextAttr& PosnAttr(const qvTextPosnBase& p) const;
  void PosnAttr(qvTextPosnBase& p, const qvTextAttr& attr, int flag);
  long PosnIndentLevel(const qvTextPosnBase& p) const;

  // Inserting and deleting at a position (stream_edit.cpp).
  void PosnInsert(qvTextPosnBase& p, char16_t ch);
  void PosnInsert(qvTextPosnBase& p, const qvString& text);
  void PosnInsert(qvTextPosnBase& p, const qvTextStream& other);
  void PosnInsert(qvTextPosnBase& p, const qvTextField* field);
  void PosnInsert(qvTextPosnBase& p, const qvTextEmbed* object);
  void PosnInsertPara(qvTextPosnBase& p);
  void PosnIndent(qvTextPosnBase& p);
  void PosnOutdent(qvTextPosnBase& p);
  void PosnDelete(qvTextPosnBase& p, unsigned count, int raw);

  // Range primitives (start not after end).
  void RangeGetAttr(const qvTextPosn& start, const qvTextPosn& end, qvTextAttr& out) const;
  void RangeSetAttr(qvTextPosn& start, qvTextPosn& end, const qvTextAttr& attr, int exact);
  void RangeMarkup(const qvTextPosn& start, const qvTextPosn& end, qvTextMkOut& out, const qvTextAttr* base,
                   int startFlag, int expandFields) const;
  void RangeMarkup(const qvTextPosn& at, qvTextMkIn& in);
  void RangeText(const qvTextPosn& start, const qvTextPosn& end, qvString& out, int expandFields) const;
  void RangeText(const qvTextPosn& start, const qvTextPosn& end, qvTextStream& dest) const;
  void RangeReplace(qvTextPosnBase& at, unsigned count, const qvString& text, int raw);
  void RangeReplace(qvTextPosnBase& at, unsigned count, const qvTextStream& other, int raw);

 protected:
  int UpdateDisplay();

 private:
  friend class qvTextUndo;

  void Build();
  void CopyFrom(const qvTextStream& o);
  void InsertTest(unsigned n) const;
  // One new item inserted at p with its recorder (stream_edit.cpp); with fitCheck a display
  // answering that the text no longer fits takes it out again and raises 18439.
  void InsertItem(qvTextPosnBase& p, qvTextStrItem* item, int fitCheck);
  // Stores item at index (splitting a text item), records it, completes the insertion with
  // code and tells the display; the display's answer, 1 without display.
  int PlaceItem(qvTextUndo& undo, unsigned index, qvTextStrItem* item, int code);
  // Takes the n positions of a refused insertion at index out again and raises 18439.
  [[noreturn]] void NoLongerFits(unsigned index, unsigned n);
  // Clones of other's items but its end item, bound to this stream's graphic source.
  std::vector<qvTextStrItem*> CloneItems(const qvTextStream& other) const;
  // Stores clones (taken over, released on failure) at index under undo, records and
  // completes the insertion and tells the display; the display's answer.
  int PlaceClones(qvTextUndo& undo, unsigned index, const std::vector<qvTextStrItem*>& clones);
  // Replacing: the count positions at index go without merging and with the pending range
  // kept, then insert adds what replaces them and completes the edit, all under one
  // recorder: one change that starts and ends merged (a replay merges at the end of every
  // change, so a change ending on the unmerged span would not be walked back). insert's
  // answer is returned; when it raises, the merging pass still runs.
  int ReplaceSpan(unsigned index, unsigned count, const std::function<int(qvTextUndo&)>& insert);
  void DeleteRaw(qvTextUndo& undo, unsigned index, unsigned count, int code);
  void CompleteUpdate(qvTextUndo& undo, int code, int insertion, unsigned index, unsigned n);
  // Attached positions moved for n positions inserted or deleted at index (not resolved).
  void MovePosns(int insertion, unsigned index, unsigned n);
  void ResolvePosns();
  void MergePass(qvTextUndo& undo);
  // Takes item at out of the array during the merging pass, index its first position.
  void RemoveAt(uint32_t at, unsigned index);
  void RangeAttr(qvTextPosn& start, qvTextPosn& end, const qvTextAttr& attr);
  // The fields that fields sets and held leaves unset, at what an unset field resolves to
  // in this stream (the attribute of its place in a parent stream, else the default).
  qvTextAttr UnsetFields(const qvTextAttr& fields, const qvTextAttr& held) const;
  // Every attribute item from index on takes the fields of added it leaves unset.
  void FillBehind(qvTextUndo& undo, unsigned index, const qvTextAttr& added);
  void MakePending(qvTextUndo& undo, unsigned start, unsigned end);
  void EndPending(qvTextUndo& undo);
  void SetItemState(qvTextUndo& undo, unsigned index, qvTextAttrStateCode state);
  void PlayRange(const qvTextPosnBase& start, const qvTextPosnBase& end, qvTextMkOut& out, const qvTextAttr* base,
                 int startFlag, int expandFields, int reset) const;
  // The item holding position index, and the absolute index of its first position.
  uint32_t ItemAt(unsigned index, unsigned* first) const;
  void SetEmbedPositions();
  void Changed() {
    if (++generation_ == 0) generation_ = 1;
  }
  // One change of the journal replayed backwards (undoing) or forwards.
  void Replay(qvStreamFile* journal, int undoing);

  std::unique_ptr<qvTextArrays> arrays_;
  qvTextGfxSource source_;
  unsigned total_ = 0;
  qvTextStreamDisplay* display_ = nullptr;
  std::unique_ptr<qvTextRange> pending_;
  unsigned maxSize_ = 0;
  int allowNewLines_ = 1;
  int picked_ = 0;
  std::unique_ptr<qvRect> obsoleteExtent_;
  // Counts the changes of the item array, so that a position whose item and offset were
  // resolved before the last change (a plain qvTextPosnBase kept across an edit) is
  // resolved again from the start instead of being trusted; never 0.
  uint32_t generation_ = 1;
};
