// The built-in translation functions: Shift-JIS to and from JIS X 0208 codes, and the
// double-byte replacement of GBK to GB2312 and MS-BigFive to BigFive.
//
// Each two-byte code is looked up in a table of code ranges; a code in no range passes
// unchanged, a range converts by its function (the standard Shift-JIS/JIS arithmetic, or
// the "unassigned" substitute) or adds its offsets to the two bytes. The ranges follow the
// assigned areas of JIS X 0208 row by row (rows 1 to 8, the row 13 extension, the two
// kanji levels); a code of an unassigned area becomes JIS 2176 or Shift-JIS 8196 (both the
// full-width asterisk). Single bytes of Shift-JIS pass unchanged, so lengths stay equal.
#include <cstdint>

#include "runtime/symset_translation.h"

namespace {

enum class Op { kOffsets, kArithmetic, kUnassigned };

struct CodeRange {
  uint16_t first;
  uint16_t last;
  int hiOffset;
  int loOffset;
  Op op;
};

constexpr uint16_t kUnassignedJIS = 0x2176;
constexpr uint16_t kUnassignedShiftJIS = 0x8196;

constexpr CodeRange A(uint16_t f, uint16_t l) { return {f, l, 0, 0, Op::kArithmetic}; }
constexpr CodeRange U(uint16_t f, uint16_t l) { return {f, l, 0, 0, Op::kUnassigned}; }
constexpr CodeRange O(uint16_t f, uint16_t l, int hi, int lo) { return {f, l, hi, lo, Op::kOffsets}; }

constexpr CodeRange kShiftJISToJIS[] = {
    A(0x8140, 0x81AC), U(0x81AD, 0x81B7), A(0x81B8, 0x81BF), U(0x81C0, 0x81C7), A(0x81C8, 0x81CE),
    U(0x81CF, 0x81D9), A(0x81DA, 0x81E8), U(0x81E9, 0x81EF), A(0x81F0, 0x81F7), U(0x81F8, 0x81FB),
    A(0x81FC, 0x81FC), U(0x8240, 0x824E), A(0x824F, 0x8258), U(0x8259, 0x825F), A(0x8260, 0x8279),
    U(0x827A, 0x8280), A(0x8281, 0x829A), U(0x829B, 0x829E), A(0x829F, 0x82F1), U(0x82F2, 0x82FC),
    A(0x8340, 0x8396), U(0x8397, 0x839E), A(0x839F, 0x83B6), U(0x83B7, 0x83BE), A(0x83BF, 0x83D6),
    U(0x83D7, 0x83FC), A(0x8440, 0x8460), U(0x8461, 0x846F), A(0x8470, 0x8491), U(0x8492, 0x849E),
    A(0x849F, 0x84BE), U(0x84BF, 0x873F), A(0x8740, 0x879C), U(0x879D, 0x889E), A(0x889F, 0x9872),
    U(0x9873, 0x989E), A(0x989F, 0xEAA4), U(0xEAA5, 0xFA49),
    // The extension area: Roman numerals, not sign and three symbols of row 13.
    O(0xFA4A, 0xFA53, 0x2D - 0xFA, 0x35 - 0x4A), O(0xFA54, 0xFA54, 0x22 - 0xFA, 0x4C - 0x54), U(0xFA55, 0xFA57),
    O(0xFA58, 0xFA58, 0x2D - 0xFA, 0x6A - 0x58), O(0xFA59, 0xFA59, 0x2D - 0xFA, 0x62 - 0x59),
    O(0xFA5A, 0xFA5A, 0x2D - 0xFA, 0x64 - 0x5A), O(0xFA5B, 0xFA5B, 0x22 - 0xFA, 0x68 - 0x5B),
};
static_assert(std::size(kShiftJISToJIS) == 45);

constexpr CodeRange kJISToShiftJIS[] = {
    A(0x2121, 0x222E), U(0x222F, 0x2239), A(0x223A, 0x2241), U(0x2242, 0x2249), A(0x224A, 0x2250),
    U(0x2251, 0x225B), A(0x225C, 0x226A), U(0x226B, 0x2271), A(0x2272, 0x2279), U(0x227A, 0x227D),
    A(0x227E, 0x227E), U(0x227F, 0x232F), A(0x2330, 0x2339), U(0x233A, 0x2340), A(0x2341, 0x235A),
    U(0x235B, 0x2360), A(0x2361, 0x237A), U(0x237B, 0x2420), A(0x2421, 0x2473), U(0x2474, 0x2520),
    A(0x2521, 0x2576), U(0x2577, 0x2620), A(0x2621, 0x2638), U(0x2639, 0x2640), A(0x2641, 0x2658),
    U(0x2659, 0x2720), A(0x2721, 0x2741), U(0x2742, 0x2750), A(0x2751, 0x2771), U(0x2772, 0x2820),
    A(0x2821, 0x2840), U(0x2841, 0x2D20), A(0x2D21, 0x2D7C), U(0x2D7D, 0x3020), A(0x3021, 0x4F53),
    U(0x4F54, 0x5020), A(0x5021, 0x7426), U(0x7427, 0x7E7E),
};

uint16_t ArithmeticToJIS(uint16_t code) {
  int s1 = code >> 8, s2 = code & 0xFF;
  int j1 = (s1 <= 0x9F ? s1 - 0x71 : s1 - 0xB1) * 2 + 1;
  int j2;
  if (s2 >= 0x9F) {
    ++j1;
    j2 = s2 - 0x7E;
  } else {
    j2 = (s2 >= 0x80 ? s2 - 1 : s2) - 0x1F;
  }
  return static_cast<uint16_t>((j1 & 0xFF) << 8 | (j2 & 0xFF));
}

uint16_t ArithmeticToShiftJIS(uint16_t code) {
  int j1 = code >> 8, j2 = code & 0xFF;
  int s1 = ((j1 + 1) >> 1) + (j1 <= 0x5E ? 0x70 : 0xB0);
  int s2 = (j1 & 1) ? j2 + (j2 <= 0x5F ? 0x1F : 0x20) : j2 + 0x7E;
  return static_cast<uint16_t>((s1 & 0xFF) << 8 | (s2 & 0xFF));
}

template <std::size_t N>
uint16_t Convert(const CodeRange (&table)[N], uint16_t code, uint16_t (*arithmetic)(uint16_t), uint16_t unassigned) {
  for (const CodeRange& r : table) {
    if (code < r.first || code > r.last) continue;
    switch (r.op) {
      case Op::kArithmetic: return arithmetic(code);
      case Op::kUnassigned: return unassigned;
      case Op::kOffsets:
        return static_cast<uint16_t>((((code >> 8) + r.hiOffset) & 0xFF) << 8 | (((code & 0xFF) + r.loOffset) & 0xFF));
    }
  }
  return code;
}

bool IsShiftJISLead(uint8_t b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }

}  // namespace

uint16_t SymSetShiftJISCodeToJIS(uint16_t code) {
  return Convert(kShiftJISToJIS, code, ArithmeticToJIS, kUnassignedJIS);
}

uint16_t SymSetJISCodeToShiftJIS(uint16_t code) {
  return Convert(kJISToShiftJIS, code, ArithmeticToShiftJIS, kUnassignedShiftJIS);
}

bool SymSetShiftJISToJIS(SymSetId, SymSetId, const uint8_t* s, std::size_t n, SymSetSink& sink) {
  for (std::size_t i = 0; i < n;) {
    if (IsShiftJISLead(s[i]) && i + 1 < n) {
      if (!sink.Room(2)) break;
      sink.PutBE(SymSetShiftJISCodeToJIS(static_cast<uint16_t>(s[i] << 8 | s[i + 1])));
      i += 2;
    } else {
      if (!sink.Room(1)) break;
      sink.Put(s[i++]);
    }
  }
  return true;
}

bool SymSetJISToShiftJIS(SymSetId, SymSetId, const uint8_t* s, std::size_t n, SymSetSink& sink) {
  std::size_t i = 0;
  for (; i + 1 < n && sink.Room(2); i += 2)
    sink.PutBE(SymSetJISCodeToShiftJIS(static_cast<uint16_t>(s[i] << 8 | s[i + 1])));
  if (i + 1 == n && sink.Room(1)) sink.Put(s[i]);  // an odd last byte passes
  return true;
}

bool SymSetDoubleByteReplace(SymSetId from, SymSetId, const uint8_t* s, std::size_t n, SymSetSink& sink) {
  for (std::size_t i = 0; i < n;) {
    if (SymSetIsLeadByte(from, s[i]) && i + 1 < n) {
      if (!sink.Room(2)) break;
      if (s[i] >= 0x81 && s[i] <= 0xA0) {
        sink.Put(0xA1), sink.Put(0x53);
      } else {
        sink.Put(s[i]), sink.Put(s[i + 1]);
      }
      i += 2;
    } else {
      if (!sink.Room(1)) break;
      sink.Put(s[i++]);
    }
  }
  return true;
}
