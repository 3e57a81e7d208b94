// Quoted-printable, base64 and uuencode for the transport's mail.
#include "lib/email/plugins/pop/mime_decode.h"

#include <algorithm>
#include <cstdint>

#include "lib/core/encodings.h"
#include "lib/core/qvexception.h"

namespace {

// A character's index here is its 6-bit value, so the table undoes Base64Value; qvEmBase64Decode
// uses it to rewrite a last character.
constexpr char kBase64Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

int Base64Value(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

// A uuencoded character's 6 bits ("`" and blank are both 0).
unsigned UuValue(char c) { return static_cast<unsigned>(static_cast<unsigned char>(c) - 32) & 0x3F; }

// A 0 as a blank could be trimmed off a line's end; "`" survives, and UuValue maps it back: 96 -
// 32 = 64, masked to 0.
char UuChar(unsigned v) { return v == 0 ? '`' : static_cast<char>(v + 32); }

}  // namespace

std::string qvEmQuotedPrintableDecode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    if (text[i] != '=') {
      out += text[i++];
      continue;
    }
    // The leading hexadecimal digits of the two characters after "=" (none: 0).
    int value = 0;
    const int high = i + 1 < text.size() ? HexValue(text[i + 1]) : -1;
    if (high >= 0) {
      const int low = i + 2 < text.size() ? HexValue(text[i + 2]) : -1;
      // "=3D" gives 3 * 16 + 13 = 61; "=4G" gives 4, and the G is consumed with it.
      value = low >= 0 ? high * 16 + low : high;
    }
    // The cap keeps i within the text when "=" is among the last two characters.
    i = std::min(text.size(), i + 3);
    if (value != 0) out += static_cast<char>(value);
  }
  return out;
}

std::string qvEmHexEscapeDecode(std::string_view text, char escape, bool underscoreIsBlank) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    // Tested before the escape, and only on raw text: an underscore written as "=5F" comes out as
    // "_", not as a blank.
    if (c == '_' && underscoreIsBlank) {
      out += ' ';
    } else if (c == escape && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 && HexValue(text[i + 2]) >= 0) {
      out += static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
      i += 2;
    } else {
      out += c;
    }
  }
  return out;
}

std::string qvEmBase64Decode(std::string_view text) {
  // Mail is read leniently: what is not in the alphabet is passed over, and the
  // leftover bits of a cut-off last group are dropped, before the strict decoder
  // of qvutility turns the characters into bytes.
  std::string kept;
  kept.reserve(text.size());
  for (char c : text) {
    if (c == '=') break;
    if (Base64Value(c) >= 0) kept += c;
  }
  // One character over holds 6 bits, too few for a byte.
  if (kept.size() % 4 == 1) kept.pop_back();
  if (kept.size() % 4 != 0) {
    // Two characters carry 12 bits, a byte and 4 spare; three carry 18, two bytes and 2 spare.
    // Clearing the spare ones turns "QR" into "QQ", which is "A".
    const unsigned unused = kept.size() % 4 == 2 ? 0x0F : 0x03;
    char& last = kept.back();
    last = kBase64Alphabet[static_cast<unsigned>(Base64Value(last)) & ~unused & 0x3F];
  }
  // The cap is the largest multiple of four in 32 bits, so the cast cannot wrap and the count
  // never ends inside a group because of it.
  const uint32_t count = static_cast<uint32_t>(std::min<std::size_t>(kept.size(), UINT32_MAX / 4 * 4));
  std::string out(Base64DecodeLength(count), '\0');
  uint32_t written = static_cast<uint32_t>(out.size());
  Base64Decode(out.data(), written, kept.data(), count);
  out.resize(written);
  return out;
}

std::string qvEmBase64Encode(std::string_view bytes, bool lineBreaks) {
  const uint32_t n = static_cast<uint32_t>(bytes.size());
  // A size beyond 32 bits does not survive the cast, and throws here before a buffer is sized from
  // the shortened count.
  if (n != bytes.size()) throw qvExMemory();
  if (n == 0) return {};
  std::string out(Base64EncodeLength(n, lineBreaks ? 1 : 0), '\0');
  Base64Encode(out.data(), bytes.data(), n, lineBreaks ? 1 : 0);
  return out;
}

bool qvEmUudecodeLine(std::string_view line, std::string& out) {
  if (line.empty()) return true;
  const unsigned char first = static_cast<unsigned char>(line[0]);
  // "`" is 96, above the range checked next, so it has to be let through first.
  if (first == '`') return true;
  if (first < 32 || first > 95) return false;
  // "M" is 77, so the line holds 45 bytes; a leading blank gives 0 and the loop is not entered.
  std::size_t left = first - 32u;
  for (std::size_t at = 1; left > 0; at += 4) {
    unsigned v[4];
    // Characters past the line's end count as 0: qvEmReadPlainBody trims its lines, which takes
    // off blanks that stood for zeros.
    for (std::size_t k = 0; k < 4; ++k) v[k] = at + k < line.size() ? UuValue(line[at + k]) : 0u;
    const char bytes[3] = {static_cast<char>((v[0] << 2) | (v[1] >> 4)), static_cast<char>(((v[1] & 0xF) << 4) | (v[2] >> 2)),
                           static_cast<char>(((v[2] & 0x3) << 6) | v[3])};
    // The last group may carry padding; with 1 byte left, only the first of its three is appended.
    const std::size_t take = std::min<std::size_t>(3, left);
    out.append(bytes, take);
    left -= take;
  }
  return true;
}

std::string qvEmUuencode(std::string_view bytes) {
  std::string out;
  // A full line takes 62 characters: the length, 60 for 45 bytes, and the LF.
  out.reserve(bytes.size() / 45 * 62 + 70);
  for (std::size_t i = 0; i < bytes.size(); i += 45) {
    const std::size_t n = std::min<std::size_t>(45, bytes.size() - i);
    // n is 1 to 45 here, so the length character runs from "!" to "M" and is never a blank.
    out += static_cast<char>(n + 32);
    for (std::size_t g = 0; g < n; g += 3) {
      unsigned b[3];
      // A short last group is filled with zeros, which the length character lets the decoder drop.
      for (std::size_t k = 0; k < 3; ++k) b[k] = g + k < n ? static_cast<unsigned char>(bytes[i + g + k]) : 0u;
      out += UuChar(b[0] >> 2);
      out += UuChar(((b[0] & 0x3) << 4) | (b[1] >> 4));
      out += UuChar(((b[1] & 0xF) << 2) | (b[2] >> 6));
      out += UuChar(b[2] & 0x3F);
    }
    out += '\n';
  }
  // The zero-length line closes the data, and is all that empty contents produce; qvEmMessageText
  // adds the "end" line.
  out += "`\n";
  return out;
}
