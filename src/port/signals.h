// Stop requests (SIGTERM, SIGINT) as a descriptor that turns readable, so that a program
// waits for them in the same poll as for its other work. While the object lives the two
// signals are blocked in the calling thread (and the threads it starts afterwards) and
// delivered only through the descriptor; children started by port::Process get an empty
// signal mask and so keep the default actions. Made with hangUp, it takes SIGHUP the same
// way, so that a hang-up no longer ends the program but is handed to it.
#pragma once

#include <optional>

namespace port {

class StopSignals {
 public:
  static std::optional<StopSignals> Create(bool hangUp = false);
  StopSignals(StopSignals&& o) noexcept;
  StopSignals& operator=(StopSignals&&) = delete;
  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;
  ~StopSignals();  // closes the descriptor and restores the previous mask

  int fd() const { return fd_; }
  // Takes the pending signals; true when a stop signal had arrived.
  bool Take();
  // The stop signal Take() last found (SIGTERM or SIGINT), 0 before one came.
  int stopSignal() const { return stopSignal_; }
  // True when Take() has taken a SIGHUP since the last call.
  bool TakeHangUp();

 private:
  StopSignals() = default;
  int fd_ = -1;
  int stopSignal_ = 0;
  bool hangUp_ = false;
  bool restore_ = false;
  unsigned long long oldMask_[16] = {};
};

// Whether a stop signal (SIGTERM, SIGINT) waits to be taken: a StopSignals object holds
// them pending until its owner takes them, so that code that waits on something else (a
// slow network peer) can end its wait in time.
bool StopPending();

}  // namespace port
