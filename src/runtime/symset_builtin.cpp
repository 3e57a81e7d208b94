// The 56 built-in symbol sets and the 82 built-in encoding names.
#include <array>

#include "runtime/symset_internal.h"

namespace {

// Builds the built-in symbol set records and the encoding name list at compile time, so both are
// ready before any initialisation runs. Each table row becomes a full record with zero or -1
// defaults, and a pass over the finished table then adds, by set number, what a row has no column
// for: lead bytes, extra spaces, multi-byte code ranges and replacement sets. The encoding names
// form a separate list that refers to sets by number alone. The two accessors at the end give
// other code read-only views without copying.
template <std::size_t N>
constexpr void CopyText(char (&dst)[N], const char* src) {
  std::size_t i = 0;
  // Stops after N - 1 characters, so a longer text is cut without an error: abbrev[8] keeps seven
  // characters.
  for (; src[i] && i + 1 < N; ++i) dst[i] = src[i];
  // At least one place is left at this point, which guarantees the terminator.
  for (; i < N; ++i) dst[i] = '\0';
}

// The columns do not follow the field order of SymSetInfo, and the numeric ones share one type, so
// swapped values still compile. In the row of set 10 the numbers 2, 3, 128, 128, 932, 932, 942,
// 5035 are the class, the Asian font type, the charset, the closest charset, the OEM and Windows
// code pages, and the IBM ASCII and EBCDIC ids.
constexpr SymSetInfo Row(int32_t number, const char* description, const char* abbrev, int32_t cls, int32_t fontType,
                         int32_t winCharSet, int32_t closest, int32_t oem, int32_t winCodePage, int32_t ibmAscii,
                         int32_t ibmEbcdic, const char* pdf = "", const char* ps = "", const char* pcl = "") {
  // The zeroing also ends the list of additional spaces and marks the code ranges as unused.
  SymSetInfo s{};
  s.number = number;
  s.winCharSet = winCharSet;
  s.closestWinCharSet = closest;
  s.fontType = fontType;
  CopyText(s.description, description);
  s.encodingClass = cls;
  s.leadByteRanges = nullptr;
  s.oemCodePage = oem;
  s.winCodePage = winCodePage;
  s.ibmAsciiId = ibmAscii;
  s.ibmEbcdicId = ibmEbcdic;
  CopyText(s.abbrev, abbrev);
  CopyText(s.pdfName, pdf);
  CopyText(s.psName, ps);
  CopyText(s.pclName, pcl);
  // These need -1 because 0 is a real set number, Roman-8.
  s.pdfReplacement = s.psReplacement = s.pclReplacement = -1;
  s.pdfCidMap = -1;
  // Other classes leave here with all ranges zero; the switch over the finished table fills them
  // in for some sets.
  if (cls == kSymSetClassSingle) {
    s.codeRanges[0] = 0;
    s.codeRanges[1] = 255;
  }
  return s;
}

// Lead-byte ranges, each list ended by a zero pair.
constexpr uint8_t kLeadShiftJIS[] = {0x81, 0x9F, 0xE0, 0xFC, 0, 0};
// The wider list makes 0x85 a lead byte, the one below does not. MS-BigFive (37) uses this one and
// BigFive (30) the other, which is a real difference between the two sets.
constexpr uint8_t kLead81FE[] = {0x81, 0xFE, 0, 0};
constexpr uint8_t kLeadA1FE[] = {0xA1, 0xFE, 0, 0};

// The records point at the lead-byte arrays, which therefore have to be static: a constexpr result
// cannot hold the address of a local of the lambda.
constexpr std::array<SymSetInfo, 56> kBuiltins = [] {
  constexpr int N = -1;
  // Adding a set means raising 56 here and in the array type above. One row too many fails to
  // compile, but one too few compiles and leaves a zeroed record that passes for set 0.
  // Abbreviations are not unique: "B5" stands on 37 and 30, "SJIS" on four sets.
  std::array<SymSetInfo, 56> t = {
      Row(5, "WinLatin1", "W1", 1, 1, 0, 0, N, 1252, 1252, 0, "WinAnsiEncoding", "WinLatin1", "19U"),
      Row(108, "Unicode (UTF-8)", "UTF8", 7, 1, N, N, N, 108, 0, 0),
      Row(102, "Unicode (Big Endian)", "U2B", 4, 1, N, N, N, 102, 13488, 61952),
      Row(6, "PC-8", "PC8", 1, 1, N, 255, 437, 437, 437, 37, "", "", "10U"),
      Row(2, "PC-850", "PC850", 1, 1, N, 0, 850, 850, 850, 0, "", "", "12U"),
      Row(7, "Symbolic", "SB", 1, 1, 2, 2, N, 0, 850, 0, "NoEncoding", "FontSpecific", "19M"),
      Row(0, "Roman-8", "R8", 1, 1, N, 0, N, 0, 1051, 0, "", "", "8U"),
      Row(66, "Arabic", "AR", 1, 2, 178, 178, 864, 1256, 1256, 0, "FontSpecific", "FontSpecific", "9V"),
      Row(3, "ARAB2", "A2", 1, 2, N, 178, N, 0, 0, 0),
      Row(4, "RICOH", "RI", 1, 1, N, N, N, 0, 0, 0),
      Row(100, "ISO", "IS", 1, 1, N, 0, N, 0, 0, 0),
      Row(8, "DEC", "DEC", 1, 1, N, 0, N, 0, 0, 0),
      Row(10, "Shift-JIS", "JP", 2, 3, 128, 128, 932, 932, 942, 5035, "90msp-RKSJ-H", "DefaultEncoding", "19K"),
      Row(20, "Hangeul", "KR", 2, 3, 129, 129, 949, 949, 949, 933, "KSCms-UHC-H", "DefaultEncoding", "19H"),
      Row(37, "MS-BigFive", "B5", 2, 3, 136, 136, 950, 950, 950, 937, "ETenms-B5-H", "DefaultEncoding", "18T"),
      Row(30, "BigFive", "B5", 2, 3, N, 136, 950, 950, 950, 937),
      Row(35, "GB2312", "GB", 2, 3, 134, 134, 936, 936, 1381, 935, "GBK-EUC-H", "DefaultEncoding", "18C"),
      Row(36, "GBK", "GB", 2, 3, N, 134, 936, 0, 0, 0),
      Row(13, "JIS0208_1990", "SJIS", 4, 3, N, 128, 16, 932, 942, 5035),
      Row(11, "JIS0208_1978", "SJIS", 4, 3, N, 128, 16, 932, 942, 5035),
      Row(12, "JIS0208_1983", "SJIS", 4, 3, N, 128, 16, 932, 942, 5035),
      Row(14, "JIS0212_1990", "SJIS", 4, 3, N, 128, 16, 932, 942, 5035),
      Row(15, "HP16", "HP16", 4, 3, N, 128, 16, 932, 942, 5035),
      Row(16, "KANA8", "K8", 1, 3, N, 128, 15, 932, 942, 5035),
      Row(21, "KS2", "KS2", 4, 3, N, 129, 23, 949, 949, 933),
      Row(22, "SHP2", "SHP2", 4, 3, N, 129, 24, 949, 949, 933),
      Row(23, "KOREAN8", "KS2", 1, 3, N, 129, 21, 949, 949, 933),
      Row(24, "HCLP", "HCLP", 1, 3, N, 129, 22, 949, 949, 933),
      Row(32, "CCDC", "CCDC", 2, 3, N, 136, N, 950, 950, 937),
      Row(33, "CNS", "CNS", 4, 3, N, 136, N, 950, 950, 937),
      Row(34, "GB5007", "GB", 4, 3, N, 136, N, 950, 950, 937),
      Row(40, "EBCDIC", "E37", 1, 1, N, 0, N, 0, 0, 37),
      Row(41, "EBCDIC_500", "E500", 1, 1, N, N, N, 500, 0, 500),
      Row(50, "Thai", "TH", 1, 3, 222, 222, 874, 874, 874, 9030),
      Row(51, "Vietnamese", "VT", 1, 3, 163, 163, 874, 1258, 0, 0),
      Row(60, "WinLatin2", "CE", 1, 1, 238, 238, N, 1250, 0, 0, "FontSpecific", "", "9E"),
      Row(61, "Russian", "CYR", 1, 1, 204, 204, N, 1251, 0, 0, "FontSpecific", "FontSpecific", "9R"),
      Row(86, "RUSSIAN_OEM", "RUD", 1, 1, N, 204, 866, 0, 0, 0),
      Row(63, "Greek", "Greek", 1, 1, 161, 161, 869, 1253, 0, 0, "FontSpecific", "FontSpecific", "9G"),
      Row(64, "Turkish", "TUR", 1, 1, 162, 162, 857, 1254, 0, 0, "FontSpecific", "FontSpecific", "5T"),
      Row(65, "Hebrew", "HB", 1, 1, 177, 177, 862, 1255, 0, 0, "FontSpecific", "FontSpecific", "7H"),
      Row(67, "Baltic", "BA", 1, 1, 186, 186, 775, 1257, 0, 0, "FontSpecific", "FontSpecific", "19L"),
      Row(255, "OEM", "OEM", 1, 1, 255, 255, N, 0, 0, 0),
      // The CID-keyed character collections: registry, ordering and supplement.
      Row(140, "Adobe-Japan1-2", "AJ1", 4, 3, N, 128, N, 0, 0, 0),
      Row(141, "Adobe-Korea1-1", "AK1", 4, 3, N, 129, N, 0, 0, 0),
      Row(143, "Adobe-GB1-2", "AG1", 4, 3, N, 134, N, 0, 0, 0),
      Row(142, "Adobe-CNS1-0", "AC1", 4, 3, N, 136, N, 0, 0, 0),
      Row(107, "Unicode (UTF-7)", "UTF7", 6, 1, N, N, N, 107, 0, 0),
      Row(118, "Unicode (BOM)", "U2LB", 4, 1, N, N, N, 102, 13488, 61952),
      Row(117, "Unicode (Big Endian BOM)", "U2BB", 4, 1, N, N, N, 102, 13488, 61952),
      Row(103, "Unicode", "U2", 4, 1, N, N, N, 102, 13488, 61952),
      Row(120, "Euro", "EU", 1, 1, N, 2, N, 0, 0, 0),
      Row(121, "PCLR8", "PCLR8", 1, 1, N, 0, N, 0, 0, 0, "", "", "8U"),
      Row(122, "PCLW1", "PCLW1", 1, 1, N, 0, N, 0, 0, 0, "", "", "19U"),
      Row(125, "PS2CE", "PS2CE", 1, 1, N, 238, N, 0, 0, 0),
      Row(130, "PDFCE", "PDFCE", 1, 1, N, 238, N, 0, 0, 0),
  };
  // Cases match on the set number, not the position, so rows can be moved without touching the
  // switch.
  for (SymSetInfo& s : t) {
    switch (s.number) {
      case 10:  // Shift-JIS
        s.leadByteRanges = kLeadShiftJIS;
        s.additionalSpaces[0] = 0x8140;
        s.codeRanges[0] = 32, s.codeRanges[1] = 127;
        // Indexes 2, 5 and 8 are the zeros that open each further {0, first, last} triple and are
        // left as Row zeroed them. Here 0x8140 is lead byte 0x81 with second byte 0x40, while 0xB1
        // is no lead byte and falls in the one-byte range 0xA0-0xDF.
        s.codeRanges[3] = 0x8140, s.codeRanges[4] = 0x9FFC;
        s.codeRanges[6] = 0xA0, s.codeRanges[7] = 0xDF;
        s.codeRanges[9] = 0xE040, s.codeRanges[10] = 0xFCFC;
        break;
      case 20:  // Hangeul
        s.leadByteRanges = kLead81FE;
        s.additionalSpaces[0] = 0xA1A1;
        s.codeRanges[0] = 32, s.codeRanges[1] = 127;
        s.codeRanges[3] = 0x8141, s.codeRanges[4] = 0xFEFE;
        break;
      case 37:  // MS-BigFive
        s.leadByteRanges = kLead81FE;
        s.additionalSpaces[0] = 0xA140;
        s.codeRanges[0] = 32, s.codeRanges[1] = 127;
        s.codeRanges[3] = 0xA140, s.codeRanges[4] = 0xFEFE;
        break;
      case 30:  // BigFive
        s.leadByteRanges = kLeadA1FE;
        s.additionalSpaces[0] = 0xA140;
        s.codeRanges[0] = 32, s.codeRanges[1] = 127;
        s.codeRanges[3] = 0xA140, s.codeRanges[4] = 0xFEFE;
        break;
      case 35:  // GB2312
        s.leadByteRanges = kLead81FE;
        s.additionalSpaces[0] = 0xA1A1;
        s.codeRanges[0] = 32, s.codeRanges[1] = 127;
        s.codeRanges[3] = 0x8140, s.codeRanges[4] = 0xFEFE;
        break;
      case 36:  // GBK
        s.leadByteRanges = kLead81FE;
        s.additionalSpaces[0] = 0xA1A1;
        break;
      case 32:  // CCDC
        s.leadByteRanges = kLeadA1FE;
        break;
      case 102:
      case 140:
      case 141:
      case 142:
      case 143:
        s.codeRanges[0] = 0, s.codeRanges[1] = 65535;
        break;
      // The upper bound is 0xFFFFFF, beyond the last Unicode code point 0x10FFFF.
      case 108:
        s.codeRanges[0] = 0, s.codeRanges[1] = 16777215;
        break;
      // A replacement is the number of another row, here PCLW1. The rows used as replacements
      // (121, 122, 125, 130) have none of their own, so one step is enough.
      case 5:
      case 67:
        s.pclReplacement = 122;
        break;
      case 0:
        s.pclReplacement = 121;
        break;
      // The only built-in set with a different replacement for each output language.
      case 60:
        s.pdfReplacement = 130, s.psReplacement = 125, s.pclReplacement = 122;
        break;
      default:
        break;
    }
  }
  return t;
}();

// Several names may lead to one set, but each spelling needs its own entry, as "UTF-8" and "UTF8"
// show. Plain "UTF-16" gives the form without a mark (102), "UTF-16LE" and "UTF-16BE" the forms
// with one (118, 117). The list is not sorted, so it cannot be searched by halving.
constexpr SymSetEncodingName kEncodingNames[] = {
    {"ISO-8859-1-Windows-3.0-Latin-1", 5}, {"ISO-8859-1-Windows-3.1-Latin-1", 5}, {"ISO_8859-1:1987", 5},
    {"iso-ir-100", 5}, {"ISO_8859-1", 5}, {"ISO-8859-1", 5}, {"latin1", 5}, {"l1", 5}, {"IBM819", 5},
    {"CP819", 5}, {"csISOLatin1", 5}, {"windows-1252", 5},
    {"IBM437", 6}, {"cp437", 6}, {"csPC8CodePage437", 6},
    {"hp-roman8", 0}, {"roman8", 0}, {"r8", 0}, {"csHPRoman8", 0},
    {"IBM850", 2}, {"cp850", 2}, {"csPC850Multilingual", 2},
    {"windows-1256", 1},
    {"Shift_JIS", 10}, {"Shift-JIS", 10}, {"MS_Kanji", 10}, {"csShiftJIS", 10}, {"Windows-31J", 10},
    {"csWindows31J", 10},
    {"KSC-5601", 21},
    {"Big5", 37}, {"csBig5", 37}, {"Big-Five", 37},
    {"csGB2312", 35}, {"GB2312", 35},
    {"JIS_C6226-1983", 12}, {"iso-ir-87", 12}, {"x0208", 12}, {"JIS_X0208-1983", 12}, {"csISO87JISX0208", 12},
    {"JIS_C6226-1978", 11}, {"iso-ir-42", 11}, {"csISO42JISC62261978", 11},
    {"JIS_X0212-1990", 14}, {"x0212", 14}, {"iso-ir-159", 14}, {"csISO159JISX02121990", 14},
    {"IBM037", 40}, {"cp037", 40}, {"ebcdic-cp-us", 40}, {"ebcdic-cp-ca", 40}, {"ebcdic-cp-wt", 40},
    {"ebcdic-cp-nl", 40}, {"csIBM037", 40},
    {"IBM500", 41}, {"CP500", 41}, {"ebcdic-cp-be", 41}, {"ebcdic-cp-ch", 41}, {"csIBM500", 41},
    {"windows-1250", 60}, {"latin2", 60}, {"ISO-8859-2", 60},
    {"windows-1251", 61},
    {"IBM866", 86}, {"cp866", 86}, {"866", 86}, {"csIBM866", 86},
    {"windows-1253", 63}, {"windows-1254", 64}, {"windows-1255", 65}, {"windows-1257", 67},
    {"fontSpecific", 7}, {"none", -1},
    {"UTF-7", 107}, {"UTF7", 107}, {"UTF-8", 108}, {"UTF8", 108},
    {"ISO-10646-UCS-2", 102}, {"csUnicode", 102}, {"UTF-16", 102}, {"UTF-16LE", 118}, {"UTF-16BE", 117},
};
// The array takes its size from its entries, so this catches a name lost or added by accident;
// change the count along with the list.
static_assert(std::size(kEncodingNames) == 82);

}  // namespace

// The position is not the set number: entry 0 is set 5 and entry 1 is set 108. The view stays
// valid for the whole run.
std::span<const SymSetInfo> SymSetBuiltins() { return kBuiltins; }

// The entry "none" carries -1, the value of kSymSetNone, so the number alone does not tell a match
// on it from no match.
std::span<const SymSetEncodingName> SymSetEncodingNames() { return kEncodingNames; }
