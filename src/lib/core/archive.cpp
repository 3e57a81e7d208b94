// The archive forms of the core types: objects by type, strings, encoded binary data.
// Every form is one record of the stream (see lib/platform/stream_records.cpp).
#include <algorithm>
#include <memory>

#include "lib/core/encodings.h"
#include "lib/core/qvformat.h"
#include "lib/core/qvobj.h"
#include "lib/core/qvstring.h"
#include "lib/platform/stream_file.h"

namespace {

constexpr uint16_t kUnknownType = 16509;
// A count read from a stream reserves no more than this ahead; the rest comes as the
// units do, so a damaged count cannot ask for gigabytes.
constexpr uint32_t kReserveAhead = 4096;

}  // namespace

void qvArchObj::Serialize(qvStreamFile* f, unsigned long flags) const {
  if (flags & 1) *f << Type();
}

qvArchObj* qvArchObj::CreateByType(qvStreamFile* f) {
  uint16_t type = 0;
  *f >> type;
  const qvObj* prototype = RegistryLookup(type);
  const auto* archivable = dynamic_cast<const qvArchObj*>(prototype);
  if (!archivable) QvExThrow(qvFormat(kUnknownType) << int32_t{type});
  return static_cast<qvArchObj*>(archivable->NewInstance());
}

qvArchObj* qvArchObj::DeserializeByType(qvStreamFile* f) {
  f->BeginDeserialize();
  f->PushInCount(1);
  std::unique_ptr<qvArchObj> made(CreateByType(f));
  made->Deserialize(f);
  f->EndDeserialize();
  return made.release();
}

void qvArchObj::RecordVersion(qvStreamFile* f, unsigned long version) const { f->WriteNum(static_cast<uint32_t>(version)); }

unsigned long qvArchObj::CheckVersion(qvStreamFile* f, unsigned long) const {
  uint32_t version = 0;
  f->ReadNum(&version);
  return version;
}

void StringFileSave(const qvString& s, qvStreamFile* f, unsigned long) {
  f->BeginSerialize();
  f->WriteNum(uint32_t{0});
  f->WriteNum(s.Length());
  for (uint32_t i = 0; i < s.Length(); ++i) f->WriteNum(uint32_t{s[i]});
  f->EndSerialize();
}

void StringFileRead(qvString& s, qvStreamFile* f) {
  f->BeginDeserialize();
  uint32_t version = 0, length = 0;
  f->ReadNum(&version);
  f->ReadNum(&length);
  s.Empty();
  s.ReAlloc(std::min(length, kReserveAhead), 0);
  for (uint32_t i = 0; i < length; ++i) {
    uint16_t unit = 0;
    f->ReadNum(&unit);
    if (unit) s += static_cast<char16_t>(unit);
  }
  f->EndDeserialize();
}

void qvString::Serialize(qvStreamFile* f, unsigned long flags) const { StringFileSave(*this, f, flags); }

void qvString::Deserialize(qvStreamFile* f) { StringFileRead(*this, f); }

void qvEncodedString::Serialize(qvStreamFile* f, unsigned long flags) const {
  f->BeginSerialize();
  StringFileSave(text_, f, flags);
  f->WriteNum(size_);
  f->EndSerialize();
}

void qvEncodedString::Deserialize(qvStreamFile* f) {
  f->BeginDeserialize();
  StringFileRead(text_, f);
  f->ReadNum(&size_);
  f->EndDeserialize();
}
