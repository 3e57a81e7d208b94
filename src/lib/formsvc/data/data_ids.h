// Message ids raised by the data library; their texts are in messages/data.cat (the forms
// library's ids it shares in the forms catalogue).
#pragma once

#include <cstdint>

namespace KivoDataMsg {

inline constexpr uint16_t kPathSyntax = 0x7200;         // none
inline constexpr uint16_t kNoStartNode = 29186;         // none
inline constexpr uint16_t kWrongArgumentCount = 29193;  // function name
inline constexpr uint16_t kTooDeep = 29198;             // the depth limit
inline constexpr uint16_t kTextAtStartNode = 29199;     // none
inline constexpr uint16_t kNotAnElement = 29200;        // none: content type or match off an element
inline constexpr uint16_t kNotSupported = 29202;        // none
inline constexpr uint16_t kNoSuchClass = 29203;         // class name
inline constexpr uint16_t kNoSuchOption = 29204;        // option name
inline constexpr uint16_t kBadOptionPrefix = 29205;     // option name
inline constexpr uint16_t kOptionValue = 29210;         // option name, value
inline constexpr uint16_t kNoSuchRecord = 29211;        // none
inline constexpr uint16_t kRecordGone = 29212;          // none
inline constexpr uint16_t kNoRecordElement = 29213;     // none
inline constexpr uint16_t kNotARecord = 29214;          // none
inline constexpr uint16_t kNoPosition = 29215;          // none
inline constexpr uint16_t kBadWord = 29216;             // the text, the property name
inline constexpr uint16_t kTransformFailed = 30221;     // none; the transformation's messages inside
inline constexpr uint16_t kWrongObjectKind = 16985;     // none

}  // namespace KivoDataMsg
