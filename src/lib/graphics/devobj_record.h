// The frame of the record of every concrete device object:
//
//   record { [type id, 16 bits, when flags bit 0] | base record | version 0 (u) | fields }
//
// where the base record is the qvGfxDevObj record (or a further base's, which holds that
// one). Readers close the record at its end, skipping what they did not read.
#pragma once

#include "lib/core/qvunitspan.h"
#include <cstdint>

#include "lib/graphics/devobj.h"
#include "lib/platform/stream_file.h"

// A span read from a record. A unit code the library does not know raises 17107 here,
// where the record is read, rather than wherever the span is first measured.
inline void GfxReadSpan(qvUnitSpan& span, qvStreamFile* f) {
  span.Deserialize(f);
  static_cast<void>(qvUnitSpan::UnitsPerInch(span.Units()));
}

template <class Base, class Fields>
void GfxDevRecordWrite(const Base& self, qvStreamFile* f, unsigned long flags, Fields fields) {
  f->BeginSerialize();
  self.qvArchObj::Serialize(f, flags);
  self.Base::Serialize(f, 0);
  f->WriteNum(uint32_t{0});
  fields();
  f->EndSerialize();
}

template <class Base, class Fields>
void GfxDevRecordRead(Base& self, qvStreamFile* f, Fields fields) {
  f->BeginDeserialize();
  self.Base::Deserialize(f);
  uint32_t version = 0;
  f->ReadNum(&version);
  fields();
  f->EndDeserialize();
}
