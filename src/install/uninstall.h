// The uninstall program's run. Its states:
//
//   first phase    question (unless silent) -> installation directory -> console running?
//                  -> administrator? -> each service: running ends the run, existing is
//                  removed -> with "u" the extra setup logs -> second phase (a running
//                  program's file can be deleted here, so the run goes on in this process
//                  instead of relaunching from a copy)
//   second phase   with a parent pid: wait for it, delete the program file it names -> in
//                  silent mode open the log -> the main uninstaller -> "complete" or
//                  "incomplete" (shown unless silent)
//
// Refusals end the run before anything is removed; failures while removing are shown and
// the run goes on. What touches the system goes through an UninstallHost, so the sequence
// is the same for the real system (uninstall_host.h) and for a test's recording host.
#pragma once

#include <string>
#include <vector>

#include "install/service_control.h"
#include "install/uninstall_args.h"

namespace install {

enum class MessageIcon { kPlain, kError, kQuestion, kInformation, kExclamation };

class UninstallHost {
 public:
  virtual ~UninstallHost() = default;
  // The registered installation directory of the version, "" when there is none.
  virtual std::string InstallDirectory(const std::string& version) = 0;
  virtual bool ConsoleRunning(const std::string& installDir) = 0;
  virtual bool IsAdministrator() = 0;
  virtual ServiceState QueryService(const std::string& name) = 0;
  virtual std::string DisplayName(const std::string& name) = 0;
  // Removes the service's own unit: 0, or the errno value.
  virtual int RemoveService(const std::string& name) = 0;
  virtual void RemoveEventLogKey(const std::string& name) = 0;
  // The extra setup logs of the installation (file names), in directory order.
  virtual std::vector<std::string> ExtraLogs(const std::string& installDir) = 0;
  // Runs the setup tool's uninstaller on a log to its end; false (error set) when it could
  // not be started.
  virtual bool RunUninstaller(const std::string& installDir, const std::string& log, bool silent, int& error) = 0;
  virtual void WaitForProcess(int pid) = 0;
  virtual void DeleteProgram(const std::string& path, const std::string& installDir) = 0;
  // An OK/Cancel question; true for OK.
  virtual bool Ask(const std::string& caption, const std::string& text) = 0;
  virtual void Show(const std::string& caption, const std::string& text, MessageIcon icon) = 0;
  // The silent run's log: opened in the second phase, a line per message.
  virtual bool OpenLog() = 0;
  virtual void Log(const std::string& text) = 0;
};

inline constexpr const char* kServiceNames[] = {"VorlaneOrbanel", "DiZAzadAvavovi"};
inline constexpr const char* kMainLog = "install_manifest.txt";
inline constexpr const char* kLastExtraLog = "DeIsL1.isu";

void RunUninstall(const UninstallSettings& settings, UninstallHost& host);

}  // namespace install
