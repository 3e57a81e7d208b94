// Installing and removing a service, as a systemd unit file: the unit named N is the file
// <unit root>/etc/systemd/system/N.service, its whole text given by the caller. The unit
// root is $QV_UNIT_ROOT, else "/", so that a test or a package build installs into a
// directory of its own. A unit is written whole or not at all (temporary file, rename),
// with mode 0644. The service manager reads a new or changed unit after
// "systemctl daemon-reload".
//
// Unit names are 1 to 200 letters, digits, "-", "_" and ".", not starting with "."; other
// names are refused (errno EINVAL), so that a name never leaves the unit directory.
#pragma once

#include <string>
#include <string_view>

namespace port {

// $QV_UNIT_ROOT when set and not empty, else "/".
std::string UnitRoot();

// The unit file of the service named name, or "" (errno EINVAL) for a refused name.
std::string ServiceUnitPath(std::string_view name);

// True when the unit file exists.
bool ServiceUnitExists(std::string_view name);

// Writes the unit file with the text, making its directory when missing and replacing an
// older unit of that name. False, with errno saying why, when it was not written.
bool InstallServiceUnit(std::string_view name, std::string_view text);

// Removes the unit file, and nothing else. False, with errno saying why (ENOENT when there
// is no such unit).
bool RemoveServiceUnit(std::string_view name);

}  // namespace port
