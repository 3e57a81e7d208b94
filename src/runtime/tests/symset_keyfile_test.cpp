// The key file: codes as it writes them, how its name is found, user-defined sets, the
// preference order, and files that are not what they should be.
#include <cstdlib>
#include <filesystem>

#include "port/paths.h"
#include "runtime/symset_internal.h"
#include "runtime/tests/symset_testing.h"

namespace {

using SymSetKeyFileTest = SymSetTest;

// Pins the number syntax of the key file: an optional sign, then U+ or 0x in either case for hex,
// otherwise decimal, so "032" is 32 and not octal. Reading stops at the first character that does
// not fit ("12ab" is 12), hex takes at most four digits (0x12345 gives 0x1234), text with no
// digits gives 0, and a decimal that is too large is clamped to INT32_MAX.
TEST_F(SymSetKeyFileTest, ParseCode) {
  struct Case {
    const char* text;
    int32_t want;
  } cases[] = {
      {"U+00A0", 160}, {"+U+00A0", 160}, {"-U+0010", -16}, {"0x20", 32},    {"0X7f", 127},  {"032", 32},
      {"65", 65},      {"+32", 32},      {"-32", -32},     {"0x12345", 0x1234}, {"u+41", 0x41}, {"abc", 0},
      {" 12", 12},     {"", 0},          {"0xZZ", 0},      {"99999999999", INT32_MAX}, {"12ab", 12}, {"-", 0},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(SymSetParseCode(cases[i].text), cases[i].want) << "case " << i << " " << cases[i].text;
}

// Points the install root somewhere else for one test.
class InstallRootGuard {
 public:
  explicit InstallRootGuard(const std::string& dir) {
    // The old value is copied before setenv runs, because the pointer getenv returns may not
    // survive a change to the environment.
    if (const char* old = std::getenv("QV_HOME")) saved_ = old, had_ = true;
    setenv("QV_HOME", dir.c_str(), 1);
  }
  ~InstallRootGuard() {
    if (had_) setenv("QV_HOME", saved_.c_str(), 1);
    else unsetenv("QV_HOME");
  }

 private:
  std::string saved_;
  // Tells a variable that was unset from one set to an empty string; saved_ is empty in both
  // cases, but only the first must end in unsetenv.
  bool had_ = false;
};

// Each case runs Init afresh and checks either the one "not found" message or the path found. The
// relative names work only while the working directory is the one Write fills.
TEST_F(SymSetKeyFileTest, FindsTheKeyFile) {
  std::filesystem::create_directories(dir_ / "home/share");
  Write("home/share/VorlKeys.ini", "[Preferences]\nSymbolSetOrder=10\n");
  Write("sub/Keys.INI", "[Preferences]\n");
  // A named object, so that QV_HOME stays redirected for every Init below, up to the end of the
  // test.
  InstallRootGuard root(Path("home"));
  // A bare name: the share/ beside the program's bin/ first (the build tree has one), then
  // the install's.
  std::string bare = Path("home/share/VorlKeys.ini");
  // Takes the name as the directory spells it, since the path reported for the key file is
  // compared exactly. Without such a file the copy under home is expected.
  if (auto beside = port::FindIgnoringCase(port::ShareDirectories().front() + "/vorlkeys.ini")) bare = *beside;
  struct Case {
    const char* name;
    std::string found;  // "" when the name is reported as not found
  } cases[] = {
      {"vorlkeys.ini", bare},
      {"sub/keys.ini", "sub/Keys.INI"},                   // case ignored when the exact name is absent
      {"sub\\Keys.INI", "sub/Keys.INI"},                  // Windows separators
      {"sub/vorlkeys.ini", ""},                           // with a directory: only there
      {"missing.ini", ""},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    // The counts below are per case, so messages from the case before must be gone.
    SymSetMessages().clear();
    Init(cases[i].name);
    if (cases[i].found.empty()) {
      ASSERT_EQ(SymSetMessagesOf(10).size(), 1u) << "case " << i;
      EXPECT_NE(SymSetMessagesOf(10)[0].text1.find(std::filesystem::path(cases[i].name).filename().string()),
                std::string::npos)
          << "case " << i;
    } else {
      EXPECT_EQ(std::string(SymSetGetKeysFile()), cases[i].found) << "case " << i;
      // Number 100 also carries the "Loaded User-Defined" lines, so a key file found here that
      // defines sets of its own would break this count.
      ASSERT_EQ(SymSetMessagesOf(100).size(), 1u) << "case " << i;
      EXPECT_EQ(SymSetMessagesOf(100)[0].text1, "VORLKEYS: VorlKeys.INI file is (" + cases[i].found + ").")
          << "case " << i;
    }
  }
  // A file in the working directory comes before the install's when it has the exact name;
  // the directory is not listed for another case of it (a job server's collector, where its
  // tasks run, holds every file waiting).
  Write("VorlKeys.ini", "[Preferences]\n");
  // Needs a file system that tells case apart; otherwise VorlKeys.ini would already match as the
  // exact name.
  Init("vorlkeys.ini");
  EXPECT_EQ(std::string(SymSetGetKeysFile()), bare);
  Write("vorlkeys.ini", "[Preferences]\n");
  Init("vorlkeys.ini");
  EXPECT_EQ(std::string(SymSetGetKeysFile()), "vorlkeys.ini");
}

TEST_F(SymSetKeyFileTest, UserDefinedSets) {
  std::string spaces;
  // The decimal digits of 8000 + i are placed after 0x, so entry 31 reads "0x8031" and means hex
  // 8031, not 8031. Forty entries overrun the 32 that are kept.
  for (int i = 0; i < 40; ++i) spaces += "0x" + std::to_string(8000 + i) + ",";
  Init(KeyFile("[SymbolSet 200]\n"
               "Description=House Latin\n"
               "WindowsAsciiCharSet=0\n"
               "WindowsAsciiCodePage=1252\n"
               "OemAsciiCodePage=850\n"
               "IbmAsciiSymbolSetId=1252\n"
               "PDFName=WinAnsiEncoding\nPSTName=HouseEnc\nPCLName=19U\n"
               "Abbrev=HOUSELATIN\n"
               "FontType=7\n"
               "[SymbolSet 201]\n"
               "Description=\n"
               "[SymbolSet 202]\n"
               "Description=" + std::string(80, 'd') + "\n"
               "BytesPerCharacter=12\n"
               "LeadByteRanges=0x81,0x9F,300,400,0xE0,0xFC,0xF0\n"
               "AdditionalSpaceChars=" + spaces + "\n"
               "FontType=3\n"
               "PDFCIDMap=7\n"
               "[SymbolSet 203]\n"
               "Description=Odd\n"
               "BytesPerCharacter=3\n"
               "[SymbolSet 254]\n"
               "Description=Out of range\n"));
  ASSERT_TRUE(SymSetMessagesOf(10).empty());

  const SymSetInfo* s = SymSetGet(200);
  ASSERT_NE(s, nullptr);
  EXPECT_STREQ(s->description, "House Latin");
  EXPECT_EQ(s->winCharSet, 0);
  // Fields the section leaves out do not share one default: this one and pdfCidMap become -1,
  // while ibmEbcdicId and pdfReplacement become 0.
  EXPECT_EQ(s->closestWinCharSet, -1);
  EXPECT_EQ(s->winCodePage, 1252);
  EXPECT_EQ(s->oemCodePage, 850);
  EXPECT_EQ(s->ibmAsciiId, 1252);
  EXPECT_EQ(s->ibmEbcdicId, 0);
  EXPECT_STREQ(s->psName, "HouseEnc");
  EXPECT_STREQ(s->abbrev, "HOUSELA");  // 7 characters count
  EXPECT_EQ(s->fontType, 0);           // 7 is no font type
  // Without BytesPerCharacter a set is of class 1, with codes up to 255.
  EXPECT_EQ(s->encodingClass, 1);
  EXPECT_EQ(s->codeRanges[1], 255);
  EXPECT_EQ(s->pdfReplacement, 0);
  EXPECT_EQ(s->pdfCidMap, -1);
  // An empty Description leaves a set undefined, and 254 is outside the numbers a key file may
  // define.
  EXPECT_EQ(SymSetGet(201), nullptr);
  EXPECT_EQ(SymSetGet(254), nullptr);

  const SymSetInfo* d = SymSetGet(202);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(std::string(d->description), std::string(63, 'd'));
  EXPECT_EQ(d->encodingClass, 2);
  EXPECT_EQ(d->codeRanges[1], 65535);
  EXPECT_EQ(d->fontType, 3);
  EXPECT_EQ(d->pdfCidMap, 7);
  const uint8_t leads[] = {0x81, 0x9F, 0xE0, 0xFC, 0, 0};  // 300-400 is no byte range; 0xF0 has no pair
  for (std::size_t i = 0; i < std::size(leads); ++i) EXPECT_EQ(d->leadByteRanges[i], leads[i]) << i;
  EXPECT_EQ(d->additionalSpaces[0], 0x8000);
  EXPECT_EQ(d->additionalSpaces[31], 0x8031);  // at most 32 count
  // 0x85 lies in the pair 0x81-0x9F and so starts a two-byte character; 0xA5 falls between the two
  // valid pairs and stands alone.
  EXPECT_EQ(SymSetCharLen(202, 0x85), 2);
  EXPECT_EQ(SymSetCharLen(202, 0xA5), 1);
  // An unsupported BytesPerCharacter does not reject the set: it is loaded with class 0 and read
  // byte by byte.
  EXPECT_EQ(SymSetGet(203)->encodingClass, 0);
  EXPECT_EQ(SymSetCharLen(203, 0x85), 1);

  EXPECT_EQ(SymSetFromName("house latin"), 200);
  EXPECT_EQ(SymSetFromName("200"), 200);
  // The lookup ignores case and matches the abbreviation as cut to 7 characters, not the
  // HOUSELATIN in the file.
  EXPECT_EQ(SymSetFromAbbrev("houselA"), 200);

  std::vector<std::string> loaded;
  for (const auto& m : SymSetMessagesOf(100))
    if (m.text1.find("Loaded User-Defined") != std::string::npos) loaded.push_back(m.text1);
  // Sets 200, 202 and 203, in that order; the rejected 201 and 254 must not be announced.
  ASSERT_EQ(loaded.size(), 3u);
  EXPECT_EQ(loaded[0], "VORLKEYS: Loaded User-Defined Symbolset 200 (House Latin).");
  EXPECT_EQ(loaded[2], "VORLKEYS: Loaded User-Defined Symbolset 203 (Odd).");
  // A bad pair is reported under number 100, not as an error under 10, and the rest of its set
  // still loads.
  bool reportedBadPair = false;
  for (const auto& m : SymSetMessagesOf(100))
    reportedBadPair |= m.text1.find("SymbolSet 202: LeadByteRanges pair 300-400") != std::string::npos;
  EXPECT_TRUE(reportedBadPair);
}

// Entries named in the order move to the front and the others keep their sequence. With "99,20"
// the list 20, 5, 20 becomes 20, 20, 5: the absent 99 is skipped and both copies of 20 move. The
// count may include the closing -1, which has to stay last.
TEST_F(SymSetKeyFileTest, PreferenceOrder) {
  struct Case {
    const char* order;
    std::vector<SymSetId> list;
    int count;
    std::vector<SymSetId> want;
  } cases[] = {
      {"37, 10", {5, 10, 20, 37, -1}, 5, {37, 10, 5, 20, -1}},
      {"37,10", {5, 10, 20, 37}, 3, {10, 5, 20, 37}},  // only the first three count
      {"", {5, 10, 20, -1}, 4, {5, 10, 20, -1}},
      {"99,20", {20, 5, 20, -1}, 4, {20, 20, 5, -1}},
      {"20,-1,5", {5, 10, 20, -1}, 4, {20, 5, 10, -1}},  // -1 ends the order
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    // One file per case: the INI reader keeps a file's text once read.
    Init(KeyFile(std::string("[Preferences]\nSymbolSetOrder=") + cases[i].order + "\n",
                 "order" + std::to_string(i) + ".ini"));
    std::vector<SymSetId> list = cases[i].list;
    SymSetSortByPreference(list.data(), cases[i].count);
    // Comparing the whole vector also shows that entries past the count are untouched, such as the
    // 37 in the second case.
    EXPECT_EQ(list, cases[i].want) << "case " << i;
  }
}

TEST_F(SymSetKeyFileTest, HookNamesTheKeyFile) {
  // Static, so the lambda below can use it without a capture and it outlives the test if the hook
  // stays registered.
  static std::string name;
  name = KeyFile("[SymbolSet 210]\nDescription=From the hook\n", "hooked.ini");
  SymSetSetKeysFileHook([] { SymSetSetKeysFile(name); });
  // No file name is passed, so the path can come only from the hook, which must be set before this
  // call. Finding set 210 proves that the file was read and not merely named.
  SymSetInit(nullptr, SymSetRecord, 3, 1, 0);
  ASSERT_NE(SymSetGet(210), nullptr);
  EXPECT_STREQ(SymSetGet(210)->description, "From the hook");
  EXPECT_EQ(std::string(SymSetGetKeysFile()), name);
}

TEST_F(SymSetKeyFileTest, MalformedKeyFiles) {
  std::string binary;
  // 7919 is odd, so every run of 256 steps yields each byte value once, including NUL, line ends
  // and brackets, and the content is the same on each run.
  for (int i = 0; i < 4096; ++i) binary += static_cast<char>((i * 7919) & 0xFF);
  struct Case {
    const char* what;
    std::string text;
  } cases[] = {
      {"binary bytes", binary},
      {"no sections", "SymbolSetOrder=5\nDescription=x\n"},
      {"broken values",
       "[Preferences]\nSymbolSetOrder=,,x,-,0x\n"
       "[SymbolSet 200]\nDescription=Broken\nBytesPerCharacter=zz\nLeadByteRanges=,,,-,0x\n"
       "AdditionalSpaceChars=-5,0,70000\nFontType=\n"
       "[SymbolSet 201]\nDescription=Lead\nBytesPerCharacter=12\nLeadByteRanges=\n"
       "[Translate 5 to 0]\n=\n-=-\n0x41\nDefaultChar\n"},
      {"unterminated section", "[SymbolSet 200\nDescription=x\n[\n"},
      {"long lines", "[SymbolSet 200]\nDescription=" + std::string(5000, 'x') + "\nLeadByteRanges=" +
                         std::string(3000, '1') + "\n"},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    Init(KeyFile(cases[i].text, "bad" + std::to_string(i) + ".ini"));
    // The results here and of the sort below are not checked; the calls only have to get through
    // whatever the bad file left behind.
    for (SymSetId n = 200; n <= 253; ++n) SymSetGet(n);
    std::vector<SymSetId> list = {5, 10, -1};
    SymSetSortByPreference(list.data(), 3);
    // Built-in translation must give the same bytes whatever the key file holds; the "broken
    // values" case even has a damaged Translate section for this very pair.
    EXPECT_EQ(Convert(5, 0, "A\xE9"), "A\xC5") << "case " << i << " " << cases[i].what;
    // Index 2 is the "broken values" entry, so this number must follow if cases are added before
    // it or reordered.
    if (i == 2) {
      EXPECT_EQ(SymSetGet(200)->encodingClass, 0) << "case " << i;
      // None of -5, 0 and 70000 is stored as a space character, so the first slot stays zero.
      EXPECT_EQ(SymSetGet(200)->additionalSpaces[0], 0) << "case " << i;
      // A set of class 2 without valid lead-byte ranges has only single bytes.
      EXPECT_EQ(SymSetCharLen(201, 0x85), 1) << "case " << i;
    }
  }
}

}  // namespace
