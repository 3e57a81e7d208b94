#include "port/paths.h"

#include "port/install_layout.h"

#include <dirent.h>
#include <errno.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <memory>
#include <system_error>

namespace fs = std::filesystem;

namespace port {

namespace {

std::string EnvOr(const char* name, std::string fallback) {
  const char* v = std::getenv(name);
  return (v && *v) ? std::string(v) : fallback;
}

bool IsDriveLetter(std::string_view p) {
  return p.size() >= 2 && std::isalpha(static_cast<unsigned char>(p[0])) && p[1] == ':';
}

std::string Slashes(std::string_view p) {
  std::string out(p);
  for (char& c : out)
    if (c == '\\') c = '/';
  return out;
}

}  // namespace

std::string InstallRoot() { return EnvOr("QV_HOME", "/opt/vorlane"); }

namespace {

bool IsDirectory(const std::string& path) {
  std::error_code ec;
  return fs::is_directory(path, ec);
}

}  // namespace

std::string RuntimeDir() {
  if (const char* v = std::getenv("QV_RUNTIME_DIR"); v && *v) return v;
  if (geteuid() == 0) return layout::kRuntimeDir;
  if (InstalledLayout() && IsDirectory(layout::kRuntimeDir)) return layout::kRuntimeDir;
  if (const char* x = std::getenv("XDG_RUNTIME_DIR"); x && *x) return std::string(x) + "/vorlane";
  return "/tmp/vorlane-" + std::to_string(geteuid());
}

std::string MapPath(std::string_view path) {
  constexpr std::string_view kPipe = "\\\\.\\pipe\\";
  if (path.size() > kPipe.size() && path.substr(0, kPipe.size()) == kPipe)
    return RuntimeDir() + "/" + Slashes(path.substr(kPipe.size()));
  if (IsDriveLetter(path)) {
    std::string rest = Slashes(path.substr(2));
    while (!rest.empty() && rest.front() == '/') rest.erase(0, 1);
    return InstallRoot() + "/" + rest;
  }
  return Slashes(path);
}

namespace {

std::string ReadProgramDirectory() {
  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  return ec ? std::string() : exe.parent_path().string();
}

}  // namespace

// Read once a process: the executable a process runs does not change under it, and the
// start of every program asks several times (its INI file, the key file, the shipped data
// and plug-in directories), each time a stat and a readlink of /proc/self/exe. A failure
// is not kept: the next call asks again, as every call did before.
std::string ProgramDirectory() {
  static const std::string kOwn = ReadProgramDirectory();
  return kOwn.empty() ? ReadProgramDirectory() : kOwn;
}

std::optional<InstalledDirectories> InstalledLayout() {
  const std::string own = ProgramDirectory();
  if (own.empty()) return std::nullopt;
  const fs::path lib = (fs::path(own) / layout::kLibFromBin).lexically_normal();
  if (!IsDirectory(lib.string())) return std::nullopt;
  InstalledDirectories out;
  auto add = [&](std::vector<std::string>& list, const char* rel, const char* full) {
    list.push_back((fs::path(own) / rel).lexically_normal().string());
    if (list.back() != full) list.emplace_back(full);
  };
  add(out.lib, layout::kLibFromBin, layout::kLibDir);
  add(out.data, layout::kDataFromBin, layout::kDataDir);
  add(out.config, layout::kConfigFromBin, layout::kConfigDir);
  return out;
}

std::vector<std::string> ShareDirectories() {
  std::vector<std::string> dirs;
  if (auto installed = InstalledLayout()) dirs = installed->data;
  if (std::string d = ProgramDirectory(); !d.empty()) dirs.push_back(fs::path(d).parent_path().string() + "/share");
  dirs.push_back(InstallRoot() + "/share");
  return dirs;
}

std::vector<std::string> PluginDirectories() {
  std::vector<fs::path> dirs;
  if (const std::string own = ProgramDirectory(); !own.empty()) {
    dirs.emplace_back(own);
    if (auto installed = InstalledLayout())
      for (const std::string& d : installed->lib) dirs.emplace_back(d);
    dirs.push_back(fs::path(own).parent_path() / "lib");
  }
  std::error_code ec;
  const fs::path root = fs::absolute(fs::path(InstallRoot()), ec);
  if (!ec) dirs.push_back(root / "lib");
  std::vector<std::string> out;
  for (const fs::path& d : dirs) {
    std::string p = d.lexically_normal().string();
    while (p.size() > 1 && p.back() == '/') p.pop_back();
    if (std::find(out.begin(), out.end(), p) == out.end()) out.push_back(std::move(p));
  }
  return out;
}

fs::path ResolvedPath(const fs::path& path) {
  // realpath answers for a path that exists whole with a readlink a component; the
  // standard library's walk costs a stat, an lstat and a readlink for each.
  if (!path.empty())
    if (std::unique_ptr<char, void (*)(void*)> real(::realpath(path.c_str(), nullptr), std::free); real)
      return fs::path(real.get());
  std::error_code ec;
  fs::path p = fs::weakly_canonical(fs::absolute(path, ec), ec);
  if (ec) return {};
  return p;
}

namespace {

// Whether p (resolved) is resolvedDir or lies below it.
bool ResolvedInside(const fs::path& p, const fs::path& resolvedDir) {
  if (resolvedDir.empty() || p.empty()) return false;
  auto [dEnd, pIt] = std::mismatch(resolvedDir.begin(), resolvedDir.end(), p.begin(), p.end());
  // A trailing separator of the directory shows up as an empty last element.
  return dEnd == resolvedDir.end() || (std::next(dEnd) == resolvedDir.end() && dEnd->empty());
}

// The names of path below dir when path is dir's text, a separator and plain names (none
// empty, "." or ".."); false for any other path.
bool NamesBelow(std::string_view path, std::string_view dir, std::vector<std::string_view>& names) {
  while (dir.size() > 1 && dir.back() == '/') dir.remove_suffix(1);
  if (dir.empty() || path.size() <= dir.size() || path.substr(0, dir.size()) != dir) return false;
  std::string_view rest = path.substr(dir.size());
  if (dir != "/") {
    if (rest.front() != '/') return false;
    rest.remove_prefix(1);
  }
  names.clear();
  for (;;) {
    const std::size_t slash = rest.find('/');
    const std::string_view name = rest.substr(0, slash);
    if (name.empty() || name == "." || name == "..") return false;
    names.push_back(name);
    if (slash == std::string_view::npos) return true;
    rest.remove_prefix(slash + 1);
  }
}

// ResolvedPath of the plain names below a directory that resolves to resolvedDir, without
// resolving that directory again: one readlink a name tells a name that is no link (EINVAL)
// from a missing one (ENOENT: it and the names after it follow as written, as they do for
// ResolvedPath); a link, or a name the system will not tell about, is resolved from there
// the general way.
fs::path ResolvedBelow(const fs::path& resolvedDir, const std::vector<std::string_view>& names) {
  fs::path at = resolvedDir;
  for (std::size_t i = 0; i < names.size(); ++i) {
    fs::path next = at / names[i];
    char target[1];
    const int error = ::readlink(next.c_str(), target, sizeof target) < 0 ? errno : 0;  // 0: a link
    if (error == EINVAL) {
      at = std::move(next);
      continue;
    }
    const bool missing = error == ENOENT;
    at = std::move(next);
    for (std::size_t j = i + 1; j < names.size(); ++j) at /= names[j];
    return missing ? at : ResolvedPath(at);
  }
  return at;
}

}  // namespace

bool IsInsideResolvedDir(const fs::path& path, const fs::path& resolvedDir) {
  if (resolvedDir.empty()) return false;
  return ResolvedInside(ResolvedPath(path), resolvedDir);
}

bool AllInsideDir(const std::vector<std::string>& paths, const fs::path& dir) {
  const fs::path resolvedDir = ResolvedPath(dir);
  if (resolvedDir.empty()) return false;
  std::vector<std::string_view> names;
  for (const std::string& p : paths) {
    const fs::path resolved = NamesBelow(p, dir.native(), names) ? ResolvedBelow(resolvedDir, names) : ResolvedPath(p);
    if (!ResolvedInside(resolved, resolvedDir)) return false;
  }
  return true;
}

bool IsInsideDir(const fs::path& path, const fs::path& dir) { return AllInsideDir({path.native()}, dir); }

bool IsInsideAny(const fs::path& path, const std::vector<std::string>& dirs) {
  for (const auto& d : dirs)
    if (!d.empty() && IsInsideDir(path, d)) return true;
  return false;
}

std::optional<std::string> FindIgnoringCase(const std::string& path) {
  // What fs::exists answers (true exactly when stat succeeds), without making a path of
  // the name first: nearly every name asked for is there as written.
  if (struct stat st {}; ::stat(path.c_str(), &st) == 0) return path;
  fs::path p(path);
  fs::path dir = p.has_parent_path() ? p.parent_path() : fs::path(".");
  const std::string want = p.filename().string();
  // The directory may be a busy one (a job server's collector holds every file waiting):
  // names are compared where readdir leaves them, and only those of the same length.
  std::unique_ptr<DIR, int (*)(DIR*)> d(::opendir(dir.c_str()), ::closedir);
  if (!d) return std::nullopt;
  auto sameIgnoringCase = [&want](const char* name) {
    for (std::size_t i = 0; i < want.size(); ++i)
      if (std::tolower(static_cast<unsigned char>(name[i])) != std::tolower(static_cast<unsigned char>(want[i])))
        return false;
    return true;
  };
  while (const dirent* e = ::readdir(d.get())) {
    const std::string_view name = e->d_name;
    if (name.size() != want.size() || name == "." || name == ".." || !sameIgnoringCase(e->d_name)) continue;
    return p.has_parent_path() ? (dir / e->d_name).string() : std::string(name);
  }
  return std::nullopt;
}

std::optional<std::string> SearchPath(std::string_view name) {
  std::vector<std::string> dirs;
  if (std::string d = ProgramDirectory(); !d.empty()) dirs.push_back(d);
  if (auto installed = InstalledLayout())
    for (const std::string& d : installed->config) dirs.push_back(d);
  dirs.push_back(".");
  dirs.push_back(InstallRoot() + "/etc");
  if (const char* pathVar = std::getenv("PATH")) {
    std::string_view rest = pathVar;
    while (!rest.empty()) {
      size_t colon = rest.find(':');
      std::string_view one = rest.substr(0, colon);
      if (!one.empty()) dirs.emplace_back(one);
      if (colon == std::string_view::npos) break;
      rest.remove_prefix(colon + 1);
    }
  }
  std::error_code ec;
  for (const auto& d : dirs) {
    fs::path candidate = fs::path(d) / std::string(name);
    if (fs::is_regular_file(candidate, ec)) return fs::absolute(candidate, ec).lexically_normal().string();
  }
  return std::nullopt;
}

}  // namespace port
