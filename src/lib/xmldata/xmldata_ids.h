// Message ids the XML data import raises; the texts of the import's own are in
// messages/xmldata.cat, the others belong to the libraries named beside them.
#pragma once

#include <cstdint>

namespace qvXMLDataMsg {

inline constexpr uint16_t kBanner = 29234;         // the banner text (agent base's catalogue)
inline constexpr uint16_t kCompleted = 29236;      // none (agent base's catalogue)
inline constexpr uint16_t kFailed = 29237;         // none (agent base's catalogue)
inline constexpr uint16_t kBadSetting = 29210;     // the keyword, the value (forms catalogue)
inline constexpr uint16_t kNoDataModel = 29228;    // none
inline constexpr uint16_t kUnknownCodePage = 29229;  // the code page name
inline constexpr uint16_t kReadOnlyOutput = 16647;   // (platform catalogue)
inline constexpr uint16_t kBadMessageIndex = 16984;  // (core catalogue)
// The import's own refusals of data it cannot translate faithfully.
inline constexpr uint16_t kRichTextValue = 29246;    // the value's name
inline constexpr uint16_t kNoFreePrefix = 29247;     // the value's name
inline constexpr uint16_t kNotInCodePage = 29248;    // what the text belongs to, the code page
inline constexpr uint16_t kReaderByte = 29249;       // what the text belongs to
inline constexpr uint16_t kTooDeep = 29250;          // the nesting limit
inline constexpr uint16_t kJobCardReader = 29251;    // the job card text
inline constexpr uint16_t kHostReader = 29252;       // the host's reader character
// A warning: a rich-text value's elements read for their text only.
inline constexpr uint16_t kUnreadElements = 29259;   // the value's name, the elements
// No record setting: the one the document's repeated groups gave (information), or the
// two names that left it unclear.
inline constexpr uint16_t kRecordTaken = 29256;      // the document element, the name
inline constexpr uint16_t kRecordUnclear = 29257;    // the document element, two names

}  // namespace qvXMLDataMsg
