#include <atomic>

#include "lib/platform/environment.h"
#include "lib/platform/mutex.h"
#include "lib/platform/tls.h"

namespace {

std::atomic<uint32_t> g_anchorSize{32};
uint32_t g_nextIndex = 0;  // under the registration lock
std::atomic<qvMutex*> g_registrationLock{nullptr};
std::atomic<bool> g_slotAllocated{false};

// The thread's anchor; deleted when the thread ends, whether or not it asked first.
struct AnchorSlot {
  qvTlsAnchor* anchor = nullptr;
  ~AnchorSlot() {
    qvTlsAnchor* a = anchor;
    anchor = nullptr;
    try {
      delete a;
    } catch (...) {
    }
  }
};
thread_local AnchorSlot t_anchor;

qvMutex* RegistrationLock() {
  qvMutex* m = g_registrationLock.load();
  if (m) return m;
  qvEnvironment* env = qvEnvironment::Default();
  qvMutex* made = env ? env->NewMutex() : qvMutex::NewMutex();
  if (!g_registrationLock.compare_exchange_strong(m, made)) {
    delete made;
    return m;
  }
  return made;
}

uint32_t NextIndex() {
  qvAcquireMutex lock(RegistrationLock());
  return g_nextIndex;
}

}  // namespace

qvTlsAnchor::qvTlsAnchor() {
  RegistrationLock();
  objects_.SetCount(g_anchorSize.load());
}

qvTlsAnchor::~qvTlsAnchor() {
  for (uint32_t i = 0; i < objects_.Count(); ++i) {
    qvTlsObject* o = objects_[i];
    if (!o || !o->DeleteOnThreadExit()) continue;
    try {
      delete o;
    } catch (...) {
    }
  }
}

qvTlsAnchor* qvTlsAnchor::GetTlsAnchor() {
  g_slotAllocated = true;
  if (!t_anchor.anchor) t_anchor.anchor = new qvMsTlsAnchor();
  return t_anchor.anchor;
}

uint32_t qvTlsAnchor::RegisterTlsObject(qvTlsObject*) {
  qvAcquireMutex lock(RegistrationLock());
  return g_nextIndex++;
}

// An index beyond the anchor's size grows the anchor: the object then has a place of its
// own rather than one shared with every other index out there.
int qvTlsAnchor::SetTlsObject(uint32_t i, qvTlsObject* o) {
  if (i >= NextIndex()) return 0;
  if (i >= objects_.Count()) objects_.SetCount(i + 1);
  objects_[i] = o;
  return 1;
}

int qvTlsAnchor::GetTlsObject(uint32_t i, qvTlsObject** out) {
  if (i >= NextIndex()) return 0;
  if (out) *out = objects_[i];
  return 1;
}

void qvTlsAnchor::SetSize(uint32_t n) { g_anchorSize = n; }

void qvTlsAnchor::ThreadExitCleanup() {
  if (!g_slotAllocated.load() || !t_anchor.anchor) return;
  qvTlsAnchor* a = t_anchor.anchor;
  t_anchor.anchor = nullptr;
  try {
    delete a;
  } catch (...) {
  }
}

void qvTlsAnchor::ReleaseTlsAnchorSingletons() {
  if (!g_slotAllocated.exchange(false)) return;
  delete g_registrationLock.exchange(nullptr);
}
