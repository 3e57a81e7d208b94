// Message ids raised or entered by the configuration library. Its own text (29226) is in
// messages/configuration.cat; the ids it shares with the forms nodes and the data library
// have their texts in those catalogues.
#pragma once

#include <cstdint>

namespace KivoConfigMsg {

inline constexpr uint16_t kNullHandle = 16986;          // none
inline constexpr uint16_t kWrongObjectKind = 16985;     // none
inline constexpr uint16_t kWrongArgumentCount = 29193;  // function name
inline constexpr uint16_t kUnknownElement = 29203;      // element name
inline constexpr uint16_t kBadAttribute = 29226;        // attribute name

}  // namespace KivoConfigMsg
