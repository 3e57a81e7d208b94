#include "port/registry.h"

#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <vector>

#include "port/atomic_file.h"
#include "port/file.h"
#include "port/file_lock.h"

namespace port {

namespace {

constexpr int kLockWaitMs = 5000;

std::vector<std::pair<std::string, std::string>> ReadKey(const std::string& file) {
  std::vector<std::pair<std::string, std::string>> values;
  auto text = ReadWholeFile(file);
  if (!text) return values;
  std::size_t pos = 0;
  while (pos < text->size()) {
    std::size_t end = text->find('\n', pos);
    if (end == std::string::npos) end = text->size();
    std::string line = text->substr(pos, end - pos);
    pos = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::size_t eq = line.find('=');
    if (eq == std::string::npos || eq == 0) continue;
    values.emplace_back(line.substr(0, eq), line.substr(eq + 1));
  }
  return values;
}

bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

}  // namespace

std::string StateDir() {
  if (const char* d = std::getenv("QV_STATE_DIR"); d && *d) return d;
  if (::geteuid() == 0) return "/var/lib/vorlane";
  if (const char* x = std::getenv("XDG_STATE_HOME"); x && *x) return std::string(x) + "/vorlane";
  if (const char* h = std::getenv("HOME"); h && *h) return std::string(h) + "/.local/state/vorlane";
  return "/tmp/vorlane-state-" + std::to_string(::geteuid());
}

std::string RegistryKeyPath(std::string_view key) {
  std::string path = StateDir() + "/registry";
  std::size_t pos = 0;
  while (pos <= key.size()) {
    std::size_t end = key.find_first_of("\\/", pos);
    if (end == std::string_view::npos) end = key.size();
    std::string_view part = key.substr(pos, end - pos);
    if (part.empty() || part == "." || part == ".." || part.find('\0') != std::string_view::npos) return {};
    path += '/';
    path += part;
    pos = end + 1;
  }
  return path;
}

std::optional<std::uint32_t> RegistryGetDword(std::string_view key, std::string_view name) {
  std::string file = RegistryKeyPath(key);
  if (file.empty()) return std::nullopt;
  for (auto& [n, v] : ReadKey(file)) {
    if (!SameName(n, name) || v.rfind("dword:", 0) != 0) continue;
    std::uint32_t value = 0;
    auto [end, ec] = std::from_chars(v.data() + 6, v.data() + v.size(), value);
    if (ec == std::errc() && end == v.data() + v.size()) return value;
    return std::nullopt;
  }
  return std::nullopt;
}

bool RegistrySetDword(std::string_view key, std::string_view name, std::uint32_t value) {
  std::string file = RegistryKeyPath(key);
  if (file.empty() || name.empty() || name.find_first_of("=\n\r") != std::string_view::npos) return false;
  std::error_code ec;
  std::filesystem::create_directories(std::filesystem::path(file).parent_path(), ec);
  auto lock = FileLock::Acquire(file + ".lock", kLockWaitMs);
  if (!lock) return false;
  auto values = ReadKey(file);
  bool found = false;
  for (auto& [n, v] : values)
    if (SameName(n, name)) {
      v = "dword:" + std::to_string(value);
      found = true;
    }
  if (!found) values.emplace_back(std::string(name), "dword:" + std::to_string(value));
  auto out = AtomicFile::Open(file);
  if (!out) return false;
  for (auto& [n, v] : values) out->Write(n + "=" + v + "\n");
  if (out->Commit(true)) return true;
  errno = out->error();  // the caller's reason
  return false;
}

}  // namespace port
