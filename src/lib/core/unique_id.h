// Archivable identifiers. qvUniqueId is a 128-bit GUID whose text form is the name of a
// property set in a compound file; qvUniqueValue is a small generated value (machine,
// time, sequence) that orders the values made in one process.
#pragma once

#include <cstdint>

#include "lib/core/qvobj.h"
#include "lib/core/qvstring.h"

struct GUID {
  uint32_t Data1;
  uint16_t Data2;
  uint16_t Data3;
  uint8_t Data4[8];
};

// Text form: U+0005, then "SummaryInformation" or "DocumentSummaryInformation" for the two
// standard ids, else 26 characters of 5 bits each over the 16 bytes in memory order (lowest
// bit of each byte first) in the alphabet "abcdefghijklmnopqrstuvwxyz012345"; the groups
// that begin on a byte boundary (characters 0, 8, 16, 24) are written in upper case.
class qvUniqueId : public qvArchObj {
 public:
  static constexpr uint16_t kTypeId = 16504;

  qvUniqueId();
  qvUniqueId(const GUID& id);  // NOLINT: an id converts
  // The id named by a property set name; the null id when the text is not one.
  explicit qvUniqueId(const qvString& name);
  qvUniqueId(const qvUniqueId&) = default;
  qvUniqueId& operator=(const qvUniqueId&) = default;

  qvObj* NewInstance() const override { return new qvUniqueId(); }
  int IsDerivedFrom(uint16_t type) const override { return type == kTypeId || qvArchObj::IsDerivedFrom(type); }
  uint16_t Type() const override { return kTypeId; }
  // One record: the type id when flags bit 0 is set, version 1, the name as a string.
  void Deserialize(qvStreamFile* f) override;
  void Serialize(qvStreamFile* f, unsigned long flags) const override;

  bool operator==(const GUID& id) const;
  bool operator!=(const GUID& id) const { return !(*this == id); }
  int IsNull() const;
  operator qvString() const;  // NOLINT: the property set name
  operator const GUID&() const { return id_; }  // NOLINT
  const GUID& GetGUID() const { return id_; }

  // Writes the name of id; its length, 19 or 27.
  unsigned long GuidToPropertySetName(const GUID* id, qvString& name) const;
  // 1 when the length units of name are a property set name, decoded into id.
  static int PropertySetNameToGuid(unsigned long length, const unsigned short* name, GUID* id);

  static const GUID& SummaryInformationId();
  static const GUID& DocumentSummaryInformationId();

 private:
  static char16_t MapChar(unsigned long value);

  GUID id_;
};

class qvUniqueValue : public qvArchObj {
 public:
  static constexpr uint16_t kTypeId = 16512;

  qvUniqueValue() = default;
  qvUniqueValue(const qvUniqueValue&) = default;
  qvUniqueValue& operator=(const qvUniqueValue&) = default;

  qvObj* NewInstance() const override { return new qvUniqueValue(); }
  int IsDerivedFrom(uint16_t type) const override { return type == kTypeId || qvArchObj::IsDerivedFrom(type); }
  uint16_t Type() const override { return kTypeId; }
  // One record without the type id: version 1, machine (2 bytes), time (4 bytes), the
  // sequence as an unsigned number.
  void Deserialize(qvStreamFile* f) override;
  void Serialize(qvStreamFile* f, unsigned long flags) const override;

  // Takes the clock, the process's next sequence and its machine, once.
  void Generate();
  int Generated() const { return generated_; }
  uint16_t Machine() const { return machine_; }
  uint32_t Time() const { return time_; }
  uint16_t Sequence() const { return sequence_; }

  bool operator==(const qvUniqueValue& o) const;
  bool operator!=(const qvUniqueValue& o) const { return !(*this == o); }
  // By machine, then time, then sequence.
  bool operator<(const qvUniqueValue& o) const;
  bool operator>(const qvUniqueValue& o) const { return !(*this == o) && !(*this < o); }

 private:
  uint16_t machine_ = 0;
  uint32_t time_ = 0;
  uint16_t sequence_ = 0;
  int32_t generated_ = 0;
};
