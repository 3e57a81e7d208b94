// The archive form of a file id: two nested records, the id's and its implementation's.
//
//   length | 01 | length | 01 | the text's string record
#include "lib/core/qvexception.h"
#include "lib/platform/fileid.h"
#include "lib/platform/stream_file.h"

namespace {

constexpr uint16_t kNoImplementation = 16747;

}  // namespace

void qvFileIdImpl::Serialize(qvStreamFile* f, unsigned long flags) const {
  f->BeginSerialize();
  f->WriteNum(uint32_t{1});
  StringFileSave(text_, f, flags);
  f->EndSerialize();
}

void qvFileIdImpl::Deserialize(qvStreamFile* f) {
  f->BeginDeserialize();
  uint32_t version = 0;
  f->ReadNum(&version);
  StringFileRead(text_, f);
  f->EndDeserialize();
}

void qvFileId::Serialize(qvStreamFile* f, unsigned long flags) const {
  if (!impl_) QvExThrow(kNoImplementation);
  f->BeginSerialize();
  f->WriteNum(uint32_t{1});
  impl_->Serialize(f, flags);
  f->EndSerialize();
}

void qvFileId::Deserialize(qvStreamFile* f) {
  if (!impl_) QvExThrow(kNoImplementation);
  f->BeginDeserialize();
  uint32_t version = 0;
  f->ReadNum(&version);
  impl_->Deserialize(f);
  f->EndDeserialize();
}
