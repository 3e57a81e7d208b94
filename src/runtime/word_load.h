// Bytes of a text read as one number, for the code that looks at eight (or four) bytes
// at once (case folding, hashing, printable-text tests): memcpy, which the compiler makes a
// single load of any alignment. The byte order does not matter to them: each byte keeps
// its own lane, and a hash only needs equal texts to give equal words.
//
// With them, the lane arithmetic such code shares: a 1 and a high bit in every byte, and
// the bytes of a word below a bound.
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

inline constexpr uint64_t kEveryByteOne = 0x0101010101010101ull;
inline constexpr uint64_t kEveryByteHigh = 0x8080808080808080ull;

// The high bit of each byte of w below n (n at most 128). The lowest byte marked is always
// one of them and none is missed; a byte above a marked one may be marked by the
// subtraction's borrow, so the mask answers "any?" exactly and finds the first exactly.
inline constexpr uint64_t BytesBelow(uint64_t w, unsigned n) {
  return (w - kEveryByteOne * n) & ~w & kEveryByteHigh;
}
