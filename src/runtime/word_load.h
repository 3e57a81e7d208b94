// Bytes of a text read as one number, for the code that looks at eight (or four) bytes
// at once (case folding, hashing, printable-text tests): memcpy, which the compiler makes a
// single load of any alignment. The byte order does not matter to them: each byte keeps
// its own lane, and a hash only needs equal texts to give equal words.
#pragma once

#include <cstdint>
#include <cstring>

inline uint64_t LoadWord8(const char* p) {
  uint64_t w;
  std::memcpy(&w, p, 8);
  return w;
}

inline uint64_t LoadWord4(const char* p) {
  uint32_t w;
  std::memcpy(&w, p, 4);
  return w;
}
