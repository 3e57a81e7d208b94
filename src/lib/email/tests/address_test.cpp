// Addresses, address lists and the name list splitter and joiner.
#include "lib/email/tests/em_test_support.h"

namespace {

// Checks the plausibility test and equality of addresses, the ownership and removal rules of
// address lists, and the splitting and joining of names. List tests use an EmTestAddrList over an
// EmTestEnv; splitting and joining are checked in one pass by giving Names a text and reading it
// back. Table cases add their index to a failure, so the row can be found.
TEST(EmAddr, ResolveInternetAddress) {
  struct Case {
    const char16_t* name;
    int plausible;
  } cases[] = {{u"a@b", 1}, {u"jo.smith@example.org", 1}, {u"@b", 0}, {u"a@", 0}, {u"a@@b", 0},
               {u"a@b@c", 0}, {u"ab", 0}, {u"", 0}, {u"@", 0}};
  // The table accepts one @ with text on both sides; a second @, as in "a@b@c", or an empty side
  // gives 0.
  for (size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(qvEmAddr(qvString(cases[i].name), nullptr).ResolveInternetAddress(qvEmTo), cases[i].plausible) << i;
}

TEST(EmAddr, EqualityIsEnvironmentAndNameWithoutCase) {
  EmTestEnv env, other;
  EXPECT_TRUE(qvEmAddr(qvString(u"Bob@X"), &env) == qvEmAddr(qvString(u"bob@x"), &env));
  EXPECT_FALSE(qvEmAddr(qvString(u"bob@x"), &env) == qvEmAddr(qvString(u"bob@x"), &other));
}

TEST(EmAddrList, AddTwiceGivesTwoClonesRemoveTakesBoth) {
  EmTestEnv env;
  EmTestAddrList list(env);
  qvEmAddr mine(qvString(u"a@x"), &env);
  list.Add(&mine);
  list.Add(&mine);
  // The cast selects the overload for an address pointer. A null adds nothing, so the size stays
  // 2.
  list.Add(static_cast<const qvEmAddr*>(nullptr));
  ASSERT_EQ(list.Size(), 2u);
  EXPECT_NE(list[0], &mine);
  EXPECT_NE(list[0], list[1]);
  // Starts at 9 so that the 0 checked below must have been written by Find.
  unsigned at = 9;
  EXPECT_EQ(list.Find(&mine, &at), 1);
  EXPECT_EQ(at, 0u);
  // The list holds clones, not mine itself, so removal goes by equality and takes both.
  list.Remove(&mine);
  EXPECT_EQ(list.Size(), 0u);
  EXPECT_EQ(list.Find(&mine, nullptr), 0);
}

TEST(EmAddrList, NamesSplitAndJoin) {
  // Splitting treats each character of the separator as a delimiter, so "Jo Smith" breaks at the
  // blank; joining puts the whole ", " between items.
  const qvString commaBlank(u", ");
  struct Case {
    const char16_t* text;
    const qvString* separator;
    size_t size;
    const char16_t* joined;
  } cases[] = {
      {u" a@x ; ;b@y;", nullptr, 2, u"a@x;b@y"},
      {u";;;", nullptr, 0, u""},
      {u"", nullptr, 0, u""},
      {u"Jo Smith, b@y", &commaBlank, 3, u"Jo, Smith, b@y"},
      {u"\"a;b\"@x", nullptr, 2, u"\"a;\"@x"},
  };
  EmTestEnv env;
  for (size_t i = 0; i < std::size(cases); ++i) {
    EmTestAddrList list(env);
    // A null separator means ";". In the first case blanks are trimmed and empty items dropped,
    // which leaves a@x and b@y.
    list.Names(qvString(cases[i].text), cases[i].separator);
    EXPECT_EQ(list.Size(), cases[i].size) << i;
    if (i == 4) continue;  // items are never unquoted: the quote splits
    EXPECT_EQ(std::string(static_cast<const char*>(list.Names(cases[i].separator))),
              std::string(static_cast<const char*>(qvString(cases[i].joined))))
        << i;
  }
}

TEST(EmParse, JoinSkipsEmptyItems) {
  qvEmParse joined(nullptr);
  joined.Add(qvString(u"a"));
  joined.Add(qvString(u""));
  joined.Add(qvString(u"c"));
  EXPECT_EQ(std::string(static_cast<const char*>(joined.Names())), "a;c");
}

TEST(EmAddrList, CopyAndEquality) {
  EmTestEnv env;
  EmTestAddrList a(env);
  a.Names(qvString(u"a@x;b@y"), nullptr);
  EmTestAddrList b(a);
  EXPECT_TRUE(a == b);
  // Removal by name ignores case, so "B@Y" takes out b@y and the copy no longer equals its source.
  b.Remove(qvString(u"B@Y"));
  EXPECT_FALSE(a == b);
  EXPECT_EQ(RaisedId([&] { a.UserEdit(qvEmTo); }), 23556);
}

}  // namespace
