#include "install/uninstall_host.h"

#include <fnmatch.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <set>
#include <thread>

#include "install/message_box.h"
#include "install/run_command.h"
#include "port/install_layout.h"
#include "port/paths.h"
#include "port/process.h"
#include "port/registry.h"
#include "port/service_unit.h"
#include "port/tempfile.h"

namespace fs = std::filesystem;

namespace install {

namespace {

constexpr std::size_t kMaxInstallPath = 260;

std::string ManifestDir(const std::string& prefix) { return prefix + "/share/vorlane"; }

bool PackageInstalled() {
  std::string out;
  int error = 0;
  return RunCommand({"dpkg-query", "-W", "-f=${Status}", "vorlane"}, &out, error) == 0 &&
         out == "install ok installed";
}

}  // namespace

std::string ExpandEnvironmentReferences(const std::string& text) {
  std::string out;
  std::size_t i = 0;
  while (i < text.size()) {
    const std::size_t open = text.find('%', i);
    const std::size_t close = open == std::string::npos ? std::string::npos : text.find('%', open + 1);
    if (close == std::string::npos) {
      out.append(text, i);
      break;
    }
    out.append(text, i, open - i);
    const std::string name = text.substr(open + 1, close - open - 1);
    const char* value = name.empty() ? nullptr : std::getenv(name.c_str());
    if (value) out.append(value);
    else out.append(text, open, close - open + 1);
    i = close + 1;
  }
  return out;
}

namespace {

// Whether a link's target names the unit file: the same name in the same directory, the
// directories compared resolved (the file itself is gone; `systemctl enable` may write
// the path through /lib or /usr/lib, or relative to the link).
bool NamesUnit(const fs::path& link, fs::path target, const fs::path& unit) {
  if (target.filename() != unit.filename()) return false;
  if (target.is_relative()) target = link.parent_path() / target;
  std::error_code a, b;
  const fs::path t = fs::canonical(target.parent_path(), a), u = fs::canonical(unit.parent_path(), b);
  return !a && !b && t == u;
}

// The links to unit that enabling it left in the unit directories' .wants and .requires.
void RemoveUnitLinks(const fs::path& unit, const std::string& unitConfigDir) {
  std::error_code ec;
  for (fs::directory_iterator it(unitConfigDir, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string dir = it->path().filename().string();
    if (!dir.ends_with(".wants") && !dir.ends_with(".requires")) continue;
    const fs::path link = it->path() / unit.filename();
    std::error_code linkEc;
    if (!fs::is_symlink(fs::symlink_status(link, linkEc))) continue;
    if (NamesUnit(link, fs::read_symlink(link, linkEc), unit) && !linkEc && fs::remove(link, linkEc))
      fs::remove(it->path(), linkEc);  // only when that left it empty
  }
}

// The directories the removal may take away once empty: those of the installation's own
// (at or below one whose name holds "vorlane") and the service files' directories
// (lib/systemd/system, lib/sysusers.d, lib/tmpfiles.d), which a system without systemd
// does not have before the install.
bool OfTheInstallation(const fs::path& dir, const std::string& prefix) {
  const std::string path = dir.generic_string();
  for (const char* service : {"/lib/systemd/system", "/lib/systemd", "/lib/sysusers.d", "/lib/tmpfiles.d"})
    if (path.ends_with(service)) return true;
  for (fs::path d = dir; port::IsInsideDir(d, prefix) && d != fs::path(prefix); d = d.parent_path())
    if (d.filename().string().find("vorlane") != std::string::npos) return true;
  return false;
}

}  // namespace

bool RemoveManifest(const std::string& manifest, const std::string& prefix, int& error,
                    const std::string& unitConfigDir, const std::string& configDir) {
  std::ifstream in(manifest);
  if (!in) {
    error = errno ? errno : ENOENT;
    return false;
  }
  std::set<fs::path, std::greater<>> dirs;
  std::string line;
  std::error_code ec;
  // The tree a path belongs to: the prefix, or (for the configuration outside it, as
  // /etc/vorlane is for /usr) the configuration directory's parent.
  const auto treeOf = [&](const std::string& path) -> std::optional<std::string> {
    if (port::IsInsideDir(path, prefix) && fs::path(path) != fs::path(prefix)) return prefix;
    if (!configDir.empty() && port::IsInsideDir(path, configDir) && fs::path(path) != fs::path(configDir))
      return fs::path(configDir).parent_path().string();
    return std::nullopt;
  };
  while (std::getline(in, line)) {
    if (line.empty() || line[0] != '/') continue;
    const std::optional<std::string> tree = treeOf(line);
    if (!tree) continue;
    if (fs::is_directory(fs::symlink_status(line, ec))) continue;
    if (fs::remove(line, ec) && line.ends_with(".service")) RemoveUnitLinks(line, unitConfigDir);
    for (fs::path d = fs::path(line).parent_path(); port::IsInsideDir(d, *tree) && d != fs::path(*tree);
         d = d.parent_path())
      if (OfTheInstallation(d, *tree)) dirs.insert(d);
  }
  // Deepest first: the set orders longer paths below a directory before it.
  for (const fs::path& d : dirs) fs::remove(d, ec);
  return true;
}

std::string SystemUninstallHost::InstallDirectory(const std::string& version) {
  const std::string key = "Software\\Orvex\\Orbanel Voradi Rozazi\\" + version + "\\QvCntrl";
  std::optional<std::string> value = port::RegistryGetText(port::RegistryRoot::kLocalMachine, key, "PathName");
  if (!value) {
    // `make install` and the package write no registry value: an installed uninstaller
    // then removes the installation it belongs to, the prefix above its bin/ directory.
    if (!port::InstalledLayout()) return {};
    return fs::path(port::ProgramDirectory()).parent_path().lexically_normal().string();
  }
  std::string dir = ExpandEnvironmentReferences(*value);
  return dir.size() <= kMaxInstallPath ? dir : std::string();
}

bool SystemUninstallHost::ConsoleRunning(const std::string& installDir) {
  if (installDir.empty()) return false;
  std::error_code ec;
  const fs::path console = fs::weakly_canonical(fs::path(installDir) / "bin" / "qvcntrl", ec);
  for (fs::directory_iterator it("/proc", ec), end; !ec && it != end; it.increment(ec)) {
    const std::string pid = it->path().filename().string();
    if (pid.empty() || !std::all_of(pid.begin(), pid.end(), ::isdigit)) continue;
    std::error_code linkEc;
    std::string exe = fs::read_symlink(it->path() / "exe", linkEc).string();
    if (linkEc) continue;
    constexpr std::string_view kDeleted = " (deleted)";
    if (exe.size() > kDeleted.size() && exe.compare(exe.size() - kDeleted.size(), kDeleted.size(), kDeleted) == 0)
      exe.resize(exe.size() - kDeleted.size());
    if (fs::path(exe) == console) return true;
  }
  return false;
}

bool SystemUninstallHost::IsAdministrator() { return ::geteuid() == 0; }

ServiceState SystemUninstallHost::QueryService(const std::string& name) { return install::QueryService(name); }

std::string SystemUninstallHost::DisplayName(const std::string& name) { return ServiceDisplayName(name); }

int SystemUninstallHost::RemoveService(const std::string& name) {
  // A packaged unit (below /usr/lib or /lib) goes with the package.
  if (!port::ServiceUnitExists(name)) return 0;
  if (!port::RemoveServiceUnit(name)) return errno;
  ReloadServiceManager();
  return 0;
}

void SystemUninstallHost::RemoveEventLogKey(const std::string& name) {
  const std::string key = "System\\CurrentControlSet\\Services\\EventLog\\Application\\" + name;
  if (port::RegistryKeyExists(port::RegistryRoot::kLocalMachine, key))
    port::RegistryDeleteKey(port::RegistryRoot::kLocalMachine, key);
}

std::vector<std::string> SystemUninstallHost::ExtraLogs(const std::string& installDir) {
  std::vector<std::string> logs;
  if (installDir.empty()) return logs;
  std::error_code ec;
  for (fs::directory_iterator it(ManifestDir(installDir), ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (::fnmatch("DeI*.isu", name.c_str(), 0) == 0) logs.push_back(name);
  }
  std::sort(logs.begin(), logs.end());
  return logs;
}

bool SystemUninstallHost::RunUninstaller(const std::string& installDir, const std::string& log, bool /*silent*/,
                                         int& error) {
  error = 0;
  if (log == kMainLog && installDir == "/usr" && PackageInstalled()) {
    const int code = RunCommand({"dpkg", "--remove", "vorlane"}, nullptr, error);
    return code >= 0;
  }
  if (installDir.empty() || installDir[0] != '/') {
    error = ENOENT;
    return false;
  }
  return RemoveManifest(ManifestDir(installDir) + "/" + log, installDir, error, "/etc/systemd/system",
                        port::InstalledLayout() ? port::layout::kConfigDir : "");
}

void SystemUninstallHost::WaitForProcess(int pid) {
  while (port::ProcessStartTime(pid)) std::this_thread::sleep_for(std::chrono::milliseconds(100));
}

void SystemUninstallHost::DeleteProgram(const std::string& path, const std::string& installDir) {
  if (installDir.empty() || !port::IsInsideDir(path, installDir)) return;
  std::error_code ec;
  if (fs::is_regular_file(fs::symlink_status(path, ec))) fs::remove(path, ec);
}

bool SystemUninstallHost::Ask(const std::string& caption, const std::string& text) {
  if (!::isatty(STDIN_FILENO) || !::isatty(STDERR_FILENO)) return false;
  std::cerr << caption << ": " << text << " [y/N] " << std::flush;
  std::string answer;
  if (!std::getline(std::cin, answer)) return false;
  return answer == "y" || answer == "Y" || answer == "yes";
}

void SystemUninstallHost::Show(const std::string& caption, const std::string& text, MessageIcon /*icon*/) {
  ShowMessage(caption, text);
}

// The log is made with its first line: a run with nothing to say leaves no empty file.
bool SystemUninstallHost::OpenLog() {
  logOpen_ = true;
  return true;
}

void SystemUninstallHost::Log(const std::string& text) {
  if (!logOpen_) return;
  if (logPath_.empty()) {
    std::optional<port::TempFile> log = port::TempFile::Create("", "QvU", ".log");
    if (!log) {
      logOpen_ = false;
      return;
    }
    logPath_ = log->Keep();
  }
  std::ofstream out(logPath_, std::ios::app);
  out << text << '\n';
}

}  // namespace install
