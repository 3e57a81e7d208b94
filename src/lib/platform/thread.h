// Threads with start-up, main and clean-up functions, a cooperative stop request and
// CPU-time measurement.
//
// States: 2 starting (object built) -> 0 available (start-up function done) -> 1 running
// (main function) -> 0 available -> 6 exited (all functions done; the thread's event is
// posted after). 3: the thread could not be started. 4: stop requested while running (the
// main function looks at State() and returns). 7 suspended is only tested.
//
// The thread's functions, state and event live in a block the running thread shares with
// the object: a qvThread deleted while its thread runs leaves that thread the shared
// block, never the freed object.
#pragma once

#include <cstdint>
#include <memory>

#include "lib/core/qvstring.h"

class qvEvent;
class qvThread;

class qvThreadRet {
 public:
  enum eRetCode : int32_t { kSuccess = 0, kNotAvailable = 3, kNotRunning = 4, kSuspended = 5 };
  qvThreadRet(eRetCode code = kSuccess) : code_(code) {}  // NOLINT
  virtual ~qvThreadRet() = default;
  virtual int Ok() const { return code_ == kSuccess; }
  eRetCode Code() const { return code_; }
  uint32_t OsCode() const { return 0; }

 private:
  eRetCode code_;
};

// Statistics of a thread: nothing is counted on this system.
class qvThreadStats {
 public:
  virtual ~qvThreadStats() = default;
  virtual void Reset() {}
  virtual qvThreadRet GetStats() { return qvThreadRet(); }
};

// Process and thread CPU times and elapsed time since the last Reset, in milliseconds.
struct qvThreadShared;

class qvPerformTimes {
 public:
  static constexpr uint8_t kProcess = 1;
  static constexpr uint8_t kThread = 2;

  virtual ~qvPerformTimes() = default;
  virtual void Reset() = 0;
  virtual uint32_t ProcessTime() = 0;
  virtual uint32_t ThreadTime() = 0;
  virtual uint32_t ElapsedTime() = 0;

  // t none: the calling thread.
  static qvPerformTimes* NewPerformTimes(qvThread* t, uint8_t what);
};

class qvMsPerformTimes : public qvPerformTimes {
 public:
  qvMsPerformTimes(qvThread* t, uint8_t what);
  // The times object a thread block owns, measuring that block's thread.
  qvMsPerformTimes(const qvThreadShared* t, uint8_t what);
  void Reset() override;
  uint32_t ProcessTime() override;
  uint32_t ThreadTime() override;
  uint32_t ElapsedTime() override;

 private:
  uint32_t CurrentThreadTime() const;

  std::shared_ptr<qvThreadShared> owner_;  // keeps a measured thread's block
  const qvThreadShared* thread_;           // none: the calling thread
  uint8_t what_;
  uint64_t processBase_ = 0;  // process CPU time at reset, in 100-ns counts
  uint32_t threadBase_ = 0;
  uint32_t tickBase_ = 0;
};

class qvThread {
 public:
  enum eState : int32_t {
    kAvailable = 0,
    kRunning = 1,
    kStarting = 2,
    kNotCreated = 3,
    kStopRequested = 4,
    kExited = 6,
    kSuspended = 7
  };
  enum ePriority : int32_t { kLowest = -2, kBelowNormal = -1, kNormal = 0, kAboveNormal = 1, kHighest = 2 };
  using Function = uint32_t (*)(void*);

  // A new thread, started at once.
  static qvThread* NewThread(uint32_t stackSize, ePriority priority, Function main, void* arg, Function startup,
                             Function cleanup);

  qvThread(const qvThread&) = delete;
  qvThread& operator=(const qvThread&) = delete;
  virtual ~qvThread();

  // 1 when the thread has exited within ms, else 0.
  virtual int WaitForThreadToExit(int32_t ms);
  // The thread's kernel plus user time in milliseconds.
  virtual uint32_t CpuTime() = 0;

  // Answers 3: a thread takes its functions when it is made, and a function handed over
  // later would never run.
  qvThreadRet Start(Function main, void* arg);
  qvThreadRet StopFunction();
  qvThreadRet Suspend();

  eState State() const;
  void State(eState s);
  int Available() const { return State() == kAvailable; }
  int Created() const { return State() != kNotCreated; }
  qvPerformTimes* Performance() const;
  uint32_t StackSize() const { return stackSize_; }
  ePriority Priority() const { return priority_; }

  static void Id(qvString& out);
  static void qvSleep(uint32_t ms);

 protected:
  qvThread(uint32_t stackSize, ePriority priority, Function main, void* arg, Function startup, Function cleanup);
  // Runs the functions on the calling thread (the new one).
  static void ExecThread(const std::shared_ptr<qvThreadShared>& shared);
  static uint32_t ThreadFunc(const std::shared_ptr<qvThreadShared>& shared);

  std::shared_ptr<qvThreadShared> shared_;

 private:
  friend class qvMsPerformTimes;
  uint32_t stackSize_;
  ePriority priority_;
  qvThreadStats stats_;
};

class qvMsThread : public qvThread {
 public:
  qvMsThread(uint32_t stackSize, ePriority priority, Function main, void* arg, Function startup, Function cleanup);
  // Neither stops nor waits for the thread.
  ~qvMsThread() override;
  uint32_t CpuTime() override;
};
