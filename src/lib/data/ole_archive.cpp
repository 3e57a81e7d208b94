// OLE objects as archive records and as the binary block that SetBinary reads back.
#include <cstring>

#include "lib/core/qvexception.h"
#include "lib/data/data_blob.h"
#include "lib/data/data_ole.h"
#include "lib/platform/memory_stream.h"

namespace {

// The record's content up to the data bytes: 185 with the 2-byte type id in front, which
// the reader has taken before it starts counting (so it counts 183).
constexpr uint32_t kPaddedRecord = 185;
constexpr uint32_t kPaddedAfterType = 183;
constexpr char kPad = 'F';
constexpr uint32_t kBlockHeader = 9;
constexpr uint32_t kBlockConstant = 184;

}  // namespace

void qvDataOle::FileSave(qvStreamFile* f, unsigned long flags) const {
  UpdateFromApp();
  const uint32_t size = qvDataBlobSize(blob_.get());
  f->BeginSerialize();
  qvArchObj::Serialize(f, flags);
  qvDataForeignNode::FileSave(f, flags & ~1ul);
  f->WriteNum(int32_t{0});
  for (const qvUnitSpan* span : {&width_, &height_, &x_, &y_}) UnitSpanFileSave(*span, f, 0);
  for (int32_t n : {int32_t{link_}, int32_t{aspect_}, iconIndex_, int32_t{0}, static_cast<int32_t>(size)}) f->WriteNum(n);
  const uint32_t padded = (flags & 1) ? kPaddedRecord : kPaddedAfterType;
  while (f->BuffUsed() < padded) f->Write(kPad);
  qvDataWriteBlob(*f, blob_.get());
  f->EndSerialize();
}

void qvDataOle::FileRead(qvStreamFile* f) {
  f->BeginDeserialize();
  const int32_t start = f->Position().GetOffset();
  qvDataForeignNode::FileRead(f);
  if (VersionRecorded()) {
    uint32_t version = 0;
    f->ReadNum(&version);
  }
  for (qvUnitSpan* span : {&width_, &height_, &x_, &y_}) UnitSpanFileRead(*span, f);
  int32_t n = 0, size = 0;
  f->ReadNum(&n), link_ = n != 0;
  f->ReadNum(&n), aspect_ = static_cast<DrawAspect>(n);
  f->ReadNum(&iconIndex_);
  f->ReadNum(&n);
  f->ReadNum(&size);
  if (size < 0) QvExThrow(qvDataMsg::kOleDataMismatch);
  if (VersionRecorded()) {
    unsigned char pad = 0;
    for (uint32_t i = 0; i < kPaddedAfterType && f->Position().GetOffset() - start < int32_t{kPaddedAfterType}; ++i)
      if (!f->Read(&pad)) break;
  }
  blob_ = qvDataReadBlob(*f, size);
  f->EndDeserialize();
}

qvBlob* qvDataOle::GetBinary() const {
  UpdateFromApp();
  // The record first, to a growing stream: its length decides the block's.
  qvMemoryStreamFile record;
  FileSave(&record, 1);
  record.Flush();
  const uint32_t length = record.Length();
  const uint32_t total = kBlockHeader + length;
  std::unique_ptr<qvBlob> blob = qvDataNewBlob(total);
  auto* out = static_cast<unsigned char*>(blob->Lock());
  out[0] = 0;
  for (int i = 0; i < 4; ++i) {
    out[1 + i] = static_cast<unsigned char>(total >> (8 * i));
    out[5 + i] = static_cast<unsigned char>(kBlockConstant >> (8 * i));
  }
  std::memcpy(out + kBlockHeader, static_cast<const char*>(record), length);
  blob->Unlock();
  return blob.release();
}
