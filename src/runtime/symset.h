// Symbol sets: the numbered character encodings every text of the suite is held in, their
// description records, the lookups by number, name, Windows character set, abbreviation
// and code page, the character-length rules of each encoding class, the line-breaking
// lists, and the key file "VorlKeys.INI" that adds user-defined sets and translations.
// Conversion between sets is in symset_convert.h.
//
// The module is single-threaded and process-wide: SymSetInit at job start, SymSetTerm at
// the end. Lookups work before SymSetInit too (built-in sets only, no key file).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

// The number of a symbol set; -1 means none.
using SymSetId = int32_t;

inline constexpr SymSetId kSymSetNone = -1;
inline constexpr SymSetId kSymSetBytes = -2;        // pseudo set that marks bytes
inline constexpr SymSetId kSymSetRoman8 = 0;
inline constexpr SymSetId kSymSetPC850 = 2;
inline constexpr SymSetId kSymSetWinLatin1 = 5;
inline constexpr SymSetId kSymSetPC8 = 6;
inline constexpr SymSetId kSymSetSymbolic = 7;
inline constexpr SymSetId kSymSetShiftJIS = 10;
inline constexpr SymSetId kSymSetJIS0208 = 13;
inline constexpr SymSetId kSymSetUnicode = 102;     // UTF-16 big-endian, no mark: the pivot
inline constexpr SymSetId kSymSetUnicodeLE = 103;   // little-endian, no mark
inline constexpr SymSetId kSymSetUTF7 = 107;
inline constexpr SymSetId kSymSetUTF8 = 108;
inline constexpr SymSetId kSymSetUnicodeBEBOM = 117;  // big-endian, mark FE FF
inline constexpr SymSetId kSymSetUnicodeBOM = 118;    // little-endian, mark FF FE

// Encoding classes.
enum SymSetClass : int32_t {
  kSymSetClassUnknown = 0,
  kSymSetClassSingle = 1,      // one byte per character
  kSymSetClassLeadByte = 2,    // one or two bytes, two after a lead byte
  kSymSetClassReserved = 3,    // treated as single-byte
  kSymSetClassTwoByte = 4,     // two bytes per character
  kSymSetClassFourByte = 5,    // four bytes per character
  kSymSetClassUTF7 = 6,
  kSymSetClassUTF8 = 7,
};

// Font types.
enum SymSetFontType : int32_t { kFontTypeUnknown = 0, kFontTypeLatin = 1, kFontTypeArabic = 2, kFontTypeAsian = 3 };

// The description of one symbol set. Text fields are NUL-terminated.
struct SymSetInfo {
  int32_t number;
  int32_t winCharSet;         // Windows CHARSET value, -1 when none
  int32_t closestWinCharSet;  // the charset for fonts when the set has none, -1 when none
  int32_t fontType;           // SymSetFontType
  char description[64];       // unique, compared without case
  int32_t encodingClass;      // SymSetClass
  // Class 2: pairs of bytes {first, last}, ended by a zero pair; nullptr when none.
  const uint8_t* leadByteRanges;
  uint16_t additionalSpaces[32];  // double-byte codes that count as spaces, ended by 0
  int32_t oemCodePage;            // -1 when none
  int32_t winCodePage;            // 0 when none (the Unicode forms carry 102 here)
  int32_t ibmAsciiId;             // 0 when none
  int32_t ibmEbcdicId;            // 0 when none
  char abbrev[8];                 // compared without case
  char pdfName[64];
  char psName[64];
  char pclName[64];               // the PCL symbol set id
  int32_t pdfReplacement;         // the set to convert to before output, -1 when none
  int32_t psReplacement;
  int32_t pclReplacement;
  // Valid codes: lowest, highest, then up to three more ranges as {0, first, last}; the
  // unused rest is zero.
  int32_t codeRanges[11];
  int32_t pdfCidMap;  // -1 when none
};

// The message callback: code 10 a file cannot be opened or read, 11 out of memory, 50 no
// translation between two sets, 100 information; level 1 error, 2 warning, 3 information.
using SymSetCallback = void (*)(int code, int level, const char* text1, const char* text2);

struct SymSetOptions {
  int level = 0;               // highest message level passed to the callback (0 none)
  int copyUnchanged = 1;       // no translation: copy the text (1) or fill with blanks (0)
  int searchPastOverride = 0;  // the search for a set holding a character goes past 120-139
};

// Sets the options, the callback and the key file (nullptr or "" names none), reads the
// preference order and builds the index of built-in sets. Anything a previous
// initialisation left is released first.
void SymSetInit(const char* keyFile, SymSetCallback callback, int level, int copyUnchanged, int searchPastOverride);
// Frees user translations, loaded tables, user-defined sets and scratch buffers, and
// forgets the key file, the callback and the preference order.
void SymSetTerm();

void SymSetSetOptions(int level, int copyUnchanged, int searchPastOverride);
// Inline: the conversions of every text ask it, and it is only the options as last set
// (the defaults before SymSetInit and after SymSetTerm).
extern SymSetOptions g_symSetOptions;
inline SymSetOptions SymSetGetOptions() { return g_symSetOptions; }
// Passes a message to the callback when one is set and the level option allows it.
void SymSetReport(int code, const char* text1, const char* text2);

// Names the key file. A name with a directory part is looked for there (without regard to
// case); a bare name is looked for in the current directory under that exact name, then in
// the install's share/ directory (without regard to case). Reports code 100 "VORLKEYS: VorlKeys.INI file is (...)." when
// the file opens, else code 10 with the name.
void SymSetSetKeysFile(std::string_view name);
// When no key file is named yet, lets the program name its configured one (the hook set
// with SymSetSetKeysFileHook, which calls SymSetSetKeysFile).
void SymSetOpenKeysFile();
void SymSetSetKeysFileHook(void (*hook)());
// The key file as found ("" when none is named).
const char* SymSetGetKeysFile();

// Reads a code as the key file writes it: decimal; "0x" and up to four hexadecimal digits;
// "U+" and up to four hexadecimal digits; a leading '+' or '-' for any of these. Anything
// else is read as a decimal number, 0 when it holds none.
int32_t SymSetParseCode(std::string_view text);

// Lookups. A record pointer stays valid until SymSetTerm.
const SymSetInfo* SymSetGet(SymSetId number);
SymSetId SymSetFromName(std::string_view name);
SymSetId SymSetFromEncodingName(std::string_view name);
SymSetId SymSetFromWinCharSet(int32_t charSet, SymSetId symbolSet);
SymSetId SymSetFromAbbrev(std::string_view abbrev);
SymSetId SymSetFromSystemCodePage();
// Loads the user-defined sets of the key file (once until SymSetTerm).
void SymSetLoadUserSets();

// Field getters with the documented defaults for unknown sets.
const char* SymSetGetDescription(SymSetId set);  // ""
const char* SymSetGetAbbrev(SymSetId set);       // ""
int32_t SymSetGetClosestWinCharSet(SymSetId set);  // -1
int32_t SymSetGetWinCodePage(SymSetId set);        // 0
int32_t SymSetGetClass(SymSetId set);              // 1
int32_t SymSetGetFontType(SymSetId set);           // 0
// The replacement set for an output language: 0 and 13 PCL, 1 PostScript, 98 PDF; -1
// for any other language or an unknown set.
SymSetId SymSetGetDeviceSet(SymSetId set, int outputLanguage);

bool SymSetIsAsian(SymSetId set);
bool SymSetIsTwoByte(SymSetId set);
bool SymSetIsMultiByte(SymSetId set);

// Character walking. A text argument is the text from the character in question to its
// end.
int SymSetCharLen(SymSetId set, unsigned char byte);
bool SymSetIsLeadByte(SymSetId set, unsigned char byte);
// The length of the first character of text, never past its end.
std::size_t SymSetNextChar(std::string_view text, SymSetId set);
std::size_t SymSetCharCount(std::string_view text, SymSetId set);
bool SymSetIsSpaceChar(SymSetId set, std::string_view text);
// The length of the space character that starts text, 0 when it is none.
std::size_t SymSetSpaceCharLen(SymSetId set, std::string_view text);
// Tab, line feed, vertical tab, form feed, carriage return, blank. Inline: field names and
// data are trimmed with it a character at a time.
inline bool IsSpaceChar(unsigned char byte) {
  return byte == ' ' || byte == '\t' || byte == '\n' || byte == '\v' || byte == '\f' || byte == '\r';
}
// True when the first character, taken to UTF-16, lies in U+2E80-U+A4CF, U+AC00-U+D7AF,
// U+F900-U+FAFF or U+FF65-U+FFDC.
bool SymSetIsWideChar(std::string_view text, SymSetId set);

// Line breaking (kinsoku) by Windows code page.
bool CharCannotStartLine(std::string_view text, int codePage);
bool CharCannotEndLine(std::string_view text, int codePage);
// True when the code of the first character (as the line-breaking lists take it) is in
// the list.
bool CharInCodeList(std::string_view text, int codePage, std::span<const uint16_t> list);

// Reorders list (ended by -1 or by count) so that the sets of "SymbolSetOrder" come first,
// in that order, and the others follow in the order they had.
void SymSetSortByPreference(SymSetId* list, int count);
