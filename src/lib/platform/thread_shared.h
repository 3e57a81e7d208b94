// The block a running thread shares with its qvThread object (internal to the thread
// files).
#pragma once

#include <atomic>
#include <ctime>
#include <memory>

#include "lib/platform/mutex.h"
#include "lib/platform/thread.h"

struct qvThreadShared {
  std::atomic<int32_t> state{qvThread::kStarting};
  qvThread::Function main = nullptr;
  qvThread::Function startup = nullptr;
  qvThread::Function cleanup = nullptr;
  void* arg = nullptr;
  std::unique_ptr<qvEvent> event;  // automatic reset, posted when the thread has exited
  std::unique_ptr<qvPerformTimes> performance;
  std::atomic<bool> clockReady{false};
  clockid_t cpuClock{};
  std::atomic<uint32_t> finalCpuMs{0};  // the CPU time when the thread ended
};

// The thread's kernel plus user time in milliseconds (its last value once it has ended).
uint32_t qvThreadCpuMs(const qvThreadShared& s);
