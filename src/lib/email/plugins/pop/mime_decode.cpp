// Quoted-printable, base64 and uuencode for the transport's mail.
#include "lib/email/plugins/pop/mime_decode.h"

namespace {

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
      value = low >= 0 ? high * 16 + low : high;
    }
    i = std::min(text.size(), i + 3);
    if (value != 0) out += static_cast<char>(value);
  }
  return out;
}

std::string qvEmBase64Decode(std::string_view text) {
  std::string out;
  out.reserve(text.size() / 4 * 3 + 3);
  unsigned bits = 0;
  int held = 0;
  for (char c : text) {
    if (c == '=') break;
    const int v = Base64Value(c);
    if (v < 0) continue;
    bits = (bits << 6) | static_cast<unsigned>(v);
    held += 6;
    if (held >= 8) {
      held -= 8;
      out += static_cast<char>((bits >> held) & 0xFF);
    }
  }
  return out;
}

std::string qvEmBase64Encode(std::string_view bytes, bool lineBreaks) {
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4 + bytes.size() / 57 + 2);
  std::size_t column = 0;
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    const std::size_t n = std::min<std::size_t>(3, bytes.size() - i);
    unsigned group = 0;
    for (std::size_t k = 0; k < 3; ++k)
      group = (group << 8) | (k < n ? static_cast<unsigned char>(bytes[i + k]) : 0u);
    for (std::size_t k = 0; k < 4; ++k) {
      if (lineBreaks && column == 76) {
        out += '\n';
        column = 0;
      }
      out += k <= n ? kBase64Alphabet[(group >> (18 - 6 * k)) & 0x3F] : '=';
      ++column;
    }
  }
  return out;
}

bool qvEmUudecodeLine(std::string_view line, std::string& out) {
  if (line.empty()) return true;
  const unsigned char first = static_cast<unsigned char>(line[0]);
  if (first == '`') return true;
  if (first < 32 || first > 95) return false;
  std::size_t left = first - 32u;
  for (std::size_t at = 1; left > 0; at += 4) {
    unsigned v[4];
    for (std::size_t k = 0; k < 4; ++k) v[k] = at + k < line.size() ? UuValue(line[at + k]) : 0u;
    const char bytes[3] = {static_cast<char>((v[0] << 2) | (v[1] >> 4)), static_cast<char>(((v[1] & 0xF) << 4) | (v[2] >> 2)),
                           static_cast<char>(((v[2] & 0x3) << 6) | v[3])};
    const std::size_t take = std::min<std::size_t>(3, left);
    out.append(bytes, take);
    left -= take;
  }
  return true;
}

std::string qvEmUuencode(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size() / 45 * 62 + 70);
  for (std::size_t i = 0; i < bytes.size(); i += 45) {
    const std::size_t n = std::min<std::size_t>(45, bytes.size() - i);
    out += static_cast<char>(n + 32);
    for (std::size_t g = 0; g < n; g += 3) {
      unsigned b[3];
      for (std::size_t k = 0; k < 3; ++k) b[k] = g + k < n ? static_cast<unsigned char>(bytes[i + g + k]) : 0u;
      out += UuChar(b[0] >> 2);
      out += UuChar(((b[0] & 0x3) << 4) | (b[1] >> 4));
      out += UuChar(((b[1] & 0xF) << 2) | (b[2] >> 6));
      out += UuChar(b[2] & 0x3F);
    }
    out += '\n';
  }
  out += "`\n";
  return out;
}
