// qvGfxDevObj: the base of every graphic object a driver can realise for a device (colours,
// attributes, typefaces, fonts, page descriptions, device commands). It carries an
// identifier (the attribute pool's index when it writes itself), an optional name and
// driver string, the type id of the driver that last reconciled it, and the driver whose
// object cache holds a resource made from it; that driver releases the resource before the
// object changes or dies.
//
// Record (inside the concrete class's own, never with a type id):
//   version 0 (u) | identifier (u) | name (string) | driver string (string) | driver id (16 bits)
// qvGfxDrawInfo is the host's polymorphic record that a graphic environment keeps for it.
#pragma once

#include <cstdint>
#include <memory>

#include "lib/core/qvobj.h"
#include "lib/core/qvstring.h"

class qvGfxDriver;
class qvGfxEnv;
class qvStreamFile;

class qvGfxDevObj : public qvArchObj {
 public:
  qvGfxDevObj() = default;
  qvGfxDevObj(const qvGfxDevObj& o) : qvArchObj() { *this = o; }
  // Copies name, driver string and driver id; a connected target is released by its driver
  // first. The identifier and the driver link stay this object's.
  qvGfxDevObj& operator=(const qvGfxDevObj& o);
  ~qvGfxDevObj() override;

  // Names and driver strings compare ignoring case; identifier and driver link do not count.
  bool operator==(const qvGfxDevObj& o) const;
  bool operator!=(const qvGfxDevObj& o) const { return !(*this == o); }

  const qvString& Name() const { return name_ ? *name_ : qvString::EmptyString(); }
  void Name(const qvString& name) { SetString(&name, name_); }
  const qvString& DriverString() const { return driverString_ ? *driverString_ : qvString::EmptyString(); }
  void DriverString(const qvString& text) { SetString(&text, driverString_); }
  uint16_t DriverId() const { return driverId_; }
  void DriverId(uint16_t id) { driverId_ = id; }
  uint32_t Id() const { return id_; }
  void Id(uint32_t id) const { id_ = id; }

  qvGfxDriver* Driver() const { return driver_; }
  // A different driver already holding the object releases it first.
  void DriverConnect(qvGfxDriver* driver) const;
  // Forgets the driver without telling it (the driver calls this as it drops its entry).
  void DriverDisconnect() const { driver_ = nullptr; }

  void Serialize(qvStreamFile* f, unsigned long flags) const override;
  void Deserialize(qvStreamFile* f) override;

 private:
  // The held text goes; a copy is kept only of a given, non-empty source.
  static void SetString(const qvString* source, std::unique_ptr<qvString>& target);

  // The identifier and the driver link are bookkeeping, not value: a pool numbers const
  // items as it writes them, and a driver connects the const objects it is handed.
  mutable uint32_t id_ = 0;
  std::unique_ptr<qvString> name_;
  std::unique_ptr<qvString> driverString_;
  uint16_t driverId_ = 0;
  mutable qvGfxDriver* driver_ = nullptr;
};

class qvGfxDrawInfo {
 public:
  qvGfxDrawInfo() = default;
  virtual ~qvGfxDrawInfo() = default;
  qvGfxEnv* GfxEnv() const { return env_; }
  void GfxEnv(qvGfxEnv* env) { env_ = env; }

 protected:
  qvGfxDrawInfo(const qvGfxDrawInfo&) = default;
  qvGfxDrawInfo& operator=(const qvGfxDrawInfo&) = default;

 private:
  qvGfxEnv* env_ = nullptr;
};
