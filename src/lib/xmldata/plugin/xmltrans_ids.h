// Message ids of the import's own run: its plug-in functions, the translation's temporary
// file, the line delivery and the message read-back. The texts are in messages/xmltrans.cat.
#pragma once

#include <cstdint>

namespace qvXMLTransMsg {
inline constexpr uint16_t kBanner = 29234;          // %0: the banner text (information)
inline constexpr uint16_t kCompleted = 29236;       // the run completed (information)
inline constexpr uint16_t kFailed = 29237;          // the run failed (information)
inline constexpr uint16_t kNoDataModel = 29228;     // the data file gave no data model
inline constexpr uint16_t kReadOnlyOutput = 16647;  // the output file is read-only
inline constexpr uint16_t kWriteFailed = 16648;     // the output file could not be written
inline constexpr uint16_t kBadMessageIndex = 16984; // a message index out of range
inline constexpr uint16_t kBufferTooSmall = 29239;  // %d buffer size, %d bytes needed
inline constexpr uint16_t kUnexpected = 29238;      // %s: an error of no message of its own
// The run to memory's temporary file (translation_spool.h); %s the directory, %s the
// system's reason.
inline constexpr uint16_t kSpoolNotMade = 29253;     // the file could not be made
inline constexpr uint16_t kSpoolWriteFailed = 29254; // a write failed (the run fails)
inline constexpr uint16_t kSpoolReadFailed = 29255;  // reading it back failed
}  // namespace qvXMLTransMsg
