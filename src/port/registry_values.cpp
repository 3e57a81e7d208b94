// The values file of a registry key; its lines are described in registry_values.h.
#include "port/registry_values.h"

#include <cerrno>
#include <charconv>
#include <cstring>

#include "port/atomic_file.h"
#include "port/file.h"

namespace port {

namespace {

constexpr std::string_view kDword = "dword:";
constexpr std::string_view kSz = "sz:";

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::optional<RegistryValue> ParseLine(std::string_view line) {
  const std::size_t eq = line.find('=');
  if (eq == std::string_view::npos) return std::nullopt;
  RegistryValue v;
  v.name = std::string(line.substr(0, eq));
  std::string_view data = line.substr(eq + 1);
  if (data.starts_with(kSz)) {
    v.type = RegistryType::kSz;
    v.text = std::string(data.substr(kSz.size()));
    if (!RegistryTextFits(v.text)) return std::nullopt;
    return v;
  }
  if (data.starts_with(kDword)) {
    data.remove_prefix(kDword.size());
    v.type = RegistryType::kDword;
    if (data.empty() || data.front() < '0' || data.front() > '9') return std::nullopt;
    auto [end, ec] = std::from_chars(data.data(), data.data() + data.size(), v.dword);
    if (ec != std::errc() || end != data.data() + data.size()) return std::nullopt;
    return v;
  }
  return std::nullopt;
}

}  // namespace

bool RegistrySameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (Lower(a[i]) != Lower(b[i])) return false;
  return true;
}

bool RegistryNameFits(std::string_view name) { return name.find_first_of(std::string_view("=\r\n\0", 4)) == std::string_view::npos; }

bool RegistryTextFits(std::string_view text) { return text.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos; }

RegistryValueFile ParseRegistryValues(std::string_view text) {
  RegistryValueFile f;
  std::size_t pos = 0;
  for (std::size_t number = 1; pos < text.size(); ++number) {
    std::size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(pos, end - pos);
    pos = end + 1;
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (line.empty()) continue;
    if (auto v = ParseLine(line)) {
      f.values.push_back(std::move(*v));
    } else if (f.badLine == 0) {
      f.badLine = number;
    }
  }
  return f;
}

std::string FormatRegistryValues(const std::vector<RegistryValue>& values) {
  std::string text;
  for (const RegistryValue& v : values) {
    text += v.name;
    text += '=';
    if (v.type == RegistryType::kDword) {
      text += kDword;
      text += std::to_string(v.dword);
    } else {
      text += kSz;
      text += v.text;
    }
    text += '\n';
  }
  return text;
}

std::optional<RegistryValueFile> ReadRegistryValues(const std::string& file, std::string& error) {
  errno = 0;
  auto text = ReadWholeFile(file);
  if (!text) {
    if (errno == 0) errno = EIO;
    error = "registry key file " + file + ": " + std::strerror(errno);
    return std::nullopt;
  }
  RegistryValueFile f = ParseRegistryValues(*text);
  f.file = file;
  return f;
}

bool WriteRegistryValues(const std::string& file, const std::vector<RegistryValue>& values, std::string& error) {
  auto out = AtomicFile::Open(file);
  if (out && out->Write(FormatRegistryValues(values)) && out->Commit(true)) return true;
  const int e = out ? out->error() : errno;
  errno = e != 0 ? e : EIO;
  error = "registry key file " + file + " was not written: " + std::strerror(errno);
  return false;
}

}  // namespace port
