// The zlib stream format around a raw deflate stream: a two-byte header before it and the
// Adler-32 checksum of the uncompressed bytes, most significant byte first, after it.
//
// The PDF writer's content streams are zlib streams. zlib's own framing computes the
// checksum with a byte-at-a-time loop as the input enters the compressor's window; the
// writer instead runs deflate without framing (the deflate bytes are the same) and frames
// the stream itself, with a checksum that takes thirty-two bytes a step.
#pragma once

#include <cstddef>
#include <cstdint>

namespace pdf {

// Adler-32 of the bytes [p, p + n) continued from adler (1 for a new stream), the fastest
// way the machine allows.
uint32_t Adler32(uint32_t adler, const uint8_t* p, std::size_t n);
// The same the way every machine of the kind can: what Adler32 does where the faster way
// is missing.
uint32_t Adler32Baseline(uint32_t adler, const uint8_t* p, std::size_t n);

// The header zlib writes for a stream made by deflateInit at level (Z_DEFAULT_COMPRESSION
// or 0..9) without a preset dictionary: deflate with a 32 KB window, the level's grade in
// the two FLEVEL bits, and the check bits that make the pair a multiple of 31.
constexpr uint16_t ZlibHeader(int level) {
  const int graded = level < 0 ? 6 : level;  // Z_DEFAULT_COMPRESSION compresses as 6
  const unsigned flevel = graded < 2 ? 0 : graded < 6 ? 1 : graded == 6 ? 2 : 3;
  const unsigned header = (0x78u << 8) | (flevel << 6);
  return static_cast<uint16_t>(header + 31 - header % 31);
}

}  // namespace pdf
