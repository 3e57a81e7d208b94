// Which published code page each symbol set follows, and how a code of the set is written
// in that code page's charset. The table generator (tools/gen-symset-tables) makes the
// built-in byte tables and the shipped translation tables from it, and the tests hold the
// conversions against the C library's iconv with it. The runtime itself converts only with
// its own tables. Code page numbers name iconv charsets through port/iconv.h.
//
// Sets not listed have no published definition that the C library carries: Symbolic and
// the device sets (Euro, PCLR8, PCLW1, PS2CE, PDFCE), OEM, ISO, RICOH, ARAB2, the CID
// collections, the 1978 and 1983 editions of JIS X 0208, HP16, KANA8, the Korean and
// Chinese printer sets (KS2, SHP2, KOREAN8, HCLP, CCDC, CNS, GB5007), and the Unicode
// forms, which the runtime converts by its own codecs.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "runtime/symset.h"
#include "runtime/symset_internal.h"

enum class SymSetCodeForm {
  kByte,        // one byte per code
  kDoubleByte,  // codes below 0x100 are one byte, others a lead byte and a trail byte
  kJIS0208,     // JIS row/cell code; the charset is EUC-JP, which sets the high bits
  kJIS0212,     // the same behind EUC-JP's 0x8F shift
};

struct SymSetCodePage {
  SymSetId set;
  int codePage;
  SymSetCodeForm form;
};

inline constexpr SymSetCodePage kSymSetCodePages[] = {
    {5, 1252, SymSetCodeForm::kByte},         {6, 437, SymSetCodeForm::kByte},
    {2, 850, SymSetCodeForm::kByte},          {0, 1051, SymSetCodeForm::kByte},  // IBM CCSID of HP Roman-8
    {66, 1256, SymSetCodeForm::kByte},        {8, 1100, SymSetCodeForm::kByte},  // IBM CCSID of DEC MCS
    {10, 932, SymSetCodeForm::kDoubleByte},   {20, 949, SymSetCodeForm::kDoubleByte},
    {37, 950, SymSetCodeForm::kDoubleByte},   {30, 950, SymSetCodeForm::kDoubleByte},
    {35, 936, SymSetCodeForm::kDoubleByte},   {36, 936, SymSetCodeForm::kDoubleByte},
    {13, 20932, SymSetCodeForm::kJIS0208},    {14, 20932, SymSetCodeForm::kJIS0212},
    {40, 37, SymSetCodeForm::kByte},          {41, 500, SymSetCodeForm::kByte},
    {50, 874, SymSetCodeForm::kByte},         {51, 1258, SymSetCodeForm::kByte},
    {60, 1250, SymSetCodeForm::kByte},        {61, 1251, SymSetCodeForm::kByte},
    {86, 866, SymSetCodeForm::kByte},         {63, 1253, SymSetCodeForm::kByte},
    {64, 1254, SymSetCodeForm::kByte},        {65, 1255, SymSetCodeForm::kByte},
    {67, 1257, SymSetCodeForm::kByte},
};

inline const SymSetCodePage* SymSetFindCodePage(SymSetId set) {
  for (const auto& c : kSymSetCodePages)
    if (c.set == set) return &c;
  return nullptr;
}

// Whether a byte starts a double-byte code of a built-in set (read from the built-in
// table alone, so that the generator needs nothing else of the runtime).
inline bool SymSetCodePageIsLead(SymSetId set, uint8_t byte) {
  for (const SymSetInfo& s : SymSetBuiltins()) {
    if (s.number != set || !s.leadByteRanges) continue;
    for (const uint8_t* r = s.leadByteRanges; r[0] || r[1]; r += 2)
      if (byte >= r[0] && byte <= r[1]) return true;
  }
  return false;
}

// The charset's bytes for a code of the set.
inline std::string SymSetCodePageBytes(const SymSetCodePage& cp, uint16_t code) {
  auto hi = static_cast<char>(code >> 8), lo = static_cast<char>(code & 0xFF);
  switch (cp.form) {
    case SymSetCodeForm::kByte:
      return std::string(1, lo);
    case SymSetCodeForm::kDoubleByte:
      return code < 0x100 ? std::string(1, lo) : std::string{hi, lo};
    case SymSetCodeForm::kJIS0208:
      return std::string{static_cast<char>(hi | 0x80), static_cast<char>(lo | 0x80)};
    case SymSetCodeForm::kJIS0212:
      return std::string{'\x8F', static_cast<char>(hi | 0x80), static_cast<char>(lo | 0x80)};
  }
  return {};
}

// The set's code for the charset's bytes of one character; nothing when the bytes are not
// one code of the set's form (a character written as a base and a combining mark, or in
// the other JIS plane, or a double-byte code whose first byte is not a lead byte).
inline std::optional<uint16_t> SymSetCodeFromCodePageBytes(const SymSetCodePage& cp, std::string_view bytes) {
  auto b = [&](std::size_t i) { return static_cast<uint8_t>(bytes[i]); };
  switch (cp.form) {
    case SymSetCodeForm::kByte:
      if (bytes.size() == 1) return b(0);
      break;
    case SymSetCodeForm::kDoubleByte:
      if (bytes.size() == 1 && !SymSetCodePageIsLead(cp.set, b(0))) return b(0);
      if (bytes.size() == 2 && SymSetCodePageIsLead(cp.set, b(0))) return static_cast<uint16_t>(b(0) << 8 | b(1));
      break;
    case SymSetCodeForm::kJIS0208:
      if (bytes.size() == 2 && b(0) >= 0xA1 && b(1) >= 0xA1) return static_cast<uint16_t>((b(0) << 8 | b(1)) & 0x7F7F);
      break;
    case SymSetCodeForm::kJIS0212:
      if (bytes.size() == 3 && b(0) == 0x8F && b(1) >= 0xA1 && b(2) >= 0xA1)
        return static_cast<uint16_t>((b(1) << 8 | b(2)) & 0x7F7F);
      break;
  }
  return std::nullopt;
}
