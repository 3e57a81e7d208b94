// Positions: construction, attachment, unit and typed moves, edits at a position.
#include "lib/richtext/attr.h"
#include "lib/richtext/stream_display.h"
#include "lib/richtext/text_posn.h"
#include "lib/richtext/text_range.h"
#include "lib/richtext/text_stream.h"

// Copies the place but does not register with the stream; only qvTextPosn does that. The caret
// column is owned, so the copy gets its own.
qvTextPosnBase::qvTextPosnBase(const qvTextPosnBase& o)
    : qvObj(o), qvTextMkBase(o), stream_(o.stream_), item_(o.item_), offset_(o.offset_), index_(o.index_),
      code_(o.code_), generation_(o.generation_) {
  CaretColumn(o.column_.get());
}

qvTextPosnBase::qvTextPosnBase(qvTextStream* stream, PosnCode code) : code_(code) {
  if (stream) Associate(stream, code);
}

qvTextPosnBase::qvTextPosnBase(qvTextStream* stream, unsigned index, PosnCode code) : code_(code) {
  // Places the position without attaching it; a qvTextPosn attaches in its own constructor, after
  // this one has run.
  if (stream) qvTextPosnBase::Associate(stream, index, code);
}

qvTextPosnBase& qvTextPosnBase::operator=(const qvTextPosnBase& o) {
  if (this == &o) return *this;
  stream_ = o.stream_, item_ = o.item_, offset_ = o.offset_, index_ = o.index_, code_ = o.code_;
  generation_ = o.generation_;
  CaretColumn(o.column_.get());
  return *this;
}

void qvTextPosnBase::CaretColumn(const qvUnitSpan* column) {
  if (column) column_ = std::make_unique<qvUnitSpan>(*column);
  else column_.reset();
}

// The code is left as it was, so the Associate functions set it themselves.
void qvTextPosnBase::Clear() {
  stream_ = nullptr, item_ = offset_ = index_ = generation_ = 0;
  column_.reset();
}

void qvTextPosnBase::Associate(qvTextStream* stream, PosnCode code) {
  Clear();
  stream_ = stream, code_ = code;
  First();
}

void qvTextPosnBase::Associate(qvTextStream* stream, unsigned index, PosnCode code) {
  Clear();
  stream_ = stream, code_ = code;
  Index(index);
}

// The stream works out the place for the index; without a stream nothing happens.
void qvTextPosnBase::Index(unsigned index) {
  if (stream_) stream_->PosnUpdateStreamLoc(*this, index);
}

void qvTextPosnBase::First() {
  if (stream_) stream_->PosnFirst(*this);
}

void qvTextPosnBase::Last() {
  if (stream_) stream_->PosnUpdateStreamLoc(*this, stream_->Total());
}

// A nonzero peek reads the neighbour without moving. Without a stream these calls give ItemEnd, 0
// or null, the same values that stop the loops below.
qvTextItemCode qvTextPosnBase::Next(int peek) { return stream_ ? stream_->PosnNext(*this, peek) : ItemEnd; }
qvTextItemCode qvTextPosnBase::Prev(int peek) { return stream_ ? stream_->PosnPrev(*this, peek) : ItemEnd; }
char16_t qvTextPosnBase::NextChar(int peek) { return stream_ ? stream_->PosnNextChar(*this, peek) : 0; }
char16_t qvTextPosnBase::PrevChar(int peek) { return stream_ ? stream_->PosnPrevChar(*this, peek) : 0; }
qvTextField* qvTextPosnBase::NextField(int peek) { return stream_ ? stream_->PosnNextField(*this, peek) : nullptr; }
qvTextField* qvTextPosnBase::PrevField(int peek) { return stream_ ? stream_->PosnPrevField(*this, peek) : nullptr; }
qvTextEmbed* qvTextPosnBase::NextEmbed(int peek) { return stream_ ? stream_->PosnNextEmbed(*this, peek) : nullptr; }
qvTextEmbed* qvTextPosnBase::PrevEmbed(int peek) { return stream_ ? stream_->PosnPrevEmbed(*this, peek) : nullptr; }
const qvTextAttr* qvTextPosnBase::NextAttr(int peek) { return stream_ ? stream_->PosnNextAttr(*this, peek) : nullptr; }
const qvTextAttr* qvTextPosnBase::PrevAttr(int peek) { return stream_ ? stream_->PosnPrevAttr(*this, peek) : nullptr; }
long qvTextPosnBase::NextIndent(int peek) { return stream_ ? stream_->PosnNextIndent(*this, peek) : 0; }
long qvTextPosnBase::PrevIndent(int peek) { return stream_ ? stream_->PosnPrevIndent(*this, peek) : 0; }

// Steps over attribute items and one item of another kind, whose code it returns. ItemEnd is not
// ItemAttr, so the loop also stops at the end of the stream.
qvTextItemCode qvTextPosnBase::NextUserPosnType() {
  qvTextItemCode c = ItemEnd;
  do c = Next(0);
  while (c == ItemAttr);
  return c;
}

// Goes back over one item that is not an attribute, and over the attributes on both sides of it.
// With x, attribute, y, attribute before the position, it returns y's code and stops between x and
// the first attribute.
qvTextItemCode qvTextPosnBase::PrevUserPosnType() {
  if (!stream_) return ItemEnd;
  qvTextItemCode c = ItemEnd;
  do c = Prev(0);
  while (c == ItemAttr);
  // Only attributes, or nothing, stood before the position.
  if (c == ItemEnd) {
    First();
    return c;
  }
  for (;;) {
    const qvTextItemCode before = Prev(0);
    if (before == ItemEnd) {
      First();
      return c;
    }
    if (before != ItemAttr) {
      // The step that found the next real item went one too far; this takes it back.
      Next(0);
      return c;
    }
  }
}

// Success is judged by the index having changed, not by the item code.
int qvTextPosnBase::PrevUserPosn() {
  const unsigned was = index_;
  PrevUserPosnType();
  return stream_ && index_ != was;
}

// Backward, the position ends right behind the previous item that is not an attribute. If that
// search reaches index 0 there is no such item, and the position goes forward past the leading
// attributes instead. A nonzero forward only skips the attributes ahead.
void qvTextPosnBase::Tighten(int forward) {
  if (!stream_) return;
  if (!forward) {
    while (index_ != 0 && Prev(1) == ItemAttr) Prev(0);
    if (index_ != 0) return;
  }
  while (Next(1) == ItemAttr) Next(0);
}

void qvTextPosnBase::Insert(char16_t ch) {
  if (stream_) stream_->PosnInsert(*this, ch);
}

void qvTextPosnBase::Insert(const qvString& text) {
  if (stream_) stream_->PosnInsert(*this, text);
}

void qvTextPosnBase::Insert(const qvTextStream& other) {
  if (stream_) stream_->PosnInsert(*this, other);
}

qvTextField* qvTextPosnBase::Insert(const qvTextField* field) {
  if (!stream_ || !field) return nullptr;
  qvTextStream* s = stream_;
  // The insertion may move this position, so the old index is kept and a separate position reads
  // back the field standing there.
  const unsigned at = index_;
  s->PosnInsert(*this, field);
  qvTextPosnBase from(s, at, PosnHold);
  return from.NextField(1);
}

qvTextEmbed* qvTextPosnBase::Insert(const qvTextEmbed* object) {
  if (!stream_ || !object) return nullptr;
  qvTextStream* s = stream_;
  const unsigned at = index_;
  s->PosnInsert(*this, object);
  qvTextPosnBase from(s, at, PosnHold);
  return from.NextEmbed(1);
}

void qvTextPosnBase::InsertPara() {
  if (stream_) stream_->PosnInsertPara(*this);
}

void qvTextPosnBase::Indent() {
  if (stream_) stream_->PosnIndent(*this);
}

void qvTextPosnBase::Outdent() {
  if (stream_) stream_->PosnOutdent(*this);
}

long qvTextPosnBase::IndentLevel() const { return stream_ ? stream_->PosnIndentLevel(*this) : -1; }

void qvTextPosnBase::DeleteAhead(unsigned count, int raw) {
  if (stream_) stream_->PosnDelete(*this, count, raw);
}

void qvTextPosnBase::DeleteBack(unsigned count, int raw) {
  if (!stream_) return;
  if (raw) {
    // The index is unsigned, so an uncut count would wrap round: at index 3 a count of 5 becomes
    // 3, and the deletion starts at 0.
    if (count > index_) count = index_;
    Index(index_ - count);
    stream_->PosnDelete(*this, count, 1);
    return;
  }
  unsigned moves = 0;
  while (moves < count && PrevUserPosn()) ++moves;
  stream_->PosnDelete(*this, moves, 0);
}

const qvTextAttr* qvTextPosnBase::AttributePtr() const { return stream_ ? stream_->PosnAttrPtr(*this) : nullptr; }

// Without a stream or an attribute in force the caller still gets a valid reference, to the
// default attribute.
const qvTextAttr& qvTextPosnBase::Attribute() const {
  const qvTextAttr* a = AttributePtr();
  return a ? *a : qvTextAttr::DefaultAttr(0, 0);
}

void qvTextPosnBase::Attribute(const qvTextAttr& attr, int flag) {
  if (stream_) stream_->PosnAttr(*this, attr, flag);
}

// Walks from the start of the stream and counts text items only, so the cost grows with the index.
// Attributes and other items take up index places but add nothing to the result.
long qvTextPosnBase::CharPosition() const {
  if (!stream_) return 0;
  qvTextPosnBase walk(stream_, 0, PosnAdvance);
  long n = 0;
  while (walk.index_ < index_) {
    if (walk.Next(0) == ItemText) ++n;
  }
  return n;
}

// Moves a copy by n characters, backward when n is negative, and stops early at either end. The
// next call overwrites the result, so a caller who needs it longer must copy it.
const qvTextPosnBase& qvTextPosnBase::CharPosition(long n) const {
  static qvTextPosnBase shared;  // one result for every caller (one thread)
  shared = *this;
  if (!stream_) return shared;
  for (; n > 0; --n)
    if (!shared.NextChar(0)) break;
  for (; n < 0; ++n)
    if (!shared.PrevChar(0)) break;
  return shared;
}

const qvTextRange& qvTextPosnBase::CharRange(long n, long count) const {
  static qvTextRange shared;  // one result for every caller (one thread)
  // The index is taken at once because the second call reuses the same object. Both ends count
  // from this position: n = -2 with count 2 covers the two characters before it.
  const unsigned a = CharPosition(n).Index();
  const unsigned b = CharPosition(n + count).Index();
  shared.Associate(stream_, a, b);
  return shared;
}

// Asks the display for the new index through the given query. Without a display, or when the query
// fails, it returns 0 and does not set a new index.
int qvTextPosnBase::CaretMove(int (qvTextStreamDisplay::*query)(qvTextPosnBase&, unsigned&)) {
  qvTextStreamDisplay* d = stream_ ? stream_->Display() : nullptr;
  if (!d) return 0;
  unsigned index = 0;
  if (!(d->*query)(*this, index)) return 0;
  // The column is held aside while the index is set and then put back, so repeated Up and Down
  // moves can keep aiming at it. It is taken after the query, so a column set there survives too.
  std::unique_ptr<qvUnitSpan> column = std::move(column_);
  Index(index);
  column_ = std::move(column);
  Tighten(0);
  return 1;
}

int qvTextPosnBase::Up() { return CaretMove(&qvTextStreamDisplay::CaretUp); }
int qvTextPosnBase::Down() { return CaretMove(&qvTextStreamDisplay::CaretDown); }
int qvTextPosnBase::Start() { return CaretMove(&qvTextStreamDisplay::CaretStart); }
int qvTextPosnBase::End() { return CaretMove(&qvTextStreamDisplay::CaretEnd); }

int qvTextPosnBase::IsAtStart() const {
  qvTextStreamDisplay* d = stream_ ? stream_->Display() : nullptr;
  return d ? d->IsAtStart(*this) : 0;
}

// With ownStream the point is looked up in this stream only. Otherwise the display may answer with
// another stream, and the position moves over to it with its code kept and its caret column
// dropped.
int qvTextPosnBase::CaretPos(const qvCoordPair& point, int ownStream) {
  qvTextStreamDisplay* d = stream_ ? stream_->Display() : nullptr;
  if (!d) return 0;
  qvTextStream* at = stream_;
  unsigned index = 0;
  if (!(ownStream ? d->CaretPos(stream_, point, index) : d->CaretPos(point, at, index))) return 0;
  if (at == stream_) Index(index);
  else Associate(at, index, code_);
  Tighten(0);
  return 1;
}

int qvTextPosnBase::CaretPos(qvRect& out) const {
  qvTextStreamDisplay* d = stream_ ? stream_->Display() : nullptr;
  return d ? d->CaretRect(*this, out) : 0;
}

void qvTextPosnBase::ScrollTo(qvGfxEnv& env) const {
  if (qvTextStreamDisplay* d = stream_ ? stream_->Display() : nullptr) d->ScrollTo(env, *this);
}

qvTextPosn::qvTextPosn(const qvTextPosn& o) : qvTextPosnBase(o) { Attach(); }
qvTextPosn::qvTextPosn(const qvTextPosnBase& o) : qvTextPosnBase(o) { Attach(); }
qvTextPosn::qvTextPosn(qvTextStream* stream, PosnCode code) : qvTextPosnBase(stream, code) { Attach(); }
qvTextPosn::qvTextPosn(qvTextStream* stream, unsigned index, PosnCode code) : qvTextPosnBase(stream, index, code) {
  Attach();
}

// The stream was handed a pointer to this object, so it has to be told before the object goes.
qvTextPosn::~qvTextPosn() { Detach(); }

void qvTextPosn::Attach() {
  if (Stream()) Stream()->PosnAttach(this);
}

void qvTextPosn::Detach() {
  if (Stream()) Stream()->PosnDetach(this);
}

// Within one stream the registration stays and only the values are copied. Between streams the
// position leaves the old one first, because Detach needs the stream pointer that the copy
// overwrites.
qvTextPosn& qvTextPosn::operator=(const qvTextPosnBase& o) {
  if (this == &o) return *this;
  const int moving = o.Stream() != Stream();
  if (moving) {
    const PosnCode kept = Code();
    Detach();
    Code(kept);
  }
  qvTextPosnBase::operator=(o);
  if (moving && Stream()) {
    qvTextStream* s = Stream();
    // The copy has already filled in the new stream, though this object is not registered there
    // yet; the pointer is cleared so that PosnAttach receives a position without a stream.
    SetStream(nullptr);
    s->PosnAttach(this);
  }
  return *this;
}

// The order matters: Detach works on the old stream and Attach on the new one, and the call
// between them replaces the pointer. Either stream may be null, and its step is then skipped.
void qvTextPosn::Associate(qvTextStream* stream, unsigned index, PosnCode code) {
  Detach();
  qvTextPosnBase::Associate(stream, index, code);
  Attach();
}

void qvTextPosn::Associate(qvTextStream* stream, PosnCode code) {
  Detach();
  qvTextPosnBase::Associate(stream, code);
  Attach();
}
