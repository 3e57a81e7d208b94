// The key handles of the installation library. The three root handles stand for their
// roots; a key created by QvRegistryCreateKey gets a handle of its own, an entry in this
// table of (root, key path), until QvRegistryCloseKey drops it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "port/registry.h"

namespace install {

struct OpenKey {
  port::RegistryRoot root = port::RegistryRoot::kLocalMachine;
  std::string path;  // "" for the root itself
};

std::optional<OpenKey> LookUpKey(std::uintptr_t handle);
std::uintptr_t AddKeyHandle(OpenKey key);
bool CloseKeyHandle(std::uintptr_t handle);

}  // namespace install
