// Message numbers raised by the storage service.
#pragma once

#include <cstdint>

namespace kivosvc {

inline constexpr uint16_t kBase64Damaged = 16777;     // the utility library's base64 error
inline constexpr uint16_t kGzipFailed = 29260;        // %s: zlib's reason
inline constexpr uint16_t kInflatedTooLarge = 29261;  // %lu: the limit in bytes
inline constexpr uint16_t kUnknownEncoding = 29262;   // %s: the declared name
inline constexpr uint16_t kTempFileFailed = 29263;    // %s: the system's reason

}  // namespace kivosvc
