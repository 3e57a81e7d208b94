// The path of a forms node as the probe and the tests print it: the names from below the
// model down to the node, each with its index among its alike siblings ("root[1]/a[2]").
#pragma once

#include <string>

#include "lib/forms/kivonode.h"

inline std::string kivoNodePath(const KivoNode& node) {
  std::string path;
  for (KivoNode n = node; !n.isNull() && !n.IsDerivedFrom(0x7067); n = n.getParent()) {
    const std::string step = std::string(static_cast<const char*>(n.getName())) + "[" + std::to_string(n.getIndex()) + "]";
    path = path.empty() ? step : step + "/" + path;
  }
  return path;
}
