#include "printagent/merge/string_pool.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

TEST(StringPool, PacksTextsIntoPages) {
  StrPoolFree();
  EXPECT_EQ(StrPoolIntern("NAME"), 3);
  EXPECT_EQ(StrPoolIntern("CITY"), 3 + 5);
  EXPECT_EQ(StrPoolIntern("NAME"), 3);
  EXPECT_EQ(StrPoolFind("name"), -1);  // case-sensitive
  EXPECT_STREQ(StrPoolGet(8), "CITY");
  EXPECT_EQ(StrPoolGet(-1), nullptr);
  EXPECT_EQ(StrPoolIntern(std::string(254, 'x').c_str()), 256);
  EXPECT_EQ(StrPoolIntern(std::string(255, 'x').c_str()), -1);
  EXPECT_EQ(StrPoolFind(std::string(254, 'x').c_str()), 256);
  StrPoolFree();
  EXPECT_EQ(StrPoolFind("NAME"), -1);
  EXPECT_EQ(StrPoolGet(3), nullptr);  // the ids of a freed pool name nothing
  EXPECT_EQ(StrPoolGet(256), nullptr);
  EXPECT_EQ(StrPoolIntern(std::string(252, 'y').c_str()), 3);  // the most an empty page 0 takes
  StrPoolFree();
}

// An empty name is the pool's id 0 (no name): it must not take the place the next text is
// given, which would make both ids name the later text.
TEST(StringPool, EmptyTextIsIdZeroAndTakesNoPlace) {
  StrPoolFree();
  EXPECT_EQ(StrPoolFind(""), -1);  // no pool yet
  EXPECT_EQ(StrPoolIntern("NAME"), 3);
  EXPECT_EQ(StrPoolIntern(""), 0);
  EXPECT_EQ(StrPoolFind(""), 0);
  EXPECT_EQ(StrPoolIntern("CITY"), 8);
  EXPECT_STREQ(StrPoolGet(0), "");
  EXPECT_STREQ(StrPoolGet(3), "NAME");
  EXPECT_STREQ(StrPoolGet(8), "CITY");
  // Many texts over several pages are all found again by their ids.
  for (int i = 0; i < 500; ++i) {
    const std::string t = "FIELD" + std::to_string(i);
    const int id = StrPoolIntern(t.c_str());
    ASSERT_GE(id, 0) << i;
    ASSERT_EQ(StrPoolFind(t.c_str()), id) << i;
    ASSERT_STREQ(StrPoolGet(id), t.c_str()) << i;
  }
  StrPoolFree();
  EXPECT_EQ(StrPoolIntern(""), 0);
  EXPECT_EQ(StrPoolIntern("NAME"), 3);
  StrPoolFree();
}

// A text goes into the first page with room for it, also an earlier page that a longer
// text did not fit; the index finds each text by its bytes, however many share a page or
// a hash slot, and the one given by its bytes is the same text as the NUL-terminated one.
TEST(StringPool, FirstPageWithRoomAndTextsByTheirBytes) {
  StrPoolFree();
  struct Case {
    std::string text;
    int want;  // -2: any new id
  } cases[] = {
      {std::string(250, 'a'), 3},      // page 0 keeps 2 bytes free behind it (3 + 251 = 254)
      {"BC", 256},                     // 3 bytes: page 1
      {"D", 254},                      // 2 bytes: back into page 0
      {"EF", 259},                     // page 0 is full now
      {std::string(250, 'a'), 3},      // found again, not stored again
      {std::string(251, 'b'), 512},    // not in page 1 (6 bytes used, 6 + 252 > 256): page 2
      {"G", 262},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(StrPoolIntern(cases[i].text.c_str()), cases[i].want) << "case " << i;
    EXPECT_STREQ(StrPoolGet(cases[i].want), cases[i].text.c_str()) << "case " << i;
  }
  // By its bytes: a view that is not NUL-terminated, and one cut at a NUL it holds.
  const std::string line = "CITYNAME";
  const int city = StrPoolIntern(std::string_view(line).substr(0, 4));
  EXPECT_STREQ(StrPoolGet(city), "CITY");
  EXPECT_EQ(StrPoolIntern("CITY"), city);
  EXPECT_EQ(StrPoolFind("CITY"), city);
  EXPECT_EQ(StrPoolIntern(std::string_view("CITY\0NAME", 9)), city);
  EXPECT_EQ(StrPoolIntern(std::string_view()), 0);
  // Texts that are prefixes of each other (some made again), enough to grow the index twice.
  std::vector<int> ids;
  std::string t;
  for (int i = 0; i < 300; ++i) {
    t += static_cast<char>('A' + i % 26);
    if (t.size() > 40) t.erase(0, 1);
    ids.push_back(StrPoolIntern(t));
    ASSERT_GE(ids.back(), 0) << i;
  }
  t.clear();
  for (int i = 0; i < 300; ++i) {
    t += static_cast<char>('A' + i % 26);
    if (t.size() > 40) t.erase(0, 1);
    ASSERT_EQ(StrPoolFind(t.c_str()), ids[static_cast<std::size_t>(i)]) << i;
    ASSERT_EQ(std::string_view(StrPoolGet(ids[static_cast<std::size_t>(i)])), t) << i;
  }
  StrPoolFree();
}
