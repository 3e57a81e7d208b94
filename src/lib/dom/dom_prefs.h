// The preferences of the document model (read through qvEnvironment; without a map they
// answer their defaults).
#pragma once

#include <cstdint>

// Boolean, default off: a DOCTYPE may name external entities, local files inside the
// document's own directory only.
inline constexpr uint16_t kPrefDomExternalEntities = 30430;
// Text, default empty: a directory whose stylesheets an xml-stylesheet instruction may also
// name, and whose files a stylesheet may also read.
inline constexpr uint16_t kPrefDomStylesheetDirectory = 30431;
// Number, default kDomDefaultMaxTextBytes: the longest text (character data between two
// tags, or one CDATA section) a document may hold, in bytes of its UTF-8; a longer one stops
// the load with message 30413. 0 or less: no limit.
inline constexpr uint16_t kPrefDomMaxTextBytes = 30432;
inline constexpr int32_t kDomDefaultMaxTextBytes = 64 << 20;
