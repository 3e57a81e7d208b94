// The type ids of the text library's archivable classes and the message ids it raises.
#pragma once
#include <cstdint>

namespace qvTextType {
constexpr uint16_t kAttr = 0x4936;
constexpr uint16_t kTab = 0x4940;
constexpr uint16_t kTabList = 0x494A;
constexpr uint16_t kAttrPool = 0x4954;
constexpr uint16_t kBaselineShift = 0x4955;
constexpr uint16_t kPrefOpt = 0x4032;
}  // namespace qvTextType

namespace qvTextMsg {
// The default typeface name of a complete attribute.
constexpr uint16_t kDefaultTypeface = 18433;
// Markup groups nested deeper than a reader follows.
constexpr uint16_t kNestingTooDeep = 18440;
// Rich text that is not well-formed XML: expat's text, the line, the column.
constexpr uint16_t kNotWellFormed = 18441;
}  // namespace qvTextMsg
