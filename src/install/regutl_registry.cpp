// Registry exports. The stand-in has no key classes, security descriptors or owners: the
// class text is accepted and not kept, and the administrator's ownership of a new key is
// the file system's (the store's directories belong to whoever made them).
#include <unistd.h>

#include <optional>

#include "install/key_handles.h"
#include "install/key_path.h"
#include "install/qvregutl.h"

namespace {

using install::OpenKey;

std::optional<OpenKey> Below(QvHKey root, const char* path) {
  if (!path) return std::nullopt;
  std::optional<OpenKey> base = install::LookUpKey(root);
  std::optional<std::string> rel = install::ParseKeyPath(path);
  if (!base || !rel) return std::nullopt;
  std::string full = install::JoinKeyPath(base->path, *rel);
  if (full.size() > port::kRegistryMaxKeyPath) return std::nullopt;
  return OpenKey{base->root, std::move(full)};
}

// Sub-keys depth first, then the values of the source key into the destination key (which
// is not made here); failures of single keys and values are passed over.
void CopyKey(const OpenKey& from, const OpenKey& to) {
  if (auto subs = port::RegistrySubKeys(from.root, from.path)) {
    for (const std::string& name : *subs) {
      OpenKey child{to.root, install::JoinKeyPath(to.path, name)};
      if (child.path.size() > port::kRegistryMaxKeyPath || !port::RegistryCreateKey(child.root, child.path)) continue;
      CopyKey(OpenKey{from.root, install::JoinKeyPath(from.path, name)}, child);
    }
  }
  if (!port::RegistryKeyExists(to.root, to.path)) return;
  if (auto values = port::RegistryValues(from.root, from.path)) {
    for (const port::RegistryValue& v : *values) {
      if (v.type == port::RegistryType::kDword) port::RegistrySetDword(to.root, to.path, v.name, v.dword);
      else port::RegistrySetText(to.root, to.path, v.name, v.text);
    }
  }
}

}  // namespace

extern "C" {

QvHKey QvRegistryCreateKey(QvHKey root, const char* path, const char* /*keyClass*/) {
  try {
    std::optional<OpenKey> key = Below(root, path);
    if (!key || !port::RegistryCreateKey(key->root, key->path)) return 0;
    return install::AddKeyHandle(std::move(*key));
  } catch (...) {
    return 0;
  }
}

int QvRegistryCloseKey(QvHKey key) {
  try {
    return install::CloseKeyHandle(key) ? 1 : 0;
  } catch (...) {
    return 0;
  }
}

int QvRegistryCopyEntries(QvHKey sourceRoot, const char* sourcePath, QvHKey destRoot, const char* destPath) {
  try {
    std::optional<OpenKey> from = Below(sourceRoot, sourcePath);
    std::optional<OpenKey> to = Below(destRoot, destPath);
    if (!from || !to || !port::RegistryKeyExists(from->root, from->path)) return 0;
    CopyKey(*from, *to);
    return 1;
  } catch (...) {
    return 0;
  }
}

int QvRegUtilAmIAdministrator(void) { return ::geteuid() == 0 ? 1 : 0; }

}  // extern "C"
