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
  ++holds_;
  Acquired(1);
  return qvSynchRet();
}

qvSynchRet qvMsMutex::Release() {
  if (!mutex_.try_lock()) return qvSynchRet(qvSynchRet::kFailure);  // held by another thread
  // try_lock re-entered it: the hold count tells whether this thread held it before.
  if (holds_ == 0) {
    mutex_.unlock();
    return qvSynchRet(qvSynchRet::kFailure);
  }
  --holds_;
  if (holds_ == 0) Acquired(0);
  mutex_.unlock();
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
