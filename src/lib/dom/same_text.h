// Case-sensitive text equality (qvString's own == ignores case).
#pragma once

#include <cstring>

#include "lib/core/qvstring.h"

inline int SameText(const qvString& a, const qvString& b) {
  const uint32_t n = a.Length();
  if (n != b.Length()) return 0;
  if (n == 0) return 1;
  return std::memcmp(static_cast<const char16_t*>(a), static_cast<const char16_t*>(b), n * sizeof(char16_t)) == 0;
}

// Whether text is an XML name (qualified names included: the colon is a name character).
int IsXmlName(const qvString& text);
