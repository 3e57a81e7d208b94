// What an operation raised: the first message id and its text with the arguments filled in
// (id 0 when nothing was raised).
#pragma once

#include <cstdint>
#include <string>

#include "lib/core/qvexception.h"

struct KivoRaised {
  uint16_t id = 0;
  std::string text;
};

template <class Operation>
KivoRaised kivoRaised(Operation operation) {
  try {
    operation();
  } catch (const qvExFull& e) {
    qvExFull copy(e);
    copy.Resolve();
    return {copy.FirstResId(), copy.Count() ? std::string(static_cast<const char*>(copy[0].Text())) : std::string()};
  }
  return {};
}

inline std::string kivoText(const qvString& s) { return std::string(static_cast<const char*>(s)); }
