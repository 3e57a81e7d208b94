// qvUnitSpan as an archive record, and its prototype constructor (the libraries that hold
// the type registry build the prototypes they read).
//
//   field     form                          when
//   version   compact unsigned (1)          always
//   type id   fixed 2 bytes (16508)         only when the flags are exactly 1
//   unit      compact unsigned
//   value     compact signed
//
// The reader takes no type id: a record written with flags 1 is read by whoever read the id.
#include "lib/core/qvunitspan.h"
#include "lib/platform/stream_file.h"

qvUnitSpan::qvUnitSpan(const qvRegObj&) : unit_(DefaultUnits()) { qvObj::Register(this); }

namespace {

// Registered while the library loads, so that spans read by type find their prototype; the
// library holds no registry manager of its own (the registry ends with its last holder).
const qvUnitSpan g_unitSpanPrototype{qvRegObj::Sample()};

}  // namespace

void UnitSpanFileSave(const qvUnitSpan& span, qvStreamFile* s, unsigned long flags) {
  s->BeginSerialize();
  s->WriteNum(uint32_t{qvUnitSpan::Version()});
  if (flags == 1) *s << qvUnitSpan::kTypeId;
  s->WriteNum(static_cast<uint32_t>(span.Units()));
  s->WriteNum(span.Value());
  s->EndSerialize();
}

void UnitSpanFileRead(qvUnitSpan& span, qvStreamFile* s) {
  s->BeginDeserialize();
  uint16_t version = 0;
  uint32_t unit = 0;
  int32_t value = 0;
  s->ReadNum(&version);
  s->ReadNum(&unit);
  s->ReadNum(&value);
  s->EndDeserialize();
  span.Set(static_cast<qvUnitSpan::UnitCode>(unit), value);
}

void qvUnitSpan::Serialize(qvStreamFile* s, unsigned long flags) const { UnitSpanFileSave(*this, s, flags); }

void qvUnitSpan::Deserialize(qvStreamFile* s) { UnitSpanFileRead(*this, s); }
