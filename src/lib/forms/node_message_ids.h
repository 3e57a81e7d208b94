// Message ids of the forms nodes, node lists, schemas, models and factories; their texts
// are in messages/nodes.cat (the utility library's 16984 to 16986 in its own catalogue).
#pragma once

#include <cstdint>

namespace KivoMsg {

inline constexpr uint16_t kNotFound = 16479;               // none
inline constexpr uint16_t kIndexOutOfRange = 16984;        // none
inline constexpr uint16_t kNotAChild = 16987;              // none
inline constexpr uint16_t kInsertIntoItself = 29195;       // node name
inline constexpr uint16_t kListInsertOtherParent = 29196;  // none
inline constexpr uint16_t kListRemoveOtherParent = 29197;  // none
inline constexpr uint16_t kWrongArgumentCount = 29193;     // function name
inline constexpr uint16_t kNotSupported = 29202;           // none
inline constexpr uint16_t kOptionWithoutPrefix = 29207;    // option name
inline constexpr uint16_t kBadAttribute = 29217;           // value, attribute name, class name, node name
inline constexpr uint16_t kOwnedListCannotCollect = 29218; // none
inline constexpr uint16_t kAppendNotValid = 29219;         // class name, child class name
inline constexpr uint16_t kInsertNotValid = 29220;         // class name, child class name
inline constexpr uint16_t kIdSetOnce = 29221;              // name
inline constexpr uint16_t kNoDefault = 29222;              // " (name)" or " (name=text)"
inline constexpr uint16_t kNoSchema = 29223;               // " (class name)"
inline constexpr uint16_t kOneOfThroughGet = 29224;        // name
inline constexpr uint16_t kOneOfThroughSet = 29225;        // class name

}  // namespace KivoMsg
