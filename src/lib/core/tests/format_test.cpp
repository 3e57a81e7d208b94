// qvFormat and qvFormatPos.
#include "lib/core/qvformat.h"

#include <gtest/gtest.h>

#include "lib/core/tests/text.h"

#include <string>

namespace {

// Checks both formatters by comparing whole results: one fills printf-like conversions in the
// order arguments are streamed, the other fills numbered markers in whatever order the text has
// them. The tests also leave arguments missing or surplus, to pin what happens at the edges.
TEST(QvFormat, Conversions) {
  struct Case {
    const char16_t* text;
    int arg;  // streamed as an int unless noted
    const char16_t* want;
  } cases[] = {
      {u"%d items", 3, u"3 items"},   {u"%5d", 42, u"   42"},  {u"%x", 255, u"FF"},
      {u"%c", 65, u"A"},              {u"%05d", 42, u"00042"}, {u"%ld!", -7, u"-7!"},
      {u"%x", -1, u"FFFFFFFF"},       {u"%-d", 5, u"5d"},      // no flags: "-" is the letter
      {u"%99999999d|", 1, nullptr},  // a width past 1000 counts as 1000
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    qvFormat f{qvString(cases[i].text)};
    f << cases[i].arg;
    if (cases[i].want) EXPECT_EQ(U(f.GetString()), cases[i].want) << "case " << i;
    else EXPECT_EQ(f.GetString().Length(), 1001u) << "case " << i;
  }
}

TEST(QvFormat, LiteralsAndArgumentKinds) {
  qvFormat percent{qvString(u"100%% done")};
  EXPECT_EQ(U(percent), u"100% done");
  qvFormat str{qvString(u"[%d]")};
  // The argument's own kind wins over the letter: a string passes through %d as text.
  str << qvString(u"text");
  EXPECT_EQ(U(str), u"[text]");
  qvFormat mixed{qvString(u"%s=%.2f (%c)")};
  mixed << "key" << 2.5 << static_cast<unsigned char>('z');
  EXPECT_EQ(U(mixed), u"key=2.50 (z)");
  qvFormat extra{qvString(u"n=")};
  extra << 5 << 6;  // beyond the last conversion: appended
  EXPECT_EQ(U(extra), u"n=56");
  qvFormat shortOf{qvString(u"a%db%dc")};
  shortOf << 1;
  // Output stops at the first conversion without an argument, so the final c is lost as well.
  EXPECT_EQ(U(shortOf), u"a1b");
  qvFormat big{qvString(u"%f")};
  big << 1e300;  // far beyond 40 characters
  // 301 digits, the point and six decimals make 308.
  EXPECT_EQ(big.GetString().Length(), 308u);
}

TEST(QvFormatPos, Markers) {
  qvFormatPos swapped(qvString(u"%2 before %1"));
  swapped << qvString(u"first") << qvString(u"second");
  EXPECT_EQ(U(swapped.GetString()), u"second before first");
  qvFormatPos one(qvString(u"%1 and %2"), qvString(u"x"));
  // The last argument also fills the higher marker %2.
  EXPECT_EQ(U(one.GetString()), u"x and x");
  qvFormatPos none(qvString(u"lead %1 tail"));
  EXPECT_EQ(U(none.GetString()), u"lead ");
  qvFormatPos percent(qvString(u"%%1 is %1"), qvString(u"y"));
  EXPECT_EQ(U(percent.GetString()), u"%1 is y");
}

}  // namespace
