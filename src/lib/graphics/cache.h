// The keys and values of a driver's object cache. A key names the device object a device
// resource was made from (pointer identity); subclasses add what else tells resources
// apart and extend Compare. Values are the concrete drivers' resources.
#pragma once

#include <cstdint>

#include "lib/graphics/gfx_ids.h"

class qvGfxDevObj;
class qvGfxDriver;

class qvGfxCacheItem {
 public:
  qvGfxCacheItem() = default;
  explicit qvGfxCacheItem(const qvGfxDevObj* obj) : obj_(obj) {}
  virtual ~qvGfxCacheItem() = default;

  virtual int IsDerivedFrom(uint16_t id) const { return id == qvGfxType::kCacheItem; }
  virtual uint16_t Type() const { return qvGfxType::kCacheItem; }

  const qvGfxDevObj* DevObj() const { return obj_; }
  bool operator==(const qvGfxCacheItem& other) const { return Compare(other) != 0; }
  bool operator==(const qvGfxDevObj& obj) const { return obj_ == &obj; }
  void DriverConnect(qvGfxDriver* driver) const;
  void DriverDisconnect() const;

 protected:
  // 1 when both keys hold the same device object.
  virtual int Compare(const qvGfxCacheItem& other) const { return obj_ == other.obj_; }

 private:
  friend class qvGfxDriver;
  qvGfxCacheItem(const qvGfxCacheItem&) = default;
  qvGfxCacheItem& operator=(const qvGfxCacheItem&) = default;

  const qvGfxDevObj* obj_ = nullptr;
};

class qvGfxCacheObj {
 public:
  virtual ~qvGfxCacheObj() = default;
};
