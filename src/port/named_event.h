// Named events: an auto-reset flag that one process sets and another waits for, found by
// both through its name (a path under the runtime directory).
//
// An event is a FIFO. Its state lives in the FIFO's buffer:
//
//   state        buffer            how it gets there
//   clear        empty             created, Reset(), or a Wait() that took the signal
//   signalled    one byte or more  Set() writes one byte (on a full buffer it stays set)
//
// Every holder keeps the FIFO open for reading and writing, so opening never blocks and a
// reader never sees an end of file. As with the events this stands in for, the state
// lasts while somebody holds the event open; the FIFO file is only the name, left in place
// and reused by the next Create of the same name.
#pragma once

#include <optional>
#include <string>

#include "port/process.h"

namespace port {

class NamedEvent {
 public:
  // Opens the event of that name, making it (clear) and its missing parent directories
  // (mode 0700) when it does not exist. Nothing, with error set, when the name is taken by
  // something that is not a FIFO of this user.
  static std::optional<NamedEvent> Create(const std::string& path, int& error);
  // Opens an existing event; ENOENT when there is none.
  static std::optional<NamedEvent> Open(const std::string& path, int& error);

  NamedEvent(NamedEvent&& o) noexcept : fd_(o.fd_) { o.fd_ = -1; }
  NamedEvent& operator=(NamedEvent&& o) noexcept;
  NamedEvent(const NamedEvent&) = delete;
  NamedEvent& operator=(const NamedEvent&) = delete;
  ~NamedEvent();

  bool Set();
  void Reset();
  // True when the event was set within timeoutMs (-1: no limit); the wait clears it.
  bool Wait(int timeoutMs);
  int fd() const { return fd_; }

 private:
  explicit NamedEvent(int fd) : fd_(fd) {}
  // Empties the buffer; true when it held anything.
  bool Drain();
  int fd_ = -1;
};

enum class WaitOutcome { kProcessEnded, kEventSet, kTimeout, kFailed };

// Waits up to timeoutMs (-1: no limit) for whichever comes first of the process's end and
// the event. When both are there the process's end is the outcome, and the event is left
// set; the event is cleared only when it is the outcome.
WaitOutcome WaitForProcessOrEvent(Process& process, NamedEvent& event, int timeoutMs);

}  // namespace port
