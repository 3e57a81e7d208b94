// Counted implementations, handles and handle lists.
#include "lib/core/objlist.h"

#include <gtest/gtest.h>

#include <vector>

#include "lib/core/qvexception.h"

namespace {

struct Log {
  int referenced = 0, unreferenced = 0, deleted = 0;
};

class Tracked : public qvObjImpl {
 public:
  Tracked(Log* log, int keep = 0) : log_(log), keep_(keep) {}
  ~Tracked() override { ++log_->deleted; }
  uint16_t Type() const override { return 0x7F00; }
  void referenced() override { ++log_->referenced; }
  void unreferenced() override { ++log_->unreferenced; }
  int doDelete() override { return !keep_; }
  int Guarded() const { return isGuarded(); }

 private:
  Log* log_;
  int keep_;
};

TEST(QvObjWrap, LastHandleDeletes) {
  Log log;
  {
    qvObjWrap a(new Tracked(&log));
    qvObjWrap b(a), c(b);
    EXPECT_EQ(a.getObj()->refCount(), 3);
  }
  EXPECT_EQ(log.referenced, 1);
  EXPECT_EQ(log.unreferenced, 1);
  EXPECT_EQ(log.deleted, 1);
}

// Handles copied, assigned over each other and to themselves only move the count: the
// object hears of its first and of its last handle once.
TEST(QvObjWrap, HandlesMovedAroundTellTheObjectOnce) {
  Log log;
  auto* object = new Tracked(&log);
  {
    qvObjWrap a(object);
    qvObjWrap b;
    b = a;
    qvObjWrap c(b);
    qvObjWrap& same = c;
    c = same;
    a = qvNull;
    b = c;
    EXPECT_EQ(c.getObj()->refCount(), 2);
    b.setNull();
    EXPECT_EQ(log.unreferenced, 0);
    EXPECT_EQ(log.deleted, 0);
  }
  EXPECT_EQ(log.referenced, 1);
  EXPECT_EQ(log.unreferenced, 1);
  EXPECT_EQ(log.deleted, 1);
}

TEST(QvObjWrap, KeptImplementationStaysGuarded) {
  Log log;
  auto* kept = new Tracked(&log, 1);
  { qvObjWrap a(kept); }
  EXPECT_EQ(log.deleted, 0);
  EXPECT_EQ(kept->Guarded(), 1);
  { qvObjWrap again(kept); }
  EXPECT_EQ(log.referenced, 1);  // not again while guarded
  delete kept;
}

TEST(QvObjImpl, CopyStartsUnheld) {
  Log log;
  Tracked original(&log);
  qvObjImpl::addRef(&original);
  Tracked copy(original);
  EXPECT_EQ(copy.refCount(), 0);
  qvObjWrap h(new Tracked(copy));
  h.setNull();
  EXPECT_EQ(log.deleted, 1);  // the copy's copy went with its handle
  qvObjImpl::removeRef(&original, 0);
}

TEST(QvObjWrap, IdentityAndNull) {
  Log log;
  qvObjWrap a(new Tracked(&log)), b(new Tracked(&log));
  EXPECT_TRUE(a != b);
  EXPECT_TRUE(a == qvObjWrap(a));
  qvObjWrap null;
  EXPECT_TRUE(null == qvNull);
  try {
    null.Type();
    FAIL();
  } catch (const qvExFull& e) {
    EXPECT_EQ(e.FirstResId(), 16986);
  }
}

TEST(QvObjArrayList, LazyImplementationAndErrors) {
  Log log;
  EXPECT_EQ(qvObjArrayList().size(), 0u);
  struct Case {
    int op;  // 0 isEmpty on null, 1 set(size()), 2 get past the end, 3 wrong type
    uint16_t id;
  } cases[] = {{0, 16986}, {1, 16984}, {2, 16984}, {3, 16985}};
  for (size_t i = 0; i < std::size(cases); ++i) {
    qvObjArrayList list;
    if (cases[i].op != 0) list.add(qvObjWrap(new Tracked(&log)));
    try {
      switch (cases[i].op) {
        case 0: list.isEmpty(); break;
        case 1: list.set(list.size(), qvObjWrap()); break;
        case 2: list.get(1); break;
        case 3: qvObjArrayList other(list.get(0)); break;
      }
      ADD_FAILURE() << "case " << i;
    } catch (const qvExFull& e) {
      EXPECT_EQ(e.FirstResId(), cases[i].id) << "case " << i;
    }
  }
  qvObjArrayList list;
  EXPECT_EQ(list.add(qvObjWrap(new Tracked(&log))), 1);
  EXPECT_TRUE(list.remove(list.size()).isNull());
  EXPECT_EQ(list.size(), 1u);
}

TEST(QvObjArrayList, RemovedElementIsLetGo) {
  Log log;
  qvObjArrayList list;
  list.add(qvObjWrap(new Tracked(&log)));
  list.add(qvObjWrap(new Tracked(&log)));
  list.remove(0u);
  list.remove(0u);
  EXPECT_EQ(log.deleted, 2);  // no copy stays behind in a vacated slot
  list.add(5, qvObjWrap(new Tracked(&log)));  // past the end: appended
  EXPECT_EQ(list.size(), 1u);
}

TEST(QvObjArrayList, RemovingThroughTheIterator) {
  Log log;
  qvObjArrayList list;
  qvObjWrap keep[6];
  for (auto& k : keep) list.add(k = qvObjWrap(new Tracked(&log)));
  qvObjIter it = list.iterator();
  int seen = 0;
  while (it.hasNext()) {
    qvObjWrap w = it.next();
    if (seen++ % 2 == 0) it.remove();
  }
  EXPECT_EQ(seen, 6);
  ASSERT_EQ(list.size(), 3u);
  EXPECT_TRUE(list.get(0) == keep[1]);
  EXPECT_TRUE(list.get(2) == keep[5]);
  EXPECT_EQ(list.indexOf(keep[3]), 1);
  EXPECT_EQ(list.remove(keep[3]), 1);
  EXPECT_EQ(list.contains(keep[3]), 0);
  qvObjArrayList copy = list.clone();
  EXPECT_TRUE(copy != list);
  EXPECT_TRUE(copy.get(0) == list.get(0));
}

// Handle blocks move their handles by exchange when they grow or shift: each step of a
// table runs on a block of handles and on a block of numbers (copied as any value), and
// after every step both hold the same order, every object is counted once for the block
// and once for the test's own handle, and an object removed is let go at once.
TEST(QvStorage, HandlesMovedByExchangeKeepOrderAndCounts) {
  struct Step {
    char op;  // 'a' append, 'i' insert at `at`, 'r' remove at `at`, 'c' clear, 'v' reserve `at`
    uint32_t at;
  };
  struct Case {
    const char* name;
    uint32_t growBy;
    std::vector<Step> steps;
  } cases[] = {
      {.name = "appends across several grows",
       .growBy = 2,
       .steps = {{'a', 0}, {'a', 0}, {'a', 0}, {'a', 0}, {'a', 0}, {'a', 0}, {'a', 0}}},
      {.name = "inserts at front, middle, end and past it",
       .growBy = 4,
       .steps = {{'a', 0}, {'i', 0}, {'i', 1}, {'i', 3}, {'i', 9}, {'i', 2}}},
      {.name = "removes at front, middle, last, past the end",
       .growBy = 3,
       .steps = {{'a', 0}, {'a', 0}, {'a', 0}, {'a', 0}, {'a', 0}, {'r', 0}, {'r', 1}, {'r', 2}, {'r', 7}, {'a', 0}}},
      {.name = "reserve, clear and refill",
       .growBy = 1,
       .steps = {{'a', 0}, {'a', 0}, {'v', 9}, {'a', 0}, {'c', 0}, {'a', 0}, {'i', 0}}},
  };
  for (const Case& c : cases) {
    Log log;
    std::vector<qvObjWrap> keep;  // the objects made, by number
    qvStorage<qvObjWrap> handles(c.growBy);
    qvStorage<int> numbers(c.growBy);
    int released = 0;
    for (size_t s = 0; s < c.steps.size(); ++s) {
      const Step& step = c.steps[s];
      const int number = static_cast<int>(keep.size());
      switch (step.op) {
        case 'a':
        case 'i': {
          keep.emplace_back(new Tracked(&log));
          if (step.op == 'a') {
            handles.Append(keep.back());
            numbers.Append(number);
          } else {
            handles.InsertAt(step.at, keep.back());
            numbers.InsertAt(step.at, number);
          }
          break;
        }
        case 'r': {
          if (step.at < numbers.Count()) {
            keep[static_cast<size_t>(numbers[step.at])].setNull();
            ++released;
          }
          handles.RemoveAt(step.at);
          numbers.RemoveAt(step.at);
          break;
        }
        case 'c':
          for (uint32_t i = 0; i < numbers.Count(); ++i) keep[static_cast<size_t>(numbers[i])].setNull();
          released += static_cast<int>(numbers.Count());
          handles.Clear();
          numbers.Clear();
          break;
        case 'v':
          handles.Reserve(step.at);
          numbers.Reserve(step.at);
          break;
      }
      ASSERT_EQ(handles.Count(), numbers.Count()) << c.name << ", step " << s;
      for (uint32_t i = 0; i < numbers.Count(); ++i) {
        const qvObjWrap& expected = keep[static_cast<size_t>(numbers[i])];
        EXPECT_TRUE(handles[i] == expected) << c.name << ", step " << s << ", slot " << i;
        EXPECT_EQ(handles[i].getObj()->refCount(), 2) << c.name << ", step " << s << ", slot " << i;
      }
      // Slots past the count hold nothing alive.
      for (uint32_t i = handles.Count(); i < handles.Capacity(); ++i)
        EXPECT_TRUE(handles[i].isNull()) << c.name << ", step " << s << ", spare slot " << i;
      EXPECT_EQ(log.deleted, released) << c.name << ", step " << s;
    }
  }
}

TEST(QvObjImpl, ToStringNamesTypeAndAddress) {
  qvObjArrayList list;
  list.add(qvObjWrap());
  qvString s = list.toString();
  std::string text(static_cast<const char*>(s));
  EXPECT_EQ(text, "16696@" + std::to_string(reinterpret_cast<intptr_t>(list.getObjPtr())));
  qvStr boxed(qvString(u"text"));
  qvObjWrap w = boxed;
  EXPECT_TRUE(qvStr(w).String().Equals(qvString(u"text")));
}

}  // namespace
