// The object model: every polymorphic value class derives from qvObj and answers a 16-bit
// type id, whether it derives from the class of a given id, and a fresh instance of its own
// class. One process-wide registry maps type ids to prototypes; each library registers a
// prototype of each archivable class when it loads, through a prototype constructor
// X(const qvRegObj&). Ids are one space shared by all libraries, so several prototypes may
// carry an id: the one registered first is found. The registry lives while some library
// holds a qvRegistryMgr.
#pragma once

#include <cstdint>

class qvStreamFile;

class qvObj {
 public:
  static constexpr uint16_t kTypeId = 16445;

  qvObj() = default;
  qvObj(const qvObj&) = default;
  qvObj& operator=(const qvObj&) = default;
  virtual ~qvObj() = default;

  // A new default-constructed object of the same class, owned by the caller.
  virtual qvObj* NewInstance() const = 0;
  virtual int IsDerivedFrom(uint16_t type) const { return type == kTypeId; }
  virtual uint16_t Type() const = 0;

  intptr_t hashcode() const { return reinterpret_cast<intptr_t>(this); }

  // Adds the prototype under its Type(); creates the registry on first use.
  static void Register(const qvObj* prototype);
  // The prototype registered first under t; none when there is none or no registry.
  static const qvObj* RegistryLookup(uint16_t t);
  static void RegistryAddRef();
  // At count 0 (or below) the registry ends: its items go, the prototypes stay.
  static void RegistryRemoveRef();
};

// Archivable objects. An object written with its type (flags bit 0) has its 2-byte type
// id, least significant byte first, in front of its version, inside its own record:
//
//   length | type id (2 bytes) | version | fields ...
//
// DeserializeByType reads the length itself and sets a skip count, so the object's own
// Begin/EndDeserialize read no header; the last EndDeserialize moves to the record's end
// whatever the object read.
class qvArchObj : public qvObj {
 public:
  static constexpr uint16_t kTypeId = 16447;

  qvArchObj() = default;
  qvArchObj(const qvArchObj&) = default;
  qvArchObj& operator=(const qvArchObj&) = default;

  int IsDerivedFrom(uint16_t type) const override { return type == kTypeId || qvObj::IsDerivedFrom(type); }
  virtual void Deserialize(qvStreamFile* f) = 0;
  // The base writes the type id when flags bit 0 is set; derived classes call it first.
  virtual void Serialize(qvStreamFile* f, unsigned long flags) const;

  // A new object of the type read (owned by the caller); an id without a prototype
  // raises 16509 with the id.
  static qvArchObj* CreateByType(qvStreamFile* f);
  static qvArchObj* DeserializeByType(qvStreamFile* f);

 protected:
  void RecordVersion(qvStreamFile* f, unsigned long version) const;
  // The version read; the caller compares it with what it knows.
  unsigned long CheckVersion(qvStreamFile* f, unsigned long current) const;
};

// The tag passed to prototype constructors.
class qvRegObj {
 public:
  static const qvRegObj& Sample();
};

// One static instance per library that registers prototypes: the registry lasts until the
// last such library is unloaded.
class qvRegistryMgr {
 public:
  qvRegistryMgr() { qvObj::RegistryAddRef(); }
  ~qvRegistryMgr() { qvObj::RegistryRemoveRef(); }
  qvRegistryMgr(const qvRegistryMgr&) = delete;
  qvRegistryMgr& operator=(const qvRegistryMgr&) = delete;
};
