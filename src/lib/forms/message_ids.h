// Message ids the forms object model raises; their texts are in messages/forms.cat.
#pragma once

#include <cstdint>

namespace KivoMsg {

inline constexpr uint16_t kNoSuchProperty = 29187;            // class name, property name
inline constexpr uint16_t kNoEmptyProperty = 29188;           // class name
inline constexpr uint16_t kPropertyNotWritable = 29189;       // class name, property name
inline constexpr uint16_t kEmptyPropertyNotWritable = 29190;  // class name
inline constexpr uint16_t kNoSuchFunction = 29191;            // class name, function name
inline constexpr uint16_t kNoEmptyFunction = 29192;           // class name
inline constexpr uint16_t kNotANumberOrKind = 29194;          // none
inline constexpr uint16_t kNoSuchOption = 29204;              // the whole option name
inline constexpr uint16_t kBadOptionPrefix = 29205;           // the whole option name
inline constexpr uint16_t kOptionKind = 29208;                // option name
inline constexpr uint16_t kOptionLocked = 29209;              // option name
inline constexpr uint16_t kOptionValue = 29210;               // option name, value text
inline constexpr uint16_t kBadWord = 29216;                   // the text, the attribute name
// The utility library's: an object of another kind, an empty handle.
inline constexpr uint16_t kWrongObjectKind = 16985;
inline constexpr uint16_t kNullHandle = 16986;

}  // namespace KivoMsg
