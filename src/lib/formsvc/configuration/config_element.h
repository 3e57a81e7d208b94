// The configuration grammar: its entries (KivoConfigurationElement, one per element class
// with its node kind and node schema) and the grammar singleton KivoConfigurationSchema,
// which answers schemas, attribute values and default texts for configuration documents
// and takes elements registered while loading (where validate="0" lets unknown ones in).
#pragma once

#include <cstdint>

#include "lib/core/name_epoch.h"
#include "lib/core/qvobjimpl.h"
#include "lib/core/qvstring.h"
#include "lib/forms/kivoschema.h"

// Node kinds, which are also the type ids of the classes that the kinds' nodes get.
inline constexpr uint32_t kKivoConfigRoot = 0x8000;
inline constexpr uint32_t kKivoConfigKey = 0x8001;
inline constexpr uint32_t kKivoConfigValue = 0x8002;
inline constexpr uint16_t kKivoConfigElementType = 0x8004;

class KivoConfigurationElementImpl : public qvObjImpl {
 public:
  KivoConfigurationElementImpl(const qvString& className, uint32_t nodeType) : nodeType_(nodeType), className_(className) {}
  uint16_t Type() const override { return kKivoConfigElementType; }
  int IsDerivedFrom(uint16_t t) const override { return t == kKivoConfigElementType || qvObjImpl::IsDerivedFrom(t); }

  uint32_t nodeType_;
  qvString className_;
  const KivoNodeSchema* schema_ = nullptr;
};

class KivoConfigurationElement : public qvObjWrap {
 public:
  KivoConfigurationElement(const qvString& className, uint32_t nodeType);
  // A null wrap stays null; anything but a grammar entry raises 16985.
  explicit KivoConfigurationElement(const qvObjWrap& w);
  KivoConfigurationElement(const KivoConfigurationElement&) = default;
  KivoConfigurationElement& operator=(const KivoConfigurationElement&) = default;
  ~KivoConfigurationElement() override = default;

  qvString getClassName() const { return impl().className_; }
  // The class name without a copy, for look-ups.
  const qvString& classNameText() const { return impl().className_; }
  void setClassName(const qvString& name) {
    impl().className_ = name;
    qvNamesChanged();
  }
  uint32_t getType() const { return impl().nodeType_; }
  void setType(uint32_t type) { impl().nodeType_ = type; }
  const KivoNodeSchema* getNodeSchema() const { return impl().schema_; }
  void setNodeSchema(const KivoNodeSchema* schema) { impl().schema_ = schema; }

 protected:
  explicit KivoConfigurationElement(KivoConfigurationElementImpl* impl) : qvObjWrap(impl) {}

 private:
  KivoConfigurationElementImpl& impl() const {
    return *static_cast<KivoConfigurationElementImpl*>(const_cast<KivoConfigurationElement*>(this)->getObj());
  }
};
