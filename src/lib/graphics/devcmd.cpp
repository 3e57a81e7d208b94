// The device commands' records and the members that copy or compare by their own rules.
#include "lib/graphics/devcmd.h"

#include "lib/graphics/devobj_record.h"
// Writes and reads device commands as nested records. The qvGfxDevCmd pair handles the common
// inner part, and passes 0 down in place of the flags it is given. Each concrete command hands its
// own fields, as a lambda, to GfxDevRecordWrite or GfxDevRecordRead with qvGfxDevCmd as the base.
// The fields carry no labels, so each reader must take them in the order its writer put them.
void qvGfxDevCmd::Serialize(qvStreamFile* f, unsigned long) const {
  f->BeginSerialize();
  qvGfxDevObj::Serialize(f, 0);
  RecordVersion(f, 0);
  f->EndSerialize();
}

void qvGfxDevCmd::Deserialize(qvStreamFile* f) {
  f->BeginDeserialize();
  qvGfxDevObj::Deserialize(f);
  CheckVersion(f, 0);
  f->EndDeserialize();
}

void qvGfxDevGeneric::Serialize(qvStreamFile* f, unsigned long flags) const {
  // The mask drops the high half: code 0x10007 is written as 7.
  GfxDevRecordWrite<qvGfxDevCmd>(*this, f, flags, [&] { f->WriteNum(static_cast<uint32_t>(code_ & 0xFFFFu)); });
}

void qvGfxDevGeneric::Deserialize(qvStreamFile* f) {
  GfxDevRecordRead<qvGfxDevCmd>(*this, f, [&] {
    uint32_t code = 0;
    f->ReadNum(&code);
    code_ = static_cast<Command>(code);
  });
}

// Leaves duplex_ alone, so the target keeps its own duplex, whereas a copy-constructed object gets
// the default one.
qvGfxDevStartDoc& qvGfxDevStartDoc::operator=(const qvGfxDevStartDoc& o) {
  qvGfxDevCmd::operator=(o);
  docName_ = o.docName_;
  copies_ = o.copies_;
  collate_ = o.collate_;
  return *this;
}

bool qvGfxDevStartDoc::operator==(const qvGfxDevStartDoc& o) const {
  return qvGfxDevObj::operator==(o) && copies_ == o.copies_ && collate_ == o.collate_ && docName_ == o.docName_;
}

void qvGfxDevStartDoc::Serialize(qvStreamFile* f, unsigned long flags) const {
  GfxDevRecordWrite<qvGfxDevCmd>(*this, f, flags, [&] {
    f->WriteNum(copies_);
    f->WriteNum(static_cast<uint32_t>(collate_));
    docName_.Serialize(f, 0);
  });
}

// The duplex is not in the record, so the object keeps the one it had.
void qvGfxDevStartDoc::Deserialize(qvStreamFile* f) {
  GfxDevRecordRead<qvGfxDevCmd>(*this, f, [&] {
    f->ReadNum(&copies_);
    uint32_t collate = CollateOn;
    f->ReadNum(&collate);
    collate_ = static_cast<CollateCode>(collate);
    qvString name;
    name.Deserialize(f);
    docName_ = name;
  });
}

qvGfxDevStartPage& qvGfxDevStartPage::operator=(const qvGfxDevStartPage& o) {
  qvGfxDevCmd::operator=(o);
  page_ = o.page_;
  // The flag is neither compared nor archived. Reading a record leaves it as it was, which is 1 in
  // a fresh object.
  attrChange_ = o.attrChange_;
  return *this;
}

void qvGfxDevStartPage::Serialize(qvStreamFile* f, unsigned long flags) const {
  GfxDevRecordWrite<qvGfxDevCmd>(*this, f, flags, [&] { page_.Serialize(f, 0); });
}

void qvGfxDevStartPage::Deserialize(qvStreamFile* f) {
  GfxDevRecordRead<qvGfxDevCmd>(*this, f, [&] { page_.Deserialize(f); });
}

template <class V, uint16_t kType>
void qvGfxDevValueCmd<V, kType>::Serialize(qvStreamFile* f, unsigned long flags) const {
  GfxDevRecordWrite<qvGfxDevCmd>(*this, f, flags, [&] { value_.Serialize(f, 0); });
}

template <class V, uint16_t kType>
void qvGfxDevValueCmd<V, kType>::Deserialize(qvStreamFile* f) {
  GfxDevRecordRead<qvGfxDevCmd>(*this, f, [&] { value_.Deserialize(f); });
}

// The template's record methods are defined only in this source file, so other files can link
// against them only through these instantiations. A command for another value type needs its own
// line here, and that type needs Serialize, Deserialize and operator==.
template class qvGfxDevValueCmd<qvRect, qvGfxType::kDevPaintStart>;
template class qvGfxDevValueCmd<qvCoordPair, qvGfxType::kDevCaretPosn>;

void qvGfxDevCaretSize::Serialize(qvStreamFile* f, unsigned long flags) const {
  GfxDevRecordWrite<qvGfxDevCmd>(*this, f, flags, [&] {
    width_.Serialize(f, 0);
    height_.Serialize(f, 0);
  });
}

void qvGfxDevCaretSize::Deserialize(qvStreamFile* f) {
  GfxDevRecordRead<qvGfxDevCmd>(*this, f, [&] {
    // Width comes first, as in the writer; both are spans, so reading them the other way round
    // would exchange the two sizes.
    GfxReadSpan(width_, f);
    GfxReadSpan(height_, f);
  });
}
