// Item records inside a stream record or an undo journal: the item's 16-bit type id, low
// byte first, then its body (unsigned numbers unless said):
//
//   text        0 | the string record
//   attribute   0 | flags: bits 0-1 the state, bit 2 a pool index follows |
//               the index in the text attribute pool, or the attribute record of what
//               differs from the previous attribute item (the whole attribute for the first)
//   field       0 | the field record with its type id
//   object      0 | the object's record with its type id
//   indent      0 | the amount (signed)
//   paragraph   0
//
// Nothing read is trusted: a type id must name one of the six items a record holds (never
// the end), a field's a field
// class, an object's an embedded-object class (18434 otherwise); a pool index must lie
// inside the stream's text attribute pool (18460); fields nest at most 32 deep (18461).
#include <memory>

#include "lib/core/qvexception.h"
#include "lib/core/qvformat.h"
#include "lib/platform/stream_file.h"
#include "lib/richtext/attr.h"
#include "lib/richtext/attr_pool.h"
#include "lib/richtext/field_depth.h"
#include "lib/richtext/stream_item.h"
#include "lib/richtext/text_field.h"

namespace {

constexpr uint32_t kPoolIndexBit = 4;

[[noreturn]] void UnknownType(uint16_t type) { QvExThrow(qvFormat(qvTextMsg::kUnknownItem) << int32_t{type}); }

// A new object of class T from a record written with its type id.
template <class T>
std::unique_ptr<T> ReadTyped(qvStreamFile* f) {
  f->BeginDeserialize();
  f->PushInCount(1);
  uint16_t type = 0;
  *f >> type;
  const auto* prototype = dynamic_cast<const T*>(qvObj::RegistryLookup(type));
  if (!prototype) UnknownType(type);
  std::unique_ptr<T> made(static_cast<T*>(prototype->NewInstance()));
  return made;
}

}  // namespace

void qvTextStrItem::Write(qvStreamFile* f, int noPool, const qvTextAttr* lastAttr) const {
  *f << Type();
  SerializeBody(f, noPool, lastAttr);
}

qvTextStrItem* qvTextStrItem::Read(qvStreamFile* f, const qvTextGfxSource& source, const qvTextAttr* lastAttr) {
  uint16_t type = 0;
  *f >> type;
  // The end item is the stream's own and never written: a record holding one is damaged.
  const auto* prototype = dynamic_cast<const qvTextStrItem*>(qvObj::RegistryLookup(type));
  if (!prototype || type == qvTextType::kItemEnd) UnknownType(type);
  auto* item = static_cast<qvTextStrItem*>(prototype->NewInstance());
  try {
    item->DeserializeBody(f, source, lastAttr);
  } catch (...) {
    item->Release();
    throw;
  }
  return item;
}

void qvTextStrText::SerializeBody(qvStreamFile* f, int, const qvTextAttr*) const {
  f->WriteNum(uint32_t{0});
  text_.Serialize(f, 0);
}

void qvTextStrText::DeserializeBody(qvStreamFile* f, const qvTextGfxSource&, const qvTextAttr*) {
  uint32_t version = 0;
  f->ReadNum(&version);
  text_.Deserialize(f);
}

void qvTextStrAttr::SerializeBody(qvStreamFile* f, int noPool, const qvTextAttr* lastAttr) const {
  f->WriteNum(uint32_t{0});
  const int byIndex = !noPool && attr_ && attr_->IsInTextAttrPool();
  f->WriteNum(static_cast<uint32_t>(state_ & 3) | (byIndex ? kPoolIndexBit : 0));
  if (byIndex) {
    f->WriteNum(attr_->Id());
    return;
  }
  qvTextAttr written(attr_ ? *attr_ : qvTextAttr::DefaultAttr(0, 0));
  if (lastAttr) written.DropSame(*lastAttr, 1);
  if (noPool) written.SerializeNoPool(f);
  else written.Serialize(f, 0);
}

void qvTextStrAttr::DeserializeBody(qvStreamFile* f, const qvTextGfxSource& source, const qvTextAttr* lastAttr) {
  uint32_t version = 0, flags = 0;
  f->ReadNum(&version);
  f->ReadNum(&flags);
  const uint32_t state = flags & 3;
  state_ = state <= AttrStateRestore ? static_cast<qvTextAttrStateCode>(state) : AttrStateNormal;
  Drop();
  if (flags & kPoolIndexBit) {
    uint32_t index = 0;
    f->ReadNum(&index);
    qvTextAttrPool* pool = source.TextAttrPool();
    attr_ = pool ? pool->AddRef(index) : nullptr;
    if (!attr_) QvExThrow(qvFormat(qvTextMsg::kPoolIndex) << static_cast<int32_t>(index));
    return;
  }
  qvTextAttr read;
  read.GfxSource(source);
  read.Deserialize(f);
  if (lastAttr) read.AddDisabled(*lastAttr);
  Hold(read, source);
}

void qvTextStrField::SerializeBody(qvStreamFile* f, int, const qvTextAttr*) const {
  f->WriteNum(uint32_t{0});
  // Through the field itself: a conditional over the field and a blank one would write a
  // sliced copy, the class of a derived field lost.
  if (field_)
    field_->Serialize(f, 1);
  else
    qvTextField().Serialize(f, 1);
}

void qvTextStrField::DeserializeBody(qvStreamFile* f, const qvTextGfxSource& source, const qvTextAttr*) {
  uint32_t version = 0;
  f->ReadNum(&version);
  qvTextFieldDepth depth;
  std::unique_ptr<qvTextField> field = ReadTyped<qvTextField>(f);
  if (source.Mapper()) field->FontMapper(source.Mapper());
  else if (source.Pool()) field->AttrPool(source.Pool());
  field->Deserialize(f);
  f->EndDeserialize();
  delete field_;
  field_ = field.release();
}

void qvTextStrEmbed::SerializeBody(qvStreamFile* f, int, const qvTextAttr*) const {
  f->WriteNum(uint32_t{0});
  if (object_) object_->Serialize(f, 1);
}

void qvTextStrEmbed::DeserializeBody(qvStreamFile* f, const qvTextGfxSource& source, const qvTextAttr*) {
  uint32_t version = 0;
  f->ReadNum(&version);
  std::unique_ptr<qvTextEmbed> object = ReadTyped<qvTextEmbed>(f);
  object->GfxSource(source);
  object->Deserialize(f);
  f->EndDeserialize();
  delete object_;
  object_ = object.release();
}

void qvTextStrIndent::SerializeBody(qvStreamFile* f, int, const qvTextAttr*) const {
  f->WriteNum(uint32_t{0});
  f->WriteNum(static_cast<int32_t>(amount_));
}

void qvTextStrIndent::DeserializeBody(qvStreamFile* f, const qvTextGfxSource&, const qvTextAttr*) {
  uint32_t version = 0;
  int32_t amount = 0;
  f->ReadNum(&version);
  f->ReadNum(&amount);
  amount_ = amount;
}

void qvTextStrPara::SerializeBody(qvStreamFile* f, int, const qvTextAttr*) const { f->WriteNum(uint32_t{0}); }

void qvTextStrPara::DeserializeBody(qvStreamFile* f, const qvTextGfxSource&, const qvTextAttr*) {
  uint32_t version = 0;
  f->ReadNum(&version);
}
