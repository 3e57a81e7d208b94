// qvEncrypt4: the packed files' scrambler. The key byte of a byte at position p (counted
// in the layer below) under method m:
//
//   x = p * 2654435761 + m * 40503      (32-bit arithmetic)
//   x = x ^ (x >> 15)
//   key = x & 0xFF, and 0 for method 0
//
// and the byte is XORed with it, in both directions. Other builds read a scrambled file
// only if they use the same sequence.
#include "lib/platform/packed_file.h"

#include <algorithm>

namespace {

constexpr uint32_t kScrambleChunk = 500;

}  // namespace

unsigned char qvEncrypt4::Key(unsigned char method, uint32_t position) {
  if (method == 0) return 0;
  uint32_t x = position * 2654435761u + method * 40503u;
  x ^= x >> 15;
  return static_cast<unsigned char>(x);
}

void qvEncrypt4::Convert(unsigned char* dst, const unsigned char* src, uint32_t length, uint32_t position) const {
  for (uint32_t i = 0; i < length; ++i) dst[i] = static_cast<unsigned char>(src[i] ^ Key(method_, position + i));
}

void qvEncrypt4::Write(const void* from, uint32_t n) {
  const auto* src = static_cast<const unsigned char*>(from);
  uint32_t at = static_cast<uint32_t>(Leader()->GetPosition().GetOffset());
  unsigned char buf[kScrambleChunk];
  for (uint32_t done = 0; done < n;) {
    const uint32_t k = std::min(kScrambleChunk, n - done);
    Convert(buf, src + done, k, at);
    Leader()->Write(buf, k);
    done += k;
    at += k;
  }
}

uint32_t qvEncrypt4::Read(void* to, uint32_t n) {
  auto* dst = static_cast<unsigned char*>(to);
  uint32_t at = static_cast<uint32_t>(Leader()->GetPosition().GetOffset());
  unsigned char buf[kScrambleChunk];
  uint32_t done = 0;
  while (done < n) {
    const uint32_t want = std::min(kScrambleChunk, n - done);
    const uint32_t got = Leader()->Read(buf, want);
    Convert(dst + done, buf, got, at);
    done += got;
    at += got;
    if (got < want) break;
  }
  return done;
}
