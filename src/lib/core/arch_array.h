// qvArchArray<T>: a qvArray of archivable values that is itself archivable. Every
// instance answers the template's one type id, 0x406E. Its record:
//
//   [type id, 2 bytes, when flags bit 0]
//   version 0           unsigned variable-length
//   count               unsigned variable-length
//   grow step           unsigned variable-length
//   count entries       each entry's own record, written with flags 0
//
// Reading sets the grow step, empties the array, sets the count and reads each entry. A
// count larger than the record can hold is refused before anything is allocated (16670),
// and a grow step above kMaxReadGrowBy is kept at that bound: a step only sizes the blocks
// the array allocates, so a larger one read from a file would only make the first growth
// allocate what the data never fills.
#pragma once

#include <cstdint>

#include "lib/core/collection.h"
#include "lib/core/qvobj.h"
#include "lib/platform/stream_file.h"

template <class T>
class qvArchArray : public qvArray<T>, public qvArchObj {
 public:
  static constexpr uint16_t kTypeId = 0x406E;
  static constexpr uint32_t kMaxReadGrowBy = 1024;

  explicit qvArchArray(const T& nullItem = T()) : qvArray<T>(nullItem) {}
  qvArchArray(const qvArchArray& o) : qvArray<T>(o.null()), qvArchObj() { *this = o; }
  qvArchArray& operator=(const qvArchArray& o) {
    if (this == &o) return *this;
    this->SetCount(0);
    this->SetGrowBy(o.GrowBy());
    for (uint32_t i = 0; i < o.Count(); ++i) this->Append(o[i]);
    return *this;
  }

  qvObj* NewInstance() const override { return new qvArchArray<T>(); }
  uint16_t Type() const override { return kTypeId; }

  void Serialize(qvStreamFile* f, unsigned long flags) const override {
    f->BeginSerialize();
    qvArchObj::Serialize(f, flags);
    RecordVersion(f, 0);
    f->WriteNum(this->Count());
    f->WriteNum(this->GrowBy());
    for (uint32_t i = 0; i < this->Count(); ++i) (*this)[i].Serialize(f, 0);
    f->EndSerialize();
  }
  void Deserialize(qvStreamFile* f) override {
    f->BeginDeserialize();
    CheckVersion(f, 0);
    uint32_t count = 0, growBy = 0;
    f->ReadNum(&count);
    f->ReadNum(&growBy);
    // Every entry is a record of its own: at least its length byte.
    f->CheckRecordCount(count, 1);
    this->SetGrowBy(growBy < kMaxReadGrowBy ? growBy : kMaxReadGrowBy);
    this->SetCount(0);
    this->SetCount(count);
    for (uint32_t i = 0; i < count; ++i) (*this)[i].Deserialize(f);
    f->EndDeserialize();
  }

 private:
  const T& null() const { return const_cast<qvArchArray*>(this)->NullItem(); }
};
