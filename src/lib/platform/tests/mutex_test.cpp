// Mutexes and events.
#include "lib/platform/mutex.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>

namespace {

// Every Acquire needs its own Release, so the count goes from 2 to 1 to 0.
TEST(QvMsMutex, ReentrantHoldCount) {
  qvMsMutex m;
  EXPECT_TRUE(m.Acquire().Ok());
  EXPECT_TRUE(m.Acquire().Ok());
  EXPECT_TRUE(m.Release().Ok());
  EXPECT_EQ(m.Acquired(), 1);
  EXPECT_TRUE(m.Release().Ok());
  EXPECT_EQ(m.Acquired(), 0);
  // A release without a hold is refused, not undefined.
  EXPECT_EQ(m.Release().Code(), qvSynchRet::kFailure);
}

TEST(QvMsMutex, ReleaseByAnotherThreadIsRefused) {
  qvMsMutex m;
  // The hold belongs to the thread that acquired, so the other thread's release fails and the
  // owner can still release afterwards.
  m.Acquire();
  qvSynchRet::RetCode other = qvSynchRet::kSuccess;
  std::thread([&] { other = m.Release().Code(); }).join();
  EXPECT_EQ(other, qvSynchRet::kFailure);
  EXPECT_TRUE(m.Release().Ok());
}

TEST(QvMsEvent, WaitZeroTimesOut) {
  // An argument of 0 makes an event that resets itself after one successful wait; 1 makes one that
  // stays posted until Reset.
  std::unique_ptr<qvEvent> e(qvEvent::NewEvent(0));
  EXPECT_EQ(e->Wait(0).Code(), qvSynchRet::kTimeout);
  e->Post();
  EXPECT_TRUE(e->Wait(0).Ok());
  EXPECT_EQ(e->Wait(0).Code(), qvSynchRet::kTimeout);  // automatic: released one waiter
}

TEST(QvMsEvent, ManualResetStaysSignalled) {
  std::unique_ptr<qvEvent> e(qvEvent::NewEvent(1));
  e->Post();
  EXPECT_TRUE(e->Wait(0).Ok());
  EXPECT_TRUE(e->Wait(0).Ok());
  EXPECT_EQ(e->Posted(), 1);
  e->Reset();
  EXPECT_EQ(e->Wait(0).Code(), qvSynchRet::kTimeout);
}

TEST(QvMsEvent, PostWakesAWaitingThread) {
  std::unique_ptr<qvEvent> e(qvEvent::NewEvent(0));
  qvSynchRet::RetCode got = qvSynchRet::kFailure;
  std::thread waiter([&] { got = e->WaitForever().Code(); });
  // The post may come before the waiter has begun to wait. The event stays posted until a wait
  // takes it, so either order ends well.
  e->Post();
  waiter.join();
  EXPECT_EQ(got, qvSynchRet::kSuccess);
}

TEST(QvMutex, StaticMutexIsMadeOnce) {
  qvMutex* slot = nullptr;
  qvMutex::StaticMutex(slot);
  qvMutex* first = slot;
  // A slot that is already filled is left alone. The mutex belongs to whoever holds the slot, here
  // the test, which deletes it.
  qvMutex::StaticMutex(slot);
  EXPECT_NE(first, nullptr);
  EXPECT_EQ(slot, first);
  delete slot;
  qvAcquireDefaultMutex lock;
  EXPECT_EQ(lock.Mutex(), qvMutex::Default());
}

}  // namespace
