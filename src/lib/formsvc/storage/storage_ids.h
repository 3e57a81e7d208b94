// Message numbers raised by the storage service.
#pragma once

#include <cstdint>

namespace kivosvc {

inline constexpr uint16_t kBase64Damaged = 16777;     // the utility library's base64 error
inline constexpr uint16_t kGzipFailed = 29260;        // %s: zlib's reason
inline constexpr uint16_t kInflatedTooLarge = 29261;  // %lu: the limit in bytes
inline constexpr uint16_t kUnknownEncoding = 29262;   // %s: the declared name
inline constexpr uint16_t kTempFileFailed = 29263;    // %s: the system's reason

inline constexpr uint16_t kNotSupported = 29202;         // none (the forms catalogue's)
inline constexpr uint16_t kNoSuchOption = 29204;         // the name (the forms catalogue's)
inline constexpr uint16_t kOptionText = 29206;           // %s: the pair's name, or the rest of the text
inline constexpr uint16_t kPathRefused = 29264;          // %s: the file name
inline constexpr uint16_t kDocumentStylesheet = 29265;   // %s: the stylesheet the document named
inline constexpr uint16_t kTransformTooLarge = 29266;    // %lu: the limit in bytes
inline constexpr uint16_t kNoFileName = 29267;           // none
inline constexpr uint16_t kTooManySections = 29268;      // %lu: the limit
inline constexpr uint16_t kTransformResult = 30221;      // none; the parse error inside
inline constexpr uint16_t kFileNotWritten = 16648;       // none; the file and the reason follow

}  // namespace kivosvc
