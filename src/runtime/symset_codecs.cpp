/*
 * Each codec walks its source once, front to back, and appends what it makes to the caller's sink,
 * keeping no state between calls. Because the sink alone decides what fits, SymSetConvertedLength
 * can run the same code with a counting sink and get the length the real run writes. Failure is
 * reported by the UTF-7 decoder alone; units it wrote before failing stay in the sink, and the
 * caller goes back to the source text.
 */
#include "runtime/symset_codecs.h"

#include <cstdint>

namespace {

uint8_t Byte(std::string_view s, std::size_t i) { return static_cast<uint8_t>(s[i]); }

// Needs i + 1 inside the text. The loops below test for that, so an odd last byte is dropped.
uint16_t UnitAt(std::string_view s, std::size_t i) {
  return static_cast<uint16_t>(Byte(s, i) << 8 | Byte(s, i + 1));
}

bool IsContinuation(uint8_t b) { return (b & 0xC0) == 0x80; }

// Writes as much of the bytes as fits.
void PutCut(SymSetSink& out, std::initializer_list<uint8_t> bytes) {
  for (uint8_t b : bytes) {
    // Room is asked for byte by byte, so a three-byte character with two bytes free leaves its
    // first two.
    if (!out.Room(1)) return;
    out.Put(b);
  }
}

constexpr char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int Base64Value(uint8_t c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

// '+' is not direct although it is ASCII: it opens a run, so the encoder handles it apart.
bool IsDirect(uint16_t u) {
  if ((u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9')) return true;
  switch (u) {
    case '\'': case '(': case ')': case ',': case '-': case '.': case '/': case ':': case '?':
    case ' ': case '\t': case '\r': case '\n':
      return true;
    default:
      return false;
  }
}

bool IsLittleEndian(SymSetId form) { return form == kSymSetUnicodeLE || form == kSymSetUnicodeBOM; }

}  // namespace

void SymSetUtf8Decode(std::string_view s, SymSetSink& out) {
  std::size_t i = 0;
  while (i < s.size()) {
    uint8_t b = Byte(s, i);
    uint16_t unit = 0x20;
    std::size_t need = 0;  // continuation bytes the lead byte asks for
    uint32_t value = 0, lowest = 0;
    if (b < 0x80) {
      unit = b;
    } else if ((b & 0xE0) == 0xC0) {
      // The smallest value this length may carry. C0 80 decodes to 0, below 0x80, and so stays a
      // blank.
      need = 1, value = b & 0x1F, lowest = 0x80;
    } else if ((b & 0xF0) == 0xE0) {
      need = 2, value = b & 0x0F, lowest = 0x800;
    } else if ((b & 0xF8) == 0xF0) {
      // The longer forms set just the count, so that the whole sequence is skipped for one blank.
      need = 3;
    } else if ((b & 0xFC) == 0xF8) {
      need = 4;
    } else if ((b & 0xFE) == 0xFC) {
      need = 5;
    }  // else a stray continuation byte or FE/FF: one blank
    std::size_t got = 0;
    // Stops at the first byte that is no continuation, which then starts the next character: E2 41
    // gives a blank and 'A'.
    while (got < need && i + 1 + got < s.size() && IsContinuation(Byte(s, i + 1 + got))) {
      value = value << 6 | (Byte(s, i + 1 + got) & 0x3F);
      ++got;
    }
    if (got < need && i + 1 + got == s.size()) return;  // cut off by the end of the text
    // E2 82 AC gathers 2, then 0x82, then 0x20AC, which passes the 0x800 limit.
    if (need > 0 && got == need && need <= 2 && value >= lowest) unit = static_cast<uint16_t>(value);
    if (!out.Room(2)) return;
    out.PutBE(unit);
    i += 1 + got;
  }
}

void SymSetUtf8Encode(std::string_view unicode, SymSetSink& out) {
  for (std::size_t i = 0; i + 1 < unicode.size(); i += 2) {
    uint16_t u = UnitAt(unicode, i);
    if (u < 0x80) {
      PutCut(out, {static_cast<uint8_t>(u)});
    } else if (u < 0x800) {
      PutCut(out, {static_cast<uint8_t>(0xC0 | u >> 6), static_cast<uint8_t>(0x80 | (u & 0x3F))});
    } else {
      PutCut(out, {static_cast<uint8_t>(0xE0 | u >> 12), static_cast<uint8_t>(0x80 | ((u >> 6) & 0x3F)),
                   static_cast<uint8_t>(0x80 | (u & 0x3F))});
    }
  }
}

bool SymSetUtf7Decode(std::string_view s, SymSetSink& out) {
  std::size_t i = 0;
  while (i < s.size()) {
    uint8_t c = Byte(s, i);
    // Tested before the run below, which would find no base64 after the '+' and fail.
    if (c == '+' && i + 1 < s.size() && s[i + 1] == '-') {
      if (!out.Room(2)) return false;
      out.PutBE('+');
      i += 2;
      continue;
    }
    if (c != '+') {
      if (c >= 0x80 || !out.Room(2)) return false;
      out.PutBE(c);
      ++i;
      continue;
    }
    // A base64 run: 6 bits per character, a unit for every 16.
    ++i;
    uint32_t bits = 0;
    int nbits = 0;
    std::size_t units = 0;
    for (int v; i < s.size() && (v = Base64Value(Byte(s, i))) >= 0; ++i) {
      bits = (bits << 6 | static_cast<uint32_t>(v)) & 0x3FFFFF;  // at most 21 bits are pending
      nbits += 6;
      if (nbits >= 16) {
        nbits -= 16;
        if (!out.Room(2)) return false;
        // "+AKM-" has the values 0, 10 and 12, 18 bits in all; dropping the low 2 leaves 0x00A3.
        // The cast cuts off bits of the unit before.
        out.PutBE(static_cast<uint16_t>(bits >> nbits));
        ++units;
      }
    }
    if ((bits & ((1u << nbits) - 1)) != 0 || units == 0) return false;
    // Any other byte that ends the run is left for the next round as text.
    if (i < s.size() && s[i] == '-') ++i;
  }
  return true;
}

void SymSetUtf7Encode(std::string_view unicode, SymSetSink& out) {
  std::size_t n = unicode.size() / 2;
  for (std::size_t k = 0; k < n;) {
    uint16_t u = UnitAt(unicode, 2 * k);
    if (u == '+') {
      PutCut(out, {'+', '-'});
      ++k;
      continue;
    }
    if (IsDirect(u)) {
      PutCut(out, {static_cast<uint8_t>(u)});
      ++k;
      continue;
    }
    PutCut(out, {'+'});
    uint32_t bits = 0;
    int nbits = 0;
    // The first unit is known to need base64, so k moves on at least once.
    for (; k < n && (u = UnitAt(unicode, 2 * k)) != '+' && !IsDirect(u); ++k) {
      // At most 4 bits are left over from the last unit, so 20 are pending here.
      bits = (bits << 16 | u) & 0x3FFFFF;
      nbits += 16;
      while (nbits >= 6) {
        nbits -= 6;
        PutCut(out, {static_cast<uint8_t>(kBase64[(bits >> nbits) & 0x3F])});
      }
    }
    // Pads the last character with zero bits: 0x00A3 gives 'A', 'K' and 4 bits 0011, which become
    // 001100, 'M'.
    if (nbits > 0) PutCut(out, {static_cast<uint8_t>(kBase64[(bits << (6 - nbits)) & 0x3F])});
    PutCut(out, {'-'});
  }
}

void SymSetFromByteOrder(SymSetId form, std::string_view s, SymSetSink& out) {
  bool little = IsLittleEndian(form);
  if (s.size() >= 2) {
    uint16_t first = UnitAt(s, 0);
    // The unit is read high byte first, so a little-endian mark shows as 0xFFFE. Under the forms
    // without a mark, such a unit is kept as text.
    if ((form == kSymSetUnicodeBEBOM && first == 0xFEFF) || (form == kSymSetUnicodeBOM && first == 0xFFFE))
      s.remove_prefix(2);
  }
  for (std::size_t i = 0; i + 1 < s.size(); i += 2) {
    if (!out.Room(2)) return;
    out.Put(Byte(s, little ? i + 1 : i));
    out.Put(Byte(s, little ? i : i + 1));
  }
}

void SymSetToByteOrder(SymSetId form, std::string_view unicode, SymSetSink& out) {
  bool little = IsLittleEndian(form);
  if (form == kSymSetUnicodeBEBOM) PutCut(out, {0xFE, 0xFF});
  if (form == kSymSetUnicodeBOM) PutCut(out, {0xFF, 0xFE});
  for (std::size_t i = 0; i + 1 < unicode.size(); i += 2) {
    if (!out.Room(2)) return;
    out.Put(Byte(unicode, little ? i + 1 : i));
    out.Put(Byte(unicode, little ? i : i + 1));
  }
}
