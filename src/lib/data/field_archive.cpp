// The archive records of fields and globals (layout in data_field.h).
#include <memory>

#include "lib/data/data_field.h"
#include "lib/data/data_words.h"
#include "lib/platform/stream_file.h"

namespace {

int32_t ReadFlag(qvStreamFile* f) {
  int32_t v = 0;
  f->ReadNum(&v);
  return v != 0;
}

}  // namespace

void qvDataFieldNode::SaveField(qvStreamFile* f, unsigned long flags) const {
  f->BeginSerialize();
  qvArchObj::Serialize(f, flags);
  qvDataNode::Serialize(f, flags & ~1ul);
  StringFileSave(value_, f, 0);
  for (int32_t v : {protect_, invisible_, calcOverride_, calcOverridden_, mandatory_, mandOverride_, mandOverridden_,
                    validOverridden_, modify_, fontChanges_, temporary_, defCalc_})
    f->WriteNum(v);
  f->WriteNum(lock_);
  f->WriteNum(kind_);
  for (int32_t v : {protectSet_, invisibleSet_, validOverride_}) f->WriteNum(v);
  f->WriteNum(int32_t{foreign_ ? 1 : 0});
  if (foreign_) foreign_->Serialize(f, 1);
  f->EndSerialize();
}

void qvDataFieldNode::ReadField(qvStreamFile* f) {
  f->BeginDeserialize();
  qvDataNode::Deserialize(f);
  StringFileRead(value_, f);
  for (int* v : {&protect_, &invisible_, &calcOverride_, &calcOverridden_, &mandatory_, &mandOverride_,
                 &mandOverridden_, &validOverridden_, &modify_, &fontChanges_, &temporary_, &defCalc_})
    *v = ReadFlag(f);
  f->ReadNum(&lock_);
  f->ReadNum(&kind_);
  for (int* v : {&protectSet_, &invisibleSet_, &validOverride_}) *v = ReadFlag(f);
  if (ReadFlag(f)) FieldForeignNode(qvDataReadNodeByType(f));
  f->EndDeserialize();
  original_ = qvString(u"");
  originalHash_ = 0;
  // A kind-5 value that holds its comment command literally takes the form reading makes.
  uint32_t p = 0, q = 0;
  if (kind_ == 5 && value_.FindCase(qvDataWords::Comment(), p, 0) && p > 0 &&
      value_.FindCase(qvDataWords::Kind5Token(), q, 0) && q >= p) {
    const uint32_t end = q + qvDataWords::Kind5Token().Length() + 1;
    value_.Replace(qvDataWords::Kind5Marker(), p - 1, end - (p - 1));
  }
}

void qvDataFieldNode::Serialize(qvStreamFile* f, unsigned long flags) const { SaveField(f, flags); }

void qvDataFieldNode::Deserialize(qvStreamFile* f) { ReadField(f); }

// The field's record comes first (without a type id of its own), then the version and
// the value; reading takes all three, so a global read back equals the one written.
void qvDataGlobal::Serialize(qvStreamFile* f, unsigned long flags) const {
  f->BeginSerialize();
  qvArchObj::Serialize(f, flags);
  SaveField(f, flags & ~1ul);
  f->WriteNum(uint32_t{1});
  StringFileSave(FieldData(), f, 0);
  f->EndSerialize();
}

void qvDataGlobal::Deserialize(qvStreamFile* f) {
  f->BeginDeserialize();
  ReadField(f);
  uint32_t version = 0;
  f->ReadNum(&version);
  qvString value;
  StringFileRead(value, f);
  FieldData(value);
  f->EndDeserialize();
}
