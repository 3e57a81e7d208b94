// Message ids the agent base and its log handlers raise or send; their texts are in
// messages/agent.cat.
#pragma once

#include <cstdint>

namespace KivoAgentMsg {

inline constexpr uint16_t kNoConfiguration = 29230;    // none
inline constexpr uint16_t kNoConfigFile = 29231;       // the path or file text
inline constexpr uint16_t kLogEntityName = 29240;      // the entity name of the two-file XML log
inline constexpr uint16_t kLogWithoutTo = 29241;       // none
inline constexpr uint16_t kLogWithoutUri = 29242;      // none
inline constexpr uint16_t kPathRefused = 29243;        // the path a host's check refused
inline constexpr uint16_t kNoLogSection = 29244;       // none
inline constexpr uint16_t kBadArgument = 29245;        // the setting name or the argument
inline constexpr uint16_t kBadValue = 29210;           // the keyword, the value
// The utility library's: an index past the end, an object of another kind.
inline constexpr uint16_t kBadIndex = 16984;
inline constexpr uint16_t kWrongObjectKind = 16985;
// The file layer's: a file that cannot be opened.
inline constexpr uint16_t kCannotOpen = 16585;

}  // namespace KivoAgentMsg
