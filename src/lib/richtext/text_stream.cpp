// The stream's construction, copying, destruction and whole-stream settings.
#include "lib/core/qvexception.h"
#include "lib/graphics/pool.h"
#include "lib/richtext/attr_pool.h"
#include "lib/richtext/stream_display.h"
#include "lib/richtext/text_loader.h"
#include "lib/richtext/text_range.h"
#include "lib/richtext/text_stream.h"

// Creates the arrays with a lone end item. That item has to stay last: ItemAt falls back on it for
// an index that no earlier item covers.
void qvTextStream::Build() {
  arrays_ = std::make_unique<qvTextArrays>();
  arrays_->items.Append(new qvTextStrEnd());
}

qvTextStream::qvTextStream() { Build(); }

qvTextStream::qvTextStream(const qvString& text) {
  Build();
  if (text.IsEmpty()) return;
  auto* item = new qvTextStrText(text);
  // The item's own length is tested as well as the string: an item of length 0 would cover no
  // index, and ItemAt could never return it.
  if (item->Length() == 0) {
    item->Release();
    return;
  }
  arrays_->items.InsertBefore(0, item);
  total_ = item->Length();
}

// The undo base starts fresh, and positions attached to the source stay with it. source_ must be
// set before CopyFrom runs, because the loader takes it as the target of the copied items.
qvTextStream::qvTextStream(const qvTextStream& o) : qvArchObj(o), qvUndoObj(), source_(o.source_) { CopyFrom(o); }

qvTextStream::qvTextStream(const qvTextStream& o, qvTextAttrPool* pool) : qvArchObj(o), qvUndoObj(), source_(pool) {
  CopyFrom(o);
}

qvTextStream::qvTextStream(const qvTextStream& o, qvGfxFontMapper* mapper, qvGfxAttrPool* pool)
    : qvArchObj(o), qvUndoObj(), source_(mapper, pool) {
  CopyFrom(o);
}

// Leaves arrays_ unset, which is why the destructor begins with a test for it.
qvTextStream::qvTextStream(const qvRegObj&) { qvObj::Register(this); }

// Build comes first because LoadText replaces the content of a stream that already has its arrays.
void qvTextStream::CopyFrom(const qvTextStream& o) {
  Build();
  qvTextLoadText loader(o, source_);
  LoadText(loader);
}

qvTextStream::~qvTextStream() {
  if (!arrays_) return;
  // The display lets go first, while items and positions still exist.
  if (display_) display_->Detach(this);
  qvPtrArray<qvTextPosn*>& posns = arrays_->posns;
  // The positions belong to others and may outlive the stream, so they are emptied, not deleted;
  // afterwards their Stream() is null.
  for (uint32_t i = 0; i < posns.Count(); ++i) posns[i]->Clear();
  posns.SetCount(0);
  pending_.reset();
  qvPtrArray<qvTextStrItem*>& items = arrays_->items;
  for (uint32_t i = 0; i < items.Count(); ++i) items[i]->Release();
  items.SetCount(0);
}

qvTextStream& qvTextStream::operator=(const qvTextStream& o) {
  if (this == &o) {
    // The loader reads the items that loading releases: it reads a copy instead.
    const qvTextStream copy(o);
    // The copy is a different object, so this second call takes the path below and the recursion
    // ends there.
    return *this = copy;
  }
  // This stream keeps its own source_; only content and settings delivered by the loader come from
  // the other one.
  qvTextLoadText loader(o, source_);
  LoadText(loader);
  return *this;
}

// Compares item by item, so the same characters divided differently among items are unequal. The
// type is tested first, so that IsEqual only meets an item of its own type. Size limit and source_
// play no part.
bool qvTextStream::operator==(const qvTextStream& o) const {
  const qvPtrArray<qvTextStrItem*>& a = arrays_->items;
  const qvPtrArray<qvTextStrItem*>& b = o.arrays_->items;
  if (a.Count() != b.Count()) return false;
  for (uint32_t i = 0; i < a.Count(); ++i) {
    if (a[i]->Type() != b[i]->Type() || !a[i]->IsEqual(*b[i])) return false;
  }
  return true;
}

// Only text and embedded objects count towards the limit: a text item of length 5 followed by a
// field and an attribute gives 5.
unsigned qvTextStream::CurrentSize() const {
  unsigned n = 0;
  const qvPtrArray<qvTextStrItem*>& items = arrays_->items;
  for (uint32_t i = 0; i < items.Count(); ++i) {
    const qvTextItemCode c = items[i]->ItemCode();
    if (c == ItemText || c == ItemEmbed) n += items[i]->Length();
  }
  return n;
}

// A maximum of 0 means no limit. The comparison keeps the unsigned subtraction from wrapping when
// a forced maximum lies below the content: size 12 with maximum 10 gives 0.
unsigned qvTextStream::SpaceLeft() const {
  if (maxSize_ == 0) return 0xFFFFFFFF;
  const unsigned size = CurrentSize();
  return size > maxSize_ ? 0 : maxSize_ - size;
}

// Filling the stream exactly is allowed: with maximum 10 and size 7, 3 passes and 4 throws.
void qvTextStream::InsertTest(unsigned n) const {
  if (maxSize_ != 0 && SpaceLeft() < n) QvExThrow(qvTextMsg::kNoSpaceLeft);
}

// With force the limit may drop below the present size; nothing is cut off, but SpaceLeft is then
// 0.
void qvTextStream::MaxSize(unsigned n, int force) {
  if (!force && n != 0 && n < CurrentSize()) QvExThrow(qvTextMsg::kMaxBelowSize);
  maxSize_ = n;
}

void qvTextStream::AllowNewLines(int allow) {
  // Throws before the flag is touched, so a refused call leaves the setting as it was.
  if (!allow && AnyNewLines()) QvExThrow(qvTextMsg::kHoldsNewLine);
  allowNewLines_ = allow;
}

int qvTextStream::AnyNewLines() const { return Find(qvString(u"\n"), nullptr); }

// Items are handed the source separately, so a change to source_ has to be passed on to each of
// them, after source_ itself is updated. FontMapper and AttrPool follow the same order.
void qvTextStream::TextAttrPool(qvTextAttrPool* pool) {
  source_.TextAttrPool(pool);
  const qvPtrArray<qvTextStrItem*>& items = arrays_->items;
  for (uint32_t i = 0; i < items.Count(); ++i) items[i]->SetGfxSource(source_);
}

void qvTextStream::FontMapper(qvGfxFontMapper* mapper) {
  source_.Mapper(mapper);
  const qvPtrArray<qvTextStrItem*>& items = arrays_->items;
  for (uint32_t i = 0; i < items.Count(); ++i) items[i]->SetGfxSource(source_);
}

void qvTextStream::AttrPool(qvGfxAttrPool* pool) {
  source_.Pool(pool);
  const qvPtrArray<qvTextStrItem*>& items = arrays_->items;
  for (uint32_t i = 0; i < items.Count(); ++i) items[i]->SetGfxSource(source_);
}

int qvTextStream::UpdateDisplay() { return display_ ? display_->Update() : 1; }

void qvTextStream::Invalidate(qvGfxEnv& env, int flag) const {
  // The cast is needed because a range attaches its positions to the stream, if only for this
  // call.
  qvTextRange(const_cast<qvTextStream*>(this)).Invalidate(env, flag);
}

// Calls must come in pairs, one off for each on, since the display pushes and pops.
void qvTextStream::SuppressFormat(int on) {
  if (!display_) return;
  if (on) display_->PushSuppressFormat();
  else display_->PopSuppressFormat();
}

void qvTextStream::EnumField(qvPtrArray<qvTextField*>& out) const {
  out.SetCount(0);
  const qvPtrArray<qvTextStrItem*>& items = arrays_->items;
  for (uint32_t i = 0; i < items.Count(); ++i) items[i]->CollectField(out);
}

void qvTextStream::EnumEmbed(qvPtrArray<qvTextEmbed*>& out) const {
  out.SetCount(0);
  const qvPtrArray<qvTextStrItem*>& items = arrays_->items;
  for (uint32_t i = 0; i < items.Count(); ++i) items[i]->CollectEmbed(out);
}

// Walks the lengths from the front. With items of length 5 and 3 before the end item, index 5
// gives item 1 with first 5: a boundary belongs to the later item. The offset inside the item is
// index - first.
uint32_t qvTextStream::ItemAt(unsigned index, unsigned* first) const {
  const qvPtrArray<qvTextStrItem*>& items = arrays_->items;
  unsigned sum = 0;
  uint32_t i = 0;
  // Stops short of the last item, so an index of 8 or more in that example yields the end item
  // with first 8.
  for (; i + 1 < items.Count(); ++i) {
    const unsigned n = items[i]->Length();
    if (index < sum + n) break;
    sum += n;
  }
  if (first) *first = sum;
  return i;
}
