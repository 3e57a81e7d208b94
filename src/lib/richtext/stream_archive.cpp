// The stream record (variable-length numbers of the stream file unless said):
//
//   [type id 0x4864, two bytes low first, when written with flags bit 0]
//   version      1 (a version 0 record has here an ignored number, a signed flag and,
//                when the flag is not 0, a rectangle record: the obsolete extent)
//   reserved     0
//   item count   the items but the end item, at least 3 bytes each
//   max size     0 unlimited
//   new lines    signed, 0 or 1
//   items        in stream order (stream_item_archive.cpp)
//
// Reading replaces the content in one loading step (qvTextLoadFile, loader.cpp).
#include <memory>

#include "lib/platform/stream_file.h"
#include "lib/richtext/attr.h"
#include "lib/richtext/text_loader.h"
#include "lib/richtext/text_stream.h"

void qvTextStream::Serialize(qvStreamFile* f, unsigned long flags) const {
  f->BeginSerialize();
  qvArchObj::Serialize(f, flags);
  RecordVersion(f, 1);
  const qvPtrArray<qvTextStrItem*>& items = arrays_->items;
  f->WriteNum(uint32_t{0});
  f->WriteNum(static_cast<uint32_t>(items.Count() - 1));
  f->WriteNum(static_cast<uint32_t>(maxSize_));
  f->WriteNum(static_cast<int32_t>(allowNewLines_));
  const qvTextAttr* last = nullptr;
  for (uint32_t i = 0; i + 1 < items.Count(); ++i) {
    items[i]->Write(f, 0, last);
    if (const qvTextAttr* a = items[i]->AttrPtr(0)) last = a;
  }
  f->EndSerialize();
}

void qvTextStream::Deserialize(qvStreamFile* f) {
  f->BeginDeserialize();
  const unsigned long version = CheckVersion(f, 1);
  if (version == 0) {
    uint32_t ignored = 0;
    int32_t hasExtent = 0;
    f->ReadNum(&ignored);
    f->ReadNum(&hasExtent);
    if (hasExtent) {
      auto extent = std::make_unique<qvRect>();
      extent->Deserialize(f);
      obsoleteExtent_ = std::move(extent);
    }
  }
  qvTextLoadFile loader(f, source_);
  LoadText(loader);
  f->EndDeserialize();
}
