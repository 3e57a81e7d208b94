// Services as systemd units (port/service_unit.h). A service exists when its unit file is
// in the unit root's /etc/systemd/system, /usr/lib/systemd/system or /lib/systemd/system
// (a packaged unit); it is running only when the unit root is "/" and systemd runs the
// system, as "systemctl is-active" tells it (every state but inactive and failed counts as
// running). In any other root a service is never running.
#pragma once

#include <string>
#include <string_view>

namespace install {

struct ServiceState {
  bool exists = false;
  bool running = false;
  int error = 0;  // errno value when the name is refused
};

ServiceState QueryService(std::string_view name);

// The unit's Description= line, else the name.
std::string ServiceDisplayName(std::string_view name);

// The unit text of a service: the program path is a command line, split into words by the
// runtime's tokenizer and written quoted for systemd; the account is User=, a dependency
// is Requires= and After=. "" (error set) when a field cannot go into a unit: an empty or
// relative program, a line end or control character, an account with a domain part.
std::string ServiceUnitText(std::string_view display, std::string_view programPath, std::string_view account,
                            std::string_view dependency, int& error);

// After a unit changed: "systemctl daemon-reload" when the unit root is "/" and systemd
// runs, else nothing.
void ReloadServiceManager();

// True when the unit root is "/" and systemd runs the system.
bool SystemdManagesRoot();

}  // namespace install
