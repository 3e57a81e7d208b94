// qvString: null and empty, sharing and exclusivity, comparison rules, editing, numbers,
// tokens and escapes.
#include "lib/core/qvstring.h"

#include <gtest/gtest.h>

#include "lib/core/tests/text.h"

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <memory>
#include <string>

#include "lib/core/charconv.h"

namespace {

TEST(QvString, NullAndEmpty) {
  qvString null;
  qvString empty;
  empty = "";
  EXPECT_TRUE(null.IsNull());
  EXPECT_FALSE(empty.IsNull());
  EXPECT_TRUE(null == empty);  // case-insensitive equality ignores null
  EXPECT_EQ(null.Equals(empty), 0);
  qvString s(u"x");
  s = static_cast<const char*>(nullptr);
  EXPECT_TRUE(s.IsEmpty());
  EXPECT_FALSE(s.IsNull());
  s = u"x";
  s = static_cast<const char16_t*>(nullptr);
  EXPECT_TRUE(s.IsNull());
  EXPECT_TRUE(qvString(u"abc").Substring(5, 0).IsNull());
  EXPECT_EQ(U(qvString(u"abc").Substring(1, 99)), u"bc");
}

TEST(QvString, Ordering) {
  EXPECT_TRUE(qvString(u"abc") == qvString(u"ABC"));
  EXPECT_TRUE(qvString(u"abc") < qvString(u""));  // empty sorts last
  EXPECT_EQ(qvString(u"").CompareCollate(qvString(u"abc")), -1);
  EXPECT_EQ(qvString(u"abc").CompareCase(u"abd"), -1);
  EXPECT_EQ(qvString(u"ab").CompareCase(u"abc"), -1);
  EXPECT_EQ(qvString(u"abc").CompareCase(nullptr), -1);
  EXPECT_EQ(qvString().CompareCase(nullptr), 0);
}

// The folding goes through one C.UTF-8 locale object, not the process's locale.
TEST(QvString, CompareNoCaseIgnoresTheProcessLocale) {
  for (const char* loc : {"C", "C.UTF-8"}) {
    ASSERT_TRUE(std::setlocale(LC_ALL, loc)) << loc;
    EXPECT_EQ(qvString(u"\u00C9").CompareNoCase(qvString(u"\u00E9")), 0) << loc;
    uint32_t pos = 0;
    EXPECT_EQ(qvString(u"caf\u00C9 au lait").FindNoCase(qvString(u"\u00E9 AU"), pos), 1) << loc;
    EXPECT_EQ(pos, 3u) << loc;
  }
  std::setlocale(LC_ALL, "C");
}

TEST(QvString, AppendGrowsThroughTheSizeClasses) {
  qvString s;
  std::string capacities;
  uint32_t last = 0;
  for (int i = 0; i < 100; ++i) {
    s += u'x';
    if (s.AllocSize() != last) capacities += std::to_string(last = s.AllocSize()) + " ";
  }
  EXPECT_EQ(capacities, "4 8 16 32 64 128 ");
  EXPECT_EQ(s.Length(), 100u);
}

// A text made at once takes the smallest class that holds it: 4, 8, 12 ... 64 units (each
// a small block 8 bytes larger than the one below), then 128 doubled.
TEST(QvString, ATextMadeAtOnceTakesTheSmallestClassThatHoldsIt) {
  struct Case {
    uint32_t length;
    uint32_t capacity;
  };
  const Case cases[] = {{1, 4},   {4, 4},   {5, 8},    {12, 12},  {13, 16},  {20, 20},
                        {21, 24}, {60, 60}, {61, 64}, {64, 64}, {65, 128}, {200, 256}};
  for (size_t i = 0; i < std::size(cases); ++i) {
    const std::string bytes(cases[i].length, 'a');
    qvString s(bytes.c_str());
    EXPECT_EQ(s.Length(), cases[i].length) << "case " << i;
    EXPECT_EQ(s.AllocSize(), cases[i].capacity) << "case " << i;
    EXPECT_EQ(s, qvString(bytes.c_str())) << "case " << i;
  }
}

// The 8-bit form is made once for a text and its copies, follows a change, and a block
// given back and taken again for another text shows that text, not the form of the last.
TEST(QvString, TheCachedEightBitFormFollowsTheText) {
  qvString a(u"first");
  const char* form = static_cast<const char*>(a);
  EXPECT_STREQ(form, "first");
  const qvString b(a);
  EXPECT_EQ(static_cast<const char*>(b), form);
  a += u"x";
  EXPECT_STREQ(static_cast<const char*>(a), "firstx");
  EXPECT_EQ(static_cast<const char*>(b), form);
  EXPECT_STREQ(form, "first");
  for (int i = 0; i < 3; ++i) {
    const std::string text = "text " + std::to_string(i);
    qvString c(text.c_str());
    EXPECT_STREQ(static_cast<const char*>(c), text.c_str()) << "round " << i;
  }
}

TEST(QvString, ChangingACopyLeavesTheOriginal) {
  qvString a(u"abc");
  qvString b(a);
  EXPECT_TRUE(a.SharesImpl(b));
  b.Char(u'z', 0);
  EXPECT_EQ(U(a), u"abc");
  EXPECT_EQ(U(b), u"zbc");
  EXPECT_FALSE(a.SharesImpl(b));
  b = a;
  b += b;  // appending to itself
  EXPECT_EQ(U(b), u"abcabc");
  b.Replace(b, 1, 1);
  EXPECT_EQ(U(b), u"aabcabccabc");
}

TEST(QvString, ThreadSafeBlocksAreShared) {
  qvThreadSafeString constant(u"text");
  qvString plain;
  plain = constant;
  EXPECT_TRUE(plain.IsThreadSafe());
  EXPECT_TRUE(qvString::EmptyString().IsNull());
  EXPECT_TRUE(qvString::EmptyString().IsThreadSafe());
}

// A copy has the original's state whatever kind of block it shares, and outlives it.
TEST(QvString, CopiesKeepTheStateOfEveryKind) {
  qvString empty(u"x");
  empty.Empty();
  const qvString shared(u"shared");
  const qvString sharer(shared);  // the block already has two sharers
  const struct Case {
    qvString source;
    bool null, threadSafe;
    std::u16string text;
  } cases[] = {
      {qvString(), true, false, u""},
      {empty, false, false, u""},
      {qvString(u"plain"), false, false, u"plain"},
      {shared, false, false, u"shared"},
      {qvThreadSafeString(u"constant"), false, true, u"constant"},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    auto original = std::make_unique<qvString>(cases[i].source);
    qvString copy(*original);
    EXPECT_EQ(copy.IsNull() != 0, cases[i].null) << "case " << i;
    EXPECT_EQ(copy.Length(), cases[i].text.size()) << "case " << i;
    EXPECT_EQ(copy.IsThreadSafe() != 0, cases[i].threadSafe) << "case " << i;
    EXPECT_EQ(copy.SharesImpl(*original) != 0, !cases[i].text.empty()) << "case " << i;
    original.reset();
    EXPECT_EQ(U(copy), cases[i].text) << "case " << i;
  }
  EXPECT_EQ(U(sharer), u"shared");
}

TEST(QvString, Editing) {
  struct Case {
    const char16_t* text;
    int op;  // 0 Replace, 1 Swallow, 2 Truncate, 3 Trim, 4 TrimStart, 5 ToUpper(1, 2)
    const char16_t* with;
    uint32_t start, count;
    const char16_t* want;
  } cases[] = {
      {u"hello world", 0, u"there", 6, 5, u"hello there"}, {u"abc", 0, u"XYZ", 1, 0, u"aXYZbc"},
      {u"abcdef", 0, u"", 1, 3, u"aef"},                  {u"abc", 0, u"Z", 9, 9, u"abcZ"},
      {u"abcdef", 1, u"", 2, 2, u"abef"},                 {u"abc", 2, u"", 1, 0, u"a"},
      {u"ab \t\n", 3, u"", 0, 0, u"ab"},                  {u"  ab ", 4, u"", 0, 0, u"ab "},
      {u"abcd", 5, u"", 1, 2, u"aBCd"},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    qvString s(cases[i].text);
    qvString copy(s);
    switch (cases[i].op) {
      case 0: s.Replace(qvString(cases[i].with), cases[i].start, cases[i].count); break;
      case 1: s.Swallow(cases[i].start, cases[i].count); break;
      case 2: s.Truncate(cases[i].start); break;
      case 3: s.Trim(); break;
      case 4: s.TrimStart(); break;
      case 5: s.ToUpper(cases[i].start, cases[i].count); break;
    }
    EXPECT_EQ(U(s), cases[i].want) << "case " << i;
    EXPECT_EQ(U(copy), cases[i].text) << "case " << i;
  }
}

TEST(QvString, NumbersToText) {
  ASSERT_TRUE(std::setlocale(LC_ALL, "C"));
  struct Case {
    double value;
    uint32_t decimals;
    int trim;
    const char16_t* want;
  } cases[] = {{2.5, 2, 1, u"2.5"},        {2.0, 2, 1, u"2"},    {-1.5, 1, 0, u"-1.5"}, {0.0123, 4, 0, u"0.0123"},
               {100.0, 0, 1, u"100"},      {100.0, 0, 0, u"100"}, {1e300, 2, 1, nullptr}, {0.5, 3, 0, u"0.500"}};
  for (size_t i = 0; i < std::size(cases); ++i) {
    qvString s;
    EXPECT_EQ(s.Number(cases[i].value, cases[i].decimals, cases[i].trim), 1) << "case " << i;
    if (cases[i].want) EXPECT_EQ(U(s), cases[i].want) << "case " << i;
    else EXPECT_EQ(s.Length(), 301u) << "case " << i;
  }
  qvString n;
  n.Number(int32_t{-42});
  EXPECT_EQ(U(n), u"-42");
}

TEST(QvString, TextToNumbers) {
  double d = 1;
  EXPECT_EQ(qvString(u"12abc").Number(&d), 0);
  EXPECT_EQ(d, 12);
  EXPECT_EQ(qvString(u"").Number(&d), 0);
  EXPECT_EQ(d, 0);
  int32_t l = 0;
  EXPECT_EQ(qvString(u"ff").Number(&l, 16), 1);
  EXPECT_EQ(l, 255);
  EXPECT_EQ(qvString(u"99999999999").Number(&l), 0);  // beyond 32 bits is no success
  uint32_t u = 0;
  EXPECT_EQ(qvString(u"4294967295").Number(&u), 1);
  EXPECT_EQ(u, 4294967295u);
}

TEST(QvString, ParseToken) {
  qvString s(u"  \"a \\\"b\\\" c\" rest");
  qvString token;
  EXPECT_EQ(s.ParseToken(token), 1);
  EXPECT_EQ(U(token), u"a \"b\" c");
  EXPECT_EQ(U(s), u" rest");
  EXPECT_EQ(s.ParseToken(token), 1);
  EXPECT_EQ(U(token), u"rest");
  EXPECT_EQ(s.ParseToken(token), 0);
  qvString bare(u"c:\\dir\\x y");
  bare.ParseToken(token);
  EXPECT_EQ(U(token), u"c:\\dir\\x");
}

TEST(QvString, GetToken) {
  qvString s(u",,ab,c");
  qvString token;
  uint32_t pos = 0;
  EXPECT_EQ(s.GetToken(qvString(u","), token, pos), 1);
  EXPECT_EQ(U(token), u"ab");
  EXPECT_EQ(pos, 4u);
  EXPECT_EQ(s.GetToken(qvString(u","), token, pos), 1);
  EXPECT_EQ(U(token), u"c");
  EXPECT_EQ(s.GetToken(qvString(u","), token, pos), 0);
}

TEST(QvString, EscapesAndXml) {
  EXPECT_EQ(U(qvString(u"a\\tb\\\\c\\q").ResolveEscapeChars()), u"a\tb\\cq");
  EXPECT_EQ(U(qvString(u"<a href=\"x\">&'</a>").toXML()),
            u"&lt;a href=&quot;x&quot;&gt;&amp;&apos;&lt;/a&gt;");
}

TEST(QvString, EightBitForms) {
  // The default converter of a process without a Windows code page is UTF-8.
  qvString s("gr\xC3\xBC\xC3\x9F \xF0\x9F\x98\x80");
  EXPECT_EQ(U(s), u"gr\u00FC\u00DF \U0001F600");
  EXPECT_STREQ(static_cast<const char*>(s), "gr\xC3\xBC\xC3\x9F \xF0\x9F\x98\x80");
  // A byte-order mark picks the Unicode converter for a counted text ...
  qvString marked("\xFF\xFE" "A\0B\0", 6, nullptr);
  EXPECT_EQ(U(marked), u"AB");
  // ... and for a C string, which ends at its first 0 byte (ASan sees any read past it in
  // these buffers of exactly the text's size).
  struct Marked {
    std::string bytes;  // without the terminator
    std::u16string text;
  } cases[] = {
      {"\xFF\xFE" "ab", u"\u6261"}, {"\xFF\xFE" "abc", u"\u6261"}, {"\xFF\xFE" "A", u""},
      {"\xFE\xFF" "ab", u"\u6162"}, {"\xFF\xFE", u""},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    const std::unique_ptr<char[]> exact(new char[cases[i].bytes.size() + 1]);
    std::memcpy(exact.get(), cases[i].bytes.c_str(), cases[i].bytes.size() + 1);
    EXPECT_EQ(U(qvString(exact.get())), cases[i].text) << "case " << i;
    qvString assigned;
    assigned = exact.get();
    EXPECT_EQ(U(assigned), cases[i].text) << "case " << i;
  }
  // A caller that names a UTF-16 converter hands a text ended by a 0 unit.
  qvMsCharConverter utf16(u"UTF-16LE");
  EXPECT_EQ(U(qvString("A\0B\0\0\0", &utf16)), u"AB");
  qvMsCharConverter cp1252(1252);
  char* bytes = s.GetAllocdChar(&cp1252);
  EXPECT_STREQ(bytes, "gr\xFC\xDF  ");  // the emoji is no cp1252 character: a space
  delete[] bytes;
  qvString again(static_cast<const char*>(s));
  s = static_cast<const char*>(s);  // its own cached form
  EXPECT_EQ(U(s), U(again));
}

// Counted UTF-8 text: plain ASCII is taken unit for unit, a 0 byte ends the text as it does
// any converted text, and a byte-order mark or a multi-byte character is converted (the
// converter's result, wherever in the text the byte that is no plain ASCII stands).
TEST(QvString, CountedUtf8Text) {
  qvMsCharConverter utf8(u"UTF-8");
  struct Case {
    std::string bytes;
    std::u16string text;
  } const cases[] = {
      {"a", u"a"},
      {"QTY12 \x7F", u"QTY12 \x7F"},
      {std::string(300, 'x'), std::u16string(300, u'x')},
      {std::string("ab\0cd", 5), u"ab"},
      {"\xEF\xBB\xBF" "ab", u"ab"},
      {"a\xC3\xA9", u"a\u00E9"},
      // Eight bytes are looked at together: a 0 byte or a multi-byte character in any lane of
      // a later word, low bytes that a borrow could mistake, a word exactly.
      {"abcdefgh", u"abcdefgh"},
      {std::string("abcdefghijk\0mnopq", 17), u"abcdefghijk"},
      {"abcdefghij\xC3\xA9klmnop", u"abcdefghij\u00E9klmnop"},
      {"abcdefghijklmno\xC3\xA9", u"abcdefghijklmno\u00E9"},
      {"\x01\x01\x01\x01\x01\x01\x01\x01\x01", u"\x01\x01\x01\x01\x01\x01\x01\x01\x01"},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    const qvString s(cases[i].bytes.data(), static_cast<uint32_t>(cases[i].bytes.size()), &utf8);
    EXPECT_EQ(U(s), cases[i].text) << "case " << i;
    EXPECT_FALSE(s.IsNull()) << "case " << i;
  }
  // Its own cached form in place of another text.
  qvString own(u"abc");
  own = static_cast<const char*>(own);
  EXPECT_EQ(U(own), u"abc");
}

}  // namespace
