// UTF-8 after the FSS-UTF table:
//   bytes  lead mask  lead value  value mask  smallest value
//   1      0x80       0x00        0x7F        0
//   2      0xE0       0xC0        0x7FF       0x80
//   3      0xF0       0xE0        0xFFFF      0x800
//   4      0xF8       0xF0        0x1FFFFF    0x10000
//   5      0xFC       0xF8        0x3FFFFFF   0x200000
//   6      0xFE       0xFC        0x7FFFFFFF  0x4000000
// Every byte after the first is a continuation byte (0x80 to 0xBF) holding 6 bits. The
// values U+D800 to U+DFFF are the halves of UTF-16 pairs, never characters of their own.
#include "lib/core/encodings.h"

#include <bit>
#include <cstring>

namespace {

struct Utf8Row {
  unsigned leadMask, leadValue;
  uint32_t smallest;
};
constexpr Utf8Row kUtf8Rows[] = {{0x80, 0x00, 0},        {0xE0, 0xC0, 0x80},       {0xF0, 0xE0, 0x800},
                                 {0xF8, 0xF0, 0x10000}, {0xFC, 0xF8, 0x200000}, {0xFE, 0xFC, 0x4000000}};

// One sequence at p: its length and value, or 0 when broken, overlong or cut short.
int DecodeSequence(const unsigned char* p, uint32_t bytes, uint32_t& value) {
  if (bytes == 0) return 0;
  for (int len = 1; len <= 6; ++len) {
    const Utf8Row& row = kUtf8Rows[len - 1];
    if ((p[0] & row.leadMask) != row.leadValue) continue;
    if (static_cast<uint32_t>(len) > bytes) return 0;
    uint32_t v = p[0] & ~row.leadMask & 0xFF;
    for (int i = 1; i < len; ++i) {
      if ((p[i] & 0xC0) != 0x80) return 0;
      v = (v << 6) | (p[i] & 0x3F);
    }
    // Overlong forms and encoded surrogate halves (CESU-8) are no UTF-8.
    if (v < row.smallest || (v >= 0xD800 && v <= 0xDFFF)) return 0;
    value = v;
    return len;
  }
  return 0;
}

bool IsSurrogate(char16_t u) { return u >= 0xD800 && u <= 0xDFFF; }
bool IsHigh(char16_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool IsLow(char16_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

// The bytes of code point v (at most 0x10FFFF) into b; answers their number.
int EncodePoint(uint32_t v, unsigned char* b) {
  if (v < 0x80) {
    b[0] = static_cast<unsigned char>(v);
    return 1;
  }
  if (v < 0x800) {
    b[0] = static_cast<unsigned char>(0xC0 | (v >> 6));
    b[1] = static_cast<unsigned char>(0x80 | (v & 0x3F));
    return 2;
  }
  if (v < 0x10000) {
    b[0] = static_cast<unsigned char>(0xE0 | (v >> 12));
    b[1] = static_cast<unsigned char>(0x80 | ((v >> 6) & 0x3F));
    b[2] = static_cast<unsigned char>(0x80 | (v & 0x3F));
    return 3;
  }
  b[0] = static_cast<unsigned char>(0xF0 | (v >> 18));
  b[1] = static_cast<unsigned char>(0x80 | ((v >> 12) & 0x3F));
  b[2] = static_cast<unsigned char>(0x80 | ((v >> 6) & 0x3F));
  b[3] = static_cast<unsigned char>(0x80 | (v & 0x3F));
  return 4;
}

bool HasBom(const char* p, uint32_t bytes) { return bytes >= 3 && qvIsUTF8(p); }

}  // namespace

int qvIsUTF8(const char* p) {
  return p && static_cast<unsigned char>(p[0]) == 0xEF && static_cast<unsigned char>(p[1]) == 0xBB &&
         static_cast<unsigned char>(p[2]) == 0xBF;
}

int qvIsUTF8LeadByte(char c) {
  auto b = static_cast<unsigned char>(c);
  return b < 0x80 || b >= 0xC0;
}

char* qvUTF8NextChar(char* p) {
  if (!p || !*p) return nullptr;
  ++p;
  while (*p && !qvIsUTF8LeadByte(*p)) ++p;
  return p;
}

char* qvUTF8PrevChar(char* begin, char* p) {
  if (!p || p == begin) return nullptr;
  --p;
  while (p > begin && !qvIsUTF8LeadByte(*p)) --p;
  return p;
}

int qvUTF8toUCS(char16_t& out, const char* p, uint32_t bytes) {
  if (!p) return 0;
  uint32_t v = 0;
  int len = DecodeSequence(reinterpret_cast<const unsigned char*>(p), bytes, v);
  if (len == 0 || v > 0xFFFF) return -1;
  out = static_cast<char16_t>(v);
  return len;
}

int qvUCStoUTF8(char* out, char16_t unit) {
  if (!out) return 0;
  return EncodePoint(unit, reinterpret_cast<unsigned char*>(out));
}

namespace {

// The bytes of the character at p: a whole sequence, or one byte for a byte that cannot
// start one or a sequence that is broken, so that every byte is stepped over once.
uint32_t CharacterBytes(const char* p, uint32_t left) {
  uint32_t v = 0;
  int len = DecodeSequence(reinterpret_cast<const unsigned char*>(p), left, v);
  return len > 0 ? static_cast<uint32_t>(len) : 1;
}

// The bytes before the 0 terminator, at most limit.
uint32_t Bounded(const char* p, uint32_t limit) {
  uint32_t n = 0;
  while (n < limit && p[n]) ++n;
  return n;
}

}  // namespace

uint32_t qvUTF8ByteLen(const char* p, uint32_t maxChars) {
  if (!p) return 0;
  const uint32_t end = Bounded(p, UINT32_MAX);
  uint32_t at = end >= 3 && qvIsUTF8(p) ? 3 : 0;
  for (uint32_t chars = 0; chars < maxChars && at < end; ++chars) at += CharacterBytes(p + at, end - at);
  return at;
}

uint32_t qvUTF8strlen(const char* p, uint32_t bytes) {
  if (!p) return 0;
  const uint32_t end = Bounded(p, bytes);
  uint32_t at = HasBom(p, end) ? 3 : 0, chars = 0;
  for (; at < end; ++chars) at += CharacterBytes(p + at, end - at);
  return chars;
}

uint32_t ConvertFromUTF8(char16_t* out, uint32_t outUnits, const char* in, uint32_t inBytes) {
  if (!in) return 0;
  const bool counting = !out && outUnits == 0;
  const auto* p = reinterpret_cast<const unsigned char*>(in);
  uint32_t at = inBytes > 3 && qvIsUTF8(in) ? 3 : 0, units = 0;
  while (at < inBytes && p[at] && (counting || units < outUnits)) {
    // ASCII, nearly all of most text: a unit a byte.
    if (p[at] < 0x80) {
      if (out) out[units] = p[at];
      ++units;
      ++at;
      continue;
    }
    uint32_t v = 0;
    int len = DecodeSequence(p + at, inBytes - at, v);
    if (len == 0 || v > 0x10FFFF) break;
    if (v >= 0x10000) {
      if (!counting && units + 2 > outUnits) break;
      if (out) {
        out[units] = static_cast<char16_t>(0xD800 + ((v - 0x10000) >> 10));
        out[units + 1] = static_cast<char16_t>(0xDC00 + ((v - 0x10000) & 0x3FF));
      }
      units += 2;
    } else {
      if (out) out[units] = static_cast<char16_t>(v);
      ++units;
    }
    at += static_cast<uint32_t>(len);
  }
  return units;
}

namespace {

// Four UTF-16 units read as one word: whether one of them is no ASCII or is 0 (where a
// conversion stops).
constexpr uint64_t kUnitLanes = 0x0001000100010001u;
inline uint64_t NotPlainAscii(uint64_t w) {
  return (w & (kUnitLanes * 0xFF80u)) | ((w - kUnitLanes) & ~w & (kUnitLanes * 0x8000u));
}

// Four ASCII units of a word as their four bytes, in order.
inline void PutLowBytes(char* out, uint64_t w, const char16_t* in) {
  if constexpr (std::endian::native == std::endian::little) {
    // Each unit's low byte into place: u0 u1 in the low half, u2 u3 in the high one, then
    // the halves side by side.
    const uint64_t pairs = (w | (w >> 8)) & 0x0000FFFF0000FFFFu;
    const auto bytes = static_cast<uint32_t>(pairs | (pairs >> 16));
    std::memcpy(out, &bytes, sizeof bytes);
  } else {
    for (uint32_t k = 0; k < 4; ++k) out[k] = static_cast<char>(in[k]);
  }
}

// The units from i on that are ASCII, none 0, taken eight and then four at a time while
// the output has room for them: nearly all of a data file's text. Copies them as bytes
// (when out is given) and returns how many.
uint32_t AsciiRun(char* out, uint32_t room, const char16_t* in, uint32_t units) {
  uint32_t n = 0;
  while (n + 8 <= units && (!out || n + 8 <= room)) {
    uint64_t w[2];
    std::memcpy(w, in + n, sizeof w);
    if ((NotPlainAscii(w[0]) | NotPlainAscii(w[1])) != 0) break;
    if (out) {
      PutLowBytes(out + n, w[0], in + n);
      PutLowBytes(out + n + 4, w[1], in + n + 4);
    }
    n += 8;
  }
  while (n + 4 <= units && (!out || n + 4 <= room)) {
    uint64_t w;
    std::memcpy(&w, in + n, sizeof w);
    if (NotPlainAscii(w) != 0) break;
    if (out) PutLowBytes(out + n, w, in + n);
    n += 4;
  }
  return n;
}

}  // namespace

uint32_t ConvertToUTF8(char* out, uint32_t outBytes, const char16_t* in, uint32_t inUnits) {
  if (!in) return 0;
  uint32_t written = 0;
  for (uint32_t i = 0; i < inUnits;) {
    const uint32_t run = AsciiRun(out ? out + written : nullptr, out ? outBytes - written : 0, in + i, inUnits - i);
    written += run;
    i += run;
    if (i >= inUnits || !in[i]) break;
    uint32_t v = in[i];
    if (v < 0x80) {  // the last few of a run, one byte each
      if (out) {
        if (written + 1 > outBytes) break;
        out[written] = static_cast<char>(v);
      }
      ++written;
      ++i;
      continue;
    }
    if (IsHigh(in[i]) && i + 1 < inUnits && IsLow(in[i + 1])) {
      v = 0x10000 + ((v - 0xD800) << 10) + (in[i + 1] - 0xDC00u);
      ++i;
    } else if (IsSurrogate(in[i])) {
      v = 0xFFFD;  // a lone half: written unit by unit it would be CESU-8
    }
    ++i;
    unsigned char b[4];
    int len = EncodePoint(v, b);
    if (out) {
      if (written + static_cast<uint32_t>(len) > outBytes) break;
      for (int k = 0; k < len; ++k) out[written + static_cast<uint32_t>(k)] = static_cast<char>(b[k]);
    }
    written += static_cast<uint32_t>(len);
  }
  if (out && written < outBytes) out[written] = 0;
  return written;
}
