#include <pthread.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "lib/core/qvexception.h"
#include "lib/platform/environment.h"
#include "lib/platform/thread_shared.h"
#include "lib/platform/tls.h"

namespace {

uint32_t ClockMs(clockid_t clock) {
  timespec ts{};
  if (clock_gettime(clock, &ts) != 0) return 0;
  return static_cast<uint32_t>(static_cast<uint64_t>(ts.tv_sec) * 1000 + static_cast<uint64_t>(ts.tv_nsec) / 1000000);
}

}  // namespace

uint32_t qvThreadCpuMs(const qvThreadShared& s) {
  if (s.state.load() == qvThread::kExited || !s.clockReady.load()) return s.finalCpuMs.load();
  timespec ts{};
  if (clock_gettime(s.cpuClock, &ts) != 0) return s.finalCpuMs.load();  // ended meanwhile
  return static_cast<uint32_t>(static_cast<uint64_t>(ts.tv_sec) * 1000 + static_cast<uint64_t>(ts.tv_nsec) / 1000000);
}

qvThread* qvThread::NewThread(uint32_t stackSize, ePriority priority, Function main, void* arg, Function startup,
                              Function cleanup) {
  return new qvMsThread(stackSize, priority, main, arg, startup, cleanup);
}

qvThread::qvThread(uint32_t stackSize, ePriority priority, Function main, void* arg, Function startup, Function cleanup)
    : shared_(std::make_shared<qvThreadShared>()), stackSize_(stackSize), priority_(priority) {
  shared_->main = main;
  shared_->startup = startup;
  shared_->cleanup = cleanup;
  shared_->arg = arg;
  qvEnvironment* env = qvEnvironment::Default();
  shared_->event.reset(env ? env->NewEvent(0) : qvEvent::NewEvent(0));
  // Made before the thread runs, so that the owner may read it at any time.
  shared_->performance = std::make_unique<qvMsPerformTimes>(shared_.get(), qvPerformTimes::kThread);
}

qvThread::~qvThread() = default;

void qvThread::ExecThread(const std::shared_ptr<qvThreadShared>& s) {
  if (s->startup) s->startup(s->arg);
  s->state = kAvailable;
  bool ranMain = false;
  if (s->main) {
    s->state = kRunning;
    s->main(s->arg);
    s->main = nullptr;
    s->arg = nullptr;
    ranMain = true;
    // A stop request is answered by returning: the thread is available again.
    s->state = kAvailable;
  }
  if (s->cleanup) s->cleanup(ranMain ? nullptr : s->arg);
}

uint32_t qvThread::ThreadFunc(const std::shared_ptr<qvThreadShared>& s) {
  pthread_getcpuclockid(pthread_self(), &s->cpuClock);
  s->clockReady = true;
  try {
    ExecThread(s);
  } catch (...) {
    // An exception may not end the process from a thread of ours; the thread just ends.
  }
  qvTlsAnchor::ThreadExitCleanup();
  s->finalCpuMs = ClockMs(CLOCK_THREAD_CPUTIME_ID);
  s->state = kExited;
  s->event->Post();
  return 0;
}

int qvThread::WaitForThreadToExit(int32_t ms) {
  if (State() == kExited) return 1;
  if (State() == kNotCreated) return 0;
  shared_->event->Wait(ms < 0 ? UINT32_MAX : static_cast<uint32_t>(ms));
  return State() == kExited;
}

qvThreadRet qvThread::Start(Function, void*) { return qvThreadRet(qvThreadRet::kNotAvailable); }

qvThreadRet qvThread::StopFunction() {
  int32_t running = kRunning;
  if (shared_->state.compare_exchange_strong(running, kStopRequested)) return qvThreadRet();
  return qvThreadRet(qvThreadRet::kNotRunning);
}

qvThreadRet qvThread::Suspend() {
  return State() == kSuspended ? qvThreadRet(qvThreadRet::kSuspended) : qvThreadRet();
}

qvThread::eState qvThread::State() const { return static_cast<eState>(shared_->state.load()); }

void qvThread::State(eState s) { shared_->state = s; }

qvPerformTimes* qvThread::Performance() const { return shared_->performance.get(); }

void qvThread::Id(qvString& out) {
  out.Number(static_cast<uint32_t>(gettid()));
}

void qvThread::qvSleep(uint32_t ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// The stack size and priority are recorded only: std::thread takes neither.
qvMsThread::qvMsThread(uint32_t stackSize, ePriority priority, Function main, void* arg, Function startup,
                       Function cleanup)
    : qvThread(stackSize, priority, main, arg, startup, cleanup) {
  try {
    std::thread([s = shared_] { ThreadFunc(s); }).detach();
  } catch (...) {
    shared_->state = kNotCreated;
  }
}

qvMsThread::~qvMsThread() = default;

uint32_t qvMsThread::CpuTime() { return qvThreadCpuMs(*shared_); }
