// The geometry values as archive records, and their prototype constructors.
//
//   record      fields, in order
//   qvAngle     version (compact, 1); thousandths (fixed 4 bytes, signed)
//   qvCoordPair version (compact, 1); x, y as qvUnitSpan records
//   qvRect      version (compact, 1); left, top, right, bottom as qvUnitSpan records
//
// The pair and the rectangle pass their flags to the spans (flags 1: each span record
// carries its type id); the angle writes no type id. qvMargins writes its four span
// records with no record of its own around them.
#include "lib/core/qvgeometry.h"
#include "lib/platform/stream_file.h"

namespace {

void BeginVersioned(qvStreamFile* s) {
  s->BeginSerialize();
  s->WriteNum(uint32_t{1});
}

void OpenVersionedRecord(qvStreamFile* s) {
  s->BeginDeserialize();
  uint16_t version = 0;
  s->ReadNum(&version);
}

}  // namespace

qvCoordPair::qvCoordPair(const qvRegObj&) { qvObj::Register(this); }
qvRect::qvRect(const qvRegObj&) { qvObj::Register(this); }
qvAngle::qvAngle(const qvRegObj&) { qvObj::Register(this); }

namespace {

// Registered while the library loads, as the spans are.
const qvCoordPair g_coordPairPrototype{qvRegObj::Sample()};
const qvRect g_rectPrototype{qvRegObj::Sample()};
const qvAngle g_anglePrototype{qvRegObj::Sample()};

}  // namespace

void qvAngle::Serialize(qvStreamFile* s, unsigned long) const {
  BeginVersioned(s);
  *s << thousandths_;
  s->EndSerialize();
}

void qvAngle::Deserialize(qvStreamFile* s) {
  OpenVersionedRecord(s);
  int32_t v = 0;
  *s >> v;
  s->EndDeserialize();
  ResValue(v);
}

void qvCoordPair::Serialize(qvStreamFile* s, unsigned long flags) const {
  BeginVersioned(s);
  x_.Serialize(s, flags);
  y_.Serialize(s, flags);
  s->EndSerialize();
}

void qvCoordPair::Deserialize(qvStreamFile* s) {
  OpenVersionedRecord(s);
  x_.Deserialize(s);
  y_.Deserialize(s);
  s->EndDeserialize();
}

void qvRect::Serialize(qvStreamFile* s, unsigned long flags) const {
  BeginVersioned(s);
  for (const qvUnitSpan* e : {&left_, &top_, &right_, &bottom_}) e->Serialize(s, flags);
  s->EndSerialize();
}

void qvRect::Deserialize(qvStreamFile* s) {
  OpenVersionedRecord(s);
  for (qvUnitSpan* e : {&left_, &top_, &right_, &bottom_}) e->Deserialize(s);
  s->EndDeserialize();
}

void qvMargins::SaveFile(qvStreamFile* s) const {
  for (const qvUnitSpan* e : {&left_, &top_, &right_, &bottom_}) e->Serialize(s, 0);
}

void qvMargins::LoadFile(qvStreamFile* s) {
  for (qvUnitSpan* e : {&left_, &top_, &right_, &bottom_}) e->Deserialize(s);
}
