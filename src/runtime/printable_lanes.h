// Sixteen bytes at once: which of them are not printable ASCII (32 to 126). SSE2 is part
// of every x86-64 processor; elsewhere the callers take their eight-byte way.
#pragma once

#if defined(__SSE2__)
#include <emmintrin.h>

// 0xFF in each lane whose byte is under 32 or over 126, else 0. Adding 96 takes 32..126
// to the signed bytes -128..-34, the lowest 95 of them, and every other byte above -34.
inline __m128i UnprintableLanes(__m128i v) {
  const __m128i shifted = _mm_add_epi8(v, _mm_set1_epi8(96));
  return _mm_cmpgt_epi8(shifted, _mm_set1_epi8(-34));
}

inline __m128i LoadLanes16(const char* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }

// Eight bytes at p and eight at q (which may overlap them) in one register.
inline __m128i LoadLanes8x2(const char* p, const char* q) {
  return _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)),
                            _mm_loadl_epi64(reinterpret_cast<const __m128i*>(q)));
}
#endif
