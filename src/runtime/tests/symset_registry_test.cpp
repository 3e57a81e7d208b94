// The built-in sets, the lookups by number, name, abbreviation and character set, the
// getters' defaults and the message levels.
#include <cstdlib>
#include <set>

#include "runtime/profile.h"
#include "runtime/strutil.h"
#include "runtime/symset_internal.h"
#include "runtime/tests/symset_testing.h"

namespace {

using SymSetRegistryTest = SymSetTest;

// Guards the invariants of the built-in table that the lookups rest on. The row count is asserted
// first, so adding or removing a built-in set means changing the 56 here.
TEST_F(SymSetRegistryTest, BuiltinTableIsComplete) {
  auto sets = SymSetBuiltins();
  ASSERT_EQ(sets.size(), 56u);
  std::set<int> numbers;
  std::set<std::string> descriptions;
  for (const SymSetInfo& s : sets) {
    // insert().second is false for a value already in the set, so a duplicate number fails at its
    // second row.
    EXPECT_TRUE(numbers.insert(s.number).second) << s.number;
    std::string d = s.description;
    // Descriptions are folded to upper case before the duplicate check because name lookup ignores
    // case ("winlatin1" finds 5), so two rows differing only in case would be ambiguous. The cast
    // to unsigned char is needed because toupper is undefined for negative values other than EOF.
    for (char& c : d) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_TRUE(descriptions.insert(d).second) << s.description;
    // Compares addresses, not contents: SymSetGet must hand out the table's own row, and
    // SymSetBuiltins must give a view of that table rather than copies.
    EXPECT_EQ(SymSetGet(s.number), &s) << s.number;
    // Holds in both directions: a lead-byte set must have ranges, and a set of another class must
    // have a null pointer.
    EXPECT_EQ(s.encodingClass == kSymSetClassLeadByte, s.leadByteRanges != nullptr) << s.number;
    EXPECT_EQ(s.pdfCidMap, -1) << s.number;
  }
}

// Spot checks of whole rows, picked so that neighbouring columns differ. Roman-8, for example, has
// -1 as its own Windows character set but 0 as the closest one, which would show up two swapped
// columns.
TEST_F(SymSetRegistryTest, BuiltinRows) {
  struct Case {
    SymSetId set;
    const char* description;
    const char* abbrev;
    int cls, fontType, winCharSet, closest, oem, winCodePage, ibmAscii, ibmEbcdic;
    const char* pdf;
    const char* ps;
    const char* pcl;
    int pdfRepl, psRepl, pclRepl;
    int lowest, highest;
  } cases[] = {
      {5, "WinLatin1", "W1", 1, 1, 0, 0, -1, 1252, 1252, 0, "WinAnsiEncoding", "WinLatin1", "19U", -1, -1, 122, 0, 255},
      {108, "Unicode (UTF-8)", "UTF8", 7, 1, -1, -1, -1, 108, 0, 0, "", "", "", -1, -1, -1, 0, 16777215},
      {0, "Roman-8", "R8", 1, 1, -1, 0, -1, 0, 1051, 0, "", "", "8U", -1, -1, 121, 0, 255},
      {10, "Shift-JIS", "JP", 2, 3, 128, 128, 932, 932, 942, 5035, "90msp-RKSJ-H", "DefaultEncoding", "19K", -1, -1,
       -1, 32, 127},
      {60, "WinLatin2", "CE", 1, 1, 238, 238, -1, 1250, 0, 0, "FontSpecific", "", "9E", 130, 125, 122, 0, 255},
      {67, "Baltic", "BA", 1, 1, 186, 186, 775, 1257, 0, 0, "FontSpecific", "FontSpecific", "19L", -1, -1, 122, 0, 255},
      {140, "Adobe-Japan1-2", "AJ1", 4, 3, -1, 128, -1, 0, 0, 0, "", "", "", -1, -1, -1, 0, 65535},
      {118, "Unicode (BOM)", "U2LB", 4, 1, -1, -1, -1, 102, 13488, 61952, "", "", "", -1, -1, -1, 0, 0},
      {41, "EBCDIC_500", "E500", 1, 1, -1, -1, -1, 500, 0, 500, "", "", "", -1, -1, -1, 0, 255},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    const SymSetInfo* s = SymSetGet(c.set);
    // Stops the test on an unknown number, since the lines below dereference the row.
    ASSERT_NE(s, nullptr) << "case " << i;
    EXPECT_STREQ(s->description, c.description) << "case " << i;
    EXPECT_STREQ(s->abbrev, c.abbrev) << "case " << i;
    EXPECT_EQ(s->encodingClass, c.cls) << "case " << i;
    EXPECT_EQ(s->fontType, c.fontType) << "case " << i;
    EXPECT_EQ(s->winCharSet, c.winCharSet) << "case " << i;
    EXPECT_EQ(s->closestWinCharSet, c.closest) << "case " << i;
    EXPECT_EQ(s->oemCodePage, c.oem) << "case " << i;
    EXPECT_EQ(s->winCodePage, c.winCodePage) << "case " << i;
    EXPECT_EQ(s->ibmAsciiId, c.ibmAscii) << "case " << i;
    EXPECT_EQ(s->ibmEbcdicId, c.ibmEbcdic) << "case " << i;
    EXPECT_STREQ(s->pdfName, c.pdf) << "case " << i;
    EXPECT_STREQ(s->psName, c.ps) << "case " << i;
    EXPECT_STREQ(s->pclName, c.pcl) << "case " << i;
    EXPECT_EQ(s->pdfReplacement, c.pdfRepl) << "case " << i;
    EXPECT_EQ(s->psReplacement, c.psRepl) << "case " << i;
    EXPECT_EQ(s->pclReplacement, c.pclRepl) << "case " << i;
    // Only the first range is compared here, so "highest" is the end of that range and not of the
    // whole set: Shift-JIS gives 127 although its later ranges reach 0xFCFC.
    EXPECT_EQ(s->codeRanges[0], c.lowest) << "case " << i;
    EXPECT_EQ(s->codeRanges[1], c.highest) << "case " << i;
  }
  // The further columns of the double-byte rows.
  const SymSetInfo* sjis = SymSetGet(10);
  EXPECT_EQ(sjis->additionalSpaces[0], 0x8140);
  // The list of additional spaces ends with a 0.
  EXPECT_EQ(sjis->additionalSpaces[1], 0);
  // Each range is a low and a high bound, with a 0 between one range and the next. That 0 is known
  // by its position, since a range may itself start at 0, as the single-byte rows above do.
  const int sjisRanges[] = {32, 127, 0, 0x8140, 0x9FFC, 0, 0xA0, 0xDF, 0, 0xE040, 0xFCFC};
  for (std::size_t i = 0; i < std::size(sjisRanges); ++i) EXPECT_EQ(sjis->codeRanges[i], sjisRanges[i]) << i;
  // Lead bytes come as inclusive pairs, 0x81 to 0x9F and 0xE0 to 0xFC, closed by a pair of zeros.
  const uint8_t leads[] = {0x81, 0x9F, 0xE0, 0xFC, 0, 0};
  for (std::size_t i = 0; i < std::size(leads); ++i) EXPECT_EQ(sjis->leadByteRanges[i], leads[i]) << i;
  EXPECT_EQ(SymSetGet(30)->leadByteRanges[0], 0xA1);
  EXPECT_EQ(SymSetGet(20)->additionalSpaces[0], 0xA1A1);
}

// The [Encoding] section of the program's profile adds names of its own, but its value must be the
// number of a known set: MyEncoding gives 61, while "abc" and 999 give -1. The prefixes ACP_ and
// OEMCP_ look up a code page in any letter case. Several sets share code page 932 (10, 13 and 16),
// and acp_932 must settle on 10.
TEST_F(SymSetRegistryTest, FromName) {
  std::string ini = Write("prog.ini", "[Encoding]\nMyEncoding=61\nNoDigits=abc\nNoSuchSet=999\n");
  ProfileSetFile(ini);
  struct Case {
    const char* name;
    SymSetId want;
  } cases[] = {
      {"ACP_1252", 5},        {"acp_932", 10},        {"OEMCP_850", 2},        {"OEMCP_437", 6},
      {"SHIFT_JIS", 10},      {"Unicode", 103},       {"windows-1256", -1},    {"866", -1},
      {"5", 5},               {"1", -1},              {"200", -1},             {"", -1},
      {"UTF-8", 108},         {"utf-16le", 118},      {"Adobe-GB1-2", 143},    {"winlatin1", 5},
      {"none", -1},           {"MyEncoding", 61},     {"NoDigits", -1},        {"NoSuchSet", -1},
      {"no such name", -1},   {"ACP_999", -1},        {"x0212", 14},           {"fontSpecific", 7},
      {"ACP_", -1},           {"OEMCP_x", -1},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(SymSetFromName(cases[i].name), cases[i].want) << "case " << i << " " << cases[i].name;
  // The two lookups differ on purpose-made input: "866" is an encoding name for set 86, yet
  // SymSetFromName refuses it above, as it reads bare digits as a set number.
  EXPECT_EQ(SymSetFromEncodingName("866"), 86);
  EXPECT_EQ(SymSetFromEncodingName("windows-1256"), -1);
}

// Abbreviations match in any case. "SJIS" belongs to set 13, the JIS X 0208 row, and not to
// Shift-JIS itself, whose abbreviation is "JP".
TEST_F(SymSetRegistryTest, FromAbbrevAndCharSet) {
  struct Case {
    const char* abbrev;
    SymSetId want;
  } abbrevs[] = {{"B5", 37}, {"gb", 35}, {"SJIS", 13}, {"KS2", 21}, {"u2", 103}, {"XX", -1}, {"", -1}};
  for (std::size_t i = 0; i < std::size(abbrevs); ++i)
    EXPECT_EQ(SymSetFromAbbrev(abbrevs[i].abbrev), abbrevs[i].want) << "case " << i;
  // The second argument is the symbol set the caller already has. Character set 2 keeps it when
  // given (40 stays 40) and falls back to 7 for -1. Character set 255 gives 255 whatever was
  // passed here, and an unknown one gives -1 even with a valid set beside it.
  struct CharSetCase {
    int charSet;
    SymSetId symbolSet;
    SymSetId want;
  } charSets[] = {{128, -1, 10}, {0, -1, 5}, {2, -1, 7}, {2, 40, 40}, {255, 40, 255}, {238, -1, 60}, {999, 5, -1}};
  for (std::size_t i = 0; i < std::size(charSets); ++i)
    EXPECT_EQ(SymSetFromWinCharSet(charSets[i].charSet, charSets[i].symbolSet), charSets[i].want) << "case " << i;
}

// The first two rows fix the defaults for an unknown set: empty strings rather than null pointers,
// -1 for the character set, 0 for the code page and class 1. The three flags are independent:
// KANA8 is Asian but single-byte, and UTF-8 is multi-byte but neither Asian nor two-byte.
TEST_F(SymSetRegistryTest, GettersAndTests) {
  struct Case {
    SymSetId set;
    const char* description;
    const char* abbrev;
    int closest, winCodePage, cls, fontType;
    bool asian, twoByte, multiByte;
  } cases[] = {
      {999, "", "", -1, 0, 1, 0, false, false, false},
      {-1, "", "", -1, 0, 1, 0, false, false, false},
      {10, "Shift-JIS", "JP", 128, 932, 2, 3, true, true, true},
      {13, "JIS0208_1990", "SJIS", 128, 932, 4, 3, true, true, true},
      {108, "Unicode (UTF-8)", "UTF8", -1, 108, 7, 1, false, false, true},
      {107, "Unicode (UTF-7)", "UTF7", -1, 107, 6, 1, false, false, true},
      {16, "KANA8", "K8", 128, 932, 1, 3, true, false, false},
      {66, "Arabic", "AR", 178, 1256, 1, 2, false, false, false},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    EXPECT_STREQ(SymSetGetDescription(c.set), c.description) << "case " << i;
    EXPECT_STREQ(SymSetGetAbbrev(c.set), c.abbrev) << "case " << i;
    EXPECT_EQ(SymSetGetClosestWinCharSet(c.set), c.closest) << "case " << i;
    EXPECT_EQ(SymSetGetWinCodePage(c.set), c.winCodePage) << "case " << i;
    EXPECT_EQ(SymSetGetClass(c.set), c.cls) << "case " << i;
    EXPECT_EQ(SymSetGetFontType(c.set), c.fontType) << "case " << i;
    EXPECT_EQ(SymSetIsAsian(c.set), c.asian) << "case " << i;
    EXPECT_EQ(SymSetIsTwoByte(c.set), c.twoByte) << "case " << i;
    EXPECT_EQ(SymSetIsMultiByte(c.set), c.multiByte) << "case " << i;
  }
  // The language picks one of the replacement columns checked in BuiltinRows: 0 and 13 read
  // pclReplacement, 1 reads psReplacement and 98 reads pdfReplacement. Set 60 therefore gives 122,
  // 125 and 130 in turn. Another language, an unknown set or an empty column gives -1.
  struct DeviceCase {
    SymSetId set;
    int language;
    SymSetId want;
  } devices[] = {{5, 0, 122},   {5, 13, 122}, {5, 1, -1},   {60, 1, 125}, {60, 98, 130},
                 {60, 0, 122},  {0, 0, 121},  {60, 7, -1},  {999, 0, -1}, {10, 98, -1}};
  for (std::size_t i = 0; i < std::size(devices); ++i)
    EXPECT_EQ(SymSetGetDeviceSet(devices[i].set, devices[i].language), devices[i].want) << "case " << i;
}

// A message's level follows from its code: 10 is level 1, 50 to 99 level 2, 100 to 149 level 3,
// and 200 is level 1 again. It is passed on when its level is not above the option level, so code
// 50 is dropped at option level 1 and arrives at 2.
TEST_F(SymSetRegistryTest, MessageLevels) {
  struct Case {
    int optionLevel;
    int code;
    bool passed;
    int level;
  } cases[] = {
      {0, 10, false, 1}, {1, 10, true, 1},   {1, 50, false, 2},  {2, 50, true, 2},  {2, 100, false, 3},
      {3, 100, true, 3}, {3, 149, true, 3},  {1, 200, true, 1},  {1, 5, true, 1},   {2, 99, true, 2},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SymSetInit(nullptr, SymSetRecord, cases[i].optionLevel, 1, 0);
    // Cleared after SymSetInit, so that neither the previous case nor the initialisation itself
    // can add to the count below.
    SymSetMessages().clear();
    SymSetReport(cases[i].code, "one", "two");
    // Asserted rather than expected, because element 0 is read next.
    ASSERT_EQ(SymSetMessages().size(), cases[i].passed ? 1u : 0u) << "case " << i;
    if (cases[i].passed) {
      EXPECT_EQ(SymSetMessages()[0].level, cases[i].level) << "case " << i;
      EXPECT_EQ(SymSetMessages()[0].text1, "one") << "case " << i;
    }
  }
  // Level 3 would let code 10 through, so the null callback is all that holds the message back.
  // The check is that the call returns without a crash, also with a null second text.
  SymSetInit(nullptr, nullptr, 3, 1, 0);
  SymSetReport(10, "nobody listens", nullptr);  // no callback: nothing happens
}

TEST_F(SymSetRegistryTest, OptionsAndSystemCodePage) {
  // The last three arguments have distinct values, so options stored in the wrong order would be
  // noticed.
  SymSetInit(nullptr, nullptr, 2, 0, 1);
  SymSetOptions o = SymSetGetOptions();
  EXPECT_EQ(o.level, 2);
  EXPECT_EQ(o.copyUnchanged, 0);
  EXPECT_EQ(o.searchPastOverride, 1);
  // The C locale has no Windows ANSI code page.
  const char* old = std::getenv("LC_ALL");
  // Copied before setenv runs, because the pointer from getenv may no longer be valid afterwards.
  // From then on old only tells whether the variable was set.
  std::string saved = old ? old : "";
  setenv("LC_ALL", "C", 1);
  // An EXPECT and not an ASSERT: a failure must still reach the lines that restore the environment
  // for later tests.
  EXPECT_EQ(SymSetFromSystemCodePage(), -1);
  // An unset variable is removed again, not set to an empty string.
  if (old) setenv("LC_ALL", saved.c_str(), 1);
  else unsetenv("LC_ALL");
}

}  // namespace
