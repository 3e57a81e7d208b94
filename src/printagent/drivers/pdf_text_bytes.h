// The bytes of a PDF text object made in place: every field's text passes here, so its
// numbers, string and operators are put straight where they go (the output's buffer, see
// WriteMadeOutput) instead of being gathered in a string first. Each writer puts its bytes
// at out, in room the caller has made sure of (the ...Room sizes), and gives their end.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "runtime/word_load.h"

namespace drivers {

// A decimal int, as std::to_chars writes it (PutDecimal, below): a '-' and ten digits at
// most.
inline constexpr std::size_t kDecimalRoom = 11;

namespace pdf_text_detail {
// "00" to "99": two digits a step.
inline constexpr std::array<char, 200> kDigitPairs = [] {
  std::array<char, 200> t{};
  for (int i = 0; i < 100; ++i) {
    t[static_cast<std::size_t>(2 * i)] = static_cast<char>('0' + i / 10);
    t[static_cast<std::size_t>(2 * i + 1)] = static_cast<char>('0' + i % 10);
  }
  return t;
}();

inline char* PutPair(char* out, int v) {
  std::memcpy(out, kDigitPairs.data() + 2 * v, 2);
  return out + 2;
}

char* PutDecimalAnyValue(char* out, int v);
}  // namespace pdf_text_detail

// Positions in dots and symbol set numbers are nearly all under 10,000: those are made
// here, where the caller is, the rest by std::to_chars.
inline char* PutDecimal(char* out, int v) {
  using pdf_text_detail::PutPair;
  if (v < 0 || v >= 10000) return pdf_text_detail::PutDecimalAnyValue(out, v);
  if (v < 10) {
    *out = static_cast<char>('0' + v);
    return out + 1;
  }
  if (v < 100) return PutPair(out, v);
  if (v < 1000) {
    *out = static_cast<char>('0' + v / 100);
    return PutPair(out + 1, v % 100);
  }
  return PutPair(PutPair(out, v / 100), v % 100);
}

// The text as it stands: text.size() bytes. The pieces of a text object (a field's name,
// its font line, the operators) are a few to twenty bytes, which are put here as two words
// (or bytes) that may overlap, without a call; a longer text by memcpy. An empty view may
// have no bytes at all and puts none.
inline char* PutText(char* out, std::string_view text) {
  const char* p = text.data();
  const std::size_t n = text.size();
  if (n > 16) {
    std::memcpy(out, p, n);
  } else if (n >= 8) {
    const uint64_t head = LoadWord8(p), tail = LoadWord8(p + n - 8);
    std::memcpy(out, &head, 8);
    std::memcpy(out + n - 8, &tail, 8);
  } else if (n >= 4) {
    const auto head = static_cast<uint32_t>(LoadWord4(p)), tail = static_cast<uint32_t>(LoadWord4(p + n - 4));
    std::memcpy(out, &head, 4);
    std::memcpy(out + n - 4, &tail, 4);
  } else if (n > 0) {
    // One to three bytes: the first, the middle and the last, some of them the same.
    const char first = p[0], middle = p[n / 2], last = p[n - 1];
    out[0] = first;
    out[n / 2] = middle;
    out[n - 1] = last;
  }
  return out + n;
}

// '(' and the text with '(' ')' '\' escaped by a backslash; the string is left open for
// the operator that closes it. Every byte may be escaped: 1 + 2n bytes at most.
constexpr std::size_t PdfStringRoom(std::size_t n) { return 1 + 2 * n; }
char* PutPdfString(char* out, std::string_view text);

// The text (in the font's set) shown: its string and ") Tj ET\r\n", or ") Tj\r\n" in the
// line data mode (3), whose text object stays open from line to line.
constexpr std::size_t PdfTextShowRoom(std::size_t n) { return PdfStringRoom(n) + 9; }
char* PutPdfTextShow(char* out, std::string_view text, int datamode);

}  // namespace drivers
