// The code-page table and the iconv wrapper.
#include "port/iconv.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

TEST(Iconv, CodePageNames) {
  struct Case {
    int codePage;
    const char* name;
  } cases[] = {{1252, "CP1252"}, {437, "IBM437"}, {37, "IBM037"},     {1051, "HP-ROMAN8"}, {1100, "DEC-MCS"},
               {932, "CP932"},   {20932, "EUC-JP"}, {65001, "UTF-8"}, {0, ""},            {1234, ""}};
  for (std::size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(port::IconvNameForCodePage(cases[i].codePage), cases[i].name) << "case " << i;
  struct Back {
    const char* name;
    int codePage;
  } backs[] = {{"windows-1252", 1252}, {"cp1252", 1252}, {"SHIFT_JIS", 932}, {"utf8", 65001},
               {"ANSI_X3.4-1968", 0}, {"", 0}};
  for (std::size_t i = 0; i < std::size(backs); ++i)
    EXPECT_EQ(port::CodePageForIconvName(backs[i].name), backs[i].codePage) << "case " << i;
}

TEST(Iconv, EveryTableNameOpens) {
  for (int cp : {37, 437, 500, 850, 866, 874, 932, 936, 949, 950, 1051, 1100, 1200, 1201, 1250, 1251, 1252, 1253,
                 1254, 1255, 1256, 1257, 1258, 20932, 65000, 65001}) {
    std::string name(port::IconvNameForCodePage(cp));
    ASSERT_FALSE(name.empty()) << cp;
    EXPECT_TRUE(port::Iconv::Open(name, "UTF-16BE").has_value()) << name;
    EXPECT_TRUE(port::Iconv::Open("UTF-16BE", name).has_value()) << name;
  }
  EXPECT_FALSE(port::Iconv::Open("NO-SUCH-CHARSET", "UTF-8").has_value());
}

TEST(Iconv, Convert) {
  struct Case {
    const char* to;
    const char* from;
    std::string in;
    bool ok;
    std::string out;
  } cases[] = {
      {"UTF-8", "CP1252", "A\xE9\x80", true, "A\xC3\xA9\xE2\x82\xAC"},
      {"CP1252", "UTF-8", "\xE2\x82\xAC", true, "\x80"},
      {"CP1252", "UTF-8", "\xE3\x81\x82", false, ""},  // no counterpart
      {"UTF-16BE", "UTF-8", "\xC3", false, ""},        // incomplete
      {"UTF-16BE", "CP1252", "\x81", false, ""},       // undefined
      {"UTF-16BE", "CP932", "\x82\xA0", true, "\x30\x42"},
      {"UTF-8", "CP1252", "", true, ""},
      {"UTF-8", "CP1252", std::string(100000, 'x'), true, std::string(100000, 'x')},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    auto cd = port::Iconv::Open(cases[i].to, cases[i].from);
    ASSERT_TRUE(cd) << "case " << i;
    auto out = cd->Convert(cases[i].in);
    EXPECT_EQ(out.has_value(), cases[i].ok) << "case " << i;
    if (out) {
      EXPECT_EQ(*out, cases[i].out) << "case " << i;
    }
    // The state starts afresh for the next text.
    if (cases[i].ok) {
      EXPECT_EQ(cd->Convert(cases[i].in), out) << "case " << i;
    }
  }
}

TEST(Iconv, SystemAnsiCodePage) {
  const char* old = std::getenv("LC_ALL");
  std::string saved = old ? old : "";
  setenv("LC_ALL", "C", 1);
  EXPECT_EQ(port::SystemAnsiCodePage(), 0);
  setenv("LC_ALL", "C.UTF-8", 1);
  EXPECT_EQ(port::SystemAnsiCodePage(), 0);
  if (old) setenv("LC_ALL", saved.c_str(), 1);
  else unsetenv("LC_ALL");
}

}  // namespace
