// Thread-local anchors and the per-thread storage table.
#include "lib/platform/tls.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "lib/core/qvexception.h"

namespace {

// Short-lived threads store objects and records, and the tests check what is left once those
// threads have ended. Counted raises a shared counter when built and lowers it when destroyed, so
// the counter shows whether the thread's end deleted an object. Its deleteOnExit argument decides
// that: 1 hands the object to the thread, 0 leaves it to its owner.
struct Counted : qvTlsObject {
  std::atomic<int>* live;
  Counted(std::atomic<int>* l, int deleteOnExit) : qvTlsObject(deleteOnExit), live(l) { ++*live; }
  ~Counted() override { --*live; }
  void SetIndex(uint32_t i) { Index(i); }
};

TEST(QvTlsAnchor, ObjectsEndWithTheirThread) {
  qvTlsAnchor* anchor = qvTlsAnchor::GetTlsAnchor();
  qvTlsObject* out = nullptr;
  std::atomic<int> live{0};
  // Registered on this thread's anchor but used on another's below: an index holds for the anchors
  // of all threads, while the stored object belongs to one.
  const uint32_t index = anchor->RegisterTlsObject(nullptr);
  EXPECT_EQ(anchor->GetTlsObject(index + 5, &out), 0);
  Counted* kept = nullptr;
  std::thread([&] {
    qvTlsAnchor* mine = qvTlsAnchor::GetTlsAnchor();
    EXPECT_NE(mine, anchor);
    EXPECT_EQ(mine->SetTlsObject(index, new Counted(&live, 1)), 1);
    kept = new Counted(&live, 0);
    EXPECT_EQ(mine->SetTlsObject(anchor->RegisterTlsObject(kept), kept), 1);
    EXPECT_EQ(live, 2);
  }).join();
  EXPECT_EQ(live, 1);  // the one marked so went with the thread; the other is its owner's
  delete kept;
  // An index beyond the anchor's size gets a place of its own.
  qvTlsAnchor::SetSize(1);
  std::thread([&] {
    qvTlsAnchor* small = qvTlsAnchor::GetTlsAnchor();
    uint32_t a = small->RegisterTlsObject(nullptr), b = small->RegisterTlsObject(nullptr);
    // Both live on the stack and so pass 0; clean-up must not delete them.
    Counted x(&live, 0), y(&live, 0);
    small->SetTlsObject(a, &x);
    small->SetTlsObject(b, &y);
    small->GetTlsObject(a, &out);
    EXPECT_EQ(out, &x);
    // Called by hand while x and y still exist, since they are gone once the lambda returns.
    qvTlsAnchor::ThreadExitCleanup();
  }).join();
  // The size is shared by the whole process, so later tests would otherwise run with 1.
  qvTlsAnchor::SetSize(32);
}

TEST(QvThreadLocalStorage, RecordsComeBackWhenThreadsEnd) {
  struct Storage : qvThreadStorage {};
  // One after another, far more threads than records: each gets one.
  for (int i = 0; i < 100; ++i) {
    std::thread([] {
      EXPECT_EQ(qvThreadLocalStorage::getThreadStorage(), nullptr);
      qvThreadLocalStorage::setThreadStorage(qvThreadLocalStorage::kDefault, new Storage());
      EXPECT_NE(qvThreadLocalStorage::getThreadStorage(), nullptr);
    }).join();
  }
}

TEST(QvThreadLocalStorage, SeventeenthLiveThreadRaises16581) {
  std::atomic<int> ready{0}, refused{0};
  std::atomic<bool> done{false};
  std::vector<std::thread> threads;
  for (int i = 0; i < 17; ++i) {
    threads.emplace_back([&] {
      try {
        qvThreadLocalStorage::getThreadStorage();
      } catch (const qvExFull& e) {
        if (e.FirstResId() == 16581) ++refused;
      }
      // Counts refused threads too, or the wait for 17 would not end. The threads then stay alive
      // until done is set, so no record is given back early and exactly one of them finds none.
      ++ready;
      while (!done) std::this_thread::yield();
    });
  }
  while (ready < 17) std::this_thread::yield();
  done = true;
  for (auto& t : threads) t.join();
  EXPECT_EQ(refused, 1);
}

}  // namespace
