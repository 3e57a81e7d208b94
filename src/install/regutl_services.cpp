// Service exports on systemd units. The account handed in names the unit's User=: a local
// account is written "name" or ".\name" (the form a local account takes in a service's
// log-on name); an account with another domain has no counterpart and is refused. No
// password goes into a unit.
#include <cerrno>
#include <string>

#include "install/message_box.h"
#include "install/qvregutl.h"
#include "install/service_control.h"
#include "port/service_unit.h"

namespace {

// The log-on name a service gets: unchanged with a backslash, else ".\" and the account.
std::string LogOnName(const std::string& account) {
  return account.find('\\') != std::string::npos ? account : ".\\" + account;
}

int CreateService(const char* name, const char* display, const char* path, const char* account,
                  const char* dependency) {
  const std::string logOn = LogOnName(install::TextOf(account));
  const std::string user = logOn.rfind(".\\", 0) == 0 ? logOn.substr(2) : logOn;
  int error = 0;
  std::string text = install::ServiceUnitText(install::TextOf(display), install::TextOf(path), user, install::TextOf(dependency), error);
  if (text.empty() || !port::InstallServiceUnit(install::TextOf(name), text)) {
    if (!text.empty()) error = errno;
    install::ShowMessage("ServiceCreate", "Failed to create service for " + logOn + "\nError: " +
                                              std::to_string(error) + " " + install::SystemText(error));
    return 0;
  }
  install::ReloadServiceManager();
  return 1;
}

}  // namespace

extern "C" {

int QvRegGetServiceStatus(const char* name, int* exists, int* running) {
  try {
    if (!exists || !running) return 0;
    *exists = 1;
    *running = 0;
    install::ServiceState s = install::QueryService(install::TextOf(name));
    if (s.error != 0) {
      install::ShowMessage("ServiceStatus", "Failed to open the " + install::TextOf(name) + " Service\nError " +
                                                std::to_string(s.error) + ": " + install::SystemText(s.error));
      return 0;
    }
    *exists = s.exists ? 1 : 0;
    *running = s.running ? 1 : 0;
    return 1;
  } catch (...) {
    return 0;
  }
}

int QvRegServiceCreate(const char* name, const char* displayName, const char* programPath, const char* account,
                       const char* /*password*/) {
  try {
    return CreateService(name, displayName, programPath, account, nullptr);
  } catch (...) {
    return 0;
  }
}

int QvRegServiceCreateDep(const char* name, const char* displayName, const char* programPath, const char* account,
                          const char* /*password*/, const char* dependency) {
  try {
    return CreateService(name, displayName, programPath, account, dependency);
  } catch (...) {
    return 0;
  }
}

int QvRegServiceDelete(const char* name) {
  try {
    if (!port::ServiceUnitExists(install::TextOf(name))) return 0;
    if (!port::RemoveServiceUnit(install::TextOf(name))) {
      const int error = errno;
      install::ShowMessage("ServiceDelete", "Failed to delete service " + install::TextOf(name) + "\nError: " +
                                                std::to_string(error) + " - " + install::SystemText(error));
      return 0;
    }
    install::ReloadServiceManager();
    return 1;
  } catch (...) {
    return 0;
  }
}

}  // extern "C"
