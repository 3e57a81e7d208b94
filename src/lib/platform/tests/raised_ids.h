// Test support: the message ids a call raises, in the order its exception carries them;
// empty when it raises nothing.
#pragma once

#include <cstdint>
#include <vector>

#include "lib/core/qvexception.h"

std::vector<int> RaisedIds(auto&& f) {
  std::vector<int> ids;
  try {
    f();
  } catch (const qvExFull& e) {
    for (uint32_t i = 0; i < e.Count(); ++i) ids.push_back(e.GetResId(i));
  }
  return ids;
}
