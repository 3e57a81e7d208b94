// The type registry. It takes a lock: plug-ins are opened (and register their prototypes)
// while other threads create objects.
#include <mutex>

#include "lib/core/lookup_map.h"
#include "lib/core/qvobj.h"

namespace {

using Registry = qvLookupMap<uint16_t, const qvObj*>;

// Plain data so that libraries unloaded after this one's statics still find a valid state.
struct RegistryState {
  Registry* map;
  int refs;
};
constinit RegistryState g_registry = {nullptr, 0};

std::mutex& RegistryMutex() {
  static std::mutex* m = new std::mutex;  // never destroyed: used by late unloads
  return *m;
}

}  // namespace

void qvObj::Register(const qvObj* prototype) {
  if (!prototype) return;
  std::lock_guard lock(RegistryMutex());
  if (!g_registry.map) {
    g_registry.map = new Registry();
    g_registry.map->SetGrowBy(128);
  }
  g_registry.map->Insert(prototype->Type(), prototype);
}

const qvObj* qvObj::RegistryLookup(uint16_t t) {
  std::lock_guard lock(RegistryMutex());
  if (!g_registry.map) return nullptr;
  return g_registry.map->Lookup(t)->value;
}

void qvObj::RegistryAddRef() {
  std::lock_guard lock(RegistryMutex());
  ++g_registry.refs;
}

void qvObj::RegistryRemoveRef() {
  std::lock_guard lock(RegistryMutex());
  if (g_registry.refs > 0) --g_registry.refs;
  if (g_registry.refs == 0) {
    delete g_registry.map;
    g_registry.map = nullptr;
  }
}

const qvRegObj& qvRegObj::Sample() {
  static const qvRegObj sample;
  return sample;
}
