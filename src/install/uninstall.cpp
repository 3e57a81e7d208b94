/*
 * Carries out the uninstall as a fixed sequence of calls on an UninstallHost. RunUninstall asks,
 * checks, removes services and extra logs, then enters SecondPhase, which runs the main log; a
 * parent pid in the settings skips straight to SecondPhase. Texts pass through one Messenger per
 * run, which shows them or, when silent, logs them once the log is open and drops them before
 * that.
 */
#include "install/uninstall.h"

#include <strings.h>

#include <cerrno>

#include "install/message_box.h"

namespace install {

namespace {

constexpr const char* kProduct = "Orvex Orbanel Voradi Rozazi";

class Messenger {
 public:
  Messenger(const UninstallSettings& s, UninstallHost& host)
      : silent_(s.silent), host_(host), caption_(std::string(kProduct) + " " + s.version + " Uninstall") {}
  void Say(const std::string& text, MessageIcon icon) {
    if (!silent_) host_.Show(caption_, text, icon);
    else if (logOpen_) host_.Log(text);
  }
  // Silent counts as consent: the host is not asked.
  bool Ask(const std::string& text) {
    if (silent_) return true;
    return host_.Ask(caption_, text);
  }
  void OpenLog() { logOpen_ = host_.OpenLog(); }
  bool silent() const { return silent_; }

 private:
  bool silent_;
  UninstallHost& host_;
  std::string caption_;
  bool logOpen_ = false;
};

std::string ErrorText(int error) { return "Error " + std::to_string(error) + ": " + SystemText(error); }

// Removing one service that was found stopped: its unit, then its event-log key.
void RemoveService(const std::string& name, UninstallHost& host, Messenger& say) {
  const std::string display = host.DisplayName(name);
  // The state is read again because the service may have started since the caller's query.
  ServiceState state = host.QueryService(name);
  if (state.running) {
    say.Say("The " + display + " is not stopped.\nCannot uninstall the software.", MessageIcon::kError);
    return;
  }
  if (state.exists) {
    // A failed removal is reported without returning, so the event-log key is still removed and
    // the run goes on.
    if (int error = host.RemoveService(name); error != 0)
      say.Say("Unable to delete the " + display + ".\n" + ErrorText(error) + ".", MessageIcon::kError);
  }
  host.RemoveEventLogKey(name);
}

void RunUninstaller(const std::string& dir, const std::string& log, UninstallHost& host, Messenger& say) {
  int error = 0;
  if (!host.RunUninstaller(dir, log, say.silent(), error))
    say.Say("Unable to remove files.\n" + ErrorText(error), MessageIcon::kPlain);
}

// firstDir is used only for deleting the program file, which needs a parent pid. The uninstaller
// gets a directory looked up afresh after the wait.
void SecondPhase(const UninstallSettings& s, UninstallHost& host, Messenger& say, const std::string& firstDir) {
  if (s.parentPid) {
    host.WaitForProcess(*s.parentPid);
    if (!s.programPath.empty()) host.DeleteProgram(s.programPath, firstDir);
  }
  if (s.silent) say.OpenLog();
  const std::string dir = host.InstallDirectory(s.version);
  int error = 0;
  const bool started = host.RunUninstaller(dir, kMainLog, s.silent, error);
  const std::string text = std::string("Uninstall of the ") + kProduct + " Software " +
                           (started ? "complete." : "incomplete.");
  if (!s.silent) say.Say(text, MessageIcon::kInformation);
}

}  // namespace

void RunUninstall(const UninstallSettings& s, UninstallHost& host) {
  Messenger say(s, host);
  if (s.parentPid) {
    SecondPhase(s, host, say, host.InstallDirectory(s.version));
    return;
  }
  if (!say.Ask(std::string("Selecting OK will remove the ") + kProduct +
               " software from the system.\nThe action cannot be undone.\n\nOK to proceed?"))
    return;
  const std::string dir = host.InstallDirectory(s.version);
  if (host.ConsoleRunning(dir)) {
    say.Say("Orbanel Control is running.\nCannot uninstall the software.", MessageIcon::kError);
    return;
  }
  if (!host.IsAdministrator()) {
    say.Say(std::string("This uninstall of ") + kProduct +
                " requires that you have Administrator Privliges!.\nCannot uninstall the software.",
            MessageIcon::kError);
    return;
  }
  // Services are checked and removed one at a time, in array order. If the second is running, the
  // run ends there with the first already removed.
  for (const char* name : kServiceNames) {
    ServiceState state = host.QueryService(name);
    if (state.running) {
      say.Say("The " + host.DisplayName(name) + " is not stopped.\nCannot uninstall the software.",
              MessageIcon::kError);
      return;
    }
    if (state.exists) RemoveService(name, host, say);
  }
  if (s.removeExtraLogs) {
    // The last log is held back whatever the case of its listed name, then run once under its
    // constant name, even if the host did not list it.
    for (const std::string& log : host.ExtraLogs(dir))
      if (::strcasecmp(log.c_str(), kLastExtraLog) != 0) RunUninstaller(dir, log, host, say);
    RunUninstaller(dir, kLastExtraLog, host, say);
  }
  SecondPhase(s, host, say, dir);
}

}  // namespace install
