#include "jobdb/tests/gdb_fixture.h"

namespace {

class QueryTest : public GDBTest {
 protected:
  void SetUp() override {
    GDBTest::SetUp();
    Define(0, 0, 0);
    t_ = Open("q.tmp");
    ASSERT_NE(t_, nullptr);
    // Rows 1..8: names a/b/c, codes 1..3, tags x/y.
    const struct {
      const char* name;
      std::int32_t code;
      const char* tag;
    } rows[] = {{"b", 2, "x"}, {"a", 1, "y"}, {"c", 3, "x"}, {"a", 2, "x"},
                {"b", 1, "y"}, {"a", 2, "y"}, {"c", 1, "x"}, {"a", 3, "x"}};
    for (const auto& r : rows) ASSERT_NE(Add(t_, MakeRow(r.name, r.code, r.tag)), 0);
  }
  void TearDown() override {
    GDBTableClose(t_);
    GDBTest::TearDown();
  }
  GDBTable* t_ = nullptr;
};

TEST_F(QueryTest, KindsOfWalk) {
  std::int32_t two = 2, nine = 9;
  struct Case {
    int column;
    const void* value;
    bool exact;
    std::vector<std::int32_t> rows;
  } cases[] = {
      {1, "a", true, {2, 4, 6, 8}},             // non-unique exact: ascending rows
      {1, "A", true, {2, 4, 6, 8}},             // without case
      {1, "d", true, {}},                       // a value no row holds
      {1, "b", false, {1, 5, 3, 7}},            // from a value to the end
      {1, nullptr, false, {2, 4, 6, 8, 1, 5, 3, 7}},  // all, in index order
      {2, &two, true, {1, 4, 6}},
      {2, &nine, false, {}},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(Find(t_, cases[i].column, cases[i].value, cases[i].exact), cases[i].rows) << "case " << i;
  EXPECT_EQ(GDBQueryStart(t_, 1, nullptr, true), nullptr);  // exact needs a value
  EXPECT_EQ(GDBQueryStart(t_, 4, "a", true), nullptr);      // no such column
}

TEST_F(QueryTest, IndexBuiltOnDemandIsTemporary) {
  EXPECT_FALSE(GDBHasIndex(t_, 3));
  GDBQuery* q = GDBQueryStart(t_, 3, "y", true);
  ASSERT_NE(q, nullptr);
  EXPECT_TRUE(GDBHasIndex(t_, 3));
  EXPECT_TRUE(std::filesystem::exists(Path("q.i03")));
  EXPECT_EQ(Rows(q), (std::vector<std::int32_t>{2, 5, 6}));
  GDBTableClose(t_);
  t_ = nullptr;
  EXPECT_FALSE(std::filesystem::exists(Path("q.i03")));
}

TEST_F(QueryTest, NextAndPrevStandBetweenRows) {
  GDBQuery* q = GDBQueryStart(t_, 1, "a", true);
  ASSERT_NE(q, nullptr);
  EXPECT_EQ(GDBQueryPrev(q), 0);  // nothing before the first
  EXPECT_EQ(GDBQueryNext(q), 2);
  EXPECT_EQ(GDBQueryPrev(q), 2);  // the same row again
  EXPECT_EQ(GDBQueryNext(q), 2);
  EXPECT_EQ(GDBQueryNext(q), 4);
  EXPECT_EQ(GDBQueryNext(q), 6);
  EXPECT_EQ(GDBQueryNext(q), 8);
  EXPECT_EQ(GDBQueryNext(q), 0);
  EXPECT_EQ(GDBQueryNext(q), 0);
  EXPECT_EQ(GDBQueryPrev(q), 8);  // after the end: the last row
  EXPECT_EQ(GDBQueryPrev(q), 6);
  EXPECT_EQ(GDBQueryPrev(q), 4);
  EXPECT_EQ(GDBQueryPrev(q), 2);
  EXPECT_EQ(GDBQueryPrev(q), 0);
  EXPECT_FALSE(GDBQueryFailed(q));
  GDBQueryStop(q);
}

TEST_F(QueryTest, JoinedConditions) {
  std::int32_t two = 2;
  GDBQuery* q = GDBQueryStart(t_, 1, "a", true);
  ASSERT_TRUE(GDBQueryJoin(q, 2, &two, true));
  EXPECT_EQ(GDBQueryNext(q), 4);
  EXPECT_EQ(GDBQueryPrev(q), 4);
  EXPECT_EQ(GDBQueryNext(q), 4);
  EXPECT_EQ(GDBQueryNext(q), 6);
  EXPECT_EQ(GDBQueryNext(q), 0);
  EXPECT_EQ(GDBQueryPrev(q), 6);
  EXPECT_EQ(GDBQueryPrev(q), 4);
  EXPECT_EQ(GDBQueryPrev(q), 0);
  GDBQueryStop(q);
  // Three members.
  q = GDBQueryStart(t_, 1, "a", true);
  ASSERT_TRUE(GDBQueryJoin(q, 2, &two, true));
  ASSERT_TRUE(GDBQueryJoin(q, 3, "x", true));
  EXPECT_EQ(Rows(q), std::vector<std::int32_t>{4});
  // Only exact conditions join, onto an exact query.
  q = GDBQueryStart(t_, 1, "a", true);
  EXPECT_FALSE(GDBQueryJoin(q, 2, &two, false));
  GDBQueryStop(q);
  q = GDBQueryStart(t_, 1, nullptr, false);
  EXPECT_FALSE(GDBQueryJoin(q, 2, &two, true));
  GDBQueryStop(q);
}

TEST_F(QueryTest, TwentySlots) {
  std::vector<GDBQuery*> open;
  for (int i = 0; i < kGDBMaxQueries; ++i) {
    open.push_back(GDBQueryStart(t_, 1, nullptr, false));
    ASSERT_NE(open.back(), nullptr) << i;
    EXPECT_EQ(GDBQueryNumber(open.back()), i + 1);
    EXPECT_EQ(GDBQueryFromNumber(i + 1), open.back());
  }
  EXPECT_EQ(GDBQueryStart(t_, 1, nullptr, false), nullptr);
  EXPECT_EQ(GDBQueryDup(open[0]), nullptr);
  GDBQueryStop(open[5]);
  EXPECT_EQ(GDBQueryFromNumber(6), nullptr);
  open[5] = GDBQueryStart(t_, 1, nullptr, false);
  EXPECT_NE(open[5], nullptr);
  for (GDBQuery* q : open) GDBQueryStop(q);
}

TEST_F(QueryTest, DuplicateGoesOnItsOwn) {
  GDBQuery* q = GDBQueryStart(t_, 1, "a", true);
  EXPECT_EQ(GDBQueryNext(q), 2);
  GDBQuery* d = GDBQueryDup(q);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(GDBQueryNext(d), 4);
  EXPECT_EQ(GDBQueryNext(d), 6);
  EXPECT_EQ(GDBQueryNext(q), 4);
  GDBQueryStop(q);
  EXPECT_EQ(GDBQueryNext(d), 8);
  GDBQueryStop(d);
}

// The value is the query's own copy: the caller's buffer may change.
TEST_F(QueryTest, ValueIsCopied) {
  char value[16] = "a";
  GDBQuery* q = GDBQueryStart(t_, 1, value, true);
  std::strcpy(value, "c");
  EXPECT_EQ(Rows(q), (std::vector<std::int32_t>{2, 4, 6, 8}));
}

// A query whose index was dropped under it ends with -357 and says it failed.
TEST_F(QueryTest, LostIndex) {
  GDBQuery* q = GDBQueryStart(t_, 1, "a", true);
  EXPECT_EQ(GDBQueryNext(q), 2);
  ASSERT_TRUE(GDBIndexDrop(t_, 1));
  Messages();
  EXPECT_EQ(GDBQueryNext(q), 0);
  EXPECT_TRUE(GDBQueryFailed(q));
  std::vector<int> errors = Errors();
  ASSERT_FALSE(errors.empty());
  EXPECT_EQ(errors[0], -357);
  // Even once the index is built again, the old query's cursor is not its own any more.
  GDBQuery* other = GDBQueryStart(t_, 1, "b", true);
  ASSERT_NE(other, nullptr);
  EXPECT_EQ(GDBQueryNext(q), 0);
  GDBQueryStop(q);
  EXPECT_EQ(Rows(other), (std::vector<std::int32_t>{1, 5}));
}

// Rows added while a query is open are found when they come after its place.
TEST_F(QueryTest, RowsAddedDuringAWalk) {
  GDBQuery* q = GDBQueryStart(t_, 1, "a", true);
  EXPECT_EQ(GDBQueryNext(q), 2);
  EXPECT_EQ(Add(t_, MakeRow("a", 9)), 9);
  EXPECT_EQ(GDBQueryNext(q), 4);
  EXPECT_EQ(GDBQueryNext(q), 6);
  EXPECT_EQ(GDBQueryNext(q), 8);
  EXPECT_EQ(GDBQueryNext(q), 9);
  EXPECT_EQ(GDBQueryNext(q), 0);
  GDBQueryStop(q);
}

}  // namespace
