// Threads: the order of their functions, states, the stop request, exit waits, CPU times,
// and a thread object deleted while its thread runs.
#include "lib/platform/thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>

namespace {

struct Trace {
  std::string calls;
  std::atomic<bool> release{false};
  std::atomic<int> stateSeen{-1};
  qvThread* self = nullptr;
};

uint32_t Startup(void* p) {
  static_cast<Trace*>(p)->calls += "s";
  return 0;
}
uint32_t Main(void* p) {
  auto* t = static_cast<Trace*>(p);
  t->calls += "m";
  while (!t->release) qvThread::qvSleep(1);
  return 0;
}
uint32_t Cleanup(void* p) {
  // The argument goes to the clean-up function only when no main function ran.
  if (p) static_cast<Trace*>(p)->calls += "c";
  return 0;
}

TEST(QvThread, FunctionsRunInOrderAndTheThreadExits) {
  Trace trace;
  trace.release = true;
  std::unique_ptr<qvThread> t(qvThread::NewThread(0, qvThread::kNormal, Main, &trace, Startup, Cleanup));
  ASSERT_EQ(t->WaitForThreadToExit(10000), 1);
  EXPECT_EQ(trace.calls, "sm");
  EXPECT_EQ(t->State(), qvThread::kExited);
  EXPECT_EQ(t->WaitForThreadToExit(0), 1);  // at once, no wait
  Trace noMain;
  std::unique_ptr<qvThread> u(qvThread::NewThread(0, qvThread::kNormal, nullptr, &noMain, Startup, Cleanup));
  ASSERT_EQ(u->WaitForThreadToExit(10000), 1);
  EXPECT_EQ(noMain.calls, "sc");
}

TEST(QvThread, StopRequestAndStartAnswers) {
  Trace trace;
  std::unique_ptr<qvThread> t(qvThread::NewThread(0, qvThread::kNormal, Main, &trace, nullptr, nullptr));
  while (t->State() != qvThread::kRunning) qvThread::qvSleep(1);
  EXPECT_EQ(t->WaitForThreadToExit(0), 0);
  EXPECT_EQ(t->StopFunction().Code(), qvThreadRet::kSuccess);
  EXPECT_EQ(t->State(), qvThread::kStopRequested);
  trace.release = true;
  ASSERT_EQ(t->WaitForThreadToExit(10000), 1);
  EXPECT_EQ(t->StopFunction().Code(), qvThreadRet::kNotRunning);
  EXPECT_EQ(t->State(), qvThread::kExited);
  // A function handed over later would never run: refused.
  EXPECT_EQ(t->Start(Main, &trace).Code(), qvThreadRet::kNotAvailable);
  EXPECT_EQ(t->Suspend().Code(), qvThreadRet::kSuccess);
}

uint32_t HoldInCleanup(void* p) {
  auto* t = static_cast<Trace*>(p);
  while (!t->release) qvThread::qvSleep(1);
  return 0;
}

TEST(QvThread, StopOnAnAvailableThreadAnswers4) {
  Trace trace;
  std::unique_ptr<qvThread> t(qvThread::NewThread(0, qvThread::kNormal, nullptr, &trace, nullptr, HoldInCleanup));
  while (t->State() != qvThread::kAvailable) qvThread::qvSleep(1);
  EXPECT_EQ(t->StopFunction().Code(), qvThreadRet::kNotRunning);
  EXPECT_EQ(t->State(), qvThread::kAvailable);
  trace.release = true;
  EXPECT_EQ(t->WaitForThreadToExit(10000), 1);
}

uint32_t Spin(void* p) {
  auto* t = static_cast<Trace*>(p);
  volatile uint64_t x = 0;
  while (!t->release)
    for (int i = 0; i < 100000; ++i) x = x + static_cast<uint64_t>(i);
  return 0;
}

TEST(QvThread, CpuTimeOfABusyThread) {
  Trace trace;
  // The process times start before the thread, so they hold all of its spinning.
  std::unique_ptr<qvPerformTimes> wall(qvPerformTimes::NewPerformTimes(nullptr, qvPerformTimes::kProcess));
  std::unique_ptr<qvThread> t(qvThread::NewThread(0, qvThread::kNormal, Spin, &trace, nullptr, nullptr));
  while (t->CpuTime() < 30) qvThread::qvSleep(1);
  trace.release = true;
  ASSERT_EQ(t->WaitForThreadToExit(10000), 1);
  EXPECT_GE(t->CpuTime(), 30u);  // kept after the thread ended
  EXPECT_GE(t->Performance()->ThreadTime(), 30u);
  EXPECT_GE(wall->ProcessTime(), 30u);
  EXPECT_EQ(wall->ThreadTime(), 0u);  // not asked for
}

uint32_t Lingers(void* p) {
  auto* released = static_cast<std::atomic<bool>*>(p);
  while (!*released) qvThread::qvSleep(1);
  qvThread::qvSleep(20);  // the object is gone by now; the thread ends on its own
  return 0;
}

TEST(QvThread, DeletedWhileItsFunctionRuns) {
  auto* released = new std::atomic<bool>(false);
  qvThread* t = qvThread::NewThread(0, qvThread::kNormal, Lingers, released, nullptr, nullptr);
  while (t->State() != qvThread::kRunning) qvThread::qvSleep(1);
  delete t;
  *released = true;
  qvThread::qvSleep(100);
  delete released;
}

TEST(QvThread, Id) {
  qvString id;
  qvThread::Id(id);
  uint32_t n = 0;
  EXPECT_EQ(id.Number(&n), 1);
  EXPECT_GT(n, 0u);
}

}  // namespace
