// The VIM call worker: the operation table, the worker thread and the hand-over.
#include "lib/email/plugins/vim/vim_worker.h"

#include <atomic>
#include <type_traits>

#include "lib/platform/mutex.h"
#include "lib/platform/thread.h"

namespace {

namespace vim = port::vim;

// Carries a packed VIM call from the caller's thread to one worker thread and brings its status
// back. Run stores the record in current_, posts request_ and waits on done_; ThreadMain wakes,
// lets Dispatch find the unpacker in kOps, writes the result into the record and posts done_.
// Since Run waits, the record and its arguments may live on the caller's stack. Start makes the
// mutex, events and thread, so it must precede Run. The failed flag and the call mutex are shared
// by all workers of the process.
std::atomic<int> failedFlag{0};
qvMutex* callMutex = nullptr;

// Unpacks a call record's argument pointers into the parameters of F.
template <auto F>
struct qvEmVimInvoke;
// Deduces the parameter types A from the function itself, so the cast of each void pointer follows
// the VIM function's declaration.
template <class... A, uint32_t (*F)(A...)>
struct qvEmVimInvoke<F> {
  static constexpr int kArgs = sizeof...(A);
  static uint32_t Run(void** args) { return Unpack(args, std::index_sequence_for<A...>{}); }
  template <std::size_t... I>
  static uint32_t Unpack(void** args, std::index_sequence<I...>) {
    // args[i] points at the caller's variable for parameter i. The reference is stripped from the
    // type because a pointer to a reference cannot be formed.
    return F(*static_cast<std::remove_reference_t<A>*>(args[I])...);
  }
};

struct qvEmVimOpEntry {
  uint32_t (*run)(void**);
  int args;
};

template <auto F>
constexpr qvEmVimOpEntry Entry() {
  return {&qvEmVimInvoke<F>::Run, qvEmVimInvoke<F>::kArgs};
}

// Indexed by op, so a new operation needs its row at the position of its enumerator:
// kVimOpCloseAddressBook is 1 and uses row 1.
constexpr qvEmVimOpEntry kOps[kVimOpCount] = {
    {nullptr, 0},
    Entry<&vim::VIMCloseAddressBook>(),
    Entry<&vim::VIMCloseMessage>(),
    Entry<&vim::VIMCloseMessageContainer>(),
    Entry<&vim::VIMCloseSession>(),
    Entry<&vim::VIMCreateMessage>(),
    Entry<&vim::VIMEnumerateAddressBookEntries>(),
    Entry<&vim::VIMEnumerateAddressBooks>(),
    Entry<&vim::VIMEnumerateMessages>(),
    Entry<&vim::VIMEnumerateMessageItems>(),
    Entry<&vim::VIMEnumerateMessageRecipients>(),
    Entry<&vim::VIMGetDefaultSessionInfo>(),
    Entry<&vim::VIMGetMessageItem>(),
    Entry<&vim::VIMInitialize>(),
    Entry<&vim::VIMMarkMessageAsRead>(),
    Entry<&vim::VIMMatchAddressBook>(),
    Entry<&vim::VIMOpenAddressBook>(),
    Entry<&vim::VIMOpenMessage>(),
    Entry<&vim::VIMOpenMessageContainer>(),
    Entry<&vim::VIMOpenSession>(),
    Entry<&vim::VIMRemoveMessage>(),
    Entry<&vim::VIMSendMessage>(),
    {nullptr, 6},  // ordinal 45: no operation issues it, and the store has no such function
    Entry<&vim::VIMSetMessageHeader>(),
    Entry<&vim::VIMSetMessageItem>(),
    Entry<&vim::VIMSetMessageRecipient>(),
    Entry<&vim::VIMTerminate>(),
};

}  // namespace

uint32_t qvEmVimWorker::Dispatch(qvEmVimCall& call) {
  // The range tests come first because they guard the index into kOps. The count must match since
  // Unpack reads exactly that many pointers.
  if (call.op <= 0 || call.op >= kVimOpCount || !kOps[call.op].run || call.argc != kOps[call.op].args) return 1;
  return kOps[call.op].run(call.args);
}

int qvEmVimWorker::Failed() { return failedFlag.load(); }
void qvEmVimWorker::ResetFailed() { failedFlag = 0; }

qvEmVimWorker::~qvEmVimWorker() {
  try {
    Stop();
  } catch (...) {
  }
}

void qvEmVimWorker::Start() {
  if (enabled_) return;
  enabled_ = 1;
  qvMutex::StaticMutex(callMutex);
  // Both events must exist before the thread starts, as ThreadMain waits on request_ at once.
  request_ = qvEvent::NewEvent(0);
  done_ = qvEvent::NewEvent(0);
  thread_ = qvThread::NewThread(0, qvThread::kNormal, &qvEmVimWorker::ThreadMain, this, nullptr, nullptr);
}

uint32_t qvEmVimWorker::ThreadMain(void* self) {
  auto* w = static_cast<qvEmVimWorker*>(self);
  for (;;) {
    if (!w->request_->WaitForever().Ok()) continue;
    qvEmVimCall* call = w->current_;
    if (!call) continue;
    if (call->op == kVimOpStop) {
      w->done_->Post();
      return 0;
    }
    try {
      call->result = Dispatch(*call);
    } catch (...) {
      // Result and flag are set before the post, because the caller wakes on done_ and reads the
      // result right away.
      call->result = 1;
      failedFlag = 1;
      w->done_->Post();
      return 1;
    }
    w->done_->Post();
  }
}

uint32_t qvEmVimWorker::Run(qvEmVimCall& call) {
  // Held for the whole exchange: there is one current_ slot and one pair of events, so two calls
  // must not overlap.
  qvAcquireMutex hold(callMutex);
  if (failedFlag) return 1;
  current_ = &call;
  request_->Post();
  done_->WaitForever();
  current_ = nullptr;
  return call.result;
}

void qvEmVimWorker::Stop() {
  if (!enabled_) return;
  if (!failedFlag) {
    qvEmVimCall stop{kVimOpStop, 0, nullptr, 0};
    Run(stop);
  }
  // The thread may still be inside its last done_->Post() when Run returns, so it is joined before
  // the events are deleted.
  if (thread_) thread_->WaitForThreadToExit(-1);
  delete thread_;
  thread_ = nullptr;
  delete request_;
  delete done_;
  request_ = done_ = nullptr;
  enabled_ = 0;
}
