// UTF-16 as bytes: little-endian for order 1, big-endian otherwise (unmarked text is read
// and written big-endian). Marks: FE FF big-endian, FF FE little-endian.
#include <utility>

#include "lib/core/encodings.h"

namespace {

bool IsSurrogateUnit(char16_t u) { return u >= 0xD800 && u <= 0xDFFF; }

// Going through unsigned char keeps a byte of 0x80 or more from sign-extending into the other
// half. Bytes 20 AC give 0x20AC big-endian and 0xAC20 little-endian.
char16_t UnitAt(const char* p, eEndianType order) {
  auto lo = static_cast<unsigned char>(p[0]), hi = static_cast<unsigned char>(p[1]);
  if (order != qvLittleEndian) std::swap(lo, hi);
  return static_cast<char16_t>(lo | (hi << 8));
}

bool MarkAt(const char* p) {
  auto a = static_cast<unsigned char>(p[0]), b = static_cast<unsigned char>(p[1]);
  return (a == 0xFE && b == 0xFF) || (a == 0xFF && b == 0xFE);
}

}  // namespace

eEndianType qvUTF16BOM(const char* p) {
  if (!p) return qvUnmarked;
  auto a = static_cast<unsigned char>(p[0]), b = static_cast<unsigned char>(p[1]);
  if (a == 0xFE && b == 0xFF) return qvBigEndian;
  if (a == 0xFF && b == 0xFE) return qvLittleEndian;
  return qvUnmarked;
}

char16_t qvUTF16Char(const char* p, eEndianType order) { return p ? UnitAt(p, order) : 0; }

int qvUCStoUTF16(char* out, char16_t unit, eEndianType order) {
  if (!out) return 0;
  auto hi = static_cast<char>(unit >> 8), lo = static_cast<char>(unit & 0xFF);
  out[0] = order == qvLittleEndian ? lo : hi;
  out[1] = order == qvLittleEndian ? hi : lo;
  return 2;
}

// U+FEFF written in the chosen order is itself the mark: FF FE for little-endian, FE FF otherwise.
int qvUTF16AddBOM(char* out, eEndianType order) { return qvUCStoUTF16(out, 0xFEFF, order); }

char* qvUTF16NextChar(char* p, eEndianType order) {
  if (!p) return nullptr;
  char16_t u = UnitAt(p, order);
  if (u == 0) return nullptr;
  return p + (IsSurrogateUnit(u) ? 4 : 2);
}

char* qvUTF16PrevChar(char* start, char* current, eEndianType order) {
  if (!current || current == start) return nullptr;
  if (current - 2 <= start) return start;
  if (current - 4 >= start && IsSurrogateUnit(UnitAt(current - 4, order))) return current - 4;
  return current - 2;
}

// Answers the bytes consumed, 0 for a null p, or -1 for a cut or unpaired unit, with out left as
// it was.
int qvUTF16toUCS(char16_t& out, const char* p, uint32_t bytes, eEndianType order) {
  if (!p) return 0;
  if (bytes < 2) return -1;
  char16_t u = UnitAt(p, order);
  if (!IsSurrogateUnit(u)) {
    out = u;
    return 2;
  }
  if (u <= 0xDBFF && bytes >= 4) {
    char16_t low = UnitAt(p + 2, order);
    if (low >= 0xDC00 && low <= 0xDFFF) {
      // A single unit cannot hold a pair, so U+FFFD stands for it while all 4 bytes are consumed.
      out = 0xFFFD;
      return 4;
    }
  }
  return -1;
}

uint32_t qvUTF16strlen(const char* p, eEndianType order, int bytes) {
  if (!p || bytes == 0) return 0;
  // A negative count means no limit: the text ends at its 0 unit.
  const uint64_t limit = bytes < 0 ? UINT64_MAX : static_cast<uint64_t>(bytes);
  // A mark is stepped over and not counted.
  uint64_t at = limit >= 2 && MarkAt(p) ? 2 : 0;
  uint32_t chars = 0;
  while (at + 2 <= limit) {
    char16_t u = UnitAt(p + at, order);
    if (u == 0) break;
    // A pair counts once: D83D DE00 0041 gives 2. A high half cut off by the limit still counts as
    // one.
    at += (u >= 0xD800 && u <= 0xDBFF && at + 4 <= limit) ? 4 : 2;
    ++chars;
  }
  return chars;
}

// A unit ends the text only when both its bytes are 0, so no byte order is needed. The mark is in
// the result but not in maxUnits: FE FF 00 41 00 00 gives 4.
uint32_t qvUTF16ByteLen(const char* p, int maxUnits) {
  if (!p) return 0;
  uint32_t at = MarkAt(p) ? 2 : 0;
  for (int units = 0; units < maxUnits && (p[at] || p[at + 1]); ++units) at += 2;
  return at;
}

uint32_t ConvertFromUTF16(char16_t* out, uint32_t outUnits, const char* in, uint32_t inBytes, eEndianType order) {
  if (!in) return 0;
  // A null out with 0 units measures the whole text; a null out with a nonzero outUnits stops at
  // that count.
  const bool counting = !out && outUnits == 0;
  uint32_t at = 0, units = 0;
  // The mark is skipped without being obeyed: order alone decides how the units are read.
  if (inBytes >= 2 && MarkAt(in)) at = 2;
  while (at + 2 <= inBytes && (counting || units < outUnits)) {
    char16_t u = UnitAt(in + at, order);
    if (u == 0) break;
    if (!IsSurrogateUnit(u)) {
      if (out) out[units] = u;
      ++units;
      at += 2;
      continue;
    }
    // A broken pair ends the conversion, and the units before it stand.
    if (u > 0xDBFF || at + 4 > inBytes) break;
    char16_t low = UnitAt(in + at + 2, order);
    if (low < 0xDC00 || low > 0xDFFF) break;
    // With one unit of room left, a pair is left out whole rather than split.
    if (!counting && units + 2 > outUnits) break;
    if (out) {
      out[units] = u;
      out[units + 1] = low;
    }
    units += 2;
    at += 4;
  }
  return units;
}

uint32_t ConvertToUTF16(char* out, uint32_t outBytes, const char16_t* in, uint32_t inUnits, eEndianType order) {
  if (!in) return 0;
  uint32_t written = 0;
  for (uint32_t i = 0; i < inUnits && in[i]; ++i) {
    // Without out, outBytes is ignored and the full size is counted.
    if (out) {
      if (written + 2 > outBytes) break;
      qvUCStoUTF16(out + written, in[i], order);
    }
    written += 2;
  }
  // The terminator is not in the result and needs room of its own: two units into 4 bytes return 4
  // unterminated, into 6 bytes 4 with it.
  if (out && written + 2 <= outBytes) out[written] = out[written + 1] = 0;
  return written;
}
