// qvMsCharConverter: conversions through port/iconv for code pages, through the UTF-8 and
// UTF-16 routines for Unicode encodings named as such.
#include <algorithm>
#include <bit>
#include <cstring>
#include <optional>
#include <string>
#include <list>
#include <vector>
#include <wctype.h>

#include "lib/core/charconv.h"
#include "lib/core/wide_locale.h"
#include "port/iconv.h"

static_assert(std::endian::native == std::endian::little, "UCS-2 units are handed to iconv as UTF-16LE");

namespace {

// Code pages of one byte a character whose iconv conversion maps each byte, and each
// character, on its own: a table of 256 units does what iconv does for them. (Not 1255 and
// 1258: iconv composes and decomposes their combining marks.)
bool IsTableCodePage(int cp) {
  switch (cp) {
    case 37: case 437: case 500: case 646: case 850: case 866: case 874: case 1051: case 1100:
    case 1250: case 1251: case 1252: case 1253: case 1254: case 1256: case 1257: case 1968:
    case 28592: case 28593: case 28594: case 28595: case 28597: case 28603: case 28605: case 16777200:
      return true;
    default:
      return false;
  }
}

size_t OneByte(std::string_view) { return 1; }

// Open conversions of this thread, by code page and direction: iconv descriptors are not
// to be shared between threads, and opening one per call costs more than most texts.
struct OpenConversion {
  int codePage = 0;
  bool decode = false;
  std::optional<port::Iconv> cd;
  std::string space;  // the code page's space, for characters it lacks
  // For a code page of IsTableCodePage: each byte's unit (U+FFFD for a byte iconv does not
  // decode), and for encoding each unit's byte (-1: none in the table, iconv decides).
  bool table = false;
  char16_t units[256] = {};
  std::vector<int16_t> bytes;
};

OpenConversion* Conversion(int codePage, bool decode);

// The tables of c, made from iconv's own answers byte by byte; none when one of them is not
// one unit, or iconv does not encode a decoded unit back to its byte.
void MakeTable(OpenConversion& c) {
  if (!IsTableCodePage(c.codePage)) return;
  if (c.decode) {
    for (unsigned b = 0; b < 256; ++b) {
      const char byte = static_cast<char>(b);
      std::string got;
      c.cd->ConvertReplacing(std::string_view(&byte, 1), OneByte, std::string_view("\xFD\xFF", 2),
                             [&](std::string_view piece) { got.append(piece); });
      if (got.size() != 2) return;
      c.units[b] = static_cast<char16_t>(static_cast<unsigned char>(got[0]) | static_cast<unsigned char>(got[1]) << 8);
    }
    c.table = true;
    return;
  }
  const OpenConversion* from = Conversion(c.codePage, true);
  if (!from || !from->table) return;
  c.bytes.assign(0x10000, -1);
  for (unsigned b = 0; b < 256; ++b) {
    const char16_t u = from->units[b];
    if (u == 0xFFFD || c.bytes[u] >= 0) continue;
    const char le[2] = {static_cast<char>(u & 0xFF), static_cast<char>(u >> 8)};
    const std::optional<std::string> back = c.cd->Convert(std::string_view(le, 2));
    if (!back || back->size() != 1 || static_cast<unsigned char>((*back)[0]) != b) {
      c.bytes.clear();
      return;
    }
    c.bytes[u] = static_cast<int16_t>(b);
  }
  c.table = true;
}

OpenConversion* Conversion(int codePage, bool decode) {
  thread_local std::list<OpenConversion> open;
  // A text is mostly converted as the one before it was.
  thread_local OpenConversion* last = nullptr;
  if (last && last->codePage == codePage && last->decode == decode) return last;
  for (auto& c : open)
    if (c.codePage == codePage && c.decode == decode) return c.cd ? (last = &c) : nullptr;
  std::string_view name = port::IconvNameForCodePage(codePage);
  OpenConversion& c = open.emplace_back();
  c.codePage = codePage;
  c.decode = decode;
  c.space = " ";
  if (!name.empty()) {
    auto opened = decode ? port::Iconv::Open("UTF-16LE", name) : port::Iconv::Open(name, "UTF-16LE");
    if (opened) c.cd.emplace(std::move(*opened));
  }
  if (c.cd && !decode) {
    auto space = c.cd->Convert(std::string_view("\x20\x00", 2));
    if (space && !space->empty()) c.space = *space;
  }
  if (!c.cd) return nullptr;
  MakeTable(c);
  return last = &c;
}

// What an undecodable or unencodable sequence at the front of rest spans: one byte of
// 8-bit text (OneByte); one UTF-16LE unit, or a surrogate pair as one character.
size_t OneCharacter(std::string_view rest) {
  auto unit = [&](size_t at) {
    return static_cast<char16_t>(static_cast<unsigned char>(rest[at]) | static_cast<unsigned char>(rest[at + 1]) << 8);
  };
  if (rest.size() >= 4 && unit(0) >= 0xD800 && unit(0) <= 0xDBFF && unit(2) >= 0xDC00 && unit(2) <= 0xDFFF) return 4;
  return 2;
}

const qvCharConverter* g_installed = nullptr;

struct InstalledDefaultOwner {
  ~InstalledDefaultOwner() { qvCharConverter::Default(nullptr); }
} g_installedOwner;

}  // namespace

int qvMsCharConverter::SystemCodePage() {
  int cp = port::SystemAnsiCodePage();
  return cp ? cp : 65001;
}

qvMsCharConverter::qvMsCharConverter() : qvCharConverter(SystemCodePage()) {
  qvString name = PlatformName(CodePageNum());
  qvCharConverter::CodePage(name);
}

qvMsCharConverter::qvMsCharConverter(int codePage) : qvCharConverter(codePage) {
  qvString name = PlatformName(codePage);
  qvCharConverter::CodePage(name);
}

qvMsCharConverter::qvMsCharConverter(const char16_t* name) : qvCharConverter(SystemCodePage()) {
  qvString platform = CodePageName(name);
  qvCharConverter::CodePage(platform);
  const int cp = CodePageNum();
  utf8_ = cp == 65001;
  utf16_ = cp == 65002;
  utf16be_ = cp == 65003;
  utf16le_ = cp == 65004;
}

const qvCharConverter* qvCharConverter::Default() {
  if (g_installed) return g_installed;
  static const qvMsCharConverter system;
  return &system;
}

void qvCharConverter::Default(const qvCharConverter* c) {
  const qvCharConverter* next = c ? c->Clone(c->CodePage()) : nullptr;
  delete g_installed;
  g_installed = next;
}

uint32_t qvMsCharConverter::ConvertFromMB(char16_t* out, uint32_t outUnits, const char* in, uint32_t inBytes) const {
  uint32_t units = 0;
  if (utf8_) {
    units = ConvertFromUTF8(out, outUnits, in, inBytes);
  } else if (utf16_ || utf16le_ || utf16be_) {
    units = ConvertFromUTF16(out, outUnits, in, inBytes, utf16le_ ? qvLittleEndian : utf16be_ ? qvBigEndian : qvUnmarked);
  } else if (in && inBytes) {
    OpenConversion* c = Conversion(CodePageNum(), true);
    if (!c) return 0;
    const bool measuring = !out && outUnits == 0;
    if (c->table) {
      if (measuring) return inBytes;
      units = std::min(inBytes, outUnits);
      if (!out) return units;
      for (uint32_t i = 0; i < units; ++i) out[i] = c->units[static_cast<unsigned char>(in[i])];
      if (units < outUnits) out[units] = 0;
      return units;
    }
    const size_t room = measuring ? 0 : sizeof(char16_t) * size_t{outUnits};
    auto* dst = reinterpret_cast<char*>(out);
    size_t produced = 0;
    c->cd->ConvertReplacing(std::string_view(in, inBytes), OneByte, std::string_view("\xFD\xFF", 2),
                            [&](std::string_view piece) {
                              if (dst && produced < room)
                                std::memcpy(dst + produced, piece.data(), std::min(piece.size(), room - produced));
                              produced += piece.size();
                            });
    const auto total = static_cast<uint32_t>(produced / 2);
    if (measuring) return total;
    units = total < outUnits ? total : outUnits;
  }
  if (out && units < outUnits) out[units] = 0;
  return units;
}

uint32_t qvMsCharConverter::ConvertToMB(char* out, uint32_t outBytes, const char16_t* in, uint32_t inUnits) const {
  if (!in) return 0;
  uint32_t bytes = 0;
  if (utf8_) {
    bytes = ConvertToUTF8(out, outBytes, in, inUnits);
  } else if (utf16_ || utf16le_ || utf16be_) {
    bytes = ConvertToUTF16(out, outBytes, in, inUnits, utf16le_ ? qvLittleEndian : utf16be_ ? qvBigEndian : qvUnmarked);
    if (out && bytes + 1 < outBytes) out[bytes + 1] = 0;
  } else if (inUnits) {
    OpenConversion* c = Conversion(CodePageNum(), false);
    if (!c) return 0;
    // Every unit in the table: its bytes at once; else iconv decides for the whole text.
    const int16_t* table = c->table ? c->bytes.data() : nullptr;
    const auto inTable = [&](uint32_t from) {
      return std::all_of(in + from, in + inUnits, [&](char16_t u) { return table[u] >= 0; });
    };
    if (table && !out && inTable(0)) return inUnits;
    if (table && out) {
      const uint32_t n = std::min(inUnits, outBytes);
      uint32_t i = 0;
      for (; i < n && table[in[i]] >= 0; ++i) out[i] = static_cast<char>(table[in[i]]);
      if (i == n && inTable(n)) {
        if (n < outBytes) out[n] = 0;
        return n;
      }
    }
    size_t produced = 0;
    c->cd->ConvertReplacing(std::string_view(reinterpret_cast<const char*>(in), sizeof(char16_t) * size_t{inUnits}),
                            OneCharacter, c->space, [&](std::string_view piece) {
                              if (out && produced < outBytes)
                                std::memcpy(out + produced, piece.data(), std::min<size_t>(piece.size(), outBytes - produced));
                              produced += piece.size();
                            });
    const auto total = static_cast<uint32_t>(produced);
    if (!out) return total;
    bytes = total < outBytes ? total : outBytes;
  }
  if (out && bytes < outBytes) out[bytes] = 0;
  return bytes;
}

char* qvMsCharConverter::NextChar(char* p) const {
  if (!p) return nullptr;
  if (utf8_) return qvUTF8NextChar(p);
  if (utf16_ || utf16le_ || utf16be_) return qvUTF16NextChar(p, utf16le_ ? qvLittleEndian : qvBigEndian);
  if (!*p) return p;
  return IsMBLeadByte(*p) && p[1] ? p + 2 : p + 1;
}

char* qvMsCharConverter::PrevChar(char* start, char* current) const {
  if (!current || current == start) return nullptr;
  if (utf8_) return qvUTF8PrevChar(start, current);
  if (utf16_ || utf16le_ || utf16be_) return qvUTF16PrevChar(start, current, utf16le_ ? qvLittleEndian : qvBigEndian);
  // Double-byte text is stepped from the start: a trail byte may look like a lead byte.
  char* q = start;
  for (;;) {
    char* n = NextChar(q);
    if (n == q || n >= current) return q;
    q = n;
  }
}

int qvMsCharConverter::IsMBLeadByte(char c) const {
  return port::IsLeadByte(CodePageNum(), static_cast<unsigned char>(c));
}

int qvMsCharConverter::IsUpper(char16_t c) const { return iswupper_l(c, qvWideLocale()) != 0; }
int qvMsCharConverter::IsLower(char16_t c) const { return iswlower_l(c, qvWideLocale()) != 0; }
int qvMsCharConverter::IsDigit(char16_t c) const { return iswdigit_l(c, qvWideLocale()) != 0; }
int qvMsCharConverter::IsAlpha(char16_t c) const { return iswalpha_l(c, qvWideLocale()) != 0; }
int qvMsCharConverter::IsAlnum(char16_t c) const { return iswalnum_l(c, qvWideLocale()) != 0; }
int qvMsCharConverter::IsSpace(char16_t c) const { return iswspace_l(c, qvWideLocale()) != 0; }

// The wide locale is C.UTF-8 (or C), where ASCII maps as ASCII: the commonest units take
// no call into the C library.
char16_t qvCharConverter::ToUpper(char16_t c) {
  if (c < 0x80) return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - 32) : c;
  wint_t u = towupper_l(c, qvWideLocale());
  return u <= 0xFFFF ? static_cast<char16_t>(u) : c;
}

char16_t qvCharConverter::ToLower(char16_t c) {
  if (c < 0x80) return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c;
  wint_t l = towlower_l(c, qvWideLocale());
  return l <= 0xFFFF ? static_cast<char16_t>(l) : c;
}
