/*
 * Checks the two lookups that turn a command-line switch or an INI section and key into an option
 * code. Chosen cases pin the codes, the letter case ignored and the answers for unknown input;
 * then each table is walked, looking up its entries by their own names. The walks catch an entry
 * that the search cannot reach, which the chosen cases could miss.
 */
#include "printagent/merge/option_tables.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "printagent/merge/option_codes.h"
#include "runtime/strutil.h"

namespace {

// Text without a leading dash gives 0, an unknown switch 1. The value is whatever follows the
// matched name, in its own case: "-zebra" matches "z" and leaves "ebra".
TEST(FindSwitch, Cases) {
  struct Case {
    const char* arg;
    int code;
    const char* value;  // nullptr: not looked at
  } cases[] = {
      {"-AAPON", 2, "ON"},
      {"-aapon", 2, "on"},
      {"--", 99, ""},
      {"-?", 37, ""},
      {"invoice", 0, nullptr},
      {"-zz1", 67, "z1"},
      {"-aii", 1, nullptr},  // a common option is not in the table
      {"-aiiother.ini", 1, nullptr},
      {"-", 1, nullptr},  // a lone dash names nothing
      {"-c2", 65, "2"},
      {"-C2", 65, "2"},
      {"-ajb", 119, ""},
      {"-acucurrencysymbol=EUR", 14, "EUR"},
      {"-acuCs=EUR", 14, "EUR"},
      {"-axaxsl=a.xsl", 166, "a.xsl"},
      {"-atfTRACE", 87, "TRACE"},
      {"-ajitf", 148, ""},
      {"-ajutm", 149, ""},
      {"-azc1", 136, "1"},
      {"-zebra", 67, "ebra"},
      {"-#", 1, nullptr},
      {"", 0, nullptr},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    // Reset for each case, so that a pointer left by an earlier one cannot pass.
    const char* value = nullptr;
    EXPECT_EQ(FindSwitch(cases[i].arg, &value), cases[i].code) << "case " << i;
    if (cases[i].value != nullptr) {
      ASSERT_NE(value, nullptr) << "case " << i;
      EXPECT_STREQ(value, cases[i].value) << "case " << i;
    }
  }
}

// Every entry is found by its own name followed by a value, and no name begins another,
// which the binary search over prefixes relies on.
TEST(FindSwitch, EveryEntryAndNoPrefixes) {
  auto table = SwitchTable();
  // Adding or removing a switch means changing this count.
  EXPECT_EQ(table.size(), 150u);
  for (std::size_t i = 0; i < table.size(); ++i) {
    ASSERT_NE(table[i].name, nullptr) << "entry " << i;
    std::string arg = std::string("-") + table[i].name + "7";
    const char* value = nullptr;
    EXPECT_EQ(FindSwitch(arg.c_str(), &value), table[i].code) << table[i].name;
    EXPECT_STREQ(value, "7") << table[i].name;
    for (std::size_t k = 0; k < table.size(); ++k) {
      if (k == i) continue;
      std::string_view a = table[i].name, b = table[k].name;
      // Were "z" and "zz" both names, "-zz1" could mean either.
      EXPECT_FALSE(b.size() > a.size() && StrEqualNoCase(b.substr(0, a.size()), a)) << a << " begins " << b;
    }
  }
}

// The section counts as well as the key: PrintAllPages gives 2 under options but 1, not found,
// under Paths.
TEST(FindIniOption, Cases) {
  struct Case {
    const char* section;
    const char* key;
    int code;
  } cases[] = {
      {"options", "printallpages", 2},
      {"OPTIONS", "PrintAllPages", 2},
      {"Vorlane", "SecurityLevel", 117},
      {"Special", "CurrencyParentheses", 13},
      {"Special", "CurrencyParenthesis", 13},
      {"Windows", "Spooler", 110},
      {"XMLOptions", "EndGroupPrefix", 157},
      {"Printer", "Output", 1},  // read by the effective options, not an option code
      {"Paths", "PrintAllPages", 1},
      {"Nowhere", "Key", 1},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(FindIniOption(cases[i].section, cases[i].key), cases[i].code) << "case " << i;
  EXPECT_EQ(IniKeyTable().size(), 131u);
  // Two entries with the same section and key but different codes would fail here.
  for (const IniKeyEntry& e : IniKeyTable()) EXPECT_EQ(FindIniOption(e.section, e.key), e.code) << e.key;
}

}  // namespace
