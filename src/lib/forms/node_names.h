// Name equality as the forms nodes compare names: case-sensitive, a null name equal only
// to a null name.
#pragma once

#include <cstring>

#include "lib/core/qvstring.h"

inline int KivoSameName(const qvString& a, const qvString& b) {
  if (a.IsNull() || b.IsNull()) return a.IsNull() && b.IsNull();
  if (a.Length() != b.Length()) return 0;
  if (a.IsEmpty()) return 1;
  return std::memcmp(static_cast<const char16_t*>(a), static_cast<const char16_t*>(b), a.Length() * sizeof(char16_t)) == 0;
}
