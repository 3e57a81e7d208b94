#include "lib/platform/mutex.h"

#include <chrono>

namespace {

qvMutex* MakeDefault() { return new qvMsMutex(); }

// Built while the library loads, so it exists before any thread runs; it lives until the
// process ends, as late destructors of other libraries may still take it.
qvMutex* const g_defaultMutex = MakeDefault();

}  // namespace

qvMutex* qvMutex::NewMutex() { return new qvMsMutex(); }

qvMutex* qvMutex::Default() { return g_defaultMutex; }

void qvMutex::StaticMutex(qvMutex*& slot) {
  qvAcquireDefaultMutex lock;
  if (!slot) slot = NewMutex();
}

qvSynchRet qvMsMutex::Acquire() {
  mutex_.lock();
  owner_.store(std::this_thread::get_id(), std::memory_order_relaxed);
  ++holds_;
  Acquired(1);
  return qvSynchRet();
}

qvSynchRet qvMsMutex::Release() {
  // Only the holder may release: unlocking a mutex one does not hold is undefined.
  if (owner_.load(std::memory_order_relaxed) != std::this_thread::get_id() || holds_ == 0)
    return qvSynchRet(qvSynchRet::kFailure);
  if (--holds_ == 0) {
    Acquired(0);
    owner_.store(std::thread::id(), std::memory_order_relaxed);
  }
  mutex_.unlock();
  return qvSynchRet();
}

qvEvent* qvEvent::NewEvent(ResetType t) { return new qvMsEvent(t); }

qvSynchRet qvMsEvent::Wait(uint32_t ms) {
  std::unique_lock lock(mutex_);
  if (!signalled_.wait_for(lock, std::chrono::milliseconds(ms), [&] { return set_; }))
    return qvSynchRet(qvSynchRet::kTimeout);
  if (Type() == 0) set_ = false;
  return qvSynchRet();
}

qvSynchRet qvMsEvent::WaitForever() {
  std::unique_lock lock(mutex_);
  signalled_.wait(lock, [&] { return set_; });
  if (Type() == 0) set_ = false;
  return qvSynchRet();
}

void qvMsEvent::Post() {
  {
    std::lock_guard lock(mutex_);
    Posted(1);
    set_ = true;
  }
  if (Type() == 0) signalled_.notify_one();
  else signalled_.notify_all();
}

qvSynchRet qvMsEvent::Reset() {
  std::lock_guard lock(mutex_);
  Posted(0);
  set_ = false;
  return qvSynchRet();
}
