// The two stream loaders: the body of a stream record, and a stretch of another stream.
#include "lib/platform/stream_file.h"
#include "lib/richtext/attr.h"
#include "lib/richtext/text_loader.h"
#include "lib/richtext/text_stream.h"

namespace {

// The smallest item record: a type id and one number.
constexpr uint32_t kMinItemBytes = 3;

}  // namespace

// The header is read in its stored order, and the item count is checked against the smallest
// record size before count_ takes it.
qvTextLoadFile::qvTextLoadFile(qvStreamFile* f, const qvTextGfxSource& source) : file_(f), source_(source) {
  uint32_t reserved = 0, count = 0, maxSize = 0;
  int32_t allow = 1;
  f->ReadNum(&reserved);
  f->ReadNum(&count);
  f->CheckRecordCount(count, kMinItemBytes);
  f->ReadNum(&maxSize);
  f->ReadNum(&allow);
  count_ = count, maxSize_ = maxSize, allowNewLines_ = allow != 0;
}

qvTextLoadFile::~qvTextLoadFile() {
  if (lastAttr_) lastAttr_->RemoveRef();
}

// Each item is read against the last attribute seen. A new attribute gains its reference before
// the old one loses its own, so meeting the same object twice in a row cannot free it.
qvTextStrItem* qvTextLoadFile::Next() {
  qvTextStrItem* item = qvTextStrItem::Read(file_, source_, lastAttr_);
  if (const qvTextAttr* a = item->AttrPtr(0)) {
    a->AddRef();
    if (lastAttr_) lastAttr_->RemoveRef();
    lastAttr_ = a;
  }
  return item;
}

qvTextLoadText::qvTextLoadText(const qvTextStream& source, const qvTextGfxSource& target)
    : source_(&source), target_(target) {
  endItem_ = source.Arrays().items.Count() - 1;
}

qvTextLoadText::qvTextLoadText(const qvTextPosnBase& start, const qvTextPosnBase& end, const qvTextGfxSource& target)
    : source_(start.Stream()), target_(target) {
  if (!source_) return;
  qvTextPosnBase from(start), to(end);
  from.Index(from.Index()), to.Index(to.Index());  // resolved on the stream as it is now
  startItem_ = from.ItemIndex(), startOffset_ = from.Offset();
  endItem_ = to.ItemIndex(), endOffset_ = to.Offset();
  firstAttr_ = start.AttributePtr();
}

// Gives the items still to come, since Next moves startItem_ on and clears firstAttr_. From item 2
// to offset 3 of item 5, with a first attribute, that is 1 + 1 + 3 = 5: the attribute, items 2 to
// 4 and the head of item 5.
unsigned qvTextLoadText::Count() {
  if (!source_) return 0;
  return (firstAttr_ ? 1 : 0) + (endOffset_ != 0 ? 1 : 0) + (endItem_ - startItem_);
}

// Has no end test, so call it no more often than Count says. Only the first item starts at an
// offset; a range from 4 to 9 inside one item clones a length of 5 from 4.
qvTextStrItem* qvTextLoadText::Next() {
  if (firstAttr_) {
    const qvTextAttr* first = firstAttr_;
    firstAttr_ = nullptr;
    return new qvTextStrAttr(*first, target_, AttrStateNormal);
  }
  const qvTextStrItem* item = source_->Arrays().items[startItem_];
  const unsigned stop = startItem_ == endItem_ ? endOffset_ : item->Length();
  qvTextStrItem* copy = item->ClonePart(target_, startOffset_, stop - startOffset_);
  startOffset_ = 0;
  ++startItem_;
  return copy;
}

unsigned qvTextLoadText::MaxSize() { return source_ ? source_->MaxSize() : 0; }

int qvTextLoadText::AllowNewLines() { return source_ ? source_->AllowNewLines() : 1; }
