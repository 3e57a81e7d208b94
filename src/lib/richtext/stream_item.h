// The items of a text stream: characters, attribute changes, fields, embedded objects, the
// end, indents and paragraph marks. Each is reference counted (Release deletes it at 0),
// occupies Length() positions (a text item one per character, the end none, the others
// one), merges with a neighbour of its kind, splits, copies, compares, plays itself into a
// markup writer and writes its body into the stream's record (stream_item_archive.cpp).
#pragma once

#include <cstdint>

#include "lib/core/ptr_array.h"
#include "lib/core/qvobj.h"
#include "lib/core/qvstring.h"
#include "lib/richtext/text_ids.h"
#include "lib/textlayout/gfx_source.h"

// Gives the stream one interface for its mixed contents. The base class defaults describe an item
// of one position without text, attribute or object, and each kind overrides what it has. The
// stream's code asks for the kind with ItemCode and reaches contents through accessors that return
// null or 0 where they do not apply. Clone and SetGfxSource tie contents to the graphic source of
// the stream that holds them. For records, Write puts the type id in front of the body, and Read
// uses that id to make the right kind before filling it.
class qvStreamFile;
class qvTextAttr;
class qvTextEmbed;
class qvTextField;
class qvTextMkOut;
class qvTextUndo;
class qvUndoContext;

// ItemCode tells the kinds apart in memory; records carry the 16-bit Type id instead.
enum qvTextItemCode : int32_t { ItemEnd = 0, ItemAttr = 1, ItemText = 2, ItemField = 3, ItemEmbed = 4, ItemIndent = 5, ItemPara = 6 };
// Stored in two bits of an attribute item's record; the value 3, which no name covers, reads back
// as AttrStateNormal.
enum qvTextAttrStateCode : int32_t { AttrStateNormal = 0, AttrStatePending = 1, AttrStateRestore = 2 };

class qvTextStrItem : public qvObj {
 public:
  qvTextStrItem() = default;
  // A copy would duplicate the reference count and the pointers to owned objects; Clone makes a
  // proper one.
  qvTextStrItem(const qvTextStrItem&) = delete;
  qvTextStrItem& operator=(const qvTextStrItem&) = delete;

  void AddRef() { ++refs_; }
  // May delete the item, so the caller must not touch it afterwards unless it holds another
  // reference.
  void Release() {
    if (--refs_ == 0) delete this;
  }

  // Stream positions are running sums of these lengths, so changing one moves all items behind it.
  virtual unsigned Length() const { return 1; }
  // Attribute items, objects and the end keep this empty version. The first two still occupy a
  // position, so offsets in the extracted text and stream positions can differ.
  virtual void AppendText(qvString&, unsigned /*from*/, unsigned /*count*/, int /*expandFields*/) const {}
  // Hands out a pointer to the field the item itself owns, not a copy; CollectEmbed does the same
  // for objects.
  virtual void CollectField(qvPtrArray<qvTextField*>&) const {}
  virtual void CollectEmbed(qvPtrArray<qvTextEmbed*>&) const {}
  virtual void Markup(qvTextMkOut& out, unsigned from, unsigned count, int expandFields,
                      const qvTextAttr*& lastAttr) const = 0;
  virtual qvTextItemCode ItemCode() const = 0;
  // 0 stands for no character: attribute items, fields, objects and the end keep this default.
  virtual char16_t CharAt(unsigned) const { return 0; }
  // This and the two accessors below return null for the other kinds, so a caller such as
  // SetEmbedPositions can test the pointer without asking for the kind.
  virtual const qvTextAttr* AttrPtr(unsigned) const { return nullptr; }
  virtual qvTextField* FieldPtr(unsigned) const { return nullptr; }
  virtual qvTextEmbed* EmbedPtr(unsigned) const { return nullptr; }
  virtual long IndentAmount(unsigned) const { return 0; }
  // The caller has checked that both have one type id.
  virtual int IsEqual(const qvTextStrItem& other) const = 0;
  // An offset inside an item arises only in text, since the other kinds are at most one position
  // long; they yield two nulls.
  virtual void Split(unsigned, qvTextStrItem*& left, qvTextStrItem*& right) const { left = right = nullptr; }
  // Folds next (of this kind) into this item; nonzero when both are to go.
  virtual int Merge(qvTextStrItem&, qvTextUndo*, unsigned) { return 0; }
  // Fields, objects and paragraph marks keep this 0 and so stay apart from their neighbours.
  virtual int CanMerge(const qvTextStrItem&) const { return 0; }
  // DeleteRaw takes one-position items out whole, so only text has to shorten itself.
  virtual void RemoveChars(unsigned, unsigned) {}
  // The result carries one reference for the caller. source is that of the receiving stream, so
  // attributes, fields and objects bind there.
  virtual qvTextStrItem* Clone(const qvTextGfxSource& source) const = 0;
  virtual qvTextStrItem* ClonePart(const qvTextGfxSource& source, unsigned, unsigned) const { return Clone(source); }
  virtual void SetAttrState(qvTextAttrStateCode) {}
  virtual qvTextAttrStateCode AttrState() const { return AttrStateNormal; }
  virtual void OverrideAttr(const qvTextAttr&) {}
  virtual void SetGfxSource(const qvTextGfxSource&) {}
  virtual void SetUndoContext(qvUndoContext*) {}
  // 1 for the two kinds that own an object, which also take an undo context and are told their
  // position.
  virtual int HoldsObject() const { return 0; }
  // lastAttr is the previous attribute item's attribute, or null for the first. An attribute
  // written as its differences from it can be rebuilt only if DeserializeBody gets an equal one. A
  // nonzero noPool keeps pool indexes out of the record.
  virtual void SerializeBody(qvStreamFile* f, int noPool, const qvTextAttr* lastAttr) const = 0;
  virtual void DeserializeBody(qvStreamFile* f, const qvTextGfxSource& source, const qvTextAttr* lastAttr) = 0;

  // The type id (two bytes, low first), then the body.
  void Write(qvStreamFile* f, int noPool, const qvTextAttr* lastAttr) const;
  // A new item from its record: 18434 for a type id that is not an item, or the end item.
  static qvTextStrItem* Read(qvStreamFile* f, const qvTextGfxSource& source, const qvTextAttr* lastAttr);

 protected:
  // Keeps outside code from deleting through an item pointer and bypassing the count.
  ~qvTextStrItem() override = default;

 private:
  // Starts at 1 for the creator; storing a new item in a stream hands that reference over without
  // AddRef.
  uint32_t refs_ = 1;
};

class qvTextStrText : public qvTextStrItem {
 public:
  qvTextStrText() = default;
  // Every carriage return of a carriage return and line feed pair is dropped.
  explicit qvTextStrText(const qvString& text);
  // The registered instance serves as a prototype: Read looks it up by type id and calls
  // NewInstance on it. The other kinds have the same constructor.
  explicit qvTextStrText(const qvRegObj&) { qvObj::Register(this); }

  qvObj* NewInstance() const override { return new qvTextStrText(); }
  uint16_t Type() const override { return qvTextType::kItemText; }
  unsigned Length() const override { return text_.Length(); }
  void AppendText(qvString& out, unsigned from, unsigned count, int) const override;
  void Markup(qvTextMkOut& out, unsigned from, unsigned count, int, const qvTextAttr*&) const override;
  qvTextItemCode ItemCode() const override { return ItemText; }
  // An offset equal to the length or beyond it gives 0 instead of reading outside the string.
  char16_t CharAt(unsigned offset) const override { return offset < text_.Length() ? text_[offset] : 0; }
  int IsEqual(const qvTextStrItem& other) const override;
  void Split(unsigned offset, qvTextStrItem*& left, qvTextStrItem*& right) const override;
  int Merge(qvTextStrItem& next, qvTextUndo*, unsigned) override;
  int CanMerge(const qvTextStrItem&) const override { return 1; }
  // DeleteRaw calls this only for part of the text and removes a fully covered item itself, so no
  // empty text item is left behind by it.
  void RemoveChars(unsigned from, unsigned count) override { text_.Swallow(from, count); }
  // Text is bound to no source, so the parameter goes unused.
  qvTextStrItem* Clone(const qvTextGfxSource&) const override;
  qvTextStrItem* ClonePart(const qvTextGfxSource&, unsigned from, unsigned count) const override;
  void SerializeBody(qvStreamFile* f, int, const qvTextAttr*) const override;
  void DeserializeBody(qvStreamFile* f, const qvTextGfxSource&, const qvTextAttr*) override;

  const qvString& Text() const { return text_; }
  // other's characters in front of offset: what splitting at offset, placing other between
  // the parts and merging the three gives, without the copies.
  void InsertText(unsigned offset, const qvTextStrText& other) { text_.Replace(other.text_, offset, 0); }

 private:
  qvString text_;
};

class qvTextStrAttr : public qvTextStrItem {
 public:
  // Leaves attr_ null until a body is read into it; a null one is written as the default
  // attribute.
  qvTextStrAttr() = default;
  // The attribute pooled in the source's text attribute pool, else a private copy bound
  // to the source.
  qvTextStrAttr(const qvTextAttr& attr, const qvTextGfxSource& source, qvTextAttrStateCode state);
  explicit qvTextStrAttr(const qvRegObj&) { qvObj::Register(this); }

  qvObj* NewInstance() const override { return new qvTextStrAttr(); }
  uint16_t Type() const override { return qvTextType::kItemAttr; }
  void Markup(qvTextMkOut& out, unsigned, unsigned, int, const qvTextAttr*& lastAttr) const override;
  qvTextItemCode ItemCode() const override { return ItemAttr; }
  const qvTextAttr* AttrPtr(unsigned) const override { return attr_; }
  int IsEqual(const qvTextStrItem& other) const override;
  int Merge(qvTextStrItem& next, qvTextUndo* undo, unsigned index) override;
  int CanMerge(const qvTextStrItem& next) const override;
  qvTextStrItem* Clone(const qvTextGfxSource& source) const override;
  void SetAttrState(qvTextAttrStateCode s) override { state_ = s; }
  qvTextAttrStateCode AttrState() const override { return state_; }
  void OverrideAttr(const qvTextAttr& attr) override;
  void SetGfxSource(const qvTextGfxSource& source) override;
  void SerializeBody(qvStreamFile* f, int noPool, const qvTextAttr* lastAttr) const override;
  void DeserializeBody(qvStreamFile* f, const qvTextGfxSource& source, const qvTextAttr* lastAttr) override;

 protected:
  ~qvTextStrAttr() override { Drop(); }

 private:
  // Hold takes on an attribute and Drop gives it up. Where one may already be held, Drop has to
  // come first, as in DeserializeBody.
  void Hold(const qvTextAttr& attr, const qvTextGfxSource& source);
  void Drop();

  qvTextAttrStateCode state_ = AttrStateNormal;
  // Either a pool entry, which others may share, or a private copy; being const, it is replaced
  // rather than edited.
  const qvTextAttr* attr_ = nullptr;
};

class qvTextStrField : public qvTextStrItem {
 public:
  qvTextStrField() = default;
  // Holds a clone of field, handed the source's font mapper, else its graphic pool.
  qvTextStrField(const qvTextField& field, const qvTextGfxSource& source);
  explicit qvTextStrField(const qvRegObj&) { qvObj::Register(this); }

  qvObj* NewInstance() const override { return new qvTextStrField(); }
  uint16_t Type() const override { return qvTextType::kItemField; }
  // The single position stands for the field's whole text, so the range parameters are ignored.
  void AppendText(qvString& out, unsigned, unsigned, int expandFields) const override;
  void CollectField(qvPtrArray<qvTextField*>& out) const override;
  void Markup(qvTextMkOut& out, unsigned, unsigned, int expandFields, const qvTextAttr*& lastAttr) const override;
  qvTextItemCode ItemCode() const override { return ItemField; }
  qvTextField* FieldPtr(unsigned) const override { return field_; }
  int IsEqual(const qvTextStrItem& other) const override;
  qvTextStrItem* Clone(const qvTextGfxSource& source) const override;
  void SetGfxSource(const qvTextGfxSource& source) override;
  void SetUndoContext(qvUndoContext* context) override;
  int HoldsObject() const override { return 1; }
  void SerializeBody(qvStreamFile* f, int, const qvTextAttr*) const override;
  void DeserializeBody(qvStreamFile* f, const qvTextGfxSource& source, const qvTextAttr*) override;

 protected:
  // Defined out of line, where qvTextField is a complete type and can be deleted.
  ~qvTextStrField() override;

 private:
  // Owned by the item, and null in one that was default constructed and has not been read.
  qvTextField* field_ = nullptr;
};

// An object occupies a position but adds nothing to the text, as AppendText is not overridden.
class qvTextStrEmbed : public qvTextStrItem {
 public:
  qvTextStrEmbed() = default;
  // Holds a clone of object, handed the source.
  qvTextStrEmbed(const qvTextEmbed& object, const qvTextGfxSource* source);
  explicit qvTextStrEmbed(const qvRegObj&) { qvObj::Register(this); }

  qvObj* NewInstance() const override { return new qvTextStrEmbed(); }
  uint16_t Type() const override { return qvTextType::kItemEmbed; }
  void CollectEmbed(qvPtrArray<qvTextEmbed*>& out) const override;
  void Markup(qvTextMkOut& out, unsigned, unsigned, int, const qvTextAttr*&) const override;
  qvTextItemCode ItemCode() const override { return ItemEmbed; }
  qvTextEmbed* EmbedPtr(unsigned) const override { return object_; }
  int IsEqual(const qvTextStrItem& other) const override;
  qvTextStrItem* Clone(const qvTextGfxSource& source) const override;
  void SetGfxSource(const qvTextGfxSource& source) override;
  void SetUndoContext(qvUndoContext* context) override;
  int HoldsObject() const override { return 1; }
  void SerializeBody(qvStreamFile* f, int, const qvTextAttr*) const override;
  void DeserializeBody(qvStreamFile* f, const qvTextGfxSource& source, const qvTextAttr*) override;

 protected:
  ~qvTextStrEmbed() override;

 private:
  qvTextEmbed* object_ = nullptr;
};

// Closes the item array. It has no content, so two ends are equal, and CloneItems leaves it out of
// a copied run.
class qvTextStrEnd : public qvTextStrItem {
 public:
  qvTextStrEnd() = default;
  explicit qvTextStrEnd(const qvRegObj&) { qvObj::Register(this); }
  qvObj* NewInstance() const override { return new qvTextStrEnd(); }
  uint16_t Type() const override { return qvTextType::kItemEnd; }
  unsigned Length() const override { return 0; }
  void Markup(qvTextMkOut&, unsigned, unsigned, int, const qvTextAttr*&) const override {}
  qvTextItemCode ItemCode() const override { return ItemEnd; }
  int IsEqual(const qvTextStrItem&) const override { return 1; }
  // The inherited Merge still returns 0, so nothing is folded.
  int CanMerge(const qvTextStrItem&) const override { return 1; }
  qvTextStrItem* Clone(const qvTextGfxSource&) const override { return new qvTextStrEnd(); }
  void SerializeBody(qvStreamFile*, int, const qvTextAttr*) const override {}
  void DeserializeBody(qvStreamFile*, const qvTextGfxSource&, const qvTextAttr*) override {}
};

class qvTextStrIndent : public qvTextStrItem {
 public:
  explicit qvTextStrIndent(long amount = 0) : amount_(amount) {}
  explicit qvTextStrIndent(const qvRegObj&) { qvObj::Register(this); }
  qvObj* NewInstance() const override { return new qvTextStrIndent(); }
  uint16_t Type() const override { return qvTextType::kItemIndent; }
  // Gives one tab whatever the amount, so an outdent reads as a tab too.
  void AppendText(qvString& out, unsigned, unsigned, int) const override { out += u'\t'; }
  void Markup(qvTextMkOut& out, unsigned, unsigned, int, const qvTextAttr*&) const override;
  qvTextItemCode ItemCode() const override { return ItemIndent; }
  char16_t CharAt(unsigned) const override { return u'\t'; }
  long IndentAmount(unsigned) const override { return amount_; }
  int IsEqual(const qvTextStrItem& other) const override;
  int Merge(qvTextStrItem& next, qvTextUndo*, unsigned) override;
  int CanMerge(const qvTextStrItem&) const override { return 1; }
  qvTextStrItem* Clone(const qvTextGfxSource&) const override { return new qvTextStrIndent(amount_); }
  void SerializeBody(qvStreamFile* f, int, const qvTextAttr*) const override;
  void DeserializeBody(qvStreamFile* f, const qvTextGfxSource&, const qvTextAttr*) override;

 private:
  // PosnIndent makes items of 1, PosnOutdent of -1. Records store 32 bits, so a value outside that
  // range would not survive writing.
  long amount_ = 0;
};

// CanMerge is not overridden: two marks in a row enclose an empty paragraph, and folding them
// would lose it.
class qvTextStrPara : public qvTextStrItem {
 public:
  qvTextStrPara() = default;
  explicit qvTextStrPara(const qvRegObj&) { qvObj::Register(this); }
  qvObj* NewInstance() const override { return new qvTextStrPara(); }
  uint16_t Type() const override { return qvTextType::kItemPara; }
  void AppendText(qvString& out, unsigned, unsigned, int) const override { out += u'\n'; }
  void Markup(qvTextMkOut& out, unsigned, unsigned, int, const qvTextAttr*&) const override;
  qvTextItemCode ItemCode() const override { return ItemPara; }
  char16_t CharAt(unsigned) const override { return u'\n'; }
  int IsEqual(const qvTextStrItem&) const override { return 1; }
  qvTextStrItem* Clone(const qvTextGfxSource&) const override { return new qvTextStrPara(); }
  // The body is only the version number; the type id says the rest.
  void SerializeBody(qvStreamFile* f, int, const qvTextAttr*) const override;
  void DeserializeBody(qvStreamFile* f, const qvTextGfxSource&, const qvTextAttr*) override;
};
