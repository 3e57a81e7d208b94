/*
 * Carries text between the reader's 16-bit strings and the parser's UTF-8 bytes, and escapes text
 * for writing as XML. Decode and Append handle one code point at a time, while the two conversions
 * loop over the text and split or join surrogate pairs. Bytes that Decode refuses pass through the
 * string one by one in a reserved range, so both conversions must agree on its base.
 */
#include "lib/richtext/xhtml_text.h"

#include <cstring>
#include <memory>

#include "lib/core/qvexception.h"

namespace {

// A byte that is no part of a valid UTF-8 sequence is kept as the lone low surrogate
// U+DC00 + byte (0x80 to 0xFF), which no valid text holds, and written back as that byte:
// the parser then sees the bytes the text had and names what is wrong with them.
constexpr char16_t kEscapeBase = 0xDC00;

bool IsTrail(unsigned char c) { return (c & 0xC0) == 0x80; }

// The code point of the valid sequence at i and its length; 0 for none.
size_t Decode(const unsigned char* b, size_t n, size_t i, char32_t& cp) {
  const unsigned char c = b[i];
  if (c < 0x80) return cp = c, 1;
  size_t len = 0;
  char32_t min = 0;
  // C0 and C1 could only begin overlong forms, and F5 upwards would lie beyond U+10FFFF, so
  // neither is taken as a lead byte. min is the smallest code point that needs the length.
  if (c >= 0xC2 && c <= 0xDF) len = 2, cp = c & 0x1F, min = 0x80;
  else if (c >= 0xE0 && c <= 0xEF) len = 3, cp = c & 0x0F, min = 0x800;
  else if (c >= 0xF0 && c <= 0xF4) len = 4, cp = c & 0x07, min = 0x10000;
  else return 0;
  if (i + len > n) return 0;
  for (size_t k = 1; k < len; ++k) {
    if (!IsTrail(b[i + k])) return 0;
    cp = (cp << 6) | (b[i + k] & 0x3F);
  }
  // E0 80 80 has good trail bytes but gives 0, below its min of 0x800; ED A0 80 gives 0xD800, a
  // surrogate. Both are refused.
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return len;
}

void Append(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

}  // namespace

qvString qvTextFromUtf8(const char* bytes, size_t n) {
  if (n == 0) return qvString();
  if (n > UINT32_MAX / 2) throw qvExMemory();
  const auto* b = reinterpret_cast<const unsigned char*>(bytes);
  std::u16string units;
  units.reserve(n);
  for (size_t i = 0; i < n;) {
    char32_t cp = 0;
    const size_t len = Decode(b, n, i, cp);
    if (len == 0) {
      units += static_cast<char16_t>(kEscapeBase + b[i]);
      // Just one byte is used up, since the next may begin a valid sequence.
      ++i;
      continue;
    }
    // For U+1F600 the difference is 0xF600: its upper bits give 0xD83D, its lower ten 0xDE00.
    if (cp >= 0x10000) {
      units += static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10));
      units += static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
    } else {
      units += static_cast<char16_t>(cp);
    }
    i += len;
  }
  if (units.size() > UINT32_MAX / 2) throw qvExMemory();
  return qvString(units.data(), static_cast<uint32_t>(units.size()));
}

std::string qvTextToUtf8(const qvString& text) {
  std::string out;
  const uint32_t n = text.Length();
  out.reserve(n);
  for (uint32_t i = 0; i < n; ++i) {
    const char16_t u = text[i];
    // Pairs must be tested before escaped bytes, because the low half of a pair may itself lie in
    // DC80 to DCFF.
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < n && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      Append(out, 0x10000 + ((static_cast<char32_t>(u) - 0xD800) << 10) + (text[i + 1] - 0xDC00));
      ++i;
    } else if (u >= kEscapeBase + 0x80 && u <= kEscapeBase + 0xFF) {
      out += static_cast<char>(u - kEscapeBase);  // an escaped byte
    } else if (u >= 0xD800 && u <= 0xDFFF) {
      Append(out, 0xFFFD);  // any other lone surrogate
    } else {
      Append(out, u);
    }
  }
  return out;
}

qvString qvTextXHTMLName(const char* name) {
  static const char kXhtml[] = "http://www.w3.org/1999/xhtml`";
  const size_t n = sizeof kXhtml - 1;
  if (std::strncmp(name, kXhtml, n) == 0) name += n;
  return qvTextFromUtf8(name, std::strlen(name));
}

// An XML parser turns a literal tab, LF or CR in an attribute value into a blank, so there they
// are written as character references, which survive the next parse.
void qvTextXmlEscape(const qvString& text, int inAttribute, qvString& out) {
  for (uint32_t i = 0; i < text.Length(); ++i) {
    const char16_t c = text[i];
    if (c == u'&') out += qvString(u"&amp;");
    else if (c == u'<') out += qvString(u"&lt;");
    else if (c == u'>') out += qvString(u"&gt;");
    else if (c == u'"' && inAttribute) out += qvString(u"&quot;");
    else if (inAttribute && (c == u'\t' || c == u'\n' || c == u'\r')) out += qvString(c == u'\t' ? u"&#9;" : c == u'\n' ? u"&#10;" : u"&#13;");
    else out += c;
  }
}
