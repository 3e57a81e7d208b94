/*
 * Checks and joins registry key paths; JoinKeyPath does not check the length, so its callers must.
 */
#include "install/key_path.h"

#include "port/registry.h"

namespace install {

std::optional<std::string> ParseKeyPath(std::string_view path) {
  // Only one backslash goes: a lone "\" becomes empty and is refused below.
  if (!path.empty() && path.front() == '\\') path.remove_prefix(1);
  if (path.empty() || path.size() > port::kRegistryMaxKeyPath) return std::nullopt;
  return std::string(path);
}

std::string JoinKeyPath(std::string_view base, std::string_view path) {
  if (base.empty()) return std::string(path);
  std::string out(base);
  out.push_back('\\');
  out.append(path);
  return out;
}

}  // namespace install
