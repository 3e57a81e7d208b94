/*
 * Checks a list of names and values, and the message substitution that draws on such a list. The
 * NVList tests build a list of their own, while the substitution tests pass a null list to
 * NVListSet, and what they set that way is what MsgSubstitute puts in for an @ reference. That
 * state outlives a single call, so those tests run on the fixture, which clears it before and
 * after each one. Tests that read INI values write the files first and then name the current one
 * with ProfileSetFile.
 */
#include "runtime/nvlist.h"

#include <string>

#include "runtime/tests/runtime_fixture.h"

namespace {

using SubstituteTest = RuntimeTest;

TEST(NVList, SetGetRemove) {
  auto list = NVListCreate();
  EXPECT_EQ(NVListSet(list.get(), "Name", "one"), 1);
  EXPECT_EQ(NVListSet(list.get(), "Other", "two"), 1);
  EXPECT_STREQ(NVListGet(list.get(), "NAME"), "one");  // names ignore case
  EXPECT_EQ(list->entries().front().name, "Other");      // new entries go in front
  // The pointer is kept to compare addresses, not text: it shows that setting an equal value
  // leaves the stored string in place.
  const char* before = NVListGet(list.get(), "name");
  EXPECT_EQ(NVListSet(list.get(), "name", "one"), 1);  // same value: left alone
  EXPECT_EQ(NVListGet(list.get(), "name"), before);
  EXPECT_EQ(list->entries().back().name, "Name");
  EXPECT_EQ(NVListSet(list.get(), "name", "ONE"), 1);  // values compare with case
  EXPECT_STREQ(NVListGet(list.get(), "Name"), "ONE");
  // A null value removes the entry, and removing a name that was never there also returns 1.
  EXPECT_EQ(NVListSet(list.get(), "name", nullptr), 1);
  EXPECT_EQ(NVListGet(list.get(), "Name"), nullptr);
  EXPECT_EQ(NVListSet(list.get(), "absent", nullptr), 1);
  EXPECT_EQ(list->entries().size(), 1u);
  NVListFree(list.get());
  EXPECT_TRUE(list->entries().empty());
}

TEST(NVList, ManyNamesKeepTheirOrderAndAreFoundInAnyCase) {
  auto list = NVListCreate();
  for (int i = 0; i < 300; ++i) NVListSet(list.get(), "@Name" + std::to_string(i), std::to_string(i));
  for (int i = 0; i < 300; i += 2) NVListSet(list.get(), "@NAME" + std::to_string(i), nullptr);
  NVListSet(list.get(), "@name7", "seven");  // set again: stays where it was made
  ASSERT_EQ(list->entries().size(), 150u);
  // Entries run from newest to oldest, so with the even numbers removed the walk meets 299, 297
  // and so on down to 1. @Name7 still has its first spelling although it was set again as @name7.
  int expected = 299;
  for (const NVNode& n : list->entries()) {
    EXPECT_EQ(n.name, "@Name" + std::to_string(expected)) << expected;
    expected -= 2;
  }
  for (int i = 0; i < 300; ++i) {
    const char* v = NVListGet(list.get(), "@nAmE" + std::to_string(i));
    if (i % 2 == 0)
      EXPECT_EQ(v, nullptr) << i;
    else
      EXPECT_STREQ(v, i == 7 ? "seven" : std::to_string(i).c_str()) << i;
  }
  NVListFree(list.get());
  EXPECT_EQ(NVListGet(list.get(), "@Name1"), nullptr);
  NVListSet(list.get(), "@Name1", "again");
  EXPECT_STREQ(NVListGet(list.get(), "@NAME1"), "again");
}

TEST_F(SubstituteTest, Parameters) {
  MsgSetDefaultParams();
  NVListSet(nullptr, "@P1", "abc");
  NVListSet(nullptr, "@P2", "@P1.");     // a value that looks like a reference
  NVListSet(nullptr, "@loop", "@loop. @loop.");
  NVListSet(nullptr, "@P4", ".tail");
  // The dot that ends a known name is consumed, while a blank stays: "@P1. y" gives "abc y" and
  // "@P1 then" gives "abc then". An unknown name keeps its dot.
  struct Case {
    const char* text;
    const char* want;
  } cases[] = {
      {"x @P1. y", "x abc y"},
      {"@p1.", "abc"},
      {"@P1 then", "abc then"},
      {"@P3. stays", "@P3. stays"},
      {"a@tbb", "a@tbb"},     // the name runs to a blank, '.', '(' or the end
      {"a@tb.b", "a\tb"},
      {"@P2.", "@P1."},        // inserted text is not scanned again
      {"@loop.", "@loop. @loop."},
      {"@at.P1.", "@P1."},
      {"@qu@P1.@qu", "@quabc\""},  // a name may run on into inserted text: "@quabc\"" is none
      {"", ""},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    auto got = MsgSubstitute(cases[i].text);
    ASSERT_TRUE(got) << "case " << i;
    EXPECT_EQ(*got, cases[i].want) << "case " << i;
  }
}

TEST_F(SubstituteTest, GrowthIsCapped) {
  // One copy is 40960 characters and passes; two with a blank make 81921, which yields no result
  // at all instead of a cut text.
  std::string big(40 * 1024, 'x');
  NVListSet(nullptr, "@big", std::string_view(big));
  EXPECT_TRUE(MsgSubstitute("@big."));
  EXPECT_FALSE(MsgSubstitute("@big. @big."));
}

TEST_F(SubstituteTest, GetProfile) {
  std::string ini = Write("prog.ini",
                          "[Vorlane]\nLogFile=merge.log\n[User]\nName=Ann\n");
  Write("other.ini", "[S]\nK=from other\n");
  ProfileSetFile(ini);
  // Blanks around the arguments are dropped, a dot after the closing parenthesis stays, and a
  // missing key gives empty text.
  struct Case {
    std::string text;
    const char* want;
  } cases[] = {
      {"log=@getprofile(LogFile, Vorlane).", "log=merge.log."},
      {"@GetProfile( Name )!", "Ann!"},  // a key alone reads section User
      {"[@getprofile(Missing,Vorlane)]", "[]"},
      {"@getprofile(K,S," + Path("other.ini") + ")", "from other"},
      {"@getprofile(K,S,/etc/passwd)", ""},  // outside the trusted directories: nothing read
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    auto got = MsgSubstitute(cases[i].text);
    ASSERT_TRUE(got) << "case " << i;
    EXPECT_EQ(*got, cases[i].want) << "case " << i;
  }
}

TEST_F(SubstituteTest, TrustedPathsWidenWhatGetProfileReads) {
  Write("shared/extra.ini", "[S]\nK=shared value\n");
  // prog.ini lies in conf, so shared is reached through TrustedPaths. The blanks around the
  // entries and the directory that does not exist do not hinder the second entry.
  std::string ini = Write("conf/prog.ini", "[Vorlane]\nTrustedPaths= /nonexistent ; " + Path("shared") + "\n");
  ProfileSetFile(ini);
  auto got = MsgSubstitute("@getprofile(K,S," + Path("shared/extra.ini") + ")");
  ASSERT_TRUE(got);
  EXPECT_EQ(*got, "shared value");
  got = MsgSubstitute("@getprofile(K,S," + Path("shared/../shared/extra.ini") + ")");
  EXPECT_EQ(*got, "shared value");
  Write("elsewhere.ini", "[S]\nK=secret\n");
  // This path begins with the trusted directory but leads out of it through "..", so a comparison
  // of leading text alone would wrongly let it in.
  got = MsgSubstitute("@getprofile(K,S," + Path("shared/../elsewhere.ini") + ")");
  EXPECT_EQ(*got, "");
}

}  // namespace
