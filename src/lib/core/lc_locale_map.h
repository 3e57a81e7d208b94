// The locale map behind LcLocale: 141 entries of name and locale identifier, sorted by
// name (case-insensitive) after the fallback entry 0, and the C library's locale chosen
// for each identifier.
#pragma once

#include <cstdint>

namespace lc_map {

struct Entry {
  const char* name;
  uint32_t id;
};

constexpr uint32_t kEntries = 141;
constexpr uint32_t kLast = kEntries - 1;

const Entry& At(uint32_t index);
// "fr_FR.UTF-8" for 0x40c; "C" for identifiers without a C-library locale.
const char* LibraryName(uint32_t id);

}  // namespace lc_map
