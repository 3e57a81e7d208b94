// The container templates: null items, growth by the step, iterators kept right across
// insertion and removal, and the lookup map's order.
#include "lib/core/collection.h"

#include <gtest/gtest.h>

#include <string>

#include "lib/core/lookup_map.h"
#include "lib/core/ptr_array.h"
#include "lib/core/qvexception.h"

namespace {

// Drives qvArray, qvCollectionIter, qvLookupMap and qvPtrArray with short tables of cases. The
// qvArray constructor takes the item that reads outside the bounds return; the tests then fill the
// array by Append and change it. An attached iterator is adjusted by the array's own insertions
// and removals, so the iterator tests change the array first and ask the iterator afterwards for
// its index, state and current item. Elements joins the items into one string, so that a single
// comparison checks both content and order.
std::string Elements(qvArray<char>& a) {
  std::string s;
  for (uint32_t i = 0; i < a.Count(); ++i) s += a[i];
  return s;
}

TEST(QvArray, ReadsOutsideGiveTheNullItem) {
  qvArray<char> a('-');
  a.Append('a'), a.Append('b'), a.Append('c');
  EXPECT_EQ(a[5], '-');
  qvArray<char> empty('-');
  EXPECT_EQ(empty.Last(), '-');
  char out = 'x';
  EXPECT_EQ(empty.Last(out), 0);
  EXPECT_EQ(out, '-');
}

TEST(QvArray, SetCountGrowsByTheStep) {
  struct Case {
    // Capacity is the count rounded up to a multiple of 4: 5 gives 8 and 9 gives 12. The rows run
    // in order on one array, so the last one shows that shrinking to 2 keeps the 12.
    uint32_t count, capacity;
  } cases[] = {{5, 8}, {8, 8}, {9, 12}, {2, 12}};
  qvArray<int> a(-1);
  for (size_t i = 0; i < std::size(cases); ++i) {
    a.SetCount(cases[i].count);
    EXPECT_EQ(a.Count(), cases[i].count) << "case " << i;
    EXPECT_EQ(a.Capacity(), cases[i].capacity) << "case " << i;
  }
  // Item 1 lies inside the count but was never assigned: SetCount gave it the null item.
  EXPECT_EQ(a[1], -1);
  a.SetGrowBy(0);  // a step of 0 would divide by zero: it means 4
  EXPECT_EQ(a.GrowBy(), 4u);
}

TEST(QvArray, InsertPositions) {
  struct Case {
    const char* start;
    int op;  // 0 InsertAfter, 1 InsertBefore
    // An index past the end appends for both operations, and InsertAfter at 0 also works on an
    // empty array.
    uint32_t index;
    const char* want;
  } cases[] = {
      {"abc", 0, 7, "abcX"}, {"", 0, 0, "X"}, {"abc", 1, 7, "abcX"}, {"abc", 0, 0, "aXbc"}, {"abc", 1, 0, "Xabc"},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    qvArray<char> a(0);
    for (const char* p = cases[i].start; *p; ++p) a.Append(*p);
    if (cases[i].op == 0) a.InsertAfter(cases[i].index, 'X');
    else a.InsertBefore(cases[i].index, 'X');
    EXPECT_EQ(Elements(a), cases[i].want) << "case " << i;
  }
}

TEST(QvArray, IteratorsFollowRemoval) {
  // Removing the item under the iterator leaves it on the successor at the same index, removing an
  // earlier one lowers the index by one, and removing a later one changes nothing. With no
  // successor the iterator is off: index -1, reading the null item.
  struct Case {
    uint32_t on, removed;
    int onElement;
    int32_t index;
    char reads;
  } cases[] = {{1, 1, 1, 1, 'c'}, {1, 0, 1, 0, 'b'}, {2, 2, 0, -1, 0}, {0, 2, 1, 0, 'a'}};
  for (size_t i = 0; i < std::size(cases); ++i) {
    qvArray<char> a(0);
    a.Append('a'), a.Append('b'), a.Append('c');
    qvCollectionIter<char> it(&a);
    it.First();
    for (uint32_t k = 0; k < cases[i].on; ++k) it.Next();
    a.RemoveAt(cases[i].removed);
    EXPECT_EQ(it.OnElement(), cases[i].onElement) << "case " << i;
    EXPECT_EQ(it.Index(), cases[i].index) << "case " << i;
    EXPECT_EQ(it.Current(), cases[i].reads) << "case " << i;
  }
}

TEST(QvArray, PrependKeepsIteratorsOnTheirElement) {
  qvArray<char> a(0);
  a.Append('a'), a.Append('b');
  qvCollectionIter<char> it(&a);
  it.First();
  it.Next();
  a.Prepend('z');
  EXPECT_EQ(it.Index(), 2);
  EXPECT_EQ(it.Current(), 'b');
}

TEST(QvArray, IteratorOfADeadCollectionRaises16815) {
  qvCollectionIter<char> it;
  {
    qvArray<char> a(0);
    a.Append('a');
    it.Attach(&a);
    it.First();
  }
  // The array's destructor detached the iterator. Using it now raises 16815, while an attached
  // iterator that is on no element raises 16814.
  EXPECT_FALSE(it.IsAttached());
  try {
    it.Current();
    FAIL() << "no exception";
  } catch (const qvExFull& e) {
    EXPECT_EQ(e.FirstResId(), 16815);
  }
  qvArray<char> a(0);
  qvCollectionIter<char> off(&a);
  try {
    off.Remove();
    FAIL() << "no exception";
  } catch (const qvExFull& e) {
    EXPECT_EQ(e.FirstResId(), 16814);
  }
}

TEST(QvArray, RemovingThroughTheIteratorSkipsNothing) {
  qvArray<int> a(-1);
  for (int v = 0; v < 10; ++v) a.Append(v);
  qvCollectionIter<int> it(&a);
  std::string seen;
  // The loop has no step of its own: Remove already moves on to the next item, so a Next after it
  // would skip one.
  for (it.First(); it.OnElement();) {
    seen += static_cast<char>('0' + it.Current());
    if (it.Current() % 2 == 0) it.Remove();
    else it.Next();
  }
  EXPECT_EQ(seen, "0123456789");
  ASSERT_EQ(a.Count(), 5u);
  for (uint32_t i = 0; i < 5; ++i) EXPECT_EQ(a[i], static_cast<int>(2 * i + 1));
}

TEST(QvLookupMap, FirstOfEqualKeysAndMisses) {
  qvLookupMap<int, const char*> map("default");
  map.Insert(5, "five");
  map.Insert(3, "first three");
  map.Insert(1, "one");
  map.Insert(3, "second three");
  EXPECT_STREQ(map.Lookup(3)->value, "first three");
  EXPECT_STREQ(map.Lookup(4)->value, "default");
  ASSERT_EQ(map.Count(), 4u);
  // Equal keys keep their order of insertion: the second 3 lands at index 2, behind the one Lookup
  // finds.
  int keys[] = {1, 3, 3, 5};
  for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(map[i]->key, keys[i]) << i;
  EXPECT_STREQ(map[2]->value, "second three");
}

TEST(QvPtrArray, NeverDeletesWhatItHolds) {
  // These live on the stack, so an array that deleted its items would fail here when the inner
  // scope ends.
  int values[3] = {1, 2, 3};
  {
    qvPtrArray<int*> a;
    for (int& v : values) a.Append(&v);
    EXPECT_EQ(*a[1], 2);
    EXPECT_EQ(a[7], nullptr);
  }
  EXPECT_EQ(values[2], 3);
}

}  // namespace
