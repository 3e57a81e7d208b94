// Options: values matched against the format's alternatives, locks, and option arrays.
#include <gtest/gtest.h>

#include "lib/forms/kivooption.h"
#include "lib/forms/tests/raised.h"

namespace {

// Option values are parsed against format strings whose alternatives are parted by "|", and the
// tests check which alternative took the value, as what kind, and which error is raised when none
// does. The later tests build on that match: typed getters depend on the kind it gave, locks
// compare a new match with the held one, and equality looks at the values alone. The last test
// sends names and values through an array of options, where the name picks the option and
// setValue's rules still apply.
TEST(KivoOption, FormatAlternatives) {
  const struct {
    const char* format;
    const char16_t* value;
    KivoOption::KivoOptionType kind;
    // Zero-based position of the first alternative that takes the whole text. With "%d|%s", "12"
    // gives 0, but "12x" has letters left over and falls to 1, as does 2147483648, one more than a
    // 32-bit int holds. Empty alternatives are not counted, so "simple" is 1 in "||raw||simple". A
    // value that nothing takes leaves -1 and kEmpty.
    int index;
    uint16_t error;
  } cases[] = {
      {"%d|%s", u"12", KivoOption::kInteger, 0, 0},
      {"%d|%s", u"12x", KivoOption::kString, 1, 0},
      {"%d|%s", u"  12", KivoOption::kInteger, 0, 0},
      {"%d|%s", u"", KivoOption::kString, 1, 0},
      {"%d|%s", u"2147483648", KivoOption::kString, 1, 0},
      {"%d", u"2147483648", KivoOption::kEmpty, -1, 29210},
      {"raw|simple|pretty", u"Pretty", KivoOption::kWord, 2, 0},
      {"raw|simple|pretty", u"ugly", KivoOption::kEmpty, -1, 29210},
      {"||raw||simple", u"simple", KivoOption::kWord, 1, 0},
      {"%b", u"1", KivoOption::kBool, 0, 0},
      {"%b", u"0", KivoOption::kBool, 0, 0},
      {"%b", u"true", KivoOption::kEmpty, -1, 29210},
      {"%lf", u"2", KivoOption::kDouble, 0, 0},
      {"%lf", u"2.5e3", KivoOption::kDouble, 0, 0},
      {"%D", u"7", KivoOption::kInteger, 0, 0},
      {"", u"x", KivoOption::kEmpty, -1, 29210},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.format) + " / " + kivoText(c.value));
    KivoOption option(u"format", qvString(c.format));
    const KivoRaised r = kivoRaised([&] { option.setValue(c.value, 0); });
    EXPECT_EQ(r.id, c.error);
    EXPECT_EQ(option.getArgType(), c.kind);
    EXPECT_EQ(option.getMatchingIndex(), c.index);
    EXPECT_EQ(option.isSet(), c.index != -1);
    // The message has to name both the option and the refused value.
    if (c.error) {
      EXPECT_NE(r.text.find("format"), std::string::npos) << r.text;
      EXPECT_NE(r.text.find(kivoText(c.value)), std::string::npos) << r.text;
    }
  }
}

TEST(KivoOption, TypedGetters) {
  KivoOption number(u"n", u"%lf|%d");
  // Both alternatives would take "2", and the first one wins, so the value is a double and cannot
  // be read as an integer.
  number.setValue(u"2", 0);
  EXPECT_EQ(number.getDouble(), 2.0);
  EXPECT_EQ(kivoRaised([&] { number.getInteger(); }).id, 29208);
  KivoOption whole(u"n", u"%d");
  whole.setValue(u"-3", 0);
  EXPECT_EQ(whole.getInteger(), -3);
  // An integer can be read as a double, though not the other way round.
  EXPECT_EQ(whole.getDouble(), -3.0);
  const KivoRaised r = kivoRaised([&] { whole.getString(); });
  EXPECT_EQ(r.id, 29208);
  EXPECT_NE(r.text.find("\"n\""), std::string::npos) << r.text;
  KivoOption flag(u"f", u"%b");
  flag.setValue(u"1", 0);
  EXPECT_EQ(flag.getBool(), 1);
  KivoOption word(u"w", u"a|b");
  word.setValue(u"b", 0);
  EXPECT_EQ(kivoRaised([&] { word.getBool(); }).id, 29208);
}

TEST(KivoOption, LockKeepsTheValue) {
  KivoOption option(u"format", u"raw|simple|pretty");
  option.setValue(u"simple", 1);
  // An unlocked set on a locked option is dropped without an error.
  option.setValue(u"raw", 0);
  EXPECT_EQ(option.getMatchingIndex(), 1);
  // Locking again with the same word is accepted, and letter case does not count.
  option.setValue(u"SIMPLE", 1);
  EXPECT_EQ(option.getMatchingIndex(), 1);
  // A different word raises 29209 when it also asks for the lock. One that matches no alternative
  // raises 29210 even now, and neither call changes the held value.
  EXPECT_EQ(kivoRaised([&] { option.setValue(u"raw", 1); }).id, 29209);
  EXPECT_EQ(kivoRaised([&] { option.setValue(u"ugly", 1); }).id, 29210);
  EXPECT_EQ(option.getMatchingIndex(), 1);
  // Clears the lock along with the value, otherwise the unlocked set below would be dropped.
  option.reset();
  EXPECT_FALSE(option.isSet());
  option.setValue(u"raw", 0);
  EXPECT_EQ(option.getMatchingIndex(), 0);
}

TEST(KivoOption, CompareValuesOnly) {
  // The names differ, and so do the matching indexes: "TEXT" is taken by "%s" at index 1 in b and
  // at 0 in a. Only the values count, without regard to case.
  KivoOption a(u"a", u"%s"), b(u"b", u"x|%s");
  a.setValue(u"Text", 0);
  b.setValue(u"TEXT", 0);
  EXPECT_TRUE(a == b);
  const KivoOption copy(a);
  EXPECT_TRUE(copy == a);
  EXPECT_EQ(kivoText(copy.getName()), "a");
  KivoOption c(u"c", u"%d"), d(u"d", u"%lf");
  c.setValue(u"2", 0);
  d.setValue(u"2", 0);
  // The kinds take part in the comparison: integer 2 is not equal to double 2.
  EXPECT_TRUE(c != d);
}

TEST(KivoOption, SetByArray) {
  KivoOption format(u"format", u"raw|simple|pretty"), window(u"window", u"%d");
  // The null entry ends the array, and the index returned is the position in it.
  KivoOption* options[] = {&format, &window, nullptr};
  // A name is either bare or has the owner's root name before the "_", in any case: "KFD_window"
  // finds window at 1. A wrong or empty root raises 29205, an unknown or empty option name raises
  // 29204, and a value the format refuses still raises 29210.
  const struct {
    const char16_t* name;
    const char16_t* value;
    int index;
    uint16_t error;
  } cases[] = {
      {u"format", u"pretty", 0, 0},     {u"KFD_window", u"3", 1, 0},     {u"_format", u"raw", -1, 29205},
      {u"xyz_format", u"raw", -1, 29205}, {u"colour", u"red", -1, 29204}, {u"kfd_", u"1", -1, 29204},
      {u"window", u"x", -1, 29210},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(kivoText(c.name));
    // Neither a position nor the -1 used for a reset, so an index that was never assigned is
    // noticed.
    int index = -2;
    const KivoRaised r = kivoRaised([&] { index = KivoOption::setOptionByArray(u"kfd", options, c.name, c.value, 0); });
    EXPECT_EQ(r.id, c.error);
    if (!c.error) {
      EXPECT_EQ(index, c.index);
    }
    if (c.error == 29205 || c.error == 29204) {
      EXPECT_NE(r.text.find(kivoText(c.name)), std::string::npos) << r.text;
    }
  }
  KivoOption record(u"_record", u"%d");
  KivoOption* withRecord[] = {&record, nullptr};
  // The part after the first "_" is the option's name, and here the owner has no root name.
  EXPECT_EQ(kivoRaised([&] { KivoOption::setOptionByArray(u"", withRecord, u"_record", u"1", 0); }).id, 29205);
  // Locked on purpose: the empty name and value below must clear every option in the array, locks
  // included. The format option still holds "pretty" from the table.
  window.setValue(u"4", 1);
  EXPECT_EQ(KivoOption::setOptionByArray(u"kfd", options, u"", u"", 0), -1);
  EXPECT_FALSE(format.isSet());
  EXPECT_FALSE(window.isSet());
  window.setValue(u"5", 0);
  EXPECT_EQ(window.getInteger(), 5);
}

}  // namespace
