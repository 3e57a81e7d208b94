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

void qvBarcode::Deserialize(qvStreamFile* f) {
  f->BeginDeserialize();
  DropValidText();
  CheckVersion(f, 0);
  auto label = std::make_unique<qvTextLabel>();
  SetTextGfxSource(*label);
  label->Deserialize(f);
  uint32_t bits = 0, index = 0, code = 0;
  f->ReadNum(&bits);
  std::unique_ptr<qvGfxFillAttr> fill;
  if (bits & kFillInFull) {
    fill = std::make_unique<qvGfxFillAttr>();
    fill->Deserialize(f);
  } else if (bits & kFillPooled) {
    f->ReadNum(&index);
  }
  f->ReadNum(&code);
  f->EndDeserialize();
  DataFieldOf(*label);

  label_ = std::move(label);
  SetupBarcodeField();
  checksum_ = (bits & kChecksumSet) != 0;
  textCode_ = static_cast<TextCode>(static_cast<int32_t>(code));
  CleanupFillAttr();
  qvGfxAttrPool* pool = source_.Pool();
  if (fill) {
    fill_ = pool ? pool->AddAttr(*fill) : fill.release();
    fillPool_ = pool;
  } else if ((bits & kFillPooled) && pool) {
    // 17729 when the pool holds no such entry: the barcode keeps no fill.
    const qvGfxFillAttr* entry = nullptr;
    pool->AddRef(index, entry);
    fill_ = entry;
    fillPool_ = pool;
  }
}
