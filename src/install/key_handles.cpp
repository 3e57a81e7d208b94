/*
 * Maps handle numbers to registry keys in one process-wide table: AddKeyHandle files an entry,
 * LookUpKey hands back a copy and CloseKeyHandle erases it, each under the same mutex. The three
 * root handles are answered before the table is consulted.
 */
#include "install/key_handles.h"

#include <map>
#include <mutex>

#include "install/qvregutl.h"

namespace install {

namespace {

struct HandleTable {
  std::mutex mutex;
  std::map<std::uintptr_t, OpenKey> keys;
  std::uintptr_t next = 0x1000;
};

HandleTable& Table() {
  static HandleTable table;
  return table;
}

}  // namespace

std::optional<OpenKey> LookUpKey(std::uintptr_t handle) {
  switch (handle) {
    case QV_HKEY_CLASSES_ROOT:
      return OpenKey{port::RegistryRoot::kClassesRoot, ""};
    case QV_HKEY_CURRENT_USER:
      return OpenKey{port::RegistryRoot::kCurrentUser, ""};
    case QV_HKEY_LOCAL_MACHINE:
      return OpenKey{port::RegistryRoot::kLocalMachine, ""};
    default:
      break;
  }
  HandleTable& t = Table();
  std::lock_guard lock(t.mutex);
  auto it = t.keys.find(handle);
  if (it == t.keys.end()) return std::nullopt;
  return it->second;
}

std::uintptr_t AddKeyHandle(OpenKey key) {
  HandleTable& t = Table();
  std::lock_guard lock(t.mutex);
  // Numbers count up from 0x1000 and a closed one is not handed out again, so a stale handle does
  // not reach a newer key.
  const std::uintptr_t h = t.next++;
  t.keys.emplace(h, std::move(key));
  return h;
}

bool CloseKeyHandle(std::uintptr_t handle) {
  HandleTable& t = Table();
  std::lock_guard lock(t.mutex);
  return t.keys.erase(handle) == 1;
}

}  // namespace install
