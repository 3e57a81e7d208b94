/*
 * Turns 128-bit ids into property set names and back, and makes small values that tell objects of
 * one process apart. Ids pass through a 16-byte form that does not depend on the host, so
 * comparing, encoding and decoding agree. An archived id is stored as its name: saving encodes it,
 * and reading decodes the text, falling back to the null id. Generated values draw on a shared
 * atomic counter and keep their first result until a record is read over them.
 */
#include "lib/core/unique_id.h"

#include <atomic>
#include <cstring>
#include <ctime>

#include "lib/core/qvstring.h"
#include "lib/platform/stream_file.h"

namespace {

constexpr char16_t kPropertySetLead = 5;
constexpr uint32_t kEncodedLength = 27;  // the lead and 26 groups of 5 bits (130 >= 128)

const qvThreadSafeString& SummaryName() {
  static const qvThreadSafeString s(u"SummaryInformation");
  return s;
}
const qvThreadSafeString& DocumentSummaryName() {
  static const qvThreadSafeString s(u"DocumentSummaryInformation");
  return s;
}

// The bytes of an id in memory order, whatever the host's byte order.
void ToBytes(const GUID& id, uint8_t b[16]) {
  for (int i = 0; i < 4; ++i) b[i] = static_cast<uint8_t>(id.Data1 >> (8 * i));
  for (int i = 0; i < 2; ++i) b[4 + i] = static_cast<uint8_t>(id.Data2 >> (8 * i));
  for (int i = 0; i < 2; ++i) b[6 + i] = static_cast<uint8_t>(id.Data3 >> (8 * i));
  std::memcpy(b + 8, id.Data4, 8);
}
GUID FromBytes(const uint8_t b[16]) {
  GUID id{};
  // The widening to 32 bits matters for the last byte: shifted by 24 as a plain int, a value of
  // 128 or more would reach the sign bit.
  for (int i = 0; i < 4; ++i) id.Data1 |= uint32_t{b[i]} << (8 * i);
  id.Data2 = static_cast<uint16_t>(b[4] | b[5] << 8);
  id.Data3 = static_cast<uint16_t>(b[6] | b[7] << 8);
  std::memcpy(id.Data4, b + 8, 8);
  return id;
}
bool SameGuid(const GUID& a, const GUID& b) {
  uint8_t x[16], y[16];
  ToBytes(a, x);
  ToBytes(b, y);
  return std::memcmp(x, y, 16) == 0;
}

// The machine is 0 everywhere: no machine id is taken from the host.
constexpr uint16_t kSourceMachine = 0;
std::atomic<uint16_t> sourceCount{0};

}  // namespace

const GUID& qvUniqueId::SummaryInformationId() {
  static const GUID id{0xF29F85E0, 0x4FF9, 0x1068, {0xAB, 0x91, 0x08, 0x00, 0x2B, 0x27, 0xB3, 0xD9}};
  return id;
}
const GUID& qvUniqueId::DocumentSummaryInformationId() {
  static const GUID id{0xD5CDD502, 0x2E9C, 0x101B, {0x93, 0x97, 0x08, 0x00, 0x2B, 0x2C, 0xF9, 0xAE}};
  return id;
}

qvUniqueId::qvUniqueId() : id_{} {}
qvUniqueId::qvUniqueId(const GUID& id) : id_(id) {}
qvUniqueId::qvUniqueId(const qvString& name) : id_{} {
  GUID id{};
  if (PropertySetNameToGuid(name.Length(), reinterpret_cast<const unsigned short*>(static_cast<const char16_t*>(name)),
                            &id))
    id_ = id;
}

bool qvUniqueId::operator==(const GUID& id) const { return SameGuid(id_, id); }
int qvUniqueId::IsNull() const { return SameGuid(id_, GUID{}); }

qvUniqueId::operator qvString() const {
  qvString name;
  GuidToPropertySetName(&id_, name);
  return name;
}

char16_t qvUniqueId::MapChar(unsigned long value) {
  static const char16_t kAlphabet[] = u"abcdefghijklmnopqrstuvwxyz012345";
  return kAlphabet[value & 31];
}

unsigned long qvUniqueId::GuidToPropertySetName(const GUID* id, qvString& name) const {
  name = qvString(u"");
  name += kPropertySetLead;
  if (SameGuid(*id, SummaryInformationId())) name += SummaryName();
  else if (SameGuid(*id, DocumentSummaryInformationId())) name += DocumentSummaryName();
  else {
    uint8_t b[16];
    ToBytes(*id, b);
    // Bits are taken five at a time, lowest first. If the first byte is 0x21 and the second 0,
    // group 0 reads 1 and writes 'B', then group 1 takes bits 5 to 9, reads 1 and writes 'b'. The
    // last group covers bits 125 to 129, of which the final two stay 0.
    for (uint32_t group = 0; group < kEncodedLength - 1; ++group) {
      unsigned long v = 0;
      for (uint32_t k = 0; k < 5; ++k) {
        const uint32_t bit = group * 5 + k;
        if (bit < 128 && (b[bit / 8] >> (bit % 8) & 1)) v |= 1ul << k;
      }
      char16_t c = MapChar(v);
      if (group * 5 % 8 == 0 && c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
      name += c;
    }
  }
  return name.Length();
}

// id is written only on success, and length counts the lead unit. Letters are accepted in either
// case, although the encoder uses upper case only at byte boundaries.
int qvUniqueId::PropertySetNameToGuid(unsigned long length, const unsigned short* name, GUID* id) {
  if (length < 1 || !name || name[0] != kPropertySetLead) return 0;
  const qvString rest(reinterpret_cast<const char16_t*>(name + 1), static_cast<uint32_t>(length - 1));
  if (rest == SummaryName()) {
    *id = SummaryInformationId();
    return 1;
  }
  // This name has 26 letters, as many as an encoded id, so it is matched before decoding; decoding
  // would refuse it, since its last 'n' is 13 and sets bit 128.
  if (rest == DocumentSummaryName()) {
    *id = DocumentSummaryInformationId();
    return 1;
  }
  if (length != kEncodedLength) return 0;
  uint8_t b[16] = {};
  for (uint32_t group = 0; group < kEncodedLength - 1; ++group) {
    const char16_t c = name[1 + group];
    unsigned v;
    if (c >= u'a' && c <= u'z') v = c - u'a';
    else if (c >= u'A' && c <= u'Z') v = c - u'A';
    else if (c >= u'0' && c <= u'5') v = 26 + (c - u'0');
    else return 0;
    for (uint32_t k = 0; k < 5; ++k) {
      const uint32_t bit = group * 5 + k;
      if (!(v >> k & 1)) continue;
      if (bit >= 128) return 0;  // the 2 bits past the id must be clear
      b[bit / 8] = static_cast<uint8_t>(b[bit / 8] | 1u << (bit % 8));
    }
  }
  *id = FromBytes(b);
  return 1;
}

void qvUniqueId::Serialize(qvStreamFile* f, unsigned long flags) const {
  f->BeginSerialize();
  if (flags & 1) *f << Type();
  f->WriteNum(uint32_t{1});
  StringFileSave(qvString(*this), f, flags);
  f->EndSerialize();
}

// No type id is read here, so one written because of flags bit 0 must be taken off beforehand.
// Text that is not a property set name gives the null id rather than an error.
void qvUniqueId::Deserialize(qvStreamFile* f) {
  f->BeginDeserialize();
  uint32_t version = 0;
  f->ReadNum(&version);
  qvString name;
  StringFileRead(name, f);
  f->EndDeserialize();
  *this = qvUniqueId(name);
}

void qvUniqueValue::Generate() {
  // A second call, or a call after Deserialize, keeps the value already held.
  if (generated_) return;
  time_ = static_cast<uint32_t>(std::time(nullptr));
  // fetch_add hands back the count before the increment, so the first value gets 0 and concurrent
  // callers get different numbers. The 16-bit counter returns to 0 after 65535.
  sequence_ = sourceCount.fetch_add(1);
  machine_ = kSourceMachine;
  generated_ = 1;
}

// The flag takes part, so a default object never equals a generated one, even if their numbers
// match.
bool qvUniqueValue::operator==(const qvUniqueValue& o) const {
  return machine_ == o.machine_ && time_ == o.time_ && sequence_ == o.sequence_ && generated_ == o.generated_;
}

bool qvUniqueValue::operator<(const qvUniqueValue& o) const {
  if (machine_ != o.machine_) return machine_ < o.machine_;
  if (time_ != o.time_) return time_ < o.time_;
  return sequence_ < o.sequence_;
}

void qvUniqueValue::Serialize(qvStreamFile* f, unsigned long) const {
  f->BeginSerialize();
  f->WriteNum(uint32_t{1});
  *f << machine_ << time_;
  f->WriteNum(uint32_t{sequence_});
  f->EndSerialize();
}

void qvUniqueValue::Deserialize(qvStreamFile* f) {
  f->BeginDeserialize();
  uint32_t version = 0;
  f->ReadNum(&version);
  *f >> machine_ >> time_;
  f->ReadNum(&sequence_);
  f->EndDeserialize();
  generated_ = 1;
}
