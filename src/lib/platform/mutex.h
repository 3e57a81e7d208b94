// Mutexes and events of the class libraries. qvMsMutex is re-entrant for the thread that
// holds it; qvMsEvent resets itself when it releases a waiter (automatic) or stays
// signalled until Reset (manual). qvAcquireMutex holds a mutex for a scope.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

#include "lib/core/qvstring.h"

class qvSynchRet {
 public:
  enum RetCode : int32_t { kSuccess = 0, kTimeout = 1, kFailure = 3 };
  qvSynchRet(RetCode code = kSuccess, uint32_t osCode = 0) : code_(code), osCode_(osCode) {}
  virtual ~qvSynchRet() = default;
  int Ok() const { return code_ == kSuccess; }
  RetCode Code() const { return code_; }
  uint32_t OsCode() const { return osCode_; }

 private:
  RetCode code_;
  uint32_t osCode_;
};

class qvSynch {
 public:
  qvSynch() = default;
  qvSynch(const qvSynch&) = delete;
  qvSynch& operator=(const qvSynch&) = delete;
  virtual ~qvSynch() = default;
  int Valid() const { return valid_; }
  void Valid(int v) { valid_ = v; }
  qvString Name() const { return name_; }
  void Name(const qvString& n) { name_ = n; }

 private:
  int valid_ = 1;
  qvThreadSafeString name_;
};

class qvMutex : public qvSynch {
 public:
  explicit qvMutex(int acquired = 0) : acquired_(acquired) {}
  virtual qvSynchRet Acquire() = 0;
  virtual qvSynchRet Release() = 0;
  int Acquired() const { return acquired_; }
  void Acquired(int a) { acquired_ = a; }

  // A new mutex, owned by the caller.
  static qvMutex* NewMutex();
  // The process default mutex, built while the library loads.
  static qvMutex* Default();
  // Under the default mutex: makes slot a new mutex when it is none.
  static void StaticMutex(qvMutex*& slot);

 private:
  int acquired_;
};

class qvMsMutex : public qvMutex {
 public:
  qvSynchRet Acquire() override;
  // Releasing a mutex this thread does not hold fails (code 3) and changes nothing.
  qvSynchRet Release() override;

 private:
  std::recursive_mutex mutex_;
  std::atomic<std::thread::id> owner_{};  // the holder, so that a release by another is refused
  int holds_ = 0;
};

class qvEvent : public qvSynch {
 public:
  using ResetType = int;  // 0 automatic, else manual
  explicit qvEvent(ResetType t) : resetType_(t) {}
  virtual qvSynchRet WaitForever() = 0;
  virtual qvSynchRet Wait(uint32_t ms) = 0;
  virtual void Post() = 0;
  virtual qvSynchRet Reset() = 0;
  int Posted() const { return posted_; }
  void Posted(int p) { posted_ = p; }
  ResetType Type() const { return resetType_; }

  static qvEvent* NewEvent(ResetType t);

 private:
  ResetType resetType_;
  int posted_ = 0;
};

class qvMsEvent : public qvEvent {
 public:
  explicit qvMsEvent(ResetType t) : qvEvent(t) {}
  qvSynchRet WaitForever() override;
  qvSynchRet Wait(uint32_t ms) override;
  void Post() override;
  qvSynchRet Reset() override;

 private:
  std::mutex mutex_;
  std::condition_variable signalled_;
  bool set_ = false;
};

class qvAcquireMutex {
 public:
  explicit qvAcquireMutex(qvMutex* m) : mutex_(m) {
    if (mutex_) mutex_->Acquire();
  }
  ~qvAcquireMutex() { Release(); }
  qvAcquireMutex(const qvAcquireMutex&) = delete;
  qvAcquireMutex& operator=(const qvAcquireMutex&) = delete;
  void Release() {
    if (mutex_) mutex_->Release();
    mutex_ = nullptr;
  }
  qvMutex* Mutex() const { return mutex_; }

 private:
  qvMutex* mutex_;
};

class qvAcquireDefaultMutex : public qvAcquireMutex {
 public:
  qvAcquireDefaultMutex() : qvAcquireMutex(qvMutex::Default()) {}
};
