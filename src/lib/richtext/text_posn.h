// Positions in a text stream. qvTextPosnBase is a plain value: its stream, the item it
// lies in front of or inside, the offset in that item (always below the item's length, the
// end item at offset 0), the absolute index, and its gravity for text inserted exactly at
// it (PosnAdvance moves behind the new text, PosnHold stays in front). It moves by units,
// characters, words, lines and paragraphs, inserts and deletes at itself, and is a markup
// sink: a reader given a position inserts what it reads there. qvTextPosn is attached to
// its stream, which moves it on every edit. The moves are in posn.cpp and posn_moves.cpp.
#pragma once

#include <cstdint>
#include <memory>

#include "lib/core/qvgeometry.h"
#include "lib/core/qvobj.h"
#include "lib/core/qvunitspan.h"
#include "lib/richtext/markup_sink.h"
#include "lib/richtext/stream_item.h"
#include "lib/richtext/text_ids.h"

class qvGfxEnv;
class qvTextEmbed;
class qvTextField;
class qvTextRange;
class qvTextStream;
class qvTextStreamDisplay;

class qvTextPosnBase : public qvObj, public qvTextMkBase {
 public:
  enum PosnCode : int32_t { PosnAdvance = 0, PosnHold = 1 };
  enum WhiteSpaceCode : int32_t { WsNone = 0, WsWord = 1, WsSpace = 2 };

  qvTextPosnBase() = default;
  qvTextPosnBase(const qvTextPosnBase& o);
  qvTextPosnBase(qvTextStream* stream, PosnCode code);
  qvTextPosnBase(qvTextStream* stream, unsigned index, PosnCode code);
  ~qvTextPosnBase() override = default;
  qvTextPosnBase& operator=(const qvTextPosnBase& o);

  qvObj* NewInstance() const override { return new qvTextPosnBase(); }
  uint16_t Type() const override { return qvTextType::kPosnBase; }
  virtual void Associate(qvTextStream* stream, unsigned index, PosnCode code);
  virtual void Associate(qvTextStream* stream, PosnCode code);

  // The markup sink: what a reader delivers is inserted here.
  void Text(const qvString& text) override { Insert(text); }
  void Attr(const qvTextAttr& attr) override { Attribute(attr, 0); }
  void Indent() override;
  void Outdent() override;
  void Para() override { InsertPara(); }
  const qvTextAttr* AttributePtr() const override;

  bool operator==(const qvTextPosnBase& o) const {
    return stream_ == o.stream_ && index_ == o.index_ && code_ == o.code_;
  }
  bool operator!=(const qvTextPosnBase& o) const { return !(*this == o); }
  bool operator<(const qvTextPosnBase& o) const { return index_ < o.index_; }
  bool operator<=(const qvTextPosnBase& o) const { return index_ <= o.index_; }
  bool operator>(const qvTextPosnBase& o) const { return index_ > o.index_; }
  bool operator>=(const qvTextPosnBase& o) const { return index_ >= o.index_; }

  qvTextStream* Stream() const { return stream_; }
  unsigned Index() const { return index_; }
  unsigned ItemIndex() const { return item_; }
  unsigned Offset() const { return offset_; }
  PosnCode Code() const { return code_; }
  void Code(PosnCode c) { code_ = c; }
  const qvUnitSpan* CaretColumn() const { return column_.get(); }
  void CaretColumn(const qvUnitSpan* column);

  void Index(unsigned index);
  void First();
  void Last();

  qvTextItemCode Next(int peek = 0);
  qvTextItemCode Prev(int peek = 0);
  char16_t NextChar(int peek = 0);
  char16_t PrevChar(int peek = 0);
  qvTextField* NextField(int peek = 0);
  qvTextField* PrevField(int peek = 0);
  qvTextEmbed* NextEmbed(int peek = 0);
  qvTextEmbed* PrevEmbed(int peek = 0);
  const qvTextAttr* NextAttr(int peek = 0);
  const qvTextAttr* PrevAttr(int peek = 0);
  long NextIndent(int peek = 0);
  long PrevIndent(int peek = 0);
  qvTextItemCode NextUserPosnType();
  qvTextItemCode PrevUserPosnType();
  int NextUserPosn() { return NextUserPosnType() != ItemEnd; }
  int PrevUserPosn();
  int NextWord();
  int PrevWord();
  int WordStart();
  int WordEnd();
  int NextPara();
  int PrevPara();
  int ParaStart();
  int ParaEnd();
  int NextLine();
  int PrevLine();
  int Up();
  int Down();
  int Start();
  int End();
  int IsAtStart() const;
  void Tighten(int forward);
  // Moves to the caret place nearest a point: in the field whose text lies under it (the
  // position changes stream), else in the displayed stream; with ownStream, in this
  // position's stream only. 0 (nothing moves) without a display or a place.
  int CaretPos(const qvCoordPair& point, int ownStream = 0);
  int CaretPos(qvRect& out) const;
  void ScrollTo(qvGfxEnv& env) const;
  long CharPosition() const;
  const qvTextPosnBase& CharPosition(long n) const;
  const qvTextRange& CharRange(long n, long count) const;

  void Insert(char16_t ch);
  void Insert(const qvString& text);
  void Insert(const qvTextStream& other);
  qvTextField* Insert(const qvTextField* field);
  qvTextEmbed* Insert(const qvTextEmbed* object);
  void InsertPara();
  long IndentLevel() const;
  void DeleteAhead(unsigned count, int raw);
  void DeleteBack(unsigned count, int raw);
  const qvTextAttr& Attribute() const;
  void Attribute(const qvTextAttr& attr, int flag);

  // For the stream's primitives: the triple set at once, valid for the stream's item
  // array as it is at generation; MoveIndex changes the index alone, leaving the item and
  // offset to be resolved again.
  void Place(unsigned item, unsigned offset, unsigned index, uint32_t generation) {
    item_ = item, offset_ = offset, index_ = index, generation_ = generation;
  }
  void MoveIndex(unsigned index) { index_ = index, generation_ = 0; }
  uint32_t Generation() const { return generation_; }
  void SetStream(qvTextStream* stream) { stream_ = stream; }
  // Empties the position (stream none, all members 0) but keeps its gravity.
  void Clear();

 private:
  // A caret query of the display; moves there and tightens.
  int CaretMove(int (qvTextStreamDisplay::*query)(qvTextPosnBase&, unsigned&));
  WhiteSpaceCode NextClass();
  WhiteSpaceCode PrevClass();

  qvTextStream* stream_ = nullptr;
  unsigned item_ = 0;
  unsigned offset_ = 0;
  unsigned index_ = 0;
  PosnCode code_ = PosnAdvance;
  std::unique_ptr<qvUnitSpan> column_;
  // The stream's generation the item and offset belong to; 0 none.
  uint32_t generation_ = 0;
};

class qvTextPosn : public qvTextPosnBase {
 public:
  qvTextPosn() = default;
  qvTextPosn(const qvTextPosn& o);
  explicit qvTextPosn(const qvTextPosnBase& o);
  qvTextPosn(qvTextStream* stream, PosnCode code);
  qvTextPosn(qvTextStream* stream, unsigned index, PosnCode code);
  explicit qvTextPosn(const qvRegObj&) { qvObj::Register(this); }
  ~qvTextPosn() override;
  qvTextPosn& operator=(const qvTextPosnBase& o);
  qvTextPosn& operator=(const qvTextPosn& o) { return *this = static_cast<const qvTextPosnBase&>(o); }

  qvObj* NewInstance() const override { return new qvTextPosn(); }
  int IsDerivedFrom(uint16_t t) const override { return t == qvTextType::kPosnBase || qvTextPosnBase::IsDerivedFrom(t); }
  uint16_t Type() const override { return qvTextType::kPosn; }
  void Associate(qvTextStream* stream, unsigned index, PosnCode code) override;
  void Associate(qvTextStream* stream, PosnCode code) override;

 private:
  friend class qvTextStream;
  void Attach();
  void Detach();

  // Where the stream keeps this position among its attached ones (not copied).
  uint32_t slot_ = 0;
};
