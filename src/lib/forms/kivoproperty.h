// KivoProperty: the object behind a property of a node, either a child node (an element
// property) or an attribute value.
#pragma once

#include <cstdint>

#include "lib/core/qvobjimpl.h"

class KivoProperty : public qvObjWrap {
 public:
  // The implementation type of forms nodes.
  static constexpr uint16_t kNodeTypeId = 0x7084;

  explicit KivoProperty(const qvObjWrap& object) : qvObjWrap(object) {}
  KivoProperty(const KivoProperty&) = default;
  KivoProperty& operator=(const KivoProperty&) = default;
  ~KivoProperty() override = default;

  // Both raise 16986 on an empty property.
  int isElement() const { return IsDerivedFrom(kNodeTypeId); }
  int isAttribute() const;
};
