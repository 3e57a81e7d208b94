// The stream's position primitives: resolving an index into item and offset, unit moves,
// typed searches, attachment, the attribute and indent level in force at a position.
#include <algorithm>
#include <new>

#include "lib/richtext/attr.h"
#include "lib/richtext/text_posn.h"
#include "lib/richtext/text_range.h"
#include "lib/richtext/text_stream.h"

// Each attached position knows its slot, so detaching takes the last one into the freed
// slot instead of moving every later one (the order of the attached positions means
// nothing: each follows the edits by itself).
void qvTextStream::PosnAttach(qvTextPosn* p) {
  qvPtrArray<qvTextPosn*>& posns = arrays_->posns;
  // The array grows by its own size from each power of two on, so attaching many (a
  // display attaches positions per line) copies it a logarithmic number of times.
  const uint32_t n = posns.Count();
  if (n > 4 && (n & (n - 1)) == 0) posns.SetGrowBy(n);
  p->slot_ = n;
  posns.Append(p);
  p->SetStream(this);
}

void qvTextStream::PosnDetach(qvTextPosn* p) {
  qvPtrArray<qvTextPosn*>& posns = arrays_->posns;
  const uint32_t n = posns.Count();
  uint32_t slot = p->slot_;
  if (slot >= n || posns[slot] != p) {
    for (slot = 0; slot < n && posns[slot] != p; ++slot) {
    }
  }
  if (slot < n) {
    qvTextPosn* last = posns[n - 1];
    posns[slot] = last;
    last->slot_ = slot;
    posns.SetCount(n - 1);
  }
  p->Clear();
}

namespace {

// The first item that a walk from item 0 towards index passes through at its front, the
// last one whose predecessors all end at or before index, and that item's first index:
// the walk goes on from there as it would have. The items' ends are kept for the
// generation and item count they were summed at.
void SeekFront(qvTextArrays& a, uint32_t generation, unsigned index, unsigned& item, unsigned& at) {
  const uint32_t count = a.items.Count();
  if (count == 0 || index == 0) return;
  try {
    if (a.endsGeneration != generation || a.ends.size() != count) {
      a.ends.resize(count);
      unsigned sum = 0;
      for (uint32_t i = 0; i < count; ++i) a.ends[i] = sum += a.items[i]->Length();
      a.endsGeneration = generation;
    }
  } catch (const std::bad_alloc&) {
    a.ends.clear();
    a.endsGeneration = 0;
    return;  // the walk starts at item 0
  }
  const auto past = std::upper_bound(a.ends.begin(), a.ends.end(), index);
  item = std::min(static_cast<unsigned>(past - a.ends.begin()), count - 1);
  at = item == 0 ? 0 : a.ends[item - 1];
}

}  // namespace

void qvTextStream::PosnUpdateStreamLoc(qvTextPosnBase& p, unsigned index) const {
  if (index > total_) index = total_;
  unsigned item = p.ItemIndex(), offset = p.Offset(), at = p.Index();
  const qvPtrArray<qvTextStrItem*>& items = arrays_->items;
  if (p.Generation() != generation_ || at > index || item >= items.Count()) {
    item = 0, offset = 0, at = 0;
    SeekFront(*arrays_, generation_, index, item, at);
  }
  unsigned d = index - at;
  while (d != 0) {
    const unsigned avail = items[item]->Length() - offset;
    if (avail <= d) {
      ++item, offset = 0, d -= avail;
    } else {
      offset += d, d = 0;
    }
  }
  // A position at the end of an item is held at the front of the next one.
  while (item + 1 < items.Count() && offset >= items[item]->Length()) ++item, offset = 0;
  p.Place(item, offset, index, generation_);
  p.CaretColumn(nullptr);
}

void qvTextStream::PosnFirst(qvTextPosnBase& p) const {
  PosnUpdateStreamLoc(p, 0);
  for (;;) {
    const qvTextItemCode c = PosnNext(p, 0);
    if (c == ItemEnd) return;
    if (c != ItemAttr) {
      PosnPrev(p, 0);
      return;
    }
  }
}

qvTextItemCode qvTextStream::PosnNext(qvTextPosnBase& p, int peek) const {
  if (p.Index() >= total_) return ItemEnd;
  if (p.Generation() != generation_) PosnUpdateStreamLoc(p, p.Index());
  const qvPtrArray<qvTextStrItem*>& items = arrays_->items;
  const qvTextStrItem* item = items[p.ItemIndex()];
  const qvTextItemCode code = item->ItemCode();
  if (peek) return code;
  unsigned i = p.ItemIndex(), offset = p.Offset() + 1;
  while (i + 1 < items.Count() && offset >= items[i]->Length()) ++i, offset = 0;
  p.Place(i, offset, p.Index() + 1, generation_);
  p.CaretColumn(nullptr);
  return code;
}

qvTextItemCode qvTextStream::PosnPrev(qvTextPosnBase& p, int peek) const {
  if (p.Index() == 0) return ItemEnd;
  if (p.Index() > total_) PosnUpdateStreamLoc(p, total_);
  if (p.Generation() != generation_) PosnUpdateStreamLoc(p, p.Index());
  const qvPtrArray<qvTextStrItem*>& items = arrays_->items;
  unsigned i = p.ItemIndex(), offset = p.Offset();
  if (offset == 0) {
    do --i;
    while (items[i]->Length() == 0);
    offset = items[i]->Length();
  }
  --offset;
  const qvTextItemCode code = items[i]->ItemCode();
  if (peek) return code;
  p.Place(i, offset, p.Index() - 1, generation_);
  p.CaretColumn(nullptr);
  return code;
}

namespace {

// Searches for a unit of code on a copy; the position takes the copy's place unless peek.
// The item and offset of the unit found go to item and offset; 0 when nothing was found.
int Search(const qvTextStream& s, qvTextPosnBase& p, int peek, qvTextItemCode code, int forward, unsigned& item,
           unsigned& offset) {
  qvTextPosnBase copy(p);
  s.PosnUpdateStreamLoc(copy, copy.Index());  // the item and offset read below are current
  int found = 0;
  for (;;) {
    if (forward) {
      const unsigned i = copy.ItemIndex(), o = copy.Offset();
      const qvTextItemCode c = s.PosnNext(copy, 0);
      if (c == ItemEnd) break;
      if (c == code) {
        item = i, offset = o, found = 1;
        break;
      }
    } else {
      const qvTextItemCode c = s.PosnPrev(copy, 0);
      if (c == ItemEnd) break;
      if (c == code) {
        item = copy.ItemIndex(), offset = copy.Offset(), found = 1;
        break;
      }
    }
  }
  if (!peek) {
    const qvTextPosnBase::PosnCode kept = p.Code();
    p = copy;
    p.Code(kept);
  }
  return found;
}

}  // namespace

#define QV_TEXT_SEARCH(Name, Result, Code, Forward, Read, None)                    \
  Result qvTextStream::Name(qvTextPosnBase& p, int peek) const {                    \
    unsigned item = 0, offset = 0;                                                  \
    if (!Search(*this, p, peek, Code, Forward, item, offset)) return None;          \
    return arrays_->items[item]->Read(offset);                                      \
  }
QV_TEXT_SEARCH(PosnNextChar, char16_t, ItemText, 1, CharAt, 0)
QV_TEXT_SEARCH(PosnPrevChar, char16_t, ItemText, 0, CharAt, 0)
QV_TEXT_SEARCH(PosnNextField, qvTextField*, ItemField, 1, FieldPtr, nullptr)
QV_TEXT_SEARCH(PosnPrevField, qvTextField*, ItemField, 0, FieldPtr, nullptr)
QV_TEXT_SEARCH(PosnNextEmbed, qvTextEmbed*, ItemEmbed, 1, EmbedPtr, nullptr)
QV_TEXT_SEARCH(PosnPrevEmbed, qvTextEmbed*, ItemEmbed, 0, EmbedPtr, nullptr)
QV_TEXT_SEARCH(PosnNextAttr, const qvTextAttr*, ItemAttr, 1, AttrPtr, nullptr)
QV_TEXT_SEARCH(PosnPrevAttr, const qvTextAttr*, ItemAttr, 0, AttrPtr, nullptr)
QV_TEXT_SEARCH(PosnNextIndent, long, ItemIndent, 1, IndentAmount, 0)
QV_TEXT_SEARCH(PosnPrevIndent, long, ItemIndent, 0, IndentAmount, 0)
#undef QV_TEXT_SEARCH

const qvTextAttr* qvTextStream::PosnAttrPtr(const qvTextPosnBase& p) const {
  qvTextPosnBase copy(p);
  if (const qvTextAttr* a = PosnPrevAttr(copy, 1)) return a;
  const qvTextPosn* parent = Position();
  return parent ? parent->AttributePtr() : nullptr;
}

const qvTextAttr& qvTextStream::PosnAttr(const qvTextPosnBase& p) const {
  const qvTextAttr* a = PosnAttrPtr(p);
  return a ? *a : qvTextAttr::DefaultAttr(1, 0);
}

void qvTextStream::PosnAttr(qvTextPosnBase& p, const qvTextAttr& attr, int) {
  qvTextRange range(this, p.Index(), p.Index());
  range.Attribute(attr, 0);
  p.Index(range.Anchor().Index());
}

long qvTextStream::PosnIndentLevel(const qvTextPosnBase& p) const {
  const qvTextPosn* parent = Position();
  long level = parent ? parent->IndentLevel() : 0;
  qvTextPosnBase walk(const_cast<qvTextStream*>(this), 0, qvTextPosnBase::PosnAdvance);
  for (;;) {
    // Nothing found leaves the walk at the total, which is never in front of p.
    const long amount = PosnNextIndent(walk, 0);
    if (walk.Index() >= p.Index()) break;
    level += amount;
  }
  return level;
}
