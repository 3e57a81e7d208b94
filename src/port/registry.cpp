// The registry stand-in: key paths, roots, the key directory layout and the conversion of
// keys of the one-file layout (the layouts are described in registry.h).
#include "port/registry.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "port/file.h"
#include "port/file.h"
#include "port/file_lock.h"
#include "port/install_layout.h"
#include "port/paths.h"
#include "port/registry_values.h"

namespace port {

namespace {

namespace fs = std::filesystem;

constexpr int kLockWaitMs = 5000;
constexpr std::size_t kMaxPart = 255;
constexpr const char* kValuesFile = "@values";
constexpr const char* kLockFile = "@lock";

thread_local std::string t_lastError;

bool Fail(int error, std::string text) {
  t_lastError = std::move(text);
  errno = error;
  return false;
}

void Succeed() { t_lastError.clear(); }

// Fail for the calls that give a path or a value.
std::string NoPath(int error, std::string text) {
  Fail(error, std::move(text));
  return {};
}
std::nullopt_t NoValue(int error, std::string text) {
  Fail(error, std::move(text));
  return std::nullopt;
}

std::string Quoted(std::string_view s) { return "\"" + std::string(s) + "\""; }

// The parts of a key path, or nothing (errno and the last error set) when it is refused.
std::optional<std::vector<std::string>> SplitKey(std::string_view key) {
  std::vector<std::string> parts;
  if (key.size() > kRegistryMaxKeyPath) {
    Fail(ENAMETOOLONG, "registry key path of " + std::to_string(key.size()) + " characters, more than " +
                           std::to_string(kRegistryMaxKeyPath));
    return std::nullopt;
  }
  if (key.empty()) return parts;
  std::size_t pos = 0;
  while (pos <= key.size()) {
    std::size_t end = key.find_first_of("\\/", pos);
    if (end == std::string_view::npos) end = key.size();
    std::string_view part = key.substr(pos, end - pos);
    const bool control =
        std::any_of(part.begin(), part.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; });
    if (part.empty() || part == "." || part == ".." || control || part.front() == '@') {
      Fail(EINVAL, "registry key path " + Quoted(control ? std::string("(with a control character)") : std::string(key)) +
                       ": a part is empty, \".\", \"..\", starts with \"@\" or holds a control character");
      return std::nullopt;
    }
    if (part.size() > kMaxPart) {
      Fail(ENAMETOOLONG, "registry key path: a part is longer than " + std::to_string(kMaxPart) + " bytes");
      return std::nullopt;
    }
    parts.emplace_back(part);
    pos = end + 1;
  }
  return parts;
}

std::string UserRegistryDir() {
  if (const char* x = std::getenv("XDG_STATE_HOME"); x && *x) return std::string(x) + "/vorlane/registry";
  if (const char* h = std::getenv("HOME"); h && *h) return std::string(h) + "/.local/state/vorlane/registry";
  return "/tmp/vorlane-state-" + std::to_string(::geteuid()) + "/user-registry";
}

// Where a root's keys start: a directory and the key parts below it.
std::pair<std::string, std::vector<std::string>> RootBase(RegistryRoot root) {
  switch (root) {
    case RegistryRoot::kCurrentUser:
      return {UserRegistryDir(), {}};
    case RegistryRoot::kClassesRoot:
      return {StateDir() + "/registry", {"SOFTWARE", "Classes"}};
    case RegistryRoot::kLocalMachine:
      break;
  }
  return {StateDir() + "/registry", {}};
}

enum class Kind { kMissing, kDirectory, kFile, kOther };

Kind KindOf(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return Kind::kMissing;
  if (S_ISDIR(st.st_mode)) return Kind::kDirectory;
  if (S_ISREG(st.st_mode)) return Kind::kFile;
  return Kind::kOther;
}

// The name under which part exists in dir: itself, else the first entry (in byte order)
// that equals it without regard to ASCII case. Nothing when there is none.
std::optional<std::string> FindPart(const std::string& dir, const std::string& part) {
  if (KindOf(dir + "/" + part) != Kind::kMissing) return part;
  std::error_code ec;
  std::optional<std::string> best;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    std::string name = it->path().filename().string();
    if (RegistrySameName(name, part) && (!best || name < *best)) best = std::move(name);
  }
  return best;
}

// Makes the key file at path (the one-file layout) a key directory with the same values,
// under the lock its writers took. The new directory is built aside and swapped in for the
// file in one rename, so readers find the values all the while.
bool ConvertKeyFile(const std::string& path) {
  const std::string oldLock = path + ".lock";
  auto lock = FileLock::Acquire(oldLock, kLockWaitMs);
  if (!lock) return Fail(errno, "registry key " + path + ": the lock " + oldLock + " was not had");
  switch (KindOf(path)) {
    case Kind::kDirectory:
      // Another writer converted it while we waited; the lock we made or waited on goes.
      ::unlink(oldLock.c_str());
      return true;
    case Kind::kMissing:
      ::unlink(oldLock.c_str());
      if (::mkdir(path.c_str(), 0777) != 0 && errno != EEXIST) return Fail(errno, path + ": " + std::strerror(errno));
      return true;
    case Kind::kOther:
      return Fail(ENOTDIR, "registry key " + path + " is neither a directory nor a file");
    case Kind::kFile:
      break;
  }
  std::string error;
  auto values = ReadRegistryValues(path, error);
  if (!values) return Fail(errno, error);
  if (values->badLine != 0)
    return Fail(EBADMSG, path + " line " + std::to_string(values->badLine) + ": not a value line; the key is left as it is");
  const std::string parent = fs::path(path).parent_path().string();
  std::string aside = parent + "/@new.XXXXXX";
  if (::mkdtemp(aside.data()) == nullptr) return Fail(errno, aside + ": " + std::strerror(errno));
  if (!WriteRegistryValues(aside + "/" + kValuesFile, values->values, error)) {
    const int e = errno;
    std::error_code ec;
    fs::remove_all(aside, ec);
    return Fail(e, error);
  }
  // Swap the directory in; the file then sits under the aside name and goes. Where the
  // file system cannot exchange two names, the file goes first.
  if (::renameat2(AT_FDCWD, aside.c_str(), AT_FDCWD, path.c_str(), RENAME_EXCHANGE) == 0) {
    ::unlink(aside.c_str());
  } else if (::unlink(path.c_str()) != 0 || ::rename(aside.c_str(), path.c_str()) != 0) {
    const int e = errno;
    std::error_code ec;
    fs::remove_all(aside, ec);
    return Fail(e, "registry key " + path + ": the key file was not made a directory: " + std::strerror(e));
  }
  // Whoever waits on the old lock looks again and finds the directory.
  ::unlink(oldLock.c_str());
  SyncDirectory(parent);
  return true;
}

enum class Walk { kLookup, kConvert, kCreate };

// The path of a key: existing parts under the name they have, missing ones as given. With
// kConvert and kCreate, every key file of the one-file layout on the way becomes a
// directory; kCreate also makes the missing keys. "" (errno and the last error set) when
// the path is refused or the walk failed.
std::string WalkKey(RegistryRoot root, std::string_view key, Walk walk) {
  auto parts = SplitKey(key);
  if (!parts) return {};
  auto [path, all] = RootBase(root);
  all.insert(all.end(), parts->begin(), parts->end());
  if (walk == Walk::kCreate) {
    std::error_code ec;
    fs::create_directories(path, ec);
    if (ec) return NoPath(ec.value(), path + ": " + ec.message());
  }
  bool missing = false;
  for (const std::string& part : all) {
    std::optional<std::string> found = missing ? std::nullopt : FindPart(path, part);
    path += "/" + found.value_or(part);
    missing = !found;
    if (walk == Walk::kLookup) continue;
    if (missing) {
      if (walk != Walk::kCreate) return NoPath(ENOENT, "registry key " + path + " does not exist");
      if (::mkdir(path.c_str(), 0777) != 0 && errno != EEXIST) return NoPath(errno, path + ": " + std::strerror(errno));
      missing = false;
    }
    const Kind kind = KindOf(path);
    if (kind == Kind::kFile && !ConvertKeyFile(path)) return {};
    if (kind == Kind::kOther) return NoPath(ENOTDIR, "registry key " + path + " is neither a directory nor a file");
  }
  return path;
}

// What a key holds now: the values file of a key directory (none: no values), or the key
// file of the one-file layout. Nothing (errno ENOENT) when the key does not exist.
std::optional<RegistryValueFile> ReadKey(const std::string& path, std::string& error) {
  switch (KindOf(path)) {
    case Kind::kDirectory: {
      const std::string file = path + "/" + kValuesFile;
      if (KindOf(file) == Kind::kMissing) return RegistryValueFile{};
      return ReadRegistryValues(file, error);
    }
    case Kind::kFile:
      return ReadRegistryValues(path, error);
    default:
      error = "registry key " + path + " does not exist";
      errno = ENOENT;
      return std::nullopt;
  }
}

// Changes a key's values under its lock: change gets the values and gives false (with the
// last error set) to leave the key as it is.
template <typename Change>
bool RewriteKey(RegistryRoot root, std::string_view key, Walk walk, Change change) {
  const std::string path = WalkKey(root, key, walk);
  if (path.empty()) return false;
  auto lock = FileLock::Acquire(path + "/" + kLockFile, kLockWaitMs);
  if (!lock) return Fail(errno, "registry key " + path + ": its lock was not had: " + std::strerror(errno));
  std::string error;
  auto values = ReadKey(path, error);
  if (!values) return Fail(errno, error);
  if (values->badLine != 0)
    return Fail(EBADMSG, values->file + " line " + std::to_string(values->badLine) +
                             ": not a value line; the key is left as it is");
  if (!change(values->values)) return false;
  if (!WriteRegistryValues(path + "/" + kValuesFile, values->values, error)) return Fail(errno, error);
  Succeed();
  return true;
}

bool CheckName(std::string_view name) {
  if (!RegistryNameFits(name)) return Fail(EINVAL, "registry value name " + Quoted(name) + " holds \"=\", CR, LF or NUL");
  return true;
}

const RegistryValue* Find(const std::vector<RegistryValue>& values, std::string_view name) {
  for (const RegistryValue& v : values)
    if (RegistrySameName(v.name, name)) return &v;
  return nullptr;
}

std::optional<RegistryValue> GetValue(RegistryRoot root, std::string_view key, std::string_view name) {
  const std::string path = WalkKey(root, key, Walk::kLookup);
  if (path.empty()) return std::nullopt;
  std::string error;
  auto values = ReadKey(path, error);
  if (!values) return NoValue(errno, error);
  const RegistryValue* v = Find(values->values, name);
  if (!v) return NoValue(ENOENT, "registry key " + path + " has no value " + Quoted(name));
  Succeed();
  return *v;
}

bool SetValue(RegistryRoot root, std::string_view key, RegistryValue value) {
  if (!CheckName(value.name)) return false;
  if (value.type == RegistryType::kSz && !RegistryTextFits(value.text))
    return Fail(EINVAL, "registry value " + Quoted(value.name) + ": a text holds no CR, LF or NUL");
  return RewriteKey(root, key, Walk::kCreate, [&](std::vector<RegistryValue>& values) {
    auto same = [&](const RegistryValue& v) { return RegistrySameName(v.name, value.name); };
    auto at = std::find_if(values.begin(), values.end(), same);
    if (at == values.end()) {
      values.push_back(std::move(value));
    } else {
      value.name = at->name;  // the name keeps the case it was first written in
      *at = std::move(value);
      values.erase(std::remove_if(at + 1, values.end(), same), values.end());
    }
    return true;
  });
}

}  // namespace

std::string StateDir() {
  if (const char* d = std::getenv("QV_STATE_DIR"); d && *d) return d;
  if (::geteuid() == 0) return layout::kStateDir;
  // An installed program shares the service's store when the service has one.
  if (struct stat st {}; InstalledLayout() && ::stat(layout::kStateDir, &st) == 0 && S_ISDIR(st.st_mode))
    return layout::kStateDir;
  if (const char* x = std::getenv("XDG_STATE_HOME"); x && *x) return std::string(x) + "/vorlane";
  if (const char* h = std::getenv("HOME"); h && *h) return std::string(h) + "/.local/state/vorlane";
  return "/tmp/vorlane-state-" + std::to_string(::geteuid());
}

std::string RegistryRootDir(RegistryRoot root) {
  auto [dir, parts] = RootBase(root);
  if (parts.empty()) return dir;
  return RegistryKeyPath(RegistryRoot::kLocalMachine, "SOFTWARE\\Classes");
}

std::string RegistryKeyPath(RegistryRoot root, std::string_view key) {
  std::string path = WalkKey(root, key, Walk::kLookup);
  if (!path.empty()) Succeed();
  return path;
}

bool RegistryKeyExists(RegistryRoot root, std::string_view key) {
  const std::string path = WalkKey(root, key, Walk::kLookup);
  if (path.empty()) return false;
  const Kind kind = KindOf(path);
  if (kind != Kind::kDirectory && kind != Kind::kFile) return Fail(ENOENT, "registry key " + path + " does not exist");
  Succeed();
  return true;
}

bool RegistryCreateKey(RegistryRoot root, std::string_view key) {
  if (WalkKey(root, key, Walk::kCreate).empty()) return false;
  Succeed();
  return true;
}

std::optional<std::uint32_t> RegistryGetDword(RegistryRoot root, std::string_view key, std::string_view name) {
  auto v = GetValue(root, key, name);
  if (!v || v->type != RegistryType::kDword) return std::nullopt;
  return v->dword;
}

std::optional<std::string> RegistryGetText(RegistryRoot root, std::string_view key, std::string_view name) {
  auto v = GetValue(root, key, name);
  if (!v || v->type != RegistryType::kSz) return std::nullopt;
  return std::move(v->text);
}

bool RegistrySetDword(RegistryRoot root, std::string_view key, std::string_view name, std::uint32_t value) {
  return SetValue(root, key,
                  RegistryValue{.name = std::string(name), .type = RegistryType::kDword, .dword = value, .text = {}});
}

bool RegistrySetText(RegistryRoot root, std::string_view key, std::string_view name, std::string_view text) {
  return SetValue(root, key,
                  RegistryValue{.name = std::string(name), .type = RegistryType::kSz, .text = std::string(text)});
}

std::optional<std::vector<std::string>> RegistrySubKeys(RegistryRoot root, std::string_view key) {
  const std::string path = WalkKey(root, key, Walk::kLookup);
  if (path.empty()) return std::nullopt;
  std::vector<std::string> names;
  switch (KindOf(path)) {
    case Kind::kFile:
      Succeed();
      return names;  // a key of the one-file layout has no sub-keys
    case Kind::kDirectory:
      break;
    default:
      return NoValue(ENOENT, "registry key " + path + " does not exist");
  }
  std::error_code ec;
  for (fs::directory_iterator it(path, ec), end; !ec && it != end; it.increment(ec)) {
    std::string name = it->path().filename().string();
    std::error_code dirEc;
    if (name.front() == '@' || !it->is_directory(dirEc)) continue;  // values, locks, keys on their way
    if (SplitKey(name) && name.find_first_of("\\") == std::string::npos) names.push_back(std::move(name));
  }
  if (ec) return NoValue(ec.value(), path + ": " + ec.message());
  std::sort(names.begin(), names.end());
  Succeed();
  return names;
}

std::optional<std::vector<RegistryValue>> RegistryValues(RegistryRoot root, std::string_view key) {
  const std::string path = WalkKey(root, key, Walk::kLookup);
  if (path.empty()) return std::nullopt;
  std::string error;
  auto values = ReadKey(path, error);
  if (!values) return NoValue(errno, error);
  if (values->badLine != 0)
    return NoValue(EBADMSG, values->file + " line " + std::to_string(values->badLine) + ": not a value line");
  Succeed();
  return std::move(values->values);
}

bool RegistryDeleteValue(RegistryRoot root, std::string_view key, std::string_view name) {
  if (!CheckName(name)) return false;
  return RewriteKey(root, key, Walk::kConvert, [&](std::vector<RegistryValue>& values) {
    const auto gone = std::remove_if(values.begin(), values.end(),
                                     [&](const RegistryValue& v) { return RegistrySameName(v.name, name); });
    if (gone == values.end()) return Fail(ENOENT, "registry key " + std::string(key) + " has no value " + Quoted(name));
    values.erase(gone, values.end());
    return true;
  });
}

bool RegistryDeleteKey(RegistryRoot root, std::string_view key) {
  auto parts = SplitKey(key);
  if (!parts) return false;
  if (parts->empty()) return Fail(EINVAL, "the root of the registry cannot be deleted");
  const std::string path = WalkKey(root, key, Walk::kLookup);
  if (path.empty()) return false;
  switch (KindOf(path)) {
    case Kind::kFile: {
      // One-file layout: the key file goes under the lock its writers take.
      auto lock = FileLock::Acquire(path + ".lock", kLockWaitMs);
      if (!lock) return Fail(errno, "registry key " + path + ": its lock was not had");
      if (::unlink(path.c_str()) != 0) return Fail(errno, path + ": " + std::strerror(errno));
      ::unlink((path + ".lock").c_str());
      Succeed();
      return true;
    }
    case Kind::kDirectory:
      break;
    default:
      return Fail(ENOENT, "registry key " + path + " does not exist");
  }
  // The key moves into a fresh directory beside it in one rename, then goes with it.
  std::string gone = fs::path(path).parent_path().string() + "/@gone.XXXXXX";
  if (::mkdtemp(gone.data()) == nullptr) return Fail(errno, gone + ": " + std::strerror(errno));
  std::error_code ec;
  if (::rename(path.c_str(), (gone + "/key").c_str()) != 0) {
    const int e = errno;
    fs::remove(gone, ec);
    return Fail(e, "registry key " + path + ": " + std::strerror(e));
  }
  fs::remove_all(gone, ec);
  Succeed();
  return true;
}

const std::string& RegistryLastError() { return t_lastError; }

std::string RegistryKeyPath(std::string_view key) { return RegistryKeyPath(RegistryRoot::kLocalMachine, key); }

std::optional<std::uint32_t> RegistryGetDword(std::string_view key, std::string_view name) {
  return RegistryGetDword(RegistryRoot::kLocalMachine, key, name);
}

bool RegistrySetDword(std::string_view key, std::string_view name, std::uint32_t value) {
  return RegistrySetDword(RegistryRoot::kLocalMachine, key, name, value);
}

}  // namespace port
