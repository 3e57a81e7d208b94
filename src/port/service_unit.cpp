#include "port/service_unit.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "port/atomic_file.h"

namespace port {

namespace {

constexpr std::size_t kMaxUnitName = 200;

bool UnitNameFits(std::string_view name) {
  if (name.empty() || name.size() > kMaxUnitName || name.front() == '.') return false;
  return std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '.';
  });
}

}  // namespace

std::string UnitRoot() {
  if (const char* r = std::getenv("QV_UNIT_ROOT"); r && *r) return r;
  return "/";
}

std::string ServiceUnitPath(std::string_view name) {
  if (!UnitNameFits(name)) {
    errno = EINVAL;
    return {};
  }
  const std::filesystem::path path =
      std::filesystem::path(UnitRoot()) / "etc/systemd/system" / (std::string(name) + ".service");
  return path.lexically_normal().string();
}

bool ServiceUnitExists(std::string_view name) {
  const std::string path = ServiceUnitPath(name);
  return !path.empty() && ::access(path.c_str(), F_OK) == 0;
}

bool InstallServiceUnit(std::string_view name, std::string_view text) {
  const std::string path = ServiceUnitPath(name);
  if (path.empty()) return false;
  std::error_code ec;
  std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
  if (ec) {
    errno = ec.value();
    return false;
  }
  auto out = AtomicFile::Open(path, 0644);
  if (!out) return false;
  if (out->Write(text) && out->Commit(true)) return true;
  errno = out->error() != 0 ? out->error() : EIO;
  return false;
}

bool RemoveServiceUnit(std::string_view name) {
  const std::string path = ServiceUnitPath(name);
  return !path.empty() && ::unlink(path.c_str()) == 0;
}

}  // namespace port
