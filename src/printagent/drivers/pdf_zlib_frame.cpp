// Adler-32: s1 is 1 plus the sum of the bytes, s2 the sum of the s1 after each byte, both
// modulo 65521; the checksum is s2 << 16 | s1.
//
// The sums may run unreduced for kRun bytes: the largest that keeps s2 within 32 bits
// from s1 and s2 below the modulus and every byte 255 (255 n (n + 1) / 2 + (n + 1) 65520
// < 2^32). The vector path reads 32 bytes a step: over a step s1 grows by their sum, and
// s2 by 32 times s1 before the step plus each byte weighted by 32 down to 1 after its
// place. The weighted sums are taken eight 16-bit lanes at a time with SSE2, which every
// x86-64 machine has, or where the machine has AVX2 a whole step at once.
#include "printagent/drivers/pdf_zlib_frame.h"

#if defined(__x86_64__)
#include <immintrin.h>
#if __has_include(<sys/platform/x86.h>)
// The header's inline functions return C's _Bool, which clang does not take in C++.
#if defined(__clang__)
#define _Bool bool
#include <sys/platform/x86.h>
#undef _Bool
#else
#include <sys/platform/x86.h>
#endif
#endif
#endif

namespace pdf {

namespace {

constexpr uint32_t kModulus = 65521;
constexpr std::size_t kRun = 5552;

uint32_t Combine(uint32_t s1, uint32_t s2) { return s2 << 16 | s1; }

// Plain sums over n <= kRun bytes, sixteen a turn so the loop costs little per byte.
void ScalarRun(uint32_t& s1, uint32_t& s2, const uint8_t* p, std::size_t n) {
  for (; n >= 16; n -= 16, p += 16) {
    for (int i = 0; i < 16; ++i) {
      s1 += p[i];
      s2 += s1;
    }
  }
  for (; n > 0; --n) {
    s1 += *p++;
    s2 += s1;
  }
}

#if defined(__x86_64__)
// steps 32-byte steps, steps * 32 <= kRun, from s1 and s2 below the modulus.
void VectorRun(uint32_t& s1, uint32_t& s2, const uint8_t* p, std::size_t steps) {
  const __m128i zero = _mm_setzero_si128();
  // The weights of a step's bytes 0..31: 32 down to 1, eight 16-bit lanes at a time.
  const __m128i w0 = _mm_setr_epi16(32, 31, 30, 29, 28, 27, 26, 25);
  const __m128i w1 = _mm_setr_epi16(24, 23, 22, 21, 20, 19, 18, 17);
  const __m128i w2 = _mm_setr_epi16(16, 15, 14, 13, 12, 11, 10, 9);
  const __m128i w3 = _mm_setr_epi16(8, 7, 6, 5, 4, 3, 2, 1);
  __m128i sum = zero;       // the bytes' sum, in lanes
  __m128i before = zero;    // the sum of `sum` before each step, in lanes
  __m128i weighted = zero;  // the weighted sums, in lanes
  for (std::size_t k = 0; k < steps; ++k, p += 32) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16));
    before = _mm_add_epi32(before, sum);
    sum = _mm_add_epi32(sum, _mm_add_epi32(_mm_sad_epu8(a, zero), _mm_sad_epu8(b, zero)));
    const __m128i wa = _mm_add_epi32(_mm_madd_epi16(_mm_unpacklo_epi8(a, zero), w0),
                                     _mm_madd_epi16(_mm_unpackhi_epi8(a, zero), w1));
    const __m128i wb = _mm_add_epi32(_mm_madd_epi16(_mm_unpacklo_epi8(b, zero), w2),
                                     _mm_madd_epi16(_mm_unpackhi_epi8(b, zero), w3));
    weighted = _mm_add_epi32(weighted, _mm_add_epi32(wa, wb));
  }
  const auto lanes = [](__m128i v) {
    v = _mm_add_epi32(v, _mm_shuffle_epi32(v, 0x4E));
    v = _mm_add_epi32(v, _mm_shuffle_epi32(v, 0xB1));
    return static_cast<uint32_t>(_mm_cvtsi128_si32(v));
  };
  // Within kRun bytes every total, and s2's growth, stays within 32 bits.
  s2 += static_cast<uint32_t>(steps) * 32 * s1 + 32 * lanes(before) + lanes(weighted);
  s1 += lanes(sum);
}

__attribute__((target("avx2"))) uint32_t Lanes256(__m256i v) {
  __m128i h = _mm_add_epi32(_mm256_castsi256_si128(v), _mm256_extracti128_si256(v, 1));
  h = _mm_add_epi32(h, _mm_shuffle_epi32(h, 0x4E));
  h = _mm_add_epi32(h, _mm_shuffle_epi32(h, 0xB1));
  return static_cast<uint32_t>(_mm_cvtsi128_si32(h));
}

// As VectorRun, a step in one register: the bytes times their weights summed in pairs to
// 16 bits (at most 2 * 255 * 32, well within), then the pairs to 32 bits.
__attribute__((target("avx2"))) void VectorRunAvx2(uint32_t& s1, uint32_t& s2, const uint8_t* p, std::size_t steps) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i weights = _mm256_setr_epi8(32, 31, 30, 29, 28, 27, 26, 25, 24, 23, 22, 21, 20, 19, 18, 17, 16, 15, 14,
                                           13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1);
  const __m256i ones = _mm256_set1_epi16(1);
  __m256i sum = zero, before = zero, weighted = zero;
  for (std::size_t k = 0; k < steps; ++k, p += 32) {
    const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    before = _mm256_add_epi32(before, sum);
    sum = _mm256_add_epi32(sum, _mm256_sad_epu8(v, zero));
    weighted = _mm256_add_epi32(weighted, _mm256_madd_epi16(_mm256_maddubs_epi16(v, weights), ones));
  }
  s2 += static_cast<uint32_t>(steps) * 32 * s1 + 32 * Lanes256(before) + Lanes256(weighted);
  s1 += Lanes256(sum);
}
#endif

using Run = void (*)(uint32_t& s1, uint32_t& s2, const uint8_t* p, std::size_t steps);

uint32_t Checksum(uint32_t adler, const uint8_t* p, std::size_t n, [[maybe_unused]] Run vector) {
  uint32_t s1 = adler & 0xFFFF, s2 = adler >> 16;
  while (n > 0) {
    std::size_t run = n < kRun ? n : kRun;
    n -= run;
#if defined(__x86_64__)
    const std::size_t steps = run / 32;
    if (steps > 0) {
      vector(s1, s2, p, steps);
      p += steps * 32;
      run -= steps * 32;
    }
#endif
    ScalarRun(s1, s2, p, run);
    p += run;
    s1 %= kModulus;
    s2 %= kModulus;
  }
  return Combine(s1, s2);
}

#if defined(__x86_64__)
constexpr Run kBaselineRun = VectorRun;

// The C library has read the processor's features before main (its own string functions
// are chosen by them) and answers from what it keeps. The compiler's
// __builtin_cpu_supports would link its runtime's detection instead, a constructor that
// asks the processor again in every process at start, each question a trap to the
// hypervisor on a virtual machine: a cost every one-invoice job paid, for a choice that
// matters only to large outputs.
bool MachineHasAvx2() {
#if defined(CPU_FEATURE_ACTIVE)
  return CPU_FEATURE_ACTIVE(AVX2);
#else
  return __builtin_cpu_supports("avx2");
#endif
}
#else
constexpr Run kBaselineRun = nullptr;
#endif

}  // namespace

uint32_t Adler32Baseline(uint32_t adler, const uint8_t* p, std::size_t n) {
  return Checksum(adler, p, n, kBaselineRun);
}

uint32_t Adler32(uint32_t adler, const uint8_t* p, std::size_t n) {
#if defined(__x86_64__)
  static const Run best = MachineHasAvx2() ? VectorRunAvx2 : VectorRun;
  return Checksum(adler, p, n, best);
#else
  return Checksum(adler, p, n, kBaselineRun);
#endif
}

}  // namespace pdf
