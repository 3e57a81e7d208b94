// Message ids raised by messaging, path expressions, prototypes and text nodes; their texts
// are in messages/som_proto.cat.
#pragma once

#include <cstdint>

namespace KivoMsg {

inline constexpr uint16_t kSomSyntax = 0x7200;          // none
inline constexpr uint16_t kSomAmbiguous = 0x7201;       // none
inline constexpr uint16_t kProtoCopyLimit = 29201;      // the limit, the class name
// The document model's: an element asked to take a node value.
inline constexpr uint16_t kReadOnlyNode = 30215;

}  // namespace KivoMsg
