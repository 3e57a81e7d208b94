// Names as BASIC identifiers and back.
#include "lib/core/basic_words.h"

#include <gtest/gtest.h>

extern const char16_t* const kQvBasicReservedWords[];
extern const size_t kQvBasicReservedWordCount;

namespace {

TEST(QvBasicWords, CheckAndRevert) {
  struct Case {
    const char16_t* name;
    const char16_t* identifier;
    const char16_t* reverted;  // what the identifier reverts to
  } const cases[] = {
      {u"Dim", u"QV_Dim", u"Dim"},
      {u"dim", u"QV_dim", u"dim"},
      {u"my name", u"my0x20name", u"my name"},
      {u"2nd", u"QV_2nd", u"2nd"},
      {u"qv_total", u"qv_total", u"qv_total"},
      {u"qv_a b", u"qv_a b", u"qv_a b"},
      {u"", u"", u""},
      {u"a0x41", u"a0x41", u"aA"},
      {u"total", u"total", u"total"},
      {u"xxqvNullFieldxx", u"QV_xxqvNullFieldxx", u"xxqvNullFieldxx"},
      {u"ebCancel", u"QV_ebCancel", u"ebCancel"},
      {u"Abs", u"QV_Abs", u"Abs"},
      {u"a-b.c", u"a0x2db0x2ec", u"a-b.c"},
      {u"_x", u"QV__x", u"_x"},
      {u"Dimension", u"Dimension", u"Dimension"},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    qvString name(cases[i].name);
    QVVBReservedWordCheck(name);
    EXPECT_EQ(name.Equals(qvString(cases[i].identifier)), 1) << "case " << i;
    EXPECT_EQ(QVVBReservedWordRevert(name).Equals(qvString(cases[i].reverted)), 1) << "case " << i;
  }
}

// Every word of the table (of letters and digits) is taken for a word in either letter
// case, and the word with two letters more is not.
TEST(QvBasicWords, EveryWordOfTheTableIsReserved) {
  ASSERT_GT(kQvBasicReservedWordCount, 100u);
  size_t checked = 0;
  for (size_t i = 0; i < kQvBasicReservedWordCount; ++i) {
    const qvString word(kQvBasicReservedWords[i]);
    bool plain = !word.IsEmpty() && word.IsAlpha(0, 1);
    for (uint32_t k = 0; k < word.Length(); ++k) plain = plain && (word.IsAlnum(k, 1) || word[k] == u'_');
    if (!plain) continue;
    ++checked;
    qvString upper = word;
    upper.ToUpper();
    for (const qvString& spelled : {word, upper}) {
      qvString name = spelled;
      QVVBReservedWordCheck(name);
      EXPECT_EQ(name.Equals(qvString(u"QV_") + spelled), 1) << i;
    }
    qvString longer = word + qvString(u"zq");
    QVVBReservedWordCheck(longer);
    EXPECT_EQ(longer.Equals(word + qvString(u"zq")), 1) << i;
  }
  EXPECT_GT(checked, 100u);
}

// The revert reads two digits: characters escaped with one or three come back otherwise.
TEST(QvBasicWords, RevertReadsTwoDigits) {
  qvString tab(u"a\tb");
  QVVBReservedWordCheck(tab);
  EXPECT_EQ(tab.Equals(qvString(u"a0x9b")), 1);
  EXPECT_EQ(QVVBReservedWordRevert(tab).Equals(qvString(u"a\u009b")), 1);
}

}  // namespace
