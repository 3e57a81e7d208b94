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
constexpr uint16_t kStream = 0x4864;
constexpr uint16_t kField = 0x4878;
constexpr uint16_t kPosnBase = 0x499A;
constexpr uint16_t kPosn = 0x499B;
constexpr uint16_t kRange = 0x49A4;
// The stream's items.
constexpr uint16_t kItemText = 0x4A63;
constexpr uint16_t kItemAttr = 0x4A64;
constexpr uint16_t kItemField = 0x4A65;
constexpr uint16_t kItemEmbed = 0x4A66;
constexpr uint16_t kItemEnd = 0x4A67;
constexpr uint16_t kItemIndent = 0x4A68;
constexpr uint16_t kItemPara = 0x4A69;
}  // namespace qvTextType

namespace qvTextMsg {
// The default typeface name of a complete attribute.
constexpr uint16_t kDefaultTypeface = 18433;
// A stream record names a type that is not an item, field or embedded object it can hold.
constexpr uint16_t kUnknownItem = 18434;
constexpr uint16_t kNoSpaceLeft = 18435;
constexpr uint16_t kMaxBelowSize = 18436;
constexpr uint16_t kNewLineBanned = 18437;
constexpr uint16_t kHoldsNewLine = 18438;
constexpr uint16_t kDoesNotFit = 18439;
// Markup groups nested deeper than a reader follows.
constexpr uint16_t kNestingTooDeep = 18440;
// Rich text that is not well-formed XML: expat's text, the line, the column.
constexpr uint16_t kNotWellFormed = 18441;
// An attribute item names a pool index that its stream's pool does not hold.
constexpr uint16_t kPoolIndex = 18460;
// Fields inside fields deeper than a stream reads or copies.
constexpr uint16_t kFieldsTooDeep = 18461;
// An undo journal names a place past the end of its stream.
constexpr uint16_t kJournalIndex = 18462;
// A text whose lines can hold none of its characters: every line would end where it began.
constexpr uint16_t kLineHoldsNothing = 18463;
// What an RTF reader left out (headers, footers, footnotes): their names.
constexpr uint16_t kLeftOut = 18464;
// A code page an RTF document names that iconv does not know: its number.
constexpr uint16_t kUnknownCodePage = 18465;
}  // namespace qvTextMsg
