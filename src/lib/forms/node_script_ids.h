// Message ids of the node script interface; texts in messages/app_script.cat (29193 and
// 29222 with the nodes' texts).
#pragma once

#include <cstdint>

namespace KivoMsg {

inline constexpr uint16_t kAssignNoNode = 29195;   // expression
inline constexpr uint16_t kAssignExists = 29227;   // expression
inline constexpr uint16_t kPropertyKind = 29222;   // " function(name)"

}  // namespace KivoMsg
