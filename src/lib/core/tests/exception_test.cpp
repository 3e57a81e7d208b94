// Exceptions: numbered items resolved on demand, insertion order, the memory exception,
// deleter holders.
#include "lib/core/qvexception.h"

#include <gtest/gtest.h>

#include "lib/core/tests/text.h"

#include <memory>
#include <string>

namespace {

// Checks how an exception carries numbered items, how inserting combines them, how formatters
// supply their text, and how clean-up functors run while an exception unwinds. A thrown number
// stays a bare id until Resolve() fetches its text from the catalogue. The clean-up tests record
// their effects in plain ints and a small object declared outside the guarded scope, so the
// results can still be read once the holders and guards are gone.
TEST(QvExFull, ThrownIdIsUnresolvedUntilAsked) {
  try {
    QvExThrow(16984);
  } catch (qvException& e) {
    ASSERT_EQ(e.Count(), 1u);
    EXPECT_EQ(e[0].ResId(), 16984);
    EXPECT_EQ(e[0].Resolved(), 0);
    e.Resolve();
    EXPECT_EQ(e[0].Resolved(), 1);  // the catalogue beside the library has it
    EXPECT_GT(e[0].Text().Length(), 0u);
  }
}

TEST(QvExFull, Ids) {
  qvExFull one(16509);
  // Index 5 is past the only item, and the answer is 0 rather than an error, just as for the first
  // id of an empty exception.
  EXPECT_EQ(one.GetResId(5), 0);
  EXPECT_EQ(qvExFull().FirstResId(), 0);
  EXPECT_EQ(one.HasResId(16509), 1);
  EXPECT_EQ(one.HasResId(1), 0);
}

TEST(QvExFull, InsertAtFrontReversesTheInserted) {
  qvExFull existing(1, qvString(u"E"));
  qvExFull two(2, qvString(u"A"));
  // Position 1 is the end of a one-item list, so B lands behind A and the ids read 2, 3.
  two.Insert(qvExFull(3, qvString(u"B")), 1);
  // The result equals putting each item in at the same index 0: 2 goes before 1, then 3 goes
  // before 2, which gives 3, 2, 1.
  existing.Insert(two, 0);
  ASSERT_EQ(existing.Count(), 3u);
  EXPECT_EQ(existing.GetResId(0), 3);
  EXPECT_EQ(existing.GetResId(1), 2);
  EXPECT_EQ(existing.GetResId(2), 1);
  // Source and target are one object, so the insertion must stop at the three items it began with:
  // 3 + 3 = 6.
  existing.Insert(existing, 1);  // itself
  EXPECT_EQ(existing.Count(), 6u);
}

TEST(QvExFull, StringJoinsTheTexts) {
  qvExFull e(1, qvString(u"A"));
  e.Insert(qvExFull(2, qvString(u"B")), 1);
  // The caller owns the returned string, hence the unique_ptr. With no items the result is a null
  // pointer, not an empty string.
  std::unique_ptr<qvString> s(e.String());
  EXPECT_EQ(U(*s), u"A\nB\n");
  EXPECT_EQ(qvExFull().String(), nullptr);
}

TEST(QvExFull, FormatPosIsNotConsumed) {
  qvFormatPos f(qvString(u"<%1>"), qvString(u"arg"));
  qvExFull e(f, 0);
  EXPECT_EQ(U(e[0].Text()), u"<arg>");
  EXPECT_EQ(U(f.GetString()), u"<arg>");
  qvFormat g(qvString(u"type %d"), 7);
  qvExFull h(g);
  EXPECT_EQ(U(h[0].Text()), u"type 7");
}

TEST(QvExMemory, OneItemWhateverTheIndex) {
  qvExMemory m;
  EXPECT_EQ(m.Count(), 1u);
  EXPECT_EQ(m[0].ResId(), 16583);
  EXPECT_EQ(m[99].ResId(), 16583);
  // The conversion to the base class must compile, since code that handles allocation failure
  // catches std::bad_alloc.
  const std::bad_alloc& b = m;  // what a new-handler may throw
  EXPECT_STREQ(b.what(), "qvExMemory");
}

// A clean-up functor that counts its runs and its live copies.
struct Counter : qvExDeleterFunctionBase {
  int* runs;
  int* live;
  Counter(int* r, int* l) : runs(r), live(l) { ++*live; }
  // Copies have to be counted here too, because the destructor lowers the count for every object,
  // however it was made.
  Counter(const Counter& o) : qvExDeleterFunctionBase(), runs(o.runs), live(o.live) { ++*live; }
  ~Counter() override { --*live; }
  // A holder that knows only the base class copies through this virtual call, which names the
  // concrete type to build.
  void CopyInto(qvExDeleterFunctionHolder& to) const override { to.Hold<Counter>(*this); }
  void Run() const override {
    ++*runs;
    throw 1;  // dropped by Delete
  }
};

TEST(QvExDeleterFunctionHolder, CopiesThroughTheFunctor) {
  int runs = 0, live = 0;
  {
    qvExDeleterFunctionHolder a;
    a.Hold<Counter>(&runs, &live);
    qvExDeleterFunctionHolder b(a);
    qvExDeleterFunctionHolder c;
    c = b;
    // Three holders each own a separate copy: a, b and c.
    EXPECT_EQ(live, 3);
    c.Delete();
    EXPECT_EQ(runs, 1);
  }
  EXPECT_EQ(live, 0);  // each copy destroyed once
}

// What a guard's functors call: a count lowered, a value set, and a method that throws.
struct Guarded {
  // Starting at 2 keeps the outcomes apart: 2 means the method did not run, 1 that it ran once, 0
  // that it ran twice.
  int count = 2;
  int value = 0;
  void Lower() { --count; }
  void Set(int v) { value = v; }
  int Fail() { throw 2; }
};

TEST(QvExDeleter, RunsWhenAnExceptionLeavesTheScope) {
  struct Case {
    const char* what;
    bool raise, release, deleteFirst;
    int count;
  };
  const Case cases[] = {
      {"left normally", false, false, false, 2},
      {"left by an exception", true, false, false, 1},
      {"released, then an exception", true, true, false, 2},
      {"deleted by hand, then an exception: once", true, false, true, 1},
      {"deleted by hand", false, false, true, 1},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    Guarded g;
    try {
      qvExDeleter guard(qvExDeleterMethod0<Guarded>(&g, &Guarded::Lower));
      if (cases[i].release) guard.Release();
      if (cases[i].deleteFirst) guard.Delete();
      if (cases[i].raise) throw 1;
    } catch (int) {
    }
    EXPECT_EQ(g.count, cases[i].count) << i << " " << cases[i].what;
  }
}

TEST(QvExDeleter, AMethodWithAnArgumentAndOneThatThrows) {
  Guarded g;
  try {
    qvExDeleter set(qvExDeleterMethod1<Guarded, int>(&g, &Guarded::Set, 7));
    // Declared last, so destroyed first: its exception is dropped during unwinding, and the guard
    // above it still has to run and set 7.
    qvExDeleter fail(qvExDeleterMethod0<Guarded, int>(&g, &Guarded::Fail));  // what it throws is dropped
    throw 1;
  } catch (int e) {
    EXPECT_EQ(e, 1);
  }
  EXPECT_EQ(g.value, 7);
}

}  // namespace
