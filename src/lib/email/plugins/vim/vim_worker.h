// The VIM call worker: every VIM call of the process can be packed as a call record (an
// operation code and pointers to its arguments) and run on one worker thread, so that all
// VIM calls come from one thread.
//
//   Start()     once: enabled; the call mutex; request and done events; the thread
//   Run(call)   under the call mutex: after a failure on the worker, status 1 at once;
//               else the call is made current, the request posted, done waited for
//   thread      waits for a request, runs the operation's VIM function, posts done;
//               operation 0 ends it; a VIM call that raises sets the failed flag (every
//               later call answers 1) and ends it
//   Stop()      when enabled: operation 0 through Run, then the events go
//
// A disabled worker (setting 26888 off) runs each call on the caller's thread.
#pragma once

#include <cstdint>
#include <utility>

#include "port/vim/vim.h"

class qvEvent;
class qvMutex;
class qvThread;

struct qvEmVimCall {
  int op = 0;
  int argc = 0;
  void** args = nullptr;
  uint32_t result = 0;
};

// The operation codes, in the order of the worker's table.
enum qvEmVimOp : int {
  kVimOpStop = 0, kVimOpCloseAddressBook, kVimOpCloseMessage, kVimOpCloseMessageContainer, kVimOpCloseSession,
  kVimOpCreateMessage, kVimOpEnumerateAddressBookEntries, kVimOpEnumerateAddressBooks, kVimOpEnumerateMessages,
  kVimOpEnumerateMessageItems, kVimOpEnumerateMessageRecipients, kVimOpGetDefaultSessionInfo, kVimOpGetMessageItem,
  kVimOpInitialize, kVimOpMarkMessageAsRead, kVimOpMatchAddressBook, kVimOpOpenAddressBook, kVimOpOpenMessage,
  kVimOpOpenMessageContainer, kVimOpOpenSession, kVimOpRemoveMessage, kVimOpSendMessage, kVimOpOrdinal45,
  kVimOpSetMessageHeader, kVimOpSetMessageItem, kVimOpSetMessageRecipient, kVimOpTerminate, kVimOpCount
};

class qvEmVimWorker {
 public:
  qvEmVimWorker() = default;
  qvEmVimWorker(const qvEmVimWorker&) = delete;
  qvEmVimWorker& operator=(const qvEmVimWorker&) = delete;
  ~qvEmVimWorker();

  void Start();
  uint32_t Run(qvEmVimCall& call);
  void Stop();
  int Enabled() const { return enabled_; }

  // Runs the VIM function of an operation with the record's arguments (on whatever thread
  // calls it); the status, or 1 for an operation without a function.
  static uint32_t Dispatch(qvEmVimCall& call);
  // The process-wide failed flag (tests reset it between runs of a process-wide worker).
  static int Failed();
  static void ResetFailed();

 private:
  static uint32_t ThreadMain(void* self);

  int enabled_ = 0;
  qvThread* thread_ = nullptr;
  qvEmVimCall* current_ = nullptr;
  qvEvent* request_ = nullptr;
  qvEvent* done_ = nullptr;
};

// The wrapper of one VIM function, with that function's parameters: direct when the worker
// is disabled, else packed into a call record and run on the worker.
template <int Op, auto F>
struct qvEmVimWrap;
template <int Op, class... A, uint32_t (*F)(A...)>
struct qvEmVimWrap<Op, F> {
  static uint32_t Call(qvEmVimWorker& worker, A... args) {
    if (!worker.Enabled()) return F(args...);
    void* pointers[sizeof...(A) + 1] = {static_cast<void*>(&args)...};
    qvEmVimCall call{Op, static_cast<int>(sizeof...(A)), pointers, 0};
    return worker.Run(call);
  }
};

using VimCloseAddressBook = qvEmVimWrap<kVimOpCloseAddressBook, &port::vim::VIMCloseAddressBook>;
using VimCloseMessage = qvEmVimWrap<kVimOpCloseMessage, &port::vim::VIMCloseMessage>;
using VimCloseMessageContainer = qvEmVimWrap<kVimOpCloseMessageContainer, &port::vim::VIMCloseMessageContainer>;
using VimCloseSession = qvEmVimWrap<kVimOpCloseSession, &port::vim::VIMCloseSession>;
using VimCreateMessage = qvEmVimWrap<kVimOpCreateMessage, &port::vim::VIMCreateMessage>;
using VimEnumerateAddressBookEntries =
    qvEmVimWrap<kVimOpEnumerateAddressBookEntries, &port::vim::VIMEnumerateAddressBookEntries>;
using VimEnumerateAddressBooks = qvEmVimWrap<kVimOpEnumerateAddressBooks, &port::vim::VIMEnumerateAddressBooks>;
using VimEnumerateMessages = qvEmVimWrap<kVimOpEnumerateMessages, &port::vim::VIMEnumerateMessages>;
using VimEnumerateMessageItems = qvEmVimWrap<kVimOpEnumerateMessageItems, &port::vim::VIMEnumerateMessageItems>;
using VimEnumerateMessageRecipients =
    qvEmVimWrap<kVimOpEnumerateMessageRecipients, &port::vim::VIMEnumerateMessageRecipients>;
using VimGetDefaultSessionInfo = qvEmVimWrap<kVimOpGetDefaultSessionInfo, &port::vim::VIMGetDefaultSessionInfo>;
using VimGetMessageItem = qvEmVimWrap<kVimOpGetMessageItem, &port::vim::VIMGetMessageItem>;
using VimInitialize = qvEmVimWrap<kVimOpInitialize, &port::vim::VIMInitialize>;
using VimMarkMessageAsRead = qvEmVimWrap<kVimOpMarkMessageAsRead, &port::vim::VIMMarkMessageAsRead>;
using VimMatchAddressBook = qvEmVimWrap<kVimOpMatchAddressBook, &port::vim::VIMMatchAddressBook>;
using VimOpenAddressBook = qvEmVimWrap<kVimOpOpenAddressBook, &port::vim::VIMOpenAddressBook>;
using VimOpenMessage = qvEmVimWrap<kVimOpOpenMessage, &port::vim::VIMOpenMessage>;
using VimOpenMessageContainer = qvEmVimWrap<kVimOpOpenMessageContainer, &port::vim::VIMOpenMessageContainer>;
using VimOpenSession = qvEmVimWrap<kVimOpOpenSession, &port::vim::VIMOpenSession>;
using VimRemoveMessage = qvEmVimWrap<kVimOpRemoveMessage, &port::vim::VIMRemoveMessage>;
using VimSendMessage = qvEmVimWrap<kVimOpSendMessage, &port::vim::VIMSendMessage>;
using VimSetMessageHeader = qvEmVimWrap<kVimOpSetMessageHeader, &port::vim::VIMSetMessageHeader>;
using VimSetMessageItem = qvEmVimWrap<kVimOpSetMessageItem, &port::vim::VIMSetMessageItem>;
using VimSetMessageRecipient = qvEmVimWrap<kVimOpSetMessageRecipient, &port::vim::VIMSetMessageRecipient>;
using VimTerminate = qvEmVimWrap<kVimOpTerminate, &port::vim::VIMTerminate>;
