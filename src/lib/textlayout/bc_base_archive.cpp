// The records of qvBarcode (layout at the top of bc_base.h). The text label is read into a
// new label with this barcode's graphic source and taken only when the whole record was
// read, so that a damaged record leaves the data field and the label as they were.
#include <memory>

#include "lib/graphics/attr.h"
#include "lib/graphics/pool.h"
#include "lib/platform/stream_file.h"
#include "lib/textlayout/bc_base.h"
#include "lib/textlayout/bc_field.h"
#include "lib/textlayout/disp_str.h"

namespace {

constexpr uint32_t kFillInFull = 1, kFillPooled = 2, kChecksumSet = 4;

}  // namespace

void qvBarcode::Serialize(qvStreamFile* f, unsigned long flags) const {
  f->BeginSerialize();
  qvArchObj::Serialize(f, flags);
  RecordVersion(f, 0);
  label_->Serialize(f, 0);
  // A pooled fill goes as its index in the pool it is held in (the pool is written
  // beside the barcode by its owner).
  const int64_t index = fill_ && fillPool_ ? fillPool_->FillAttrs().IndexOf(fill_) : -1;
  uint32_t bits = checksum_ ? kChecksumSet : 0;
  if (fill_) bits |= index >= 0 ? kFillPooled : kFillInFull;
  f->WriteNum(bits);
  if (bits & kFillPooled)
    f->WriteNum(static_cast<uint32_t>(index));
  else if (bits & kFillInFull)
    fill_->Serialize(f, 0);
  f->WriteNum(static_cast<uint32_t>(textCode_));
  f->EndSerialize();
}

qvBarcode::PendingRecord::PendingRecord() = default;
qvBarcode::PendingRecord::PendingRecord(PendingRecord&&) noexcept = default;
qvBarcode::PendingRecord::~PendingRecord() = default;

qvBarcode::PendingRecord qvBarcode::ReadRecord(qvStreamFile* f) const {
  PendingRecord r;
  f->BeginDeserialize();
  CheckVersion(f, 0);
  r.label = std::make_unique<qvTextLabel>();
  SetTextGfxSource(*r.label, source_);
  r.label->Deserialize(f);
  f->ReadNum(&r.bits);
  if (r.bits & kFillInFull) {
    r.fill = std::make_unique<qvGfxFillAttr>();
    r.fill->Deserialize(f);
  } else if (r.bits & kFillPooled) {
    f->ReadNum(&r.index);
  }
  f->ReadNum(&r.code);
  f->EndDeserialize();
  DataFieldOf(*r.label);
  return r;
}

void qvBarcode::TakeRecord(PendingRecord& r) {
  DropValidText();
  label_ = std::move(r.label);
  SetupBarcodeField();
  checksum_ = (r.bits & kChecksumSet) != 0;
  textCode_ = static_cast<TextCode>(static_cast<int32_t>(r.code));
  CleanupFillAttr();
  qvGfxAttrPool* pool = source_.Pool();
  if (r.fill) {
    fill_ = pool ? pool->AddAttr(*r.fill) : r.fill.release();
    fillPool_ = pool;
  } else if ((r.bits & kFillPooled) && pool) {
    // 17729 when the pool holds no such entry: the barcode keeps no fill.
    const qvGfxFillAttr* entry = nullptr;
    pool->AddRef(r.index, entry);
    fill_ = entry;
    fillPool_ = pool;
  }
}

void qvBarcode::Deserialize(qvStreamFile* f) {
  DropValidText();
  PendingRecord r = ReadRecord(f);
  TakeRecord(r);
}
