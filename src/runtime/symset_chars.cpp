// Character lengths, spaces and wide characters by encoding class.
//
//   class  length of a character
//   1 3 6  1
//   2      2 when the first byte lies in a lead-byte range, else 1
//   4      2
//   5      4
//   7      by the UTF-8 lead byte: 0xxxxxxx 1, 110xxxxx 2, 1110xxxx 3, 11110xxx 4,
//          111110xx 5, 1111110x 6, any other byte 1
//   other  1 (also for unknown sets)
#include <array>

#include "runtime/symset.h"
#include "runtime/symset_convert.h"
#include "runtime/symset_internal.h"

namespace {

int Utf8Length(unsigned char b) {
  if (b < 0x80) return 1;
  if ((b & 0xE0) == 0xC0) return 2;
  if ((b & 0xF0) == 0xE0) return 3;
  if ((b & 0xF8) == 0xF0) return 4;
  if ((b & 0xFC) == 0xF8) return 5;
  if ((b & 0xFE) == 0xFC) return 6;
  return 1;
}

bool InLeadRanges(const uint8_t* ranges, unsigned char b) {
  if (!ranges) return false;
  for (const uint8_t* r = ranges; r[0] || r[1]; r += 2)
    if (b >= r[0] && b <= r[1]) return true;
  return false;
}

int LengthOf(const SymSetInfo* s, unsigned char byte) {
  if (!s) return 1;
  switch (s->encodingClass) {
    case kSymSetClassLeadByte: return InLeadRanges(s->leadByteRanges, byte) ? 2 : 1;
    case kSymSetClassTwoByte: return 2;
    case kSymSetClassFourByte: return 4;
    case kSymSetClassUTF8: return Utf8Length(byte);
    default: return 1;
  }
}

// The length of every first byte, per set number 0 to 255 (every set that exists has
// one), made at the set's first character: text is walked a character at a time. The
// flags come first, so that they share their page with the rows of the low set numbers
// (a job touches the pages of the few sets it uses, each a fault at its first use).
struct LengthTables {
  std::array<bool, 256> made{};
  std::array<std::array<uint8_t, 256>, 256> bytes{};
};
LengthTables g_lengths;

// Makes the table of a set (0 to 255) at its first character; kept out of line so that
// the lookup stays a few instructions.
[[gnu::noinline]] int MakeTableAndLength(SymSetId set, unsigned char byte) {
  const SymSetInfo* s = SymSetGet(set);
  if (set < 0 || set > 255) return LengthOf(s, byte);
  const auto n = static_cast<std::size_t>(set);
  for (int b = 0; b < 256; ++b)
    g_lengths.bytes[n][static_cast<std::size_t>(b)] = static_cast<uint8_t>(LengthOf(s, static_cast<unsigned char>(b)));
  g_lengths.made[n] = true;
  return g_lengths.bytes[n][byte];
}

}  // namespace

void SymSetForgetCharLengths() { g_lengths.made.fill(false); }

int SymSetCharLen(SymSetId set, unsigned char byte) {
  const auto n = static_cast<uint32_t>(set);  // a negative set is past 255 here
  if (n < 256 && g_lengths.made[n]) return g_lengths.bytes[n][byte];
  return MakeTableAndLength(set, byte);
}

bool SymSetIsLeadByte(SymSetId set, unsigned char byte) { return SymSetCharLen(set, byte) == 2; }

void SymSetLeadBytes(SymSetId set, std::array<bool, 256>& lead) {
  const auto n = static_cast<uint32_t>(set);
  if (n >= 256) {  // no table is kept for these: byte by byte
    for (std::size_t b = 0; b < 256; ++b) lead[b] = SymSetIsLeadByte(set, static_cast<unsigned char>(b));
    return;
  }
  SymSetCharLen(set, 0);  // makes the set's table
  for (std::size_t b = 0; b < 256; ++b) lead[b] = g_lengths.bytes[n][b] == 2;
}

std::size_t SymSetNextChar(std::string_view text, SymSetId set) {
  if (text.empty()) return 0;
  auto n = static_cast<std::size_t>(SymSetCharLen(set, static_cast<unsigned char>(text[0])));
  return n < text.size() ? n : text.size();
}

std::size_t SymSetCharCount(std::string_view text, SymSetId set) {
  std::size_t count = 0;
  while (!text.empty()) {
    text.remove_prefix(SymSetNextChar(text, set));
    ++count;
  }
  return count;
}

std::size_t SymSetSpaceCharLen(SymSetId set, std::string_view text) {
  if (text.empty()) return 0;
  auto b0 = static_cast<unsigned char>(text[0]);
  switch (SymSetGetClass(set)) {
    case kSymSetClassSingle:
    case kSymSetClassUTF8:
      return IsSpaceChar(b0) ? 1 : 0;
    case kSymSetClassLeadByte: {
      if (SymSetCharLen(set, b0) == 1) return b0 == ' ' ? 1 : 0;
      if (text.size() < 2) return 0;
      auto code = static_cast<uint16_t>(b0 << 8 | static_cast<unsigned char>(text[1]));
      const SymSetInfo* s = SymSetGet(set);
      for (uint16_t space : s->additionalSpaces) {
        if (space == 0) break;
        if (space == code) return 2;
      }
      return 0;
    }
    default:
      return 0;
  }
}

bool SymSetIsSpaceChar(SymSetId set, std::string_view text) { return SymSetSpaceCharLen(set, text) != 0; }

bool SymSetIsWideChar(std::string_view text, SymSetId set) {
  if (text.empty()) return false;
  char unit[kSymSetCharBuffer];
  SymSetConvertChar(set, kSymSetUnicode, text, unit);
  unsigned u = static_cast<unsigned char>(unit[0]) << 8 | static_cast<unsigned char>(unit[1]);
  return (u >= 0x2E80 && u <= 0xA4CF) || (u >= 0xAC00 && u <= 0xD7AF) || (u >= 0xF900 && u <= 0xFAFF) ||
         (u >= 0xFF65 && u <= 0xFFDC);
}
