/*
 * Measures elapsed, process and thread time in milliseconds since a base taken at construction or
 * by Reset. The bits in what_ decide which bases are taken, and a time whose bit is missing reads
 * as 0. Thread time comes from the record of the given thread, or from the calling thread's own
 * clock when there is none.
 */
#include <sys/resource.h>

#include <ctime>

#include "lib/platform/thread_shared.h"

namespace {

// Kernel plus user time of the process in 100-ns counts.
uint64_t ProcessCpu100ns() {
  rusage u{};
  if (getrusage(RUSAGE_SELF, &u) != 0) return 0;
  auto counts = [](const timeval& t) {
    return static_cast<uint64_t>(t.tv_sec) * 10000000 + static_cast<uint64_t>(t.tv_usec) * 10;
  };
  return counts(u.ru_utime) + counts(u.ru_stime);
}

uint32_t MonotonicMs(clockid_t clock) {
  timespec ts{};
  if (clock_gettime(clock, &ts) != 0) return 0;
  // The 32-bit count wraps after about 49.7 days. Unsigned subtraction of a base still gives the
  // right span across one wrap.
  return static_cast<uint32_t>(static_cast<uint64_t>(ts.tv_sec) * 1000 + static_cast<uint64_t>(ts.tv_nsec) / 1000000);
}

}  // namespace

qvPerformTimes* qvPerformTimes::NewPerformTimes(qvThread* t, uint8_t what) { return new qvMsPerformTimes(t, what); }

qvMsPerformTimes::qvMsPerformTimes(qvThread* t, uint8_t what)
    : owner_(t ? t->shared_ : nullptr), thread_(owner_.get()), what_(what) {
  Reset();
}

qvMsPerformTimes::qvMsPerformTimes(const qvThreadShared* t, uint8_t what) : thread_(t), what_(what) { Reset(); }

uint32_t qvMsPerformTimes::CurrentThreadTime() const {
  return thread_ ? qvThreadCpuMs(*thread_) : MonotonicMs(CLOCK_THREAD_CPUTIME_ID);
}

void qvMsPerformTimes::Reset() {
  tickBase_ = MonotonicMs(CLOCK_MONOTONIC);
  if (what_ & kThread) threadBase_ = CurrentThreadTime();
  if (what_ & kProcess) processBase_ = ProcessCpu100ns();
}

uint32_t qvMsPerformTimes::ProcessTime() {
  if (!(what_ & kProcess)) return 0;
  // Subtracting before the division keeps the fine counts: 25,000 counts give 2 ms.
  return static_cast<uint32_t>((ProcessCpu100ns() - processBase_) / 10000);
}

uint32_t qvMsPerformTimes::ThreadTime() {
  if (!(what_ & kThread)) return 0;
  return CurrentThreadTime() - threadBase_;
}

uint32_t qvMsPerformTimes::ElapsedTime() { return MonotonicMs(CLOCK_MONOTONIC) - tickBase_; }
