// Byte access shared by the database's page, row and list code: the files hold 32-bit
// words in little-endian order whatever the machine, and fields inside a page image may
// sit at any alignment, so they are read by copying.
#pragma once

#include <cstdint>
#include <cstring>

namespace dbbytes {

inline void Put32(unsigned char* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
}
inline std::int32_t Get32(const unsigned char* p) {
  std::uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v |= static_cast<std::uint32_t>(p[i]) << (8 * i);
  return static_cast<std::int32_t>(v);
}
// A value of type T from an unaligned place, in the machine's own byte order.
template <typename T>
T Load(const void* p) {
  T v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

}  // namespace dbbytes
