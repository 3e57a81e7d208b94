// The installation library's key path parser and the registry's own path check behind it,
// on any text: a path it accepts stays at most 1,024 characters, and the key directory the
// registry names for it never lies outside the root's directory.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "install/key_path.h"
#include "port/paths.h"
#include "port/registry.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool kStore = [] {
    ::setenv("QV_STATE_DIR", "/nonexistent/qv-fuzz-registry", 1);
    return true;
  }();
  (void)kStore;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto path = install::ParseKeyPath(text);
  if (!path) return 0;
  if (path->empty() || path->size() > port::kRegistryMaxKeyPath) std::abort();
  const std::string dir = port::RegistryKeyPath(port::RegistryRoot::kLocalMachine, *path);
  if (!dir.empty() && !port::IsInsideDir(dir, port::RegistryRootDir(port::RegistryRoot::kLocalMachine))) std::abort();
  return 0;
}
