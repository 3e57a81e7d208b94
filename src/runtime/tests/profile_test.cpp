#include "runtime/profile.h"

#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "runtime/tests/runtime_fixture.h"

namespace {

using ProfileTest = RuntimeTest;

const char* kIni =
    "Before=ignored\n"
    "[Vorlane]\r\n"
    "LogFile=c:\\logs\\merge.log\r\n"
    "Quoted=\"C:\\Program Files\\x\"\n"
    "Single='a b'\n"
    "Lone=\"\n"
    "Remark=value\t; trailing remark\n"
    " Spaced=1\n"
    "Trailing   =  padded  \n"
    "==Lead=eq\n"
    "NoEquals\n"
    "Number=  -42xyz\n"
    "Empty=\n"
    "[VORLANE2]\n"
    "Other=2\n"
    "[Listing]\n"
    "One=1\n"
    ";Two=2\n"
    "Three=3\n"
    "\n"
    "[]\n"
    "Orphan=1\n"
    "[Last]\n"
    "Tail=end\x1a"
    "Hidden=after ctrl-z\n";

TEST_F(ProfileTest, KeyLookup) {
  std::string ini = Write("t.ini", kIni);
  struct Case {
    const char* section;
    const char* key;
    const char* def;
    std::size_t size;
    const char* want;
  } cases[] = {
      {"Vorlane", "LogFile", "", 256, "c:\\logs\\merge.log"},
      {"VORLANE", "logfile", "", 256, "c:\\logs\\merge.log"},  // no case in sections or keys
      {"Vorlane", "Quoted", "", 256, "C:\\Program Files\\x"},
      {"Vorlane", "Single", "", 256, "a b"},
      {"Vorlane", "Lone", "", 256, "\""},  // a lone quote stays
      {"Vorlane", "Remark", "", 256, "value"},
      {"Vorlane", "Spaced", "dflt", 256, "dflt"},  // the key is " Spaced"
      {"Vorlane", " Spaced", "", 256, "1"},
      {"Vorlane", "Trailing", "", 256, "padded"},
      {"Vorlane", "Lead", "", 256, "eq"},
      {"Vorlane", "NoEquals", "dflt", 256, ""},
      {"Vorlane", "Empty", "dflt", 256, ""},
      {"Vorlane", "Other", "dflt", 256, "dflt"},  // belongs to the next section
      {"Vorlane", "Before", "dflt", 256, "dflt"},  // before the first section
      {"Vorlane", "LogFile", "", 6, "c:\\lo"},     // cut to size-1
      {"Missing", "LogFile", "a long default", 5, "a lo"},
      {"VORLANE2", "Other", "", 256, "2"},
      {"Last", "Tail", "", 256, "end"},
      {"Last", "Hidden", "dflt", 256, "dflt"},  // after the Ctrl-Z
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    std::string buf(c.size, 'x');
    int n = ProfileGetString(c.section, c.key, c.def, buf.data(), buf.size(), ini.c_str());
    EXPECT_EQ(std::string(buf.c_str()), c.want) << "case " << i;
    EXPECT_EQ(n, static_cast<int>(std::strlen(c.want))) << "case " << i;
  }
}

// A file that gives no keys says why; a UTF-8 byte-order mark is read past.
TEST_F(ProfileTest, AFileThatCannotBeReadSaysWhy) {
  using namespace std::string_literals;
  struct Case {
    std::string bytes;  // nothing: no file
    const char* problem;
    const char* value;  // of [Vorlane] LogFile
  } cases[] = {
      {"[Vorlane]\nLogFile=a.log\n", "", "a.log"},
      {"\xEF\xBB\xBF[Vorlane]\r\nLogFile=a.log\r\n", "", "a.log"},
      {"\xFF\xFE[\0V\0]\0"s, " is UTF-16LE: save it as UTF-8", "-"},
      {"\xFE\xFF\0[\0V\0]"s, " is UTF-16BE: save it as UTF-8", "-"},
      {"", ": No such file or directory", "-"},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const std::string name = "p" + std::to_string(i) + ".ini";
    const std::string ini = cases[i].bytes.empty() ? Path(name) : Write(name, cases[i].bytes);
    const std::string problem = cases[i].problem;
    const std::string want = problem.empty()                ? ""
                             : problem[0] == ':' ? "cannot read INI file " + ini + problem
                                                 : "INI file " + ini + problem;
    EXPECT_EQ(ProfileFileProblem(ini.c_str()), want) << "case " << i;
    EXPECT_EQ(ProfileGetString("Vorlane", "LogFile", "-", 100, ini.c_str()), cases[i].value) << "case " << i;
  }
}

TEST_F(ProfileTest, LongLinesContinueAsNextLine) {
  std::string ini = Write("long.ini", "[S]\nK=" + std::string(600, 'v') + "\n");
  std::string v = ProfileGetString("S", "K", "", 1000, ini.c_str());
  EXPECT_EQ(v.size(), 509u);  // 511 characters of line less "K="
}

TEST_F(ProfileTest, Listing) {
  std::string ini = Write("t.ini", kIni);
  char buf[64];
  int n = ProfileGetString("Listing", nullptr, "", buf, sizeof buf, ini.c_str());
  ASSERT_EQ(n, 10);
  EXPECT_EQ(std::string(buf, 11), std::string("One\0Three\0\0", 11));

  // A buffer that does not take the listing: what was collected stays, ended by a double
  // NUL, and so is the buffer (its callers leave it uncleared, as it came).
  char small[8];
  std::memset(small, 'x', sizeof small);
  EXPECT_EQ(ProfileGetString("Listing", nullptr, "", small, sizeof small, ini.c_str()), -1);
  EXPECT_EQ(std::string(small, 5), std::string("One\0\0", 5));
  EXPECT_EQ(small[6], '\0');
  EXPECT_EQ(small[7], '\0');

  char dflt[16];
  EXPECT_EQ(ProfileGetString("Nowhere", nullptr, "none", dflt, sizeof dflt, ini.c_str()), 4);
  EXPECT_STREQ(dflt, "none");
}

// A file's look-ups go through the index made when it is read; they answer what the
// search of the text line by line answers, for the first section of a name and the first
// line of a key, a long line's rest read as a line of its own, and names in any case.
TEST_F(ProfileTest, FileLookUpsAnswerAsTheTextSearch) {
  // The file's text as the reader keeps it (line feeds only, nothing past a Ctrl-Z).
  std::string text(kIni, std::strchr(kIni, '\x1a'));
  std::erase(text, '\r');
  text += "\n[Twice]\nK=first\nk=second\n[twice]\nK=later section\nOnlyLater=x\n[Cut]\nLong=" +
          std::string(520, 'v') + "=tail\nAfter=1\n[Open\nK=no bracket\n[Keys]\n=\n==\n \t\n[" + std::string(510, 'h') +
          "[Spilled]\nK=from the rest of a long header line\n";
  // A section of many keys, each twice in another case (the first line answers), for a
  // key index that must grow well past its smallest size.
  text += "[Many]\n";
  for (int i = 0; i < 300; ++i) text += "Key" + std::to_string(i) + "=first " + std::to_string(i) + "\n";
  for (int i = 0; i < 300; ++i) text += "KEY" + std::to_string(i) + "=second\n";
  // Names and keys hashed without case a word at a time: a letter in any place of a word
  // and of the tail after it, the signs next to the letters in the code table, and bytes
  // whose low seven bits are a letter.
  text += "[A Section Named In Many Words]\nAbcdefg=7\nAbcdefgh=8\nAbcdefghI=9\nAbcdefghijklmnoP=16\n"
          "Abcdefghijklmnopq=17\n@[`{=signs\n\xC1\xE1=high\nZz=zz\n";
  // Headers found by their '[' on long lines: where the second and the third part of a
  // line start, and near such a place but not on it.
  text += "[Split]\nNear=" + std::string(505, 'n') + "[No1][No2]\nK=split\n" + std::string(511, 's') +
          "[Part2]\nK=part2\nFar=" + std::string(1018, 'f') + "[Far]\nK=far\n";
  const std::string ini = Write("index.ini", text);
  struct Case {
    const char* section;
    const char* key;  // null: a listing
    std::size_t size;
  } cases[] = {
      {"Vorlane", "LogFile", 256}, {"vorlane", "QUOTED", 256},   {"Vorlane", "Lead", 256},
      {"Vorlane", "NoEquals", 256}, {"Vorlane", " Spaced", 256}, {"Vorlane", "Other", 256},
      {"Vorlane", "Before", 256},   {"Vorlane", "LogFile", 6},   {"Vorlane", "LogFile", 1},
      {"", "Orphan", 256},          {"Last", "Tail", 256},       {"Twice", "K", 256},
      {"TWICE", "OnlyLater", 256},  {"Cut", "Long", 1024},       {"Cut", "vvvvvvvvvvvvvv", 256},
      {"Cut", "After", 256},        {"Open", "K", 256},          {"Open\nK", "K", 256},
      {"Keys", "", 256},            {"Missing", "K", 256},       {"Listing", nullptr, 64},
      {"Twice", nullptr, 64},       {"Missing", nullptr, 64},    {"Listing", nullptr, 8},
      {"Listing", nullptr, 1},      {"Spilled", "K", 256},       {"Spilled", nullptr, 64},
      {"Vorlane", "Quoted", 5},     {"Vorlane", "Single", 4},    {"Vorlane", "Single", 6},
      {"Vorlane", "Single", 5},     {"Vorlane", "Lone", 2},      {"Vorlane", "Number", 256},
      {"Many", "key0", 256},        {"MANY", "Key299", 256},     {"Many", "key150", 4},
      {"Many", "Key300", 256},      {"Many", "Key", 256},        {"Many", nullptr, 64},
      {"Many", nullptr, 10},        {"Many", nullptr, 11},       {"Many", nullptr, 1},
      {"Many", nullptr, 2},         {"Keys", nullptr, 64},       {"Many", nullptr, 32770},
      {"a section named in many words", "aBCDEFG", 256},
      {"A SECTION NAMED IN MANY WORDS", "ABCDEFGH", 256},
      {"A Section Named In Many Words", "abcdefghi", 256},
      {"A Section Named In Many Words", "ABCDEFGHIJKLMNOp", 256},
      {"A Section Named In Many Words", "aBCDEFGHIJKLMNOPQ", 256},
      {"A Section Named In Many Words", "Abcdefgh\x01", 256},
      {"A Section Named In Many Words", "@[`{", 256},
      {"A Section Named In Many Words", "`{@[", 256},
      {"A Section Named In Many Words", "\xC1\xE1", 256},
      {"A Section Named In Many Words", "\xE1\xC1", 256},
      {"A Section Named In Many Words", "zZ", 256},
      {"A Section Named In Many Word", "Zz", 256},
      {"Split", "K", 256},
      {"No1", "K", 256},
      {"No2", "K", 256},
      {"Part2", "K", 256},
      {"Far", "K", 256},
      {"Far", nullptr, 64},
      {"Split", nullptr, 64},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    std::string want(c.size, 'x'), got(c.size, 'x');
    bool found = false;
    const int wantLength = ProfileLookupText(text, c.section, c.key, want.data(), want.size(), found);
    const int gotLength = ProfileGetString(c.section, c.key, found ? "" : "-", got.data(), got.size(), ini.c_str());
    if (!found) {
      EXPECT_EQ(got.substr(0, 2), std::string(c.size > 1 ? "-\0" : "\0", c.size > 1 ? 2 : 1)) << "case " << i;
      continue;
    }
    EXPECT_EQ(gotLength, wantLength) << "case " << i;
    EXPECT_EQ(got, want) << "case " << i;
  }
  // The string and integer look-ups, and the names of a listing, answer as the buffer
  // look-up does.
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    if (!c.key) {
      std::string listing(c.size, 'x');
      bool found = false;
      ProfileLookupText(text, c.section, nullptr, listing.data(), listing.size(), found);
      std::vector<std::string> want;
      for (std::size_t pos = 0; found && pos < listing.size() && listing[pos] != '\0';) {
        const std::size_t end = listing.find('\0', pos);
        want.push_back(listing.substr(pos, end - pos));
        pos = end + 1;
      }
      EXPECT_EQ(ProfileKeyNames(c.section, c.size, ini.c_str()), want) << "case " << i;
      continue;
    }
    std::string want(c.size, 'x');
    bool found = false;
    ProfileLookupText(text, c.section, c.key, want.data(), want.size(), found);
    std::optional<std::string> got = ProfileFindString(c.section, c.key, c.size, ini.c_str());
    ASSERT_EQ(got.has_value(), found) << "case " << i;
    if (!found) continue;
    EXPECT_EQ(*got, std::string(want.c_str())) << "case " << i;
    char digits[100];
    ProfileLookupText(text, c.section, c.key, digits, sizeof digits, found);
    EXPECT_EQ(ProfileGetInt(c.section, c.key, -7, ini.c_str()), static_cast<int>(std::strtol(digits, nullptr, 10)))
        << "case " << i;
  }
}

TEST_F(ProfileTest, Integers) {
  std::string ini = Write("t.ini", kIni);
  EXPECT_EQ(ProfileGetInt("Vorlane", "Number", 7, ini.c_str()), -42);
  EXPECT_EQ(ProfileGetInt("Vorlane", "LogFile", 7, ini.c_str()), 0);  // no digits
  EXPECT_EQ(ProfileGetInt("Vorlane", "Nope", 7, ini.c_str()), 7);
  EXPECT_EQ(ProfileGetInt("Vorlane", "Empty", 7, ini.c_str()), 0);
}

TEST_F(ProfileTest, FileIsReadOnceUntilTheCacheIsFreed) {
  std::string ini = Path("late.ini");
  EXPECT_EQ(ProfileGetString("S", "K", "dflt", 256, ini.c_str()), "dflt");
  Write("late.ini", "[S]\nK=now\n");
  EXPECT_EQ(ProfileGetString("S", "K", "dflt", 256, ini.c_str()), "dflt");
  ProfileFreeCache();
  EXPECT_EQ(ProfileGetString("S", "K", "dflt", 256, ini.c_str()), "now");
  Write("late.ini", "[S]\nK=changed\n");
  EXPECT_EQ(ProfileGetString("S", "K", "dflt", 256, ini.c_str()), "now");
}

TEST_F(ProfileTest, DefaultFileNameFollowsTheProgramName) {
  // The program's own name with ".ini", found in the current directory by the search.
  Write("qvtool.ini", "[S]\nK=found\n");
  ASSERT_EQ(Start({"qvtool.v2.exe", "x"}), 0);
  EXPECT_EQ(ProfileGetFileName(), Path("qvtool.ini"));
  EXPECT_EQ(ProfileGetString("S", "K", ""), "found");

  ResetAll();
  ASSERT_EQ(Start({"/nowhere/bin/missingtool", "x"}), 0);
  EXPECT_EQ(ProfileGetFileName(), "/nowhere/bin/missingtool.ini");
}

TEST_F(ProfileTest, SetFileNamesTheCurrentFile) {
  std::string ini = Write("other.ini", "[S]\nK=other\n");
  ProfileSetFile(ini);
  EXPECT_EQ(ProfileGetString("S", "K", ""), "other");
  EXPECT_STREQ(ProfileGetSpecialChars(), "[]='\";^");
}

}  // namespace
