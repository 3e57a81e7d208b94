// Test support: checking a service unit with systemd's own verifier, as
// "systemd-analyze verify --root=ROOT NAME.service" does it for a unit installed below ROOT.
// The verifier resolves everything inside ROOT, so the root is furnished first with what a
// service's default dependencies name (the unit files of the system's unit directory) and
// with each program the unit's Exec lines start (linked, else copied, to the same path
// below ROOT).
#pragma once

#include <string>

namespace port {

struct UnitVerifyResult {
  int code = -1;       // the verifier's exit code; -1 when it could not be run
  std::string output;  // its standard output and error together: warnings show here
};

// True when systemd-analyze is on PATH.
bool SystemdAnalyzeAvailable();

// Furnishes root and runs the verifier on the unit root/etc/systemd/system/NAME.service.
UnitVerifyResult VerifyServiceUnit(const std::string& root, const std::string& name);

}  // namespace port
