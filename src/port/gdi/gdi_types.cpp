/*
 * Two lookups without state: the code page for a character set, and the padded length of a bitmap
 * row.
 */
#include "port/gdi/gdi_types.h"

namespace port::gdi {

int CodePageOfCharset(uint8_t charset) {
  switch (charset) {
    case kAnsiCharset: case kDefaultCharset: case kSymbolCharset: return 1252;
    case kMacCharset: return 10000;
    case kShiftJisCharset: return 932;
    case kHangulCharset: return 949;
    case kJohabCharset: return 1361;
    case kGb2312Charset: return 936;
    case kBig5Charset: return 950;
    case kGreekCharset: return 1253;
    case kTurkishCharset: return 1254;
    case kVietnameseCharset: return 1258;
    case kHebrewCharset: return 1255;
    case kArabicCharset: return 1256;
    case kBalticCharset: return 1257;
    case kRussianCharset: return 1251;
    case kThaiCharset: return 874;
    case kEastEuropeCharset: return 1250;
    case kOemCharset: return 437;
    default: return 0;
  }
}

// The bit count is taken in 64 bits because a wide row can pass 32 bits before the division. Five
// pixels of 24 bits make 120 bits, rounded up to four words, 16 bytes; a negative width gives 0.
uint32_t DibRowBytes(int32_t width, uint16_t bitCount) {
  // ((width x bits + 31) / 32) x 4: whole 32-bit words per row.
  const uint64_t bits = static_cast<uint64_t>(width < 0 ? 0 : width) * bitCount;
  return static_cast<uint32_t>((bits + 31) / 32 * 4);
}

}  // namespace port::gdi
