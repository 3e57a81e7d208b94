// The protocols registered by thread, in one process-wide table.
#include "lib/platform/protocol.h"

#include <unistd.h>

#include <map>
#include <mutex>

#include "lib/core/qvexception.h"

namespace {

// Keeps one protocol pointer per thread, keyed by kernel thread id, in a process-wide table
// guarded by a mutex.
constexpr uint16_t kNotAvailable = 16656;

struct ProtocolTable {
  std::mutex mutex;
  std::map<pid_t, qvProtocol*> byThread;
};

ProtocolTable& ProtocolsByThread() {
  static ProtocolTable table;
  return table;
}

}  // namespace

qvString& qvProtocol::Get(const qvString&) { QvExThrow(kNotAvailable); }

void qvProtocol::Put(const qvString&, const qvString&) { QvExThrow(kNotAvailable); }

// The lock covers the lookup only, not later use of the protocol.
qvProtocol* qvProtocolForThread() {
  ProtocolTable& t = ProtocolsByThread();
  std::lock_guard<std::mutex> hold(t.mutex);
  const auto it = t.byThread.find(::gettid());
  return it == t.byThread.end() ? nullptr : it->second;
}

// The table keeps the raw pointer, so p must stay alive until this thread registers another or
// null.
void qvSetProtocolForThread(qvProtocol* p) {
  ProtocolTable& t = ProtocolsByThread();
  std::lock_guard<std::mutex> hold(t.mutex);
  if (p) t.byThread[::gettid()] = p;
  else t.byThread.erase(::gettid());
}
