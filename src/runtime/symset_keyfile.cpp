// The key file "VorlKeys.INI": its name, its values, the preference order and the
// user-defined sets. Read through the INI reader, so sections and keys compare without
// case and a file that cannot be opened reads as all keys missing.
//
//   section              key                          meaning
//   Preferences          SymbolSetOrder               preferred set numbers, "," separated
//   SymbolSet %d         Description                  the set exists when not empty (63)
//   (200 to 253)         WindowsAsciiCharSet          integers, default -1
//                        ClosestWindowsAsciiCharSet
//                        WindowsAsciiCodePage         integers, default 0
//                        OemAsciiCodePage, IbmEbcdicSymbolSetId, IbmAsciiSymbolSetId
//                        PDFName, PSTName, PCLName    texts (63)
//                        Abbrev                       text (7)
//                        FontType                     0 to 3, default 1, else 0
//                        BytesPerCharacter            1, 2, 4, 10, 12, 17, 18 (class below)
//                        LeadByteRanges               codes in pairs {first, last}
//                        AdditionalSpaceChars         up to 32 codes
//                        PDFCIDMap                    integer, default -1
//   Translate %d to %d   Tablefile, DefaultChar, overrides (symset_translation.cpp)
#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdio>
#include <cstring>
#include <memory>

#include "port/file.h"
#include "port/paths.h"
#include "runtime/pathutil.h"
#include "runtime/profile.h"
#include "runtime/strutil.h"
#include "runtime/symset_charmap.h"
#include "runtime/symset.h"
#include "runtime/symset_internal.h"
#include "runtime/symset_roundtrip.h"

namespace {

constexpr int kFirstUserSet = 200;
constexpr int kLastUserSet = 253;

template <std::size_t N>
void CopyCut(char (&dst)[N], std::string_view src) {
  std::size_t n = std::min(src.size(), N - 1);
  std::memcpy(dst, src.data(), n);
  dst[n] = '\0';
}

bool HasDirectory(std::string_view name) { return name.find_first_of("/\\:") != std::string_view::npos; }

// A name with a directory is looked for there, its case ignored when the exact name is not
// there. A bare name is looked for in the current directory under that exact name, then
// among the install's shipped data (port::ShareDirectories), case ignored. The current
// directory is not listed to match a name's case: a job server's tasks run in its
// collector, which holds every file waiting, and each job would read all their names.
std::string ResolveKeysFile(std::string_view name) {
  std::string mapped = port::MapPath(name);
  if (HasDirectory(name)) return port::FindIgnoringCase(mapped).value_or(mapped);
  if (port::FileExists(mapped)) return mapped;
  for (const std::string& dir : port::ShareDirectories())
    if (auto found = port::FindIgnoringCase(dir + "/" + mapped)) return *found;
  return mapped;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

int32_t Clamp(int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

// Decimal digits at the front of s, as far as they go.
int64_t Decimal(std::string_view s) {
  int64_t v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') break;
    v = std::min<int64_t>(v * 10 + (c - '0'), int64_t{1} << 40);
  }
  return v;
}

int64_t Hex4(std::string_view s) {
  int64_t v = 0;
  for (std::size_t i = 0; i < s.size() && i < 4 && HexDigit(s[i]) >= 0; ++i) v = v * 16 + HexDigit(s[i]);
  return v;
}

// The bytes in [first, last] that a lead-byte pair may name.
bool IsByteRange(int32_t first, int32_t last) { return first >= 1 && first <= last && last <= 255; }

void Report(const char* fmt, int number, std::string_view detail) {
  char text[160];
  std::snprintf(text, sizeof text, fmt, number, std::string(detail.substr(0, 60)).c_str());
  SymSetReport(kSymSetMsgInfo, text, nullptr);
}

SymSetUserSet ReadUserSet(int number, std::string_view description) {
  char section[32];
  std::snprintf(section, sizeof section, "SymbolSet %d", number);
  SymSetUserSet u;
  SymSetInfo& s = u.info;
  s.number = number;
  CopyCut(s.description, description);
  s.winCharSet = SymSetKeyInt(section, "WindowsAsciiCharSet", -1);
  s.closestWinCharSet = SymSetKeyInt(section, "ClosestWindowsAsciiCharSet", -1);
  s.winCodePage = SymSetKeyInt(section, "WindowsAsciiCodePage", 0);
  s.oemCodePage = SymSetKeyInt(section, "OemAsciiCodePage", 0);
  s.ibmEbcdicId = SymSetKeyInt(section, "IbmEbcdicSymbolSetId", 0);
  s.ibmAsciiId = SymSetKeyInt(section, "IbmAsciiSymbolSetId", 0);
  CopyCut(s.pdfName, SymSetKeyString(section, "PDFName"));
  CopyCut(s.psName, SymSetKeyString(section, "PSTName"));
  CopyCut(s.pclName, SymSetKeyString(section, "PCLName"));
  CopyCut(s.abbrev, SymSetKeyString(section, "Abbrev"));
  int fontType = SymSetKeyInt(section, "FontType", 1);
  s.fontType = (fontType >= 0 && fontType <= 3) ? fontType : kFontTypeUnknown;

  int bytes = SymSetKeyInt(section, "BytesPerCharacter", 1);
  switch (bytes) {
    case 1: s.encodingClass = kSymSetClassSingle; break;
    case 2: s.encodingClass = kSymSetClassTwoByte; break;
    case 4: s.encodingClass = kSymSetClassFourByte; break;
    case 10: s.encodingClass = kSymSetClassReserved; break;
    case 12: s.encodingClass = kSymSetClassLeadByte; break;
    case 17: s.encodingClass = kSymSetClassUTF7; break;
    case 18: s.encodingClass = kSymSetClassUTF8; break;
    default: s.encodingClass = kSymSetClassUnknown; break;
  }
  s.codeRanges[0] = 0;
  s.codeRanges[1] = bytes == 1 ? 255 : 65535;

  if (s.encodingClass == kSymSetClassLeadByte) {
    std::vector<int32_t> codes = SymSetParseCodeList(SymSetKeyString(section, "LeadByteRanges", "", 1024));
    for (std::size_t i = 0; i + 1 < codes.size(); i += 2) {
      if (!IsByteRange(codes[i], codes[i + 1])) {
        Report("VORLKEYS: SymbolSet %d: LeadByteRanges pair %s is not a range of bytes; ignored.", number,
               std::to_string(codes[i]) + "-" + std::to_string(codes[i + 1]));
        continue;
      }
      u.leadBytes.push_back(static_cast<uint8_t>(codes[i]));
      u.leadBytes.push_back(static_cast<uint8_t>(codes[i + 1]));
    }
    if (!u.leadBytes.empty()) u.leadBytes.insert(u.leadBytes.end(), {0, 0});
  }

  std::size_t spaces = 0;
  for (int32_t code : SymSetParseCodeList(SymSetKeyString(section, "AdditionalSpaceChars", "", 1024))) {
    if (spaces == std::size(s.additionalSpaces)) break;
    if (code < 1 || code > 0xFFFF) {
      Report("VORLKEYS: SymbolSet %d: AdditionalSpaceChars code %s is not a 16-bit code; ignored.", number,
             std::to_string(code));
      continue;
    }
    s.additionalSpaces[spaces++] = static_cast<uint16_t>(code);
  }
  s.pdfCidMap = SymSetKeyInt(section, "PDFCIDMap", -1);
  // User-defined sets have no replacement-set keys.
  s.pdfReplacement = s.psReplacement = s.pclReplacement = 0;
  return u;
}

}  // namespace

void SymSetSetKeysFile(std::string_view name) {
  SymSetState& st = SymSetGetState();
  st.keyFile = name.empty() ? std::string() : ResolveKeysFile(name);
  SymSetForgetLookup();
  SymSetCharMapForget();  // pairs not looked up yet are read from the new file
  SymSetRoundTripForget();
  SymSetForgetCharLengths();
  // User-defined sets are kept once read (their records may be in use); when none were
  // found, the next miss reads the newly named file.
  if (st.userSets.empty()) st.userSetsLoaded = false;
  // Whether it opens; the INI reader reads it when a key is first looked up.
  if (!st.keyFile.empty() && port::File::Open(st.keyFile, "rb")) {
    char text[512];
    std::snprintf(text, sizeof text, "VORLKEYS: VorlKeys.INI file is (%s).", st.keyFile.c_str());
    SymSetReport(kSymSetMsgInfo, text, nullptr);
  } else {
    SymSetReport(kSymSetMsgOpen, st.keyFile.c_str(), nullptr);
  }
}

void SymSetOpenKeysFile() {
  SymSetState& st = SymSetGetState();
  if (!st.keyFile.empty() || !st.keysFileHook || st.keysFileHookCalled) return;
  st.keysFileHookCalled = true;
  st.keysFileHook();
}

void SymSetSetKeysFileHook(void (*hook)()) { SymSetGetState().keysFileHook = hook; }

const char* SymSetGetKeysFile() { return SymSetGetState().keyFile.c_str(); }

std::string SymSetKeysDirectory() { return PathGetDirectory(SymSetGetState().keyFile); }

std::string SymSetKeyString(std::string_view section, std::string_view key, std::string_view def, std::size_t size) {
  SymSetOpenKeysFile();
  const std::string& file = SymSetGetState().keyFile;
  if (file.empty()) return std::string(def);
  return ProfileGetString(section, key, def, size, file.c_str());
}

int SymSetKeyInt(std::string_view section, std::string_view key, int def) {
  SymSetOpenKeysFile();
  const std::string& file = SymSetGetState().keyFile;
  if (file.empty()) return def;
  return ProfileGetInt(section, key, def, file.c_str());
}

std::vector<std::string> SymSetKeyNames(std::string_view section, std::size_t maxChars) {
  SymSetOpenKeysFile();
  const std::string& file = SymSetGetState().keyFile;
  if (file.empty()) return {};
  // A listing that does not fit keeps the names collected so far.
  return ProfileKeyNames(section, maxChars + 2, file.c_str());
}

int32_t SymSetParseCode(std::string_view text) {
  std::string_view s = text;
  int64_t sign = 1;
  if (!s.empty() && (s[0] == '+' || s[0] == '-')) {
    sign = s[0] == '-' ? -1 : 1;
    s.remove_prefix(1);
  }
  if (s.size() >= 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) return Clamp(sign * Hex4(s.substr(2)));
  if (s.size() >= 2 && (s[0] == 'U' || s[0] == 'u') && s[1] == '+') return Clamp(sign * Hex4(s.substr(2)));
  if (!s.empty() && std::isdigit(static_cast<unsigned char>(s[0]))) return Clamp(sign * Decimal(s));
  // Anything else as the C library reads a decimal number: white space, a sign, digits.
  s = text;
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s[0]))) s.remove_prefix(1);
  sign = 1;
  if (!s.empty() && (s[0] == '+' || s[0] == '-')) {
    sign = s[0] == '-' ? -1 : 1;
    s.remove_prefix(1);
  }
  return Clamp(sign * Decimal(s));
}

std::vector<int32_t> SymSetParseCodeList(std::string_view text) {
  std::vector<int32_t> codes;
  while (!text.empty()) {
    std::size_t comma = text.find(',');
    std::string item(text.substr(0, comma));
    StrTrim(item);
    if (!item.empty()) codes.push_back(SymSetParseCode(item));
    if (comma == std::string_view::npos) break;
    text.remove_prefix(comma + 1);
  }
  return codes;
}

void SymSetSortByPreference(SymSetId* list, int count) {
  const std::vector<SymSetId>& order = SymSetGetState().order;
  if (!list || order.empty()) return;
  int n = 0;
  while (n < count && list[n] != kSymSetNone) ++n;
  auto rank = [&](SymSetId s) {
    auto it = std::find(order.begin(), order.end(), s);
    return it == order.end() ? order.size() : static_cast<std::size_t>(it - order.begin());
  };
  std::stable_sort(list, list + n, [&](SymSetId a, SymSetId b) { return rank(a) < rank(b); });
}

void SymSetLoadUserSets() {
  SymSetState& st = SymSetGetState();
  if (st.userSetsLoaded) return;
  st.userSetsLoaded = true;
  for (int number = kFirstUserSet; number <= kLastUserSet; ++number) {
    char section[32];
    std::snprintf(section, sizeof section, "SymbolSet %d", number);
    std::string description = SymSetKeyString(section, "Description", "", 256);
    if (description.empty()) continue;
    auto u = std::make_unique<SymSetUserSet>(ReadUserSet(number, description));
    if (!u->leadBytes.empty()) u->info.leadByteRanges = u->leadBytes.data();
    char text[160];
    std::snprintf(text, sizeof text, "VORLKEYS: Loaded User-Defined Symbolset %d (%s).", number, u->info.description);
    SymSetReport(kSymSetMsgInfo, text, nullptr);
    st.userSets.push_back(std::move(u));
  }
}
