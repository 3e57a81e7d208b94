#include "printagent/merge/form_path_check.h"

#include <cctype>
#include <cstdlib>
#include <memory>

bool IsPlainResolvedDir(std::string_view dir) {
  if (dir.empty() || dir.front() != '/') return false;
  if (dir == "/") return true;
  if (dir.back() == '/') return false;
  std::string_view rest = dir.substr(1);
  for (;;) {
    const std::size_t slash = rest.find('/');
    const std::string_view name = rest.substr(0, slash);
    if (name.empty() || name == "." || name == "..") return false;
    if (slash == std::string_view::npos) return true;
    rest.remove_prefix(slash + 1);
  }
}

bool ResolvedTextInside(std::string_view resolved, std::string_view plainDir) {
  if (plainDir.empty() || resolved.empty() || resolved.front() != '/') return false;
  if (plainDir == "/") return true;
  if (resolved.size() < plainDir.size() || resolved.substr(0, plainDir.size()) != plainDir) return false;
  return resolved.size() == plainDir.size() || resolved[plainDir.size()] == '/';
}

std::optional<FormPathCheck> CheckFormPathQuickly(const std::string& path, const std::filesystem::path& resolvedDir,
                                                  bool plainDir) {
  if (!plainDir || path.empty()) return std::nullopt;
  // The caller's existence check maps the path again (port::MapPath): only a path that
  // mapping leaves as it is (no backslash, no drive letter) is answered here.
  if (path.find('\\') != std::string::npos) return std::nullopt;
  if (path.size() >= 2 && path[1] == ':' && std::isalpha(static_cast<unsigned char>(path[0]))) return std::nullopt;
  std::unique_ptr<char, void (*)(void*)> real(::realpath(path.c_str(), nullptr), std::free);
  if (!real) return std::nullopt;
  // realpath found every name of the path, the last one included: the file is there.
  return FormPathCheck{ResolvedTextInside(real.get(), resolvedDir.native()), true};
}
