// qvGfxDevObj: texts held only when not empty, the driver link and the base record.
#include "lib/graphics/devobj.h"

#include "lib/graphics/driver.h"
#include "lib/platform/stream_file.h"

// Keeps the values common to device objects and tells a driver when a resource it cached for one
// is no longer good. Texts go through SetString, so an empty one is held as a null pointer and
// read back as the shared empty string. Assignment, destruction and a change of driver each clear
// the link and then have the old driver release the object.
void qvGfxDevObj::SetString(const qvString* source, std::unique_ptr<qvString>& target) {
  if (source && source == target.get()) return;
  target.reset();
  if (source && !source->IsNull() && source->Length() > 0) target = std::make_unique<qvString>(*source);
}

qvGfxDevObj& qvGfxDevObj::operator=(const qvGfxDevObj& o) {
  if (this != &o) {
    SetString(o.name_.get(), name_);
    SetString(o.driverString_.get(), driverString_);
    driverId_ = o.driverId_;
  }
  if (driver_) {
    qvGfxDriver* driver = driver_;
    // Passing 0 tells ReleaseObject not to disconnect, so the link must be cleared here or it
    // would outlast the cache entries.
    driver_ = nullptr;
    driver->ReleaseObject(this, 0);
  }
  return *this;
}

qvGfxDevObj::~qvGfxDevObj() {
  if (driver_) {
    qvGfxDriver* driver = driver_;
    driver_ = nullptr;
    driver->ReleaseObject(this, 0);
  }
}

bool qvGfxDevObj::operator==(const qvGfxDevObj& o) const {
  return Name() == o.Name() && DriverString() == o.DriverString() && driverId_ == o.driverId_;
}

void qvGfxDevObj::DriverConnect(qvGfxDriver* driver) const {
  if (driver_ && driver_ != driver) {
    qvGfxDriver* old = driver_;
    driver_ = nullptr;
    old->ReleaseObject(this, 0);
  }
  driver_ = driver;
}

void qvGfxDevObj::Serialize(qvStreamFile* f, unsigned long) const {
  f->BeginSerialize();
  RecordVersion(f, 0);
  f->WriteNum(id_);
  Name().Serialize(f, 0);
  DriverString().Serialize(f, 0);
  *f << driverId_;
  f->EndSerialize();
}

void qvGfxDevObj::Deserialize(qvStreamFile* f) {
  f->BeginDeserialize();
  CheckVersion(f, 0);
  f->ReadNum(&id_);
  qvString text;
  text.Deserialize(f);
  // An empty text resets the member, so a name from before the read does not linger.
  SetString(&text, name_);
  text.Deserialize(f);
  SetString(&text, driverString_);
  *f >> driverId_;
  f->EndDeserialize();
}
