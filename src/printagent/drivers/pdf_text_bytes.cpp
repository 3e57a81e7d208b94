#include "printagent/drivers/pdf_text_bytes.h"

#include <array>
#include <charconv>
#include <cstdint>
#include <cstring>

#include "runtime/word_load.h"

namespace drivers {

namespace {

constexpr std::array<bool, 256> kEscaped = [] {
  std::array<bool, 256> t{};
  t['('] = t[')'] = t['\\'] = true;
  return t;
}();

// Whether any of eight bytes needs a backslash. A byte of (w ^ 0x28..) with its lowest bit
// cleared is zero only for '(' (0x28) and ')' (0x29), a byte of w ^ 0x5C.. only for '\'.
bool AnyEscaped(uint64_t w) {
  const uint64_t parens = (w ^ (kEveryByteOne * 0x28)) & ~kEveryByteOne;
  const uint64_t backslash = w ^ (kEveryByteOne * 0x5C);
  return (BytesBelow(parens, 1) | BytesBelow(backslash, 1)) != 0;
}

// One byte, with a backslash in front when it needs one (the backslash is put anyway and
// kept only then).
char* PutStringByte(char* out, char c) {
  *out = '\\';
  out += kEscaped[static_cast<unsigned char>(c)] ? 1 : 0;
  *out = c;
  return out + 1;
}

// A text of fewer than eight bytes, the most common field text: four to seven bytes are
// looked at as one word (their first four and their last four, which may overlap) and put
// as they stand when none needs escaping, the rest a byte at a time.
char* PutShortPdfString(char* out, std::string_view text) {
  const char* p = text.data();
  const std::size_t n = text.size();
  if (n >= 4 && !AnyEscaped(LoadWord4(p) | LoadWord4(p + n - 4) << 32)) return PutText(out, text);
  for (std::size_t i = 0; i < n; ++i) out = PutStringByte(out, p[i]);
  return out;
}

// A text of eight bytes or more, after its '('.
[[gnu::noinline]] char* PutLongPdfString(char* out, std::string_view text) {
  const char* p = text.data();
  const std::size_t n = text.size();
  std::size_t i = 0;
  // Eight bytes a step where none needs escaping, which is nearly always.
  while (i + 8 <= n) {
    if (!AnyEscaped(LoadWord8(p + i))) {
      std::memcpy(out, p + i, 8);
      out += 8;
      i += 8;
      continue;
    }
    for (const std::size_t end = i + 8; i < end; ++i) out = PutStringByte(out, p[i]);
  }
  if (i == n) return out;
  // The last bytes, as the eight that end the text when none of them needs escaping: the
  // ones of them already put went unescaped, one for one, right in front of out, and are
  // put again as they were.
  if (!AnyEscaped(LoadWord8(p + n - 8))) {
    std::memcpy(out - (i - (n - 8)), p + n - 8, 8);
    return out + (n - i);
  }
  for (; i < n; ++i) out = PutStringByte(out, p[i]);
  return out;
}

}  // namespace

char* pdf_text_detail::PutDecimalAnyValue(char* out, int v) {
  return std::to_chars(out, out + kDecimalRoom, v).ptr;
}

char* PutPdfString(char* out, std::string_view text) {
  *out++ = '(';
  return text.size() < 8 ? PutShortPdfString(out, text) : PutLongPdfString(out, text);
}

char* PutPdfTextShow(char* out, std::string_view text, int datamode) {
  out = PutPdfString(out, text);
  if (datamode == 3) {
    std::memcpy(out, ") Tj\r\n", 6);
    return out + 6;
  }
  std::memcpy(out, ") Tj ET\r\n", 9);
  return out + 9;
}

}  // namespace drivers
