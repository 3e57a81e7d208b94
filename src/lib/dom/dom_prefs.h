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
