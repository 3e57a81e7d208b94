// Ordering of names without regard to case, as the C library's strcasecmp orders ASCII
// texts: bytes compared after lower-casing, a shorter text before a longer one that it
// begins.
#pragma once

#include <string_view>

#include "runtime/strutil.h"

inline constexpr int CompareNoCase(std::string_view a, std::string_view b) {
  const std::size_t n = a.size() < b.size() ? a.size() : b.size();
  for (std::size_t i = 0; i < n; ++i) {
    const int ca = StrLowerAscii(static_cast<unsigned char>(a[i]));
    const int cb = StrLowerAscii(static_cast<unsigned char>(b[i]));
    if (ca != cb) return ca < cb ? -1 : 1;
  }
  return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}
