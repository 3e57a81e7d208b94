// The uninstall program on this system:
//   installation directory  the value "PathName" of the key
//                           Software\Orvex\Orbanel Voradi Rozazi\<version>\QvCntrl under
//                           HKEY_LOCAL_MACHINE, %NAME% references expanded (at most 260
//                           characters): the install prefix (/usr, /usr/local ...);
//                           without the value, an installed QvCtrlUn's own prefix
//   console running         a live process whose program is <prefix>/bin/qvcntrl
//   services                systemd units (service_control.h); the event-log source keys
//                           System\CurrentControlSet\Services\EventLog\Application\<name>
//                           are removed when present
//   setup tool's uninstaller "dpkg --remove vorlane" when the package is installed and the
//                           prefix is /usr; else the install manifest
//                           <prefix>/share/vorlane/<log>, a path a line, each removed when
//                           it lies inside the prefix (directories named for vorlane are
//                           removed once empty)
//   questions               a y/N prompt on the terminal; without one, Cancel
//   messages                "caption: text" on standard error; the silent log is a
//                           temporary file "QvU..." in the temporary directory
#pragma once

#include <string>

#include "install/uninstall.h"

namespace install {

class SystemUninstallHost : public UninstallHost {
 public:
  std::string InstallDirectory(const std::string& version) override;
  bool ConsoleRunning(const std::string& installDir) override;
  bool IsAdministrator() override;
  ServiceState QueryService(const std::string& name) override;
  std::string DisplayName(const std::string& name) override;
  int RemoveService(const std::string& name) override;
  void RemoveEventLogKey(const std::string& name) override;
  std::vector<std::string> ExtraLogs(const std::string& installDir) override;
  bool RunUninstaller(const std::string& installDir, const std::string& log, bool silent, int& error) override;
  void WaitForProcess(int pid) override;
  void DeleteProgram(const std::string& path, const std::string& installDir) override;
  bool Ask(const std::string& caption, const std::string& text) override;
  void Show(const std::string& caption, const std::string& text, MessageIcon icon) override;
  bool OpenLog() override;
  void Log(const std::string& text) override;

 private:
  bool logOpen_ = false;  // the silent run's log is asked for; made at its first line
  std::string logPath_;   // the silent run's log, once made
};

// %NAME% references replaced by the environment's values (unknown ones left as written).
std::string ExpandEnvironmentReferences(const std::string& text);

// Removes the manifest's paths that lie inside prefix or inside configDir (the installed
// configuration directory, which for the prefix /usr is /etc/vorlane), then the directories of the
// installation that this leaves empty (those at or below a directory whose name holds
// "vorlane", and lib/systemd/system, lib/systemd, lib/sysusers.d and lib/tmpfiles.d), and,
// for each unit file removed, the links to it that enabling it made in
// the unit directories (<unitConfigDir>/*.wants and *.requires); false (error set) when
// the manifest cannot be read. A last line without its line end counts.
bool RemoveManifest(const std::string& manifest, const std::string& prefix, int& error,
                    const std::string& unitConfigDir = "/etc/systemd/system", const std::string& configDir = "");

}  // namespace install
