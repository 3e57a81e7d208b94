// The circulation list, its stored lines, the options and the scanner.
#include <gtest/gtest.h>

#include "lib/formsexchange/tests/fx_test_support.h"

namespace {

// Checks the circulation list step by step in memory and through its stored file, then the option
// and scanner flags. The list tests read steps through Names, which turns a null GetAddr result
// into "(none)", so that a step that is missing stays apart from one whose address list is empty.
// Load failures are compared by the number RaisedId gives back.
std::string Names(const qvFxCircList& l, qvEmPropCode kind, unsigned step) {
  const qvEmAddrList* list = l.GetAddr(kind, step);
  return list ? FxUtf8(list->Names(nullptr)) : "(none)";
}

TEST(FxCircList, SetInsertAppendDelete) {
  FxDir dir;
  FxEnv env(dir.path());
  qvFxCircList list(env);
  // Setting step 3 of an empty list makes four steps; 0 to 2 exist with empty lists, while step 4
  // gives null.
  list.SetAddr(qvEmCc, 3, qvString(u"c@x.org"));
  ASSERT_EQ(list.Size(), 4u);
  for (unsigned i = 0; i < 3; ++i) EXPECT_EQ(Names(list, qvEmCc, i), "") << "step " << i;
  EXPECT_EQ(Names(list, qvEmCc, 3), "c@x.org");
  EXPECT_EQ(Names(list, qvEmText, 3), "(none)");
  EXPECT_EQ(Names(list, qvEmTo, 4), "(none)");

  qvFxCircList three(env);
  for (unsigned i = 0; i < 3; ++i) three.SetAddr(qvEmTo, i, FxText("s" + std::to_string(i) + "@x.org"));
  three.Insert(1);
  ASSERT_EQ(three.Size(), 4u);
  EXPECT_EQ(Names(three, qvEmTo, 1), "");
  EXPECT_EQ(Names(three, qvEmTo, 2), "s1@x.org");
  three.Delete(1);
  EXPECT_EQ(Names(three, qvEmTo, 1), "s1@x.org");

  qvFxCircList appended(env);
  // Three steps are asked for from step 2, but the source ends after one: the other two arrive
  // blank.
  appended.Append(three, 2, 3);
  ASSERT_EQ(appended.Size(), 3u);
  EXPECT_EQ(Names(appended, qvEmTo, 0), "s2@x.org");
  EXPECT_EQ(Names(appended, qvEmTo, 1), "");
  EXPECT_EQ(Names(appended, qvEmTo, 2), "");

  qvFxCircList copy(three);
  EXPECT_TRUE(copy == three);
  copy.SetAddr(qvEmBcc, 0, qvString(u"b@x.org"));
  EXPECT_TRUE(copy != three);
  qvFxCircList shorter(env);
  shorter.SetAddr(qvEmTo, 0, qvString(u"s0@x.org"));
  EXPECT_TRUE(shorter != three);
  EXPECT_TRUE(three != shorter);
}

TEST(FxCircList, StoredLines) {
  FxDir dir;
  FxEnv env(dir.path());
  qvFxCircList list(env);
  // Step 0 has no addresses and gets no line; step 1 is stored as the kind and five digits,
  // Bcc00001.
  list.SetAddr(qvEmBcc, 1, qvString(u"b@x.org;c@x.org"));
  const std::string path = dir.path() + "/circ.txt";
  list.Save(FxId(path));
  EXPECT_EQ(FxReadFile(path), "Bcc00001=b@x.org;c@x.org\n");

  struct {
    const char* stored;
    unsigned size;
    const char* to1;
    const char* bcc0;
    int raised;
  } cases[] = {
      {"Bcc00000=b@x.org\nTo00001=t@x.org\n", 2, "t@x.org", "b@x.org", 0},
      {"to00001=t@x.org\r\nBCC00000=b@x.org\r\n", 2, "t@x.org", "b@x.org", 0},
      {"To1=t@x.org\nToabcde=u@x.org\nTo00001=t@x.org\nOther=1\n", 2, "t@x.org", "", 0},
      {"To00001=t@x.org\n\nBcc00003=b@x.org\n", 2, "t@x.org", "", 0},
      {"To99999=t@x.org\n", 0, "(none)", "(none)", 24580},
  };
  // Line order, letter case and CRLF do not matter, and keys such as To1 or Toabcde are passed
  // over. The blank line in case 3 ends the reading, so Bcc00003 is not taken and the size stays
  // 2, not 4.
  for (size_t i = 0; i < std::size(cases); ++i) {
    const std::string in = dir.File("in" + std::to_string(i), cases[i].stored);
    qvFxCircList back(env);
    EXPECT_EQ(RaisedId([&] { back.Load(FxId(in)); }), cases[i].raised) << "case " << i;
    EXPECT_EQ(back.Size(), cases[i].size) << "case " << i;
    EXPECT_EQ(Names(back, qvEmTo, 1), cases[i].to1) << "case " << i;
    EXPECT_EQ(Names(back, qvEmBcc, 0), cases[i].bcc0) << "case " << i;
  }
}

TEST(FxCircList, EndlessLineRefused) {
  FxDir dir;
  FxEnv env(dir.path());
  const std::string in = dir.File("long", "To00000=" + std::string(70000, 'a') + "\n");
  qvFxCircList list(env);
  EXPECT_EQ(RaisedId([&] { list.Load(FxId(in)); }), 24582);
}

TEST(FxOptions, FlagsCompareAndCopy) {
  qvFxOptions a;
  EXPECT_EQ(a.IncludeTemplate() + a.PackAttach() + a.SendAsFpk(), 0);
  a.PackAttach(1);
  qvFxOptions b(a);
  EXPECT_TRUE(a == b);
  b.EncryptMessage(1);
  EXPECT_TRUE(a != b);
  qvFxScanner s, t;
  // The flag is set in Locks alone, so after the copy Clears must still be 0.
  s.Locks().Flag(qvFxSubject, 1);
  EXPECT_TRUE(s != t);
  t = s;
  EXPECT_TRUE(s == t);
  EXPECT_EQ(t.Locks().Flag(qvFxSubject), 1);
  EXPECT_EQ(t.Clears().Flag(qvFxSubject), 0);
}

}  // namespace
